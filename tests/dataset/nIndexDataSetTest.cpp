#include "nIndexDataSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "FilterLanguageStandIn.h"
#include "RowIndexDataSet.h"
#include "Strings.h"
#include "SysUtils.h"
#include "LVDataset.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::TRowIndexDataSet;

// Account (text 4), Period (integer), Amount (integer); index "ByKey" on Account;Period.
struct Indexed : ::testing::Test {
  TRowIndexDataSet ds;
  TnStringField* account = ds.Add<TnStringField>(u"Account", 4);
  TnIntegerField* period = ds.Add<TnIntegerField>(u"Period");
  TnIntegerField* amount = ds.Add<TnIntegerField>(u"Amount");
  Integer totals = 0;

  void SetUp() override {
    ds.SetRecordName(u"Transaction");
    ds.AddIndex(u"ByKey", u"Account;Period", TIndexOptions{ixUnique});
    ds.AddIndex(u"ByAmount", u"Amount", TIndexOptions(), u"Amount");
    ds.Open();
    for (const char16_t* a : {u"B", u"A", u"C"})
      for (Integer p = 3; p >= 1; --p) ds.AddRecord({u"Account", u"Period", u"Amount"}, TKeyValues{Variant(a), Variant(p), Variant(p * 10 + (a[0] - u'A'))});
    ds.SetIndexName(u"ByKey");
  }
  std::vector<std::string> Visible() {
    std::vector<std::string> r;
    ds.First();
    while (!ds.Eof()) {
      r.push_back(StringToUTF8(account->GetAsString()) + std::to_string(period->GetAsInteger()));
      ds.Next();
    }
    return r;
  }
};

using Rows = std::vector<std::string>;

TEST_F(Indexed, SetRangeOnLeadingKeyFields) {
  ds.SetRange(TKeyValues{Variant(u"B")});
  EXPECT_EQ(Visible(), (Rows{"B1", "B2", "B3"}));
  EXPECT_TRUE(ds.IsRanged());
  ds.SetRange(TKeyValues{Variant(u"A"), Variant(2)}, TKeyValues{Variant(u"B"), Variant(1)});
  EXPECT_EQ(Visible(), (Rows{"A2", "A3", "B1"}));
  ds.CancelRange();
  EXPECT_FALSE(ds.IsRanged());
  EXPECT_EQ(Visible().size(), 9u);
}

TEST_F(Indexed, TheSameRangeAgainDoesNotReRangeTheCursorButGoesFirst) {
  ds.SetRange(TKeyValues{Variant(u"C")});
  const Integer calls = ds.CursorRangeCalls;
  ds.Last();
  ds.SetRange(TKeyValues{Variant(u"C")});
  EXPECT_EQ(ds.CursorRangeCalls, calls);
  EXPECT_EQ(period->GetAsInteger(), 1);  // on the first record again
}

TEST_F(Indexed, SetRangeExSkipsBlankValues) {
  // A blank first value leaves the first key field open: only Period limits... the key uses
  // the fields up to the last value set, so the start is (null, 2) and the end (null, 2).
  ds.SetRangeEx(TKeyValues{Variant(u"B"), Variant(0)}, TKeyValues{Variant(u"C"), Variant(2)});
  EXPECT_EQ(Visible(), (Rows{"B1", "B2", "B3", "C1", "C2"}));
  ds.SetRangeEx(TKeyValues{Variant(u"")}, TKeyValues{Variant(u"")});
  EXPECT_FALSE(ds.IsRanged());  // both limits open
  EXPECT_EQ(Visible().size(), 9u);
}

TEST_F(Indexed, KeyEditingPostKeepsAndCancelRestores) {
  ds.SetKey();
  EXPECT_EQ(ds.GetState(), dsSetKey);
  account->SetAsString(u"C");
  period->SetAsInteger(2);
  ds.Post();
  EXPECT_TRUE(ds.GotoKeyPublic());
  EXPECT_EQ(amount->GetAsInteger(), 22);

  ds.EditKey();
  EXPECT_EQ(account->GetAsString(), u"C");  // the edited key shows in the fields
  period->SetAsInteger(3);
  ds.Cancel();
  EXPECT_EQ(ds.GetState(), dsBrowse);
  EXPECT_EQ(period->GetAsInteger(), 2);  // back on the record, key unchanged
  ds.EditKey();
  EXPECT_EQ(period->GetAsInteger(), 2);
  ds.SetKeyExclusive(true);
  ds.Cancel();
  EXPECT_THROW(ds.GetKeyExclusive(), EDatabaseError);
}

TEST_F(Indexed, FindKeyAndForcedEmpty) {
  EXPECT_TRUE(ds.FindKey(TKeyValues{Variant(u"A"), Variant(3)}));
  EXPECT_EQ(amount->GetAsInteger(), 30);
  EXPECT_FALSE(ds.FindKey(TKeyValues{Variant(u"A"), Variant(9)}));
  EXPECT_EQ(amount->GetAsInteger(), 30);  // nothing moved
  ds.FindNearest(TKeyValues{Variant(u"B"), Variant(9)});
  EXPECT_EQ(account->GetAsString(), u"C");
  EXPECT_EQ(period->GetAsInteger(), 1);

  ds.ForceEmpty(true);
  ds.First();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.FindKey(TKeyValues{Variant(u"B")}));  // a found key shows records again
  EXPECT_FALSE(ds.GetForcedEmpty());
  EXPECT_EQ(ds.IndexValue(), u"B 1");
}

TEST_F(Indexed, IndexSelectionAndDefinitions) {
  EXPECT_EQ(ds.GetIndexFieldCount(), 2);
  EXPECT_EQ(ds.GetIndexField(1), period);
  EXPECT_TRUE(ds.GetIsIndexField(account));
  EXPECT_FALSE(ds.GetIsIndexField(amount));
  EXPECT_THROW(ds.GetIndexField(2), EDatabaseError);
  EXPECT_EQ(ds.PrimaryFieldName(), u"");  // the unique index has two fields

  ds.SetIndexName(u"ByAmount");  // descending
  ds.First();
  EXPECT_EQ(amount->GetAsInteger(), 32);

  try {
    ds.SetIndexFieldNames(u"Period");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Index does not exist. Index: Period");
  }
  ds.SetIndexFieldAuto(true);
  ds.SetIndexFieldNames(u"Period");
  EXPECT_TRUE(ds.IndexNameExists(u"Period"));
  EXPECT_EQ(ds.GetIndexFieldNames(), u"Period");
  EXPECT_EQ(ds.GetIndexName(), u"");
  ds.SetIndexFieldNames(u"Period");  // found the second time
  EXPECT_EQ(ds.IndexDefs().Count(), 3);

  ds.SetIndexName(u"ByKey");
  try {
    ds.DeleteIndex(u"ByKey");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Cannot delete active index");
  }
  EXPECT_THROW(ds.SetIndexName(u"$Sort1"), EDatabaseError);
  ds.Close();
  ds.DeleteIndex(u"ByKey");  // closed: the definition simply goes
  EXPECT_FALSE(ds.IndexNameExists(u"ByKey"));
}

TEST_F(Indexed, LookupDefaultNamesTheRecordAndLocateFirst) {
  EXPECT_EQ(ds.Lookup(u"Account", Variant(u"Z"), u"Amount").AsString(), u"(Unknown Transaction)");
  TRowIndexDataSet empty;
  empty.Add<TnIntegerField>(u"N");
  empty.Open();
  EXPECT_EQ(empty.LocateFirst(u"N", 5, 1), 1);
}

TEST_F(Indexed, RandomRangesMatchAFilterOfTheRows) {
  const unsigned seed = 20261218;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  for (Integer round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const Integer a1 = static_cast<Integer>(rng() % 4), a2 = static_cast<Integer>(rng() % 4);
    const Integer p1 = static_cast<Integer>(rng() % 4), p2 = static_cast<Integer>(rng() % 4);
    const String lo(1, static_cast<char16_t>(u'A' + std::min(a1, a2)));
    const String hi(1, static_cast<char16_t>(u'A' + std::max(a1, a2)));
    const bool ex = rng() % 2;
    if (ex) ds.SetRangeEx(TKeyValues{Variant(lo), Variant(p1)}, TKeyValues{Variant(hi), Variant(p2)});
    else ds.SetRange(TKeyValues{Variant(lo), Variant(p1)}, TKeyValues{Variant(hi), Variant(p2)});
    Rows expected;
    for (const char* a : {"A", "B", "C"})
      for (Integer p = 1; p <= 3; ++p) {
        const std::string key = a;
        auto cmp = [&](const String& ka, Integer kp, bool open) {
          const std::string k = StringToUTF8(ka);
          if (key != k) return key < k ? -1 : 1;
          if (open) return 0;
          return p == kp ? 0 : (p < kp ? -1 : 1);
        };
        // SetRangeEx leaves a 0 period out of the key.
        if (cmp(lo, p1, ex && p1 == 0) >= 0 && cmp(hi, p2, ex && p2 == 0) <= 0) expected.push_back(key + std::to_string(p));
      }
    EXPECT_EQ(Visible(), expected);
  }
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

TEST_F(Indexed, AddFilterWritesLiteralsOfTheFieldsType) {
  try {
    ds.AddFilter(u"Period", u"=", u"1");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"No filter language is available to evaluate filters");
  }
  EXPECT_EQ(ds.GetUserFilter(), u"");

  test::TEqualsLanguage language;
  RegisterFilterLanguage(&language);
  ds.AddFilter(u"Account", u"=", u"   ");  // blank: nothing
  EXPECT_EQ(ds.GetUserFilter(), u"");
  ds.AddFilter(u"Account", u"=", u"A\" ");
  EXPECT_EQ(ds.GetUserFilter(), u"Account=\"A\"\" \"");  // trailing blank kept inside the literal
  EXPECT_TRUE(ds.GetFiltered());
  ds.AddFilter(u"Period", u">=", u" 2 ");
  EXPECT_EQ(ds.GetUserFilter(), u"(Account=\"A\"\" \") and (Period>=2)");
  // A value that is not one of the field's type is refused, never spliced into the text.
  EXPECT_THROW(ds.AddFilter(u"Period", u"=", u"1 or 1=1"), EConvertError);
  EXPECT_EQ(ds.GetUserFilter(), u"(Account=\"A\"\" \") and (Period>=2)");
  RegisterFilterLanguage(nullptr);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

TEST_F(Indexed, DetailFollowsItsMaster) {
  test::TRowDataSet master;
  auto* code = master.Add<TnStringField>(u"Code", 4);
  master.Open();
  for (const char16_t* c : {u"A", u"C"}) master.AddRecord({u"Code"}, TKeyValues{Variant(c)});
  master.First();  // AddRecord inserts before the current record: C, then A
  TDataSource source(nullptr);
  source.SetDataSet(&master);

  ds.SetMasterFields(u"Code");  // the master's fields, matched to the leading key fields
  ds.SetMasterSource(&source);
  EXPECT_EQ(Visible(), (Rows{"C1", "C2", "C3"}));
  master.Next();
  EXPECT_EQ(code->GetAsString(), u"A");
  EXPECT_EQ(Visible(), (Rows{"A1", "A2", "A3"}));

  ds.Append();  // a new detail takes the master's key
  EXPECT_EQ(account->GetAsString(), u"A");
  period->SetAsInteger(4);
  ds.Post();
  EXPECT_EQ(Visible(), (Rows{"A1", "A2", "A3", "A4"}));

  TDataSource own(nullptr);
  own.SetDataSet(&ds);
  try {
    ds.SetMasterSource(&own);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find(u"Circular datalinks are not allowed"), String::npos);
  }
  master.Close();  // the master going away lifts the range
  EXPECT_FALSE(ds.IsRanged());
  ds.SetMasterSource(nullptr);
}

TEST_F(Indexed, SelectionsRangeOnTheFirstKeyFieldElseFilter) {
  ds.ApplySelections(u"Account", u"B", u"C");
  EXPECT_EQ(Visible(), (Rows{"B1", "B2", "B3", "C1", "C2", "C3"}));
  test::TEqualsLanguage language;
  RegisterFilterLanguage(&language);
  ds.ApplySelections(u"Period", u"2", u"2");
  EXPECT_EQ(ds.GetUserFilter(), u"Period=2");
  ds.ApplySelections(u"Amount", u"10", u"20");
  EXPECT_EQ(ds.GetUserFilter(), u"((Period=2) and (Amount>=10)) and (Amount<=20)");
  RegisterFilterLanguage(nullptr);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

TEST(DescLookup, CalculatedDescriptionFromACodeTable) {
  TRowIndexDataSet periods;
  auto* pid = periods.Add<TnIntegerField>(u"PeriodID");
  auto* pname = periods.Add<TnStringField>(u"Name", 12);
  pname->MetaDisplayLabel = u"Period Name";
  pname->SetOrigin(u"Periods.Name");
  periods.Open();
  periods.AddRecord({u"PeriodID", u"Name"}, TKeyValues{Variant(1), Variant(u"July")});
  periods.AddRecord({u"PeriodID", u"Name"}, TKeyValues{Variant(2), Variant(u"August")});
  periods.Close();

  TRowIndexDataSet report;
  auto* key = report.Add<TnIntegerField>(u"PeriodID");
  auto* desc = report.Add<TnStringField>(u"Name", 12, fkCalculated);
  InitDescLookup(key, desc, &periods);
  EXPECT_TRUE(periods.GetActive());
  EXPECT_EQ(desc->GetDisplayLabel(), u"Period Name");
  EXPECT_EQ(desc->GetOrigin(), u"Periods.Name");
  EXPECT_EQ(key->GetTag(), reinterpret_cast<intptr_t>(pid));

  report.OnCalcFields = [&](TDataSet*) { CalcDescLookup(key, desc, &periods, false, u"(none)"); };
  report.Open();
  for (Integer p : {2, 9}) report.AddRecord({u"PeriodID"}, TKeyValues{Variant(p)});
  for (report.First(); !report.Eof(); report.Next())
    EXPECT_EQ(desc->GetAsString(), key->GetAsInteger() == 2 ? u"August" : u"(none)");

  // An invisible description that no filter reads is not looked up.
  desc->SetVisible(false);
  for (report.First(); !report.Eof(); report.Next()) EXPECT_TRUE(desc->GetIsNull());
  EXPECT_FALSE(FieldIsRelevant(desc, true));
}

}  // namespace
}  // namespace ledgora
