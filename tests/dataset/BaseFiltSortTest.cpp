#include "BaseFiltSort.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "LVDataset.h"
#include "RowDataSet.h"
#include "Stream.h"
#include "Strings.h"
#include "SysUtils.h"
#include "nDateFields.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "uStream.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

std::string U8(const String& S) { return StringToUTF8(S); }

struct FiltSort : ::testing::Test {
  TRowDataSet ds;
  TnStringField* name = ds.Add<TnStringField>(u"Name", 20);
  TnIntegerField* qty = ds.Add<TnIntegerField>(u"Qty");
  TnFloatField* amount = ds.Add<TnFloatField>(u"Amount");
  TnDateField* date = ds.Add<TnDateField>(u"Date");
  TnDateField* due = ds.Add<TnDateField>(u"Due");
  TnBooleanField* flag = ds.Add<TnBooleanField>(u"Flag");
  TnReferenceField* ref = ds.Add<TnReferenceField>(u"Ref", 8);
  TBaseFiltSort fs{nullptr};

  void SetUp() override {
    ds.SetRecordName(u"Sale");
    ds.Open();
    fs.SetDataSet(&ds);
  }
  String Condition(const String& Field, TFiltOp Op, const String& Criteria) {
    return fs.ItemAsString({Field, Op, Criteria});
  }
};

TEST(FiltOpText, FromTextMatchesExactlyWithoutTrailingBlanks) {
  struct Case {
    const char* name;
    String text;
    TFiltOp op;
  };
  const Case cases[] = {{"trailing blanks", u"<=  ", foLessEqual}, {"reversed", u"=<", foNoOp},
                        {"literal", u"==", foLiteralEqual},        {"not contain", u"#*", foNotContain},
                        {"leading blank", u" =", foNoOp},          {"empty", u"", foNoOp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FiltOpFromText(c.text), c.op);
  }
  for (Integer i = foEqual; i <= foNotContain; ++i)
    EXPECT_EQ(FiltOpFromText(FiltOpText(static_cast<TFiltOp>(i))), i);
}

TEST_F(FiltSort, ItemConditions) {
  struct Case {
    const char* name;
    String field;
    TFiltOp op;
    String criteria;
    String expected;
  };
  const Case cases[] = {
      {"list of equal numbers", u"Qty", foEqual, u"1,2,3", u"(Qty=1 Or Qty=2 Or Qty=3)"},
      {"no operator is equality", u"Qty", foNoOp, u"4", u"(Qty=4)"},
      {"wildcard text is a pattern", u"Name", foEqual, u"ab*", u"(Name Like \"ab*\")"},
      {"literal equal takes the whole line", u"Name", foLiteralEqual, u"ab*,c", u"(Name=\"ab*,c\")"},
      {"contain wraps in stars", u"Name", foContain, u"ab", u"(Name Like \"*ab*\")"},
      {"quoted text keeps its comma", u"Name", foEqual, u"\"a,b\",c", u"(Name=\"a,b\" Or Name=\"c\")"},
      {"inner quotes doubled", u"Name", foEqual, u"say \"hi\"", u"(Name=\"say \"\"hi\"\"\")"},
      {"not equal with pattern", u"Name", foNotEqual, u"a?,b", u"(Not (Name Like \"a?\") And Name<>\"b\")"},
      {"plus minus", u"Amount", foPlusMinus, u"5", u"(Amount=5 Or Amount=-5)"},
      {"plus minus of a negative", u"Amount", foPlusMinus, u"-5", u"(Amount=-5 Or Amount=5)"},
      {"relative date", u"Date", foEqual, u"Date-7", u"(Date=Date-7)"},
      {"relative date of zero", u"Date", foEqual, u"date+0", u"(Date=Date)"},
      {"system date", u"Date", foGreat, u"SystemDate+3", u"(Date>SystemDate+3)"},
      {"bracketed expression", u"Amount", foLess, u"[Total]", u"(Amount<[Total])"},
      {"other date field", u"Date", foLessEqual, u"due", u"(Date<=due)"},
      {"ranges inside", u"Qty", foInside, u"1,5,9", u"((Qty>=1 And Qty<=5) Or (Qty>=9))"},
      {"ranges outside", u"Qty", foOutside, u"1,5", u"(Not (Qty>=1 And Qty<=5))"},
      {"padded text compares padded",
       u"Ref", foGreatEqual, u"A1", u"(LPad(Ref,8)>=LPad(\"A1\",8))"},
      {"empty boolean is false", u"Flag", foEqual, u"", u"(Flag=False)"},
      {"less takes the first value only", u"Qty", foLess, u"3,4", u"(Qty<3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(U8(Condition(c.field, c.op, c.criteria)), U8(c.expected));
  }
}

TEST_F(FiltSort, CriteriaCannotInjectIntoTheCondition) {
  // A number or Boolean criteria must be one; text is always a quoted literal.
  EXPECT_THROW(Condition(u"Qty", foEqual, u"1) Or (1=1"), EConvertError);
  EXPECT_THROW(Condition(u"Flag", foEqual, u"True Or 1=1"), EConvertError);
  EXPECT_EQ(U8(Condition(u"Name", foEqual, u"x\") Or (\"1\"=\"1")), U8(u"(Name=\"x\"\") Or (\"\"1\"\"=\"\"1\")"));
  EXPECT_THROW(Condition(u"Date", foEqual, u"not a date"), Exception);
}

TEST_F(FiltSort, FilterJoinsItemsAndAdvancedFilterReplacesThem) {
  fs.AddFilter(u"Qty", foGreat, u"1");
  fs.AddFilter(u"Name", foEqual, u"a");
  EXPECT_EQ(U8(fs.GetFilter()), "(Qty>1) And (Name=\"a\")");
  fs.SetAnySelection(true);
  EXPECT_EQ(U8(fs.GetFilter()), "(Qty>1) Or (Name=\"a\")");
  fs.SetAdvancedFilter(u"Qty > 2");
  EXPECT_TRUE(fs.GetFilters().empty());
  EXPECT_EQ(fs.GetFilter(), u"Qty > 2");
  fs.AddFilter(u"Qty", foEqual, u"1");
  EXPECT_TRUE(fs.GetAdvancedFilter().empty());
  fs.SetAdvancedFilter(u"");  // empty while items exist clears them
  EXPECT_TRUE(fs.GetFilters().empty());
}

TEST(SortText, ParseSortFields) {
  struct Case {
    const char* name;
    String text, fields, desc;
  };
  const Case cases[] = {
      {"signs", u"+Code;-Date", u"Code;Date", u"Date"},
      {"unsigned follow the previous", u"-Date;Code;+Name", u"Date;Code;Name", u"Date;Code"},
      {"blanks and empty names", u" Code ; ;- Date ", u"Code;Date", u"Date"},
      {"empty", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    String fields = u"old", desc = u"old";
    ParseSortFields(c.text, fields, desc);
    EXPECT_EQ(U8(fields), U8(c.fields));
    EXPECT_EQ(U8(desc), U8(c.desc));
  }
  EXPECT_TRUE(IsSortIndexName(u"$SORT12"));
  EXPECT_FALSE(IsSortIndexName(u"Sort1"));
  EXPECT_FALSE(IsSortIndexName(u"$So"));
  EXPECT_EQ(CombineFilterText(u"A=1", u"and", u"B=2"), u"(A=1) and (B=2)");
  EXPECT_EQ(CombineFilterText(u"", u"and", u"B=2"), u"B=2");
  EXPECT_EQ(JoinWithSemicolon(u"A", u""), u"A");
}

TEST_F(FiltSort, SortTextsAndLists) {
  fs.SetSort(u"Code;-Date;Amount");
  ASSERT_EQ(fs.Sorts().Count(), 3);
  EXPECT_FALSE(fs.Sorts()[0].Descending);
  EXPECT_TRUE(fs.Sorts()[1].Descending);
  EXPECT_TRUE(fs.Sorts()[2].Descending);
  EXPECT_EQ(fs.GetAutoSort(), u"Code;-Date;Amount");
  EXPECT_TRUE(fs.GetSortOptions().Contains(ixDescending));
  fs.SetSort(u"-A;+B");
  EXPECT_EQ(fs.GetAutoSort(), u"-A;+B");

  try {
    fs.Sorts().SetSortDescFields(u"B;Nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'Nope' not found");
  }
  EXPECT_TRUE(fs.Sorts()[1].Descending);  // marked before the failing name

  // Post sorts alone: empty, no sort JSON, but named in the sort fields.
  fs.Reset();
  fs.PostSorts().Add(u"Qty", true);
  fs.GroupSorts().Add(u"Name");
  EXPECT_TRUE(fs.IsEmpty());
  EXPECT_TRUE(fs.GetAutoSortJson().empty());
  EXPECT_EQ(fs.GetSortFields(), u"Name;Qty");
  EXPECT_EQ(fs.GetSortDescFields(), u"Qty");
  // A grid sort override that names a field takes the place of the name.
  name->GridSortOverride = u"Ref";
  EXPECT_EQ(fs.GetSortFields(), u"Ref;Qty");
  name->GridSortOverride = u"NoSuchField";
  EXPECT_EQ(fs.GetSortFields(), u"Name;Qty");
}

TEST_F(FiltSort, ReadableText) {
  EXPECT_EQ(fs.Text(), u"");
  fs.AddFilter(u"Amount", foGreatEqual, u"100");
  EXPECT_EQ(U8(fs.Text()), "Sale Filtered By: Amount >= 100\r");  // filter and no sorting
  fs.AddFilter(u"Name", foEqual, u"a");
  fs.SetSort(u"Name;-Qty");
  fs.PreSorts().Add(u"Date");
  EXPECT_EQ(U8(fs.Text()), "Sale Filtered By: Amount >= 100\r" + std::string(20, ' ') +
                               "Name = a\rSale Sorted By: Name, Qty Desc, Date");
  String heading = u"Report";
  fs.AddFilterText(heading);
  EXPECT_EQ(U8(heading).substr(0, 7), "Report\r");
  fs.SetSortable(false);
  EXPECT_EQ(fs.TextSorting(), u"");
}

// Texts that must survive the JSON forms: quotes, backslashes, control characters, non-ASCII.
const String kAwkward[] = {u"plain", u"say \"hi\"", u"C:\\path\\", u"tab\there\r\nline", String(u"nul\x01\x1f", 5),
                           u"m\u0101ori"};

TEST_F(FiltSort, FilterJsonIsValidAndRoundTrips) {
  for (const String& text : kAwkward) {
    SCOPED_TRACE(U8(text));
    TBaseFiltSort items(nullptr);
    items.SetAnySelection(true);
    items.AddFilter(text, foInside, text);
    items.AddFilter(u"Qty", foNoOp, u"1");
    const String json = items.GetFilterJson();
    const boost::json::value v = boost::json::parse(U8(json));
    const auto& f0 = v.at("Filters").at(0);
    EXPECT_EQ(std::string(f0.at("FieldName").as_string()), U8(text));
    EXPECT_EQ(std::string(f0.at("Criteria").as_string()), U8(text));
    EXPECT_EQ(std::string(f0.at("Op").as_string()), "[]");
    EXPECT_EQ(std::string(v.at("Filters").at(1).at("Op").as_string()), "");
    EXPECT_TRUE(v.at("AnySelection").as_bool());

    TBaseFiltSort back(nullptr);
    back.SetFilterJson(json);
    EXPECT_TRUE(back.GetAnySelection());
    ASSERT_EQ(back.GetFilters().size(), 2u);
    EXPECT_EQ(back.GetFilters()[0].FieldName, text);
    EXPECT_EQ(back.GetFilters()[0].Criteria, text);
    EXPECT_EQ(back.GetFilters()[0].FiltOp, foInside);
    EXPECT_EQ(back.GetFilterJson(), json);

    TBaseFiltSort advanced(nullptr);
    advanced.SetAdvancedFilter(text);
    const String adv = advanced.GetFilterJson();
    EXPECT_EQ(std::string(boost::json::parse(U8(adv)).at("AdvancedFilter").as_string()), U8(text));
    back.SetFilterJson(adv);
    EXPECT_EQ(back.GetAdvancedFilter(), text);
    EXPECT_TRUE(back.GetFilters().empty());
  }
}

TEST_F(FiltSort, JsonFormatsOfOrdinaryTexts) {
  fs.AddFilter(u"Qty", foGreat, u"1");
  EXPECT_EQ(U8(fs.GetFilterJson()),
            "{\"AnySelection\": false,\"Filters\":[{\"FieldName\":\"Qty\",\"Op\":\">\",\"Criteria\":\"1\"}]}");
  fs.SetAdvancedFilter(u"A=\"x\\y\"");
  EXPECT_EQ(U8(fs.GetFilterJson()), "{\"AdvancedFilter\":\"A=\\\"x\\\\y\\\"\"}");
  fs.SetSort(u"Code;-Date");
  EXPECT_EQ(U8(fs.GetAutoSortJson()),
            "{\"Sorts\": [{\"FieldName\":\"Code\"},{\"FieldName\":\"Date\",\"Descending\":true}]}");
}

TEST_F(FiltSort, SortJsonRoundTrips) {
  for (const String& text : kAwkward) {
    SCOPED_TRACE(U8(text));
    TBaseFiltSort a(nullptr);
    a.Sorts().Add(text, true);
    a.Sorts().Add(u"Qty");
    const String json = a.GetAutoSortJson();
    EXPECT_EQ(std::string(boost::json::parse(U8(json)).at("Sorts").at(0).at("FieldName").as_string()), U8(text));
    TBaseFiltSort b(nullptr);
    b.SetSortJson(json);
    ASSERT_EQ(b.Sorts().Count(), 2);
    EXPECT_EQ(b.Sorts()[0].FieldName, text);
    EXPECT_TRUE(b.Sorts()[0].Descending);
    EXPECT_FALSE(b.Sorts()[1].Descending);
    EXPECT_TRUE(b.GetSortOptions().Contains(ixDescending));
    EXPECT_TRUE(b.GetSortOptions().Contains(ixCaseInsensitive));
  }
  TBaseFiltSort c(nullptr);
  c.SetSortOptions(TIndexOptions{ixDescending});
  c.SetSortJson(u"{\"Sorts\":[{\"FieldName\":\"A\"}]}");
  EXPECT_FALSE(c.GetSortOptions().Contains(ixDescending));
}

TEST_F(FiltSort, MalformedJsonLeavesTheObjectUnchanged) {
  fs.SetAnySelection(true);
  fs.AddFilter(u"Qty", foEqual, u"1");
  fs.SetSort(u"Name");
  const String filter = fs.GetFilterJson(), sort = fs.GetAutoSortJson();
  struct Case {
    const char* name;
    String json;
    const char* message;  // null: the reader's own syntax error
  };
  const Case cases[] = {
      {"syntax", u"{\"Filters\":[", nullptr},
      {"criteria is an object", u"{\"AnySelection\":false,\"Filters\":[{\"FieldName\":\"A\",\"Criteria\":{}}]}",
       "Not a value"},
      {"advanced filter is an array", u"{\"AdvancedFilter\":[1]}", "Not a value"},
      {"selection is an object", u"{\"AnySelection\":{},\"Filters\":[]}", "Not a value"},
      {"second item is an array", u"{\"Filters\":[{\"FieldName\":\"A\"},{\"FieldName\":[]}]}", "Not a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      fs.SetFilterJson(c.json);
      FAIL();
    } catch (const Exception& e) {
      if (c.message) EXPECT_EQ(U8(e.Message()), c.message);
      else EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_EQ(fs.GetFilterJson(), filter);
    EXPECT_TRUE(fs.GetAnySelection());
  }
  EXPECT_THROW(fs.SetSortJson(u"{\"Sorts\":[{\"FieldName\":\"A\",\"Descending\":[true]}]}"), Exception);
  EXPECT_THROW(fs.SetSortJson(u"{\"Sorts\":"), Exception);
  EXPECT_EQ(fs.GetAutoSortJson(), sort);
  // Empty text clears.
  fs.SetFilterJson(u"");
  EXPECT_TRUE(fs.GetFilters().empty());
}

// The stream escape: ESC followed by ' for a quote, r and n for the line ends.
String Unescape(StringView S) {
  String r;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'\x1b' && i + 1 < S.size()) {
      const char16_t c = S[++i];
      r += c == u'\'' ? u'"' : c == u'r' ? u'\r' : c == u'n' ? u'\n' : c;
    } else {
      r += S[i];
    }
  }
  return r;
}

TEST_F(FiltSort, StreamLinesCarryEveryCriteriaAndSortTextBack) {
  for (const String& text : kAwkward) {
    SCOPED_TRACE(U8(text));
    TBaseFiltSort a(nullptr);
    a.AddFilter(u"Name", foContain, text);
    a.Sorts().Add(u"Qty", true);
    a.Sorts().Add(u"Name");
    TMemoryStream stream;
    a.WriteToStream(&stream, String(u"P."));
    stream.SetPosition(0);
    TTextStream reader(&stream);
    const String filterLine = reader.GetLine();
    const String prefix = u"P.Filter=Name,13,\"";
    ASSERT_EQ(filterLine.substr(0, prefix.size()), prefix);
    ASSERT_EQ(filterLine.back(), u'"');
    // Each line holds one item: the criteria's own line ends are escaped. The lines are ANSI
    // text, so a letter outside the code page comes back as the code page has it.
    EXPECT_EQ(Unescape(StringView(filterLine).substr(prefix.size(), filterLine.size() - prefix.size() - 1)),
              AnsiToString(StringToAnsi(text)));
    const String sortLine = reader.GetLine();
    EXPECT_EQ(sortLine, u"Sort=\"-Qty;+Name\"");
    TBaseFiltSort b(nullptr);
    b.SetSort(sortLine.substr(6, sortLine.size() - 7));
    EXPECT_EQ(b.GetAutoSort(), a.GetAutoSort());
    EXPECT_EQ(b.GetAutoSortJson(), a.GetAutoSortJson());
    EXPECT_TRUE(reader.GetLine().empty());
  }
}

TEST_F(FiltSort, StreamLines) {
  fs.SetAnySelection(true);
  fs.AddFilter(u"Name", foEqual, u"a\"b\r\n");
  fs.SetSort(u"Name;-Qty");
  TMemoryStream numbered;
  fs.WriteToStream(&numbered, 7);
  EXPECT_EQ(numbered.Bytes(), "FilterAnySelection=7\r\nFilter=7,Name,1,\"a\x1b'b\x1br\x1bn\"\r\n");
  TMemoryStream prefixed;
  fs.WriteToStream(&prefixed, String(u"X."));
  EXPECT_EQ(prefixed.Bytes(),
            "X.FilterAnySelection=True\r\nX.Filter=Name,1,\"a\x1b'b\x1br\x1bn\"\r\nSort=\"Name;-Qty\"\r\n");
  fs.SetAdvancedFilter(u"Qty>1");
  TMemoryStream advanced;
  fs.WriteToStream(&advanced, 2);
  EXPECT_EQ(advanced.Bytes(), "FilterAnySelection=2\r\nAdvancedFilter=2,\"Qty>1\"\r\n");
}

TEST_F(FiltSort, AssignCopiesAndTheDatasetIsForgottenWhenFreed) {
  fs.AddFilter(u"Qty", foEqual, u"1");
  fs.SetSort(u"-Qty");
  fs.PostSorts().Add(u"Name");
  TBaseFiltSort copy(nullptr);
  copy.Assign(fs);
  EXPECT_EQ(copy.GetFilterJson(), fs.GetFilterJson());
  EXPECT_EQ(copy.GetAutoSort(), u"-Qty");
  EXPECT_EQ(copy.PostSorts().Count(), 1);
  EXPECT_TRUE(copy.AllDescending() == false);
  {
    TRowDataSet other;
    TBaseFiltSort owned(&other);
    EXPECT_EQ(owned.GetDataSet(), &other);
    copy.SetDataSet(&other);
  }
  EXPECT_EQ(copy.GetDataSet(), nullptr);
}

}  // namespace
}  // namespace ledgora
