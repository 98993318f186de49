// Ranges on a multi-field index with a descending field, over random rows, against the
// same rows in SQLite: every SetRange, SetRangeEx and SetRangeVar shows exactly the rows of
// the matching WHERE, in index order.
#include "nIndexDataSet.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <random>

#include "RowIndexDataSet.h"
#include "Strings.h"
#include "SysUtils.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::TRowIndexDataSet;

// One key part: a text or an integer, or none (a null key field: below every value in an
// ascending field, above every value in a descending one).
struct Part {
  std::optional<std::string> Text;
  std::optional<int> Number;
  bool Null() const { return !Text && !Number; }
  std::string Sql() const { return Text ? "'" + *Text + "'" : std::to_string(*Number); }
  Variant Value() const { return Text ? Variant(UTF8ToString(*Text)) : Number ? Variant(*Number) : Variant::Null(); }
};

struct Column {
  const char* Name;
  bool Descending;
};

// Key order: Account, Period descending, Amount, Seq (unique, so the order is total).
const Column kKey[] = {{"Account", false}, {"Period", true}, {"Amount", false}, {"Seq", false}};

// The condition that a row's key is at or after (Start) / at or before (End) the key on its
// first Key.size() fields, field by field as the index compares them.
std::string Bound(const std::vector<Part>& Key, bool Start, size_t i = 0) {
  const Column& c = kKey[i];
  const Part& p = Key[i];
  // "Beyond" the limit in index order: after it for a start, before it for an end.
  const bool up = Start != c.Descending;
  const std::string beyond = p.Null() ? (up ? "1" : "0") : std::string(c.Name) + (up ? ">" : "<") + p.Sql();
  const std::string equal = p.Null() ? "0" : std::string(c.Name) + "=" + p.Sql();
  if (i + 1 == Key.size()) return "(" + beyond + " OR " + equal + ")";
  return "(" + beyond + " OR (" + equal + " AND " + Bound(Key, Start, i + 1) + "))";
}

struct Db {
  sqlite3* H = nullptr;
  Db() { sqlite3_open(":memory:", &H); }
  ~Db() { sqlite3_close(H); }
  void Exec(const std::string& Sql) { ASSERT_EQ(sqlite3_exec(H, Sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << Sql; }
  std::vector<int> Seqs(const std::string& Where) {
    const std::string sql = "SELECT Seq FROM t WHERE " + Where + " ORDER BY Account, Period DESC, Amount, Seq";
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(H, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    std::vector<int> r;
    while (sqlite3_step(st) == SQLITE_ROW) r.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return r;
  }
};

struct Ranges : ::testing::Test {
  TRowIndexDataSet ds;
  TnStringField* account = ds.Add<TnStringField>(u"Account", 2);
  TnIntegerField* period = ds.Add<TnIntegerField>(u"Period");
  TnIntegerField* amount = ds.Add<TnIntegerField>(u"Amount");
  TnIntegerField* seq = ds.Add<TnIntegerField>(u"Seq");
  Db db;
  std::vector<std::vector<Part>> rows;  // in key order

  std::vector<int> Visible() {
    std::vector<int> r;
    ds.First();
    while (!ds.Eof()) {
      r.push_back(seq->GetAsInteger());
      ds.Next();
    }
    return r;
  }
};

TEST_F(Ranges, RandomRangesMatchSqlite) {
  const unsigned seed = 4711;
  std::printf("range seed %u\n", seed);
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  ds.AddIndex(u"Multi", u"Account;Period;Amount;Seq", TIndexOptions(), u"Period");
  ds.Open();
  ds.SetIndexName(u"Multi");
  db.Exec("CREATE TABLE t(Account TEXT, Period INT, Amount INT, Seq INT)");
  const char* accounts[] = {"A", "B", "BA", "C", "D"};
  for (int i = 1; i <= 300; ++i) {
    const std::string a = accounts[pick(5)];
    const int p = 1 + pick(6), m = pick(10);
    ds.AddRecord({u"Account", u"Period", u"Amount", u"Seq"},
                 TKeyValues{Variant(UTF8ToString(a)), Variant(p), Variant(m), Variant(i)});
    db.Exec("INSERT INTO t VALUES('" + a + "'," + std::to_string(p) + "," + std::to_string(m) + "," +
            std::to_string(i) + ")");
  }
  const std::vector<int> all = db.Seqs("1");
  ASSERT_EQ(Visible(), all);
  auto keyOf = [&](int Seq, size_t Count, bool BlankSome, TKeyValues& Values) {
    std::vector<Part> key;
    ds.Locate(u"Seq", Variant(Seq), {});
    const Part full[] = {{StringToUTF8(account->GetAsString()), {}},
                         {{}, period->GetAsInteger()},
                         {{}, amount->GetAsInteger()},
                         {{}, Seq}};
    for (size_t i = 0; i < Count; ++i) {
      Part p = full[i];
      // Blank values: empty text and 0, which the blank-skipping form leaves null.
      if (BlankSome && pick(3) == 0) p = i == 0 ? Part{std::string(), {}} : Part{{}, 0};
      key.push_back(p);
      Values.push_back(p.Value());
    }
    return key;
  };

  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ds.CancelRange();
    int a = pick(300), b = pick(300);
    if (a > b) std::swap(a, b);
    const int mode = pick(3);  // 0 SetRange, 1 SetRangeEx, 2 SetRangeVar
    TKeyValues lo, hi;
    std::vector<Part> start = keyOf(all[static_cast<size_t>(a)], 1 + pick(4), mode == 1, lo);
    std::vector<Part> end = keyOf(all[static_cast<size_t>(b)], 1 + pick(4), mode == 1, hi);
    if (mode == 1) {
      // Blanks are skipped: the key ends at its last value, and skipped fields stay null.
      for (std::vector<Part>* k : {&start, &end}) {
        for (Part& p : *k)
          if ((p.Text && p.Text->empty()) || (p.Number && *p.Number == 0)) p = Part{};
        while (!k->empty() && k->back().Null()) k->pop_back();
      }
    }
    std::string where = "1";
    if (!start.empty()) where += " AND " + Bound(start, true);
    if (!end.empty()) where += " AND " + Bound(end, false);
    if (mode == 0) {
      ds.SetRange(lo, hi);
    } else if (mode == 1) {
      ds.SetRangeEx(lo, hi);
    } else {
      Variant vlo = Variant::CreateArray(0, static_cast<Integer>(lo.size()) - 1, varVariant);
      for (size_t i = 0; i < lo.size(); ++i) VarArrayPut(vlo, static_cast<Integer>(i), lo[i]);
      ds.SetRangeVar(vlo, hi.size() == 1 ? hi[0] : [&] {
        Variant v = Variant::CreateArray(0, static_cast<Integer>(hi.size()) - 1, varVariant);
        for (size_t i = 0; i < hi.size(); ++i) VarArrayPut(v, static_cast<Integer>(i), hi[i]);
        return v;
      }());
    }
    ASSERT_EQ(Visible(), db.Seqs(where)) << where;
    EXPECT_EQ(ds.IsRanged(), !start.empty() || !end.empty());
  }
}

}  // namespace
}  // namespace ledgora
