#include "AssocDataLink.h"

#include <gtest/gtest.h>

#include "RowDataSet.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

// What a data source of a dataset hears: the fields of field changes, nullptr for record
// and dataset changes.
struct Heard {
  TDataSource source;
  std::vector<TField*> fields;
  explicit Heard(TDataSet* DataSet) {
    source.SetDataSet(DataSet);
    source.OnDataChange = [this](TField* F) { fields.push_back(F); };
  }
  bool HeardField(TField* F) const { return std::find(fields.begin(), fields.end(), F) != fields.end(); }
};

struct Assoc : ::testing::Test {
  TRowDataSet head, lines;
  TnStringField* code = head.Add<TnStringField>(u"Code", 3);
  TnStringField* name = head.Add<TnStringField>(u"Name", 10);
  TnStringField* other = head.Add<TnStringField>(u"Other", 10);
  TnStringField* lineCode = lines.Add<TnStringField>(u"LineCode", 3);

  void SetUp() override {
    for (TRowDataSet* ds : {&head, &lines}) {
      ds->Open();
      ds->Append();
      ds->Post();
    }
  }
};

TEST_F(Assoc, ASourceChangeRefreshesTheAssociatedFieldOfTheSameRecord) {
  TDataSource source;
  source.SetDataSet(&head);
  TAssocDataLink link(code, name);
  link.SetDataSource(&source);
  Heard heard(&head);
  head.Edit();
  code->SetAsString(u"NZD");
  EXPECT_TRUE(heard.HeardField(name));
  heard.fields.clear();
  other->SetAsString(u"x");  // not the source: nothing for the associated field
  EXPECT_FALSE(heard.HeardField(name));
  head.Cancel();
  link.SetDataSource(nullptr);
}

TEST_F(Assoc, AnotherDatasetReReadsItsRecordOrHearsTheFieldWhileEditing) {
  TDataSource source;
  source.SetDataSet(&head);
  TAssocDataLink link(code, lineCode);
  link.SetDataSource(&source);
  Heard heard(&lines);

  head.Edit();
  code->SetAsString(u"AUD");  // lines is browsing: its controls re-read the record
  EXPECT_EQ(heard.fields, std::vector<TField*>{nullptr});
  head.Cancel();

  heard.fields.clear();
  lines.Edit();
  head.Edit();
  code->SetAsString(u"GBP");
  EXPECT_TRUE(heard.HeardField(lineCode));
  heard.fields.clear();
  head.Cancel();  // a dataset change of the source
  EXPECT_TRUE(heard.HeardField(lineCode));
  lines.Cancel();
  link.SetDataSource(nullptr);
}

TEST(SettingsCopies, TheSharedMembersMoveAndTheOthersStay) {
  TCurrencySettings currency;
  currency.CurrencyString = u"€";
  currency.CurrencyFormat = 3;
  currency.NegCurrFormat = 8;
  currency.ThousandSeparator = u'.';
  currency.DecimalSeparator = u',';
  currency.CurrencyDecimals = 0;
  currency.DateSeparator = u'-';
  currency.TimeSeparator = u'.';
  currency.ListSeparator = u';';
  currency.ShortDateFormat = u"dd-MM-yyyy";
  currency.LongDateFormat = u"d MMMM yyyy";
  currency.TimeAMString = u"vm";
  currency.TimePMString = u"nm";
  currency.ShortTimeFormat = u"HH.mm";
  currency.LongTimeFormat = u"HH.mm.ss";
  currency.TwoDigitYearCenturyWindow = 30;
  currency.AmountDecimals = 4;

  TFormatSettings format;
  format.LongMonthNames[0] = u"Janvier";
  CurrencyToFormatSettings(currency, format);
  EXPECT_EQ(format.CurrencyString, u"€");
  EXPECT_EQ(format.NegCurrFormat, 8);
  EXPECT_EQ(format.DecimalSeparator, u',');
  EXPECT_EQ(format.ShortDateFormat, u"dd-MM-yyyy");
  EXPECT_EQ(format.TwoDigitYearCenturyWindow, 30);
  EXPECT_EQ(format.LongMonthNames[0], u"Janvier");  // not a shared member

  TCurrencySettings back;
  FormatToCurrencySettings(format, back);
  EXPECT_EQ(back.CurrencyFormat, 3);
  EXPECT_EQ(back.CurrencyDecimals, 0);
  EXPECT_EQ(back.ListSeparator, u';');
  EXPECT_EQ(back.TimeAMString, u"vm");
  EXPECT_EQ(back.LongTimeFormat, u"HH.mm.ss");
  EXPECT_EQ(back.AmountDecimals, 2);  // kept its own value
}

}  // namespace
}  // namespace ledgora
