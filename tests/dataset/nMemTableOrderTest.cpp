// Memory-table order, ranges and key search checked against SQLite :memory: holding the same
// random rows: every index walks in the order of the matching ORDER BY, ranges hold the rows
// of the matching WHERE, and each locate option answers what the matching query answers.
#include "nMemTable.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "FilterLanguageStandIn.h"
#include "MemTableFixture.h"
#include "Strings.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::AddMemField;

class Sql {
 public:
  Sql() { sqlite3_open(":memory:", &FDb); }
  ~Sql() { sqlite3_close(FDb); }
  void Exec(const std::string& Text) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(FDb, Text.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << Text;
  }
  // The first column of every row, as text ("null" for NULL).
  std::vector<std::string> Column(const std::string& Text) {
    std::vector<std::string> r;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FDb, Text.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(FDb) << "\n" << Text;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      r.push_back(t ? reinterpret_cast<const char*>(t) : "null");
    }
    sqlite3_finalize(st);
    return r;
  }

 private:
  sqlite3* FDb = nullptr;
};

// Id (integer, 1..n in insertion order), S (text 6), N (integer), F (float), all but Id
// sometimes null; the same rows in SQLite table t with rowid = Id.
struct Ordered : ::testing::Test {
  TnMemTable table{nullptr};
  TnIntegerField* id = AddMemField<TnIntegerField>(table, u"Id");
  TnStringField* s = AddMemField<TnStringField>(table, u"S", 6);
  TnIntegerField* n = AddMemField<TnIntegerField>(table, u"N");
  TnFloatField* f = AddMemField<TnFloatField>(table, u"F");
  Sql sql;
  static constexpr int Rows = 400;

  void SetUp() override {
    const unsigned seed = 20261218;
    std::printf("random seed %u\n", seed);
    std::mt19937 rnd(seed);
    auto chance = [&](int Percent) { return static_cast<int>(rnd() % 100) < Percent; };
    // Letters of both cases and digits: a-z folding and SQLite's NOCASE agree on them.
    const std::string alphabet = "abcABC019";
    table.SetRecordName(u"Row");
    table.IndexDefs().Add(u"SN", u"S;N", TIndexOptions());
    table.IndexDefs().Add(u"NdescF", u"N;F", TIndexOptions())->DescFields = u"N";
    table.IndexDefs().Add(u"FSdesc", u"F;S", TIndexOptions{ixDescending});
    table.IndexDefs().Add(u"SNullsLast", u"S", TIndexOptions{ixExpression});
    table.IndexDefs().Add(u"NdescNullsFirst", u"N", TIndexOptions{ixExpression})->DescFields = u"N";
    table.IndexDefs().Add(u"SNci", u"S;N", TIndexOptions{ixCaseInsensitive});
    table.IndexDefs().Add(u"N", u"N", TIndexOptions());
    table.Open();
    sql.Exec("create table t(Id integer primary key, S text, N integer, F real)");
    for (int i = 1; i <= Rows; ++i) {
      std::string sv;
      const int len = 1 + static_cast<int>(rnd() % 4);
      for (int k = 0; k < len; ++k) sv += alphabet[rnd() % alphabet.size()];
      const bool sNull = chance(12), nNull = chance(12), fNull = chance(12);
      const int nv = static_cast<int>(rnd() % 41) - 20;
      const double fv = (static_cast<int>(rnd() % 81) - 40) / 4.0;
      table.Append();
      id->SetAsInteger(i);
      if (!sNull) s->SetAsString(UTF8ToString(sv));
      if (!nNull) n->SetAsInteger(nv);
      if (!fNull) f->SetAsFloat(fv);
      table.Post();
      sql.Exec("insert into t values(" + std::to_string(i) + "," + (sNull ? "null" : "'" + sv + "'") + "," +
               (nNull ? "null" : std::to_string(nv)) + "," + (fNull ? "null" : std::to_string(fv)) + ")");
    }
  }
  std::vector<std::string> Walk() {
    std::vector<std::string> r;
    table.First();
    while (!table.Eof()) {
      r.push_back(std::to_string(id->GetAsInteger()));
      table.Next();
    }
    return r;
  }
  std::vector<std::string> WalkBack() {
    std::vector<std::string> r;
    table.Last();
    while (!table.Bof()) {
      r.insert(r.begin(), std::to_string(id->GetAsInteger()));
      table.Prior();
    }
    return r;
  }
  std::string Text(TField* Field) { return Field->GetIsNull() ? "null" : StringToUTF8(Field->GetAsString()); }
};

TEST_F(Ordered, EveryIndexWalksInTheOrderOfTheMatchingOrderBy) {
  struct Case {
    const char16_t* index;
    const char* orderBy;
  };
  const Case cases[] = {
      {u"", "Id"},
      {u"SN", "S, N, Id"},
      {u"NdescF", "N desc nulls last, F, Id"},
      // All descending: the whole order is reversed, equal keys too.
      {u"FSdesc", "F desc nulls last, S desc nulls last, Id desc"},
      {u"SNullsLast", "S nulls last, Id"},
      {u"NdescNullsFirst", "N desc nulls first, Id desc"},
      {u"SNci", "S collate nocase, N, Id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.index));
    table.SetIndexName(c.index);
    const auto expected = sql.Column(std::string("select Id from t order by ") + c.orderBy);
    EXPECT_EQ(Walk(), expected);
    EXPECT_EQ(WalkBack(), expected);
    EXPECT_EQ(table.GetRecordCount(), Rows);
  }
}

TEST_F(Ordered, RangesHoldTheRowsOfTheMatchingWhere) {
  struct Case {
    const char* name;
    const char16_t* index;
    TKeyValues start, end;
    bool startExcl, endExcl;
    Integer startCount, endCount;  // 0: all fields of the limit
    const char* where;
    const char* orderBy;
  };
  const Case cases[] = {
      {"closed", u"N", {Variant(-5)}, {Variant(7)}, false, false, 0, 0, "N between -5 and 7", "N, Id"},
      {"exclusive start", u"N", {Variant(-1)}, {Variant(3)}, true, false, 0, 0, "N > -1 and N <= 3", "N, Id"},
      {"exclusive end", u"N", {Variant(-20)}, {Variant(0)}, false, true, 0, 0, "N >= -20 and N < 0", "N, Id"},
      {"first of two fields", u"SN", {Variant(u"a")}, {Variant(u"b")}, false, false, 1, 1, "S between 'a' and 'b'",
       "S, N, Id"},
      // A null sorts below every value, so it lies inside an end limit.
      {"both fields", u"SN", {Variant(u"a"), Variant(0)}, {Variant(u"b"), Variant(5)}, false, false, 0, 0,
       "(S > 'a' or (S = 'a' and N >= 0)) and (S < 'b' or (S = 'b' and (N is null or N <= 5)))", "S, N, Id"},
      {"descending second field", u"NdescF", {Variant(4)}, {Variant(-3)}, false, false, 1, 1, "N between -3 and 4",
       "N desc, F, Id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table.SetIndexName(c.index);
    auto fill = [&](const TKeyValues& Values, bool Excl, Integer Count) {
      for (size_t i = 0; i < Values.size(); ++i) table.GetIndexField(static_cast<Integer>(i))->SetAsVariant(Values[i]);
      table.SetKeyExclusive(Excl);
      if (Count > 0) table.SetKeyFieldCount(Count);
    };
    table.SetRangeStart();
    fill(c.start, c.startExcl, c.startCount);
    table.SetRangeEnd();
    fill(c.end, c.endExcl, c.endCount);
    table.ApplyRange();
    const auto expected = sql.Column(std::string("select Id from t where ") + c.where + " order by " + c.orderBy);
    EXPECT_EQ(Walk(), expected);
    EXPECT_EQ(WalkBack(), expected);
    EXPECT_EQ(table.GetRecordCount(), static_cast<Integer>(expected.size()));
    // Record numbers count from the start of the range.
    if (!expected.empty()) {
      ASSERT_TRUE(table.GotoRecNo(static_cast<Integer>(expected.size())));
      EXPECT_EQ(std::to_string(id->GetAsInteger()), expected.back());
      EXPECT_EQ(table.GetRecNo(), static_cast<Integer>(expected.size()));
      EXPECT_FALSE(table.GotoRecNo(static_cast<Integer>(expected.size()) + 1));
    }
    table.CancelRange();
  }
}

TEST_F(Ordered, LocateWithEachOptionAgreesWithSqlite) {
  test::TEqualsLanguage language;
  RegisterFilterLanguage(&language);
  struct Case {
    const char* name;
    const char16_t* activeIndex;  // the table's own order during the search
    const char16_t* fields;
    TnLocateOptions options;
    std::function<std::string(int)> query;  // the answer for probe value k: the key found, or "none"
    std::function<Variant(int)> value;
    const char16_t* resultField;
  };
  auto nValue = [](int k) { return Variant(k - 25); };
  auto sValue = [](int k) {
    const char* probes[] = {"a", "ab", "B", "c0", "zz", "A1", "b", "C", "9", "aa"};
    return Variant(UTF8ToString(probes[k % 10]));
  };
  auto first = [this](const std::string& q) {
    auto r = sql.Column(q);
    return r.empty() ? std::string("none") : r.front();
  };
  auto sText = [](int k) {
    const char* probes[] = {"a", "ab", "B", "c0", "zz", "A1", "b", "C", "9", "aa"};
    return std::string(probes[k % 10]);
  };
  const std::vector<Case> cases = {
      {"exact, own cursor", u"N", u"N", {},
       [&](int k) { return first("select N from t where N = " + std::to_string(k - 25)); }, nValue, u"N"},
      {"exact, lookup cursor", u"", u"N", {},
       [&](int k) { return first("select N from t where N = " + std::to_string(k - 25)); }, nValue, u"N"},
      {"case-insensitive", u"", u"S", {nloCaseInsensitive},
       [&](int k) { return first("select upper(S) from t where S = '" + sText(k) + "' collate nocase"); }, sValue,
       u"S"},
      {"partial key", u"SN", u"S", {nloPartialKey},
       [&](int k) { return first("select min(S) from t where S glob '" + sText(k) + "*' having count(*) > 0"); },
       sValue, u"S"},
      // Nothing at or above the key: the nearest entry is the last one.
      {"nearest key", u"N", u"N", {nloNearestKey},
       [&](int k) {
         const std::string r = first("select N from t where N >= " + std::to_string(k - 25) + " order by N limit 1");
         return r != "none" ? r : first("select N from t order by N desc limit 1");
       },
       nValue, u"N"},
      // Nothing at or below the key: the nearest entry is the first one, a null when any.
      {"nearest prior key", u"N", u"N", {nloNearestPriorKey},
       [&](int k) {
         const std::string r =
             first("select N from t where N <= " + std::to_string(k - 25) + " order by N desc limit 1");
         return r != "none" ? r : first("select N from t order by N nulls first limit 1");
       },
       nValue, u"N"},
      {"check current", u"N", u"N", {nloCheckCurrent},
       [&](int k) { return first("select N from t where N = " + std::to_string(k - 25)); }, nValue, u"N"},
      {"filter", u"", u"N", {nloFilter},
       [&](int k) { return first("select N from t where N = " + std::to_string(k - 25)); }, nValue, u"N"},
      {"no cache", u"", u"N", {nloNoCache},
       [&](int k) { return first("select N from t where N = " + std::to_string(k - 25)); }, nValue, u"N"},
      {"scan without an index", u"", u"F", {},
       [&](int k) { return first("select F from t where F = " + std::to_string((k - 25) / 2.0)); },
       [](int k) { return Variant((k - 25) / 2.0); }, u"F"},
  };
  for (const Case& c : cases) {
    table.SetIndexName(c.activeIndex);
    for (int k = 0; k < 50; ++k) {
      SCOPED_TRACE(std::string(c.name) + " probe " + std::to_string(k));
      const std::string expected = c.query(k);
      const bool found = table.LocateEx(c.fields, TKeyValues{c.value(k)}, c.options);
      EXPECT_EQ(found, expected != "none");
      if (!found) continue;
      std::string got = Text(table.FieldByName(c.resultField));
      if (c.options.Contains(nloCaseInsensitive)) got = StringToUTF8(AnsiUpperCase(UTF8ToString(got)));
      if (c.resultField == std::u16string(u"F")) got = std::to_string(table.FieldByName(u"F")->GetAsFloat());
      if (c.options.Contains(nloPartialKey)) {
        EXPECT_EQ(got.rfind(sText(k), 0), 0u);
      }
      EXPECT_EQ(got, c.resultField == std::u16string(u"F") ? std::to_string(std::stod(expected)) : expected);
      // The same search again stands on the same key.
      if (c.options.Contains(nloCheckCurrent)) {
        const Integer before = id->GetAsInteger();
        EXPECT_TRUE(table.LocateEx(c.fields, TKeyValues{c.value(k)}, c.options));
        EXPECT_EQ(id->GetAsInteger(), before);
      }
    }
  }
  // Existence: the cursor stays where it is.
  table.SetIndexName(u"");
  table.First();
  const Integer at = id->GetAsInteger();
  for (int k = 0; k < 50; ++k) {
    const bool expected = first("select N from t where N = " + std::to_string(k - 25)) != "none";
    EXPECT_EQ(table.Exists(u"N", TKeyValues{nValue(k)}, {nloCheckExists}), expected) << k;
    EXPECT_EQ(id->GetAsInteger(), at);
  }
  RegisterFilterLanguage(nullptr);
}

}  // namespace
}  // namespace ledgora
