// Ranges and sub-types of the table dataset against SQLite: the same random records in both,
// and for each range the dataset must show exactly the rows of the matching WHERE, in the
// index's order (equal keys in the order the records were added).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

#include "TableFixture.h"

namespace ledgora::test {
namespace {

using TableRanges = TableFixture;

class Peer {
 public:
  Peer() {
    sqlite3_open(":memory:", &FDb);
    sqlite3_exec(FDb, "CREATE TABLE t(code TEXT, kind TEXT, grp TEXT, num INTEGER)", nullptr, nullptr, nullptr);
  }
  ~Peer() { sqlite3_close(FDb); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  void Add(const std::string& Code, const std::string& Kind, const std::string& Grp, int Num) {
    const std::string sql = "INSERT INTO t VALUES('" + Code + "','" + Kind + "','" + Grp + "'," + std::to_string(Num) + ")";
    sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, nullptr);
  }
  // The codes of "SELECT code FROM t WHERE <Where> ORDER BY <Order>", joined by blanks.
  std::string Codes(const std::string& Where, const std::string& Order) {
    const std::string sql = "SELECT code FROM t WHERE " + Where + " ORDER BY " + Order;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FDb, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    std::string s;
    while (st && sqlite3_step(st) == SQLITE_ROW)
      s += (s.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return s;
  }

 private:
  sqlite3* FDb = nullptr;
};

std::string Q(const std::string& S) { return "'" + S + "'"; }
Variant V(const std::string& S) { return Variant(UTF8ToString(S)); }

TEST_F(TableRanges, RangesShowExactlyThePeersRowsInIndexOrder) {
  const unsigned seed = 20261218;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  const char* kinds[] = {"N", "X", "Y"};
  const char* groups[] = {"G1", "G10", "G2", "H", "G3"};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  auto t = Co().Table(u"GrpNum");
  Peer peer;
  const int count = 400;
  for (int i = 0; i < count; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "C%04d", (i * 7919) % 10000);  // not in insertion order
    const std::string kind = kinds[pick(3)], grp = groups[pick(5)];
    const int num = pick(101) - 50;
    Add(*t, UTF8ToString(code), u"n", UTF8ToString(kind), UTF8ToString(grp), num);
    peer.Add(code, kind, grp, num);
  }
  const std::string byGrp = "grp, num, rowid", byNumDown = "num DESC, code DESC", byKind = "kind, code";
  for (int round = 0; round < 40; ++round) {
    std::string g1 = groups[pick(5)], g2 = groups[pick(5)];
    if (g2 < g1) std::swap(g1, g2);
    int n1 = pick(101) - 50, n2 = pick(101) - 50;
    if (n2 < n1) std::swap(n1, n2);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + g1 + " " + g2 + " " + std::to_string(n1) + " " +
                 std::to_string(n2));

    t->SetIndexName(u"GrpNum");
    t->SetRange({V(g1)}, {V(g2)});
    EXPECT_EQ(Codes(*t), peer.Codes("grp BETWEEN " + Q(g1) + " AND " + Q(g2), byGrp));
    t->SetRange({V(g1), Variant(n1)}, {V(g1), Variant(n2)});
    EXPECT_EQ(Codes(*t), peer.Codes("grp = " + Q(g1) + " AND num BETWEEN " + std::to_string(n1) + " AND " +
                                        std::to_string(n2), byGrp));
    // a blank value leaves the limit at the fields before it; an all-blank limit is open
    t->SetRangeEx({V(g1), Variant::Null()}, {V(g2), Variant(n2)});
    EXPECT_EQ(Codes(*t), peer.Codes("grp >= " + Q(g1) + " AND (grp < " + Q(g2) + " OR (grp = " + Q(g2) +
                                        " AND num <= " + std::to_string(n2) + "))", byGrp));
    t->SetRangeEx({Variant(String())}, {V(g1)});
    EXPECT_EQ(Codes(*t), peer.Codes("grp <= " + Q(g1), byGrp));
    t->CancelRange();
    EXPECT_EQ(t->GetRecordCount(), count);

    // an all-descending index ranges in its own order: from the high end to the low end
    t->SetIndexName(u"NumDown");
    t->SetRange({Variant(n2)}, {Variant(n1)});
    EXPECT_EQ(Codes(*t), peer.Codes("num BETWEEN " + std::to_string(n1) + " AND " + std::to_string(n2), byNumDown));

    // a sub-type restricts the index to its leading value; ranges apply inside it
    const std::string kind = kinds[pick(3)];
    t->SetIndexName(u"KindCode");
    t->SetSubType(V(kind).AsString());
    EXPECT_EQ(Codes(*t), peer.Codes("kind = " + Q(kind), byKind));
    const std::string c1 = "C" + std::to_string(1000 + pick(8000)), c2 = "C" + std::to_string(1000 + pick(8000));
    const std::string lo = std::min(c1, c2), hi = std::max(c1, c2);
    t->SetRange({V(kind), V(lo)}, {V(kind), V(hi)});
    EXPECT_EQ(Codes(*t), peer.Codes("kind = " + Q(kind) + " AND code BETWEEN " + Q(lo) + " AND " + Q(hi), byKind));
    t->CancelRange();
    t->SetSubType(String());
    EXPECT_EQ(t->GetRecordCount(), count);
  }
}

}  // namespace
}  // namespace ledgora::test
