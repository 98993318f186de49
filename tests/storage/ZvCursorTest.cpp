// The cursor over tables written by the creator and filled through the record storage:
// stepping in index and record order, key search and positions across changes. The merge of
// an open transaction's keys is tested with the transaction (ZvCursorJoinTest.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZvCursor.h"
#include "ZvEngineFixture.h"
#include "ZvIndexKeys.h"

namespace ledgora::test {
namespace {

class CursorTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    FShared = Open(MakeKeyTable("keys.dat", 13, 4, false));
    FShared->AddRef(nullptr);  // the fixture's pointer keeps the table when the cursors go
  }
  void TearDown() override {
    FShared.reset();
    EngineFixture::TearDown();
  }

  std::vector<Byte> KeyRecord(const std::string& K) {
    std::vector<Byte> b(FShared->FRecBufSize, 0);
    std::copy(FShared->FDfltBuffer.begin(), FShared->FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    f.Using(FShared->FFieldDefs->FieldByName(u"K")).SetAsString(UTF8ToString(K));
    return b;
  }
  Integer Add(const std::string& K) {
    auto b = KeyRecord(K);
    return AddRecord(*FShared, b);
  }
  std::string KeyOf(const std::vector<Byte>& Buf) {
    TzvField f;
    f.Using(const_cast<Byte*>(Buf.data()));
    return StringToUTF8(f.Using(FShared->FFieldDefs->FieldByName(u"K")).GetAsString());
  }
  TKeyString KeyFor(TzvCursor& C, const std::string& K) { return C.ExtractKey(C.FActiveIndex, KeyRecord(K).data()); }

  // Every record read stepping from the current position in Mode until an end.
  std::vector<std::string> Walk(TzvCursor& C, TGetMode Mode, TzvGetResult* End = nullptr) {
    std::vector<std::string> out;
    std::vector<Byte> buf(C.FBuffer.size());
    for (;;) {
      const TzvGetResult r = C.TraverseGetRecord(Mode, {}, buf.data());
      if (r != zvOK) {
        if (End) *End = r;
        return out;
      }
      out.push_back(KeyOf(buf));
    }
  }

  SharedPtr FShared;
};

using Keys = std::vector<std::string>;

TEST_F(CursorTest, StepsInIndexOrderBothWaysAndStopsAtTheEnds) {
  for (const char* k : {"DD", "BB", "AA", "CC", "BB"}) Add(k);
  TzvCursor c(FShared.get());
  c.InitCursor();
  c.SwitchToIndex(u"k");  // names are matched without regard to case
  c.MoveToBOF();
  TzvGetResult end = zvOK;
  EXPECT_EQ(Walk(c, gmNext, &end), (Keys{"AA", "BB", "BB", "CC", "DD"}));
  EXPECT_EQ(end, zvEOF);
  EXPECT_EQ(c.GetRecNo(), kzvLastRecNo);
  // equal keys in record-number order: the first BB was record 2, the second record 5
  c.MoveToEOF();
  EXPECT_EQ(Walk(c, gmPrior, &end), (Keys{"DD", "CC", "BB", "BB", "AA"}));
  EXPECT_EQ(end, zvBOF);
  EXPECT_EQ(c.GetRecNo(), 0);
  std::vector<Byte> buf(c.FBuffer.size());
  c.MoveToEOF();
  ASSERT_EQ(c.TraverseGetRecord(gmPrior, {}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "DD");
  c.MoveToBOF();
  ASSERT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "AA");
  ASSERT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  EXPECT_EQ(c.GetRecNo(), 2);
  ASSERT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  EXPECT_EQ(c.GetRecNo(), 5);
}

TEST_F(CursorTest, TheEndsOfARangeAreItsBounds) {
  for (const char* k : {"AA", "BA", "BB", "CA", "CB", "DA"}) Add(k);
  TzvCursor c(FShared.get());
  c.InitCursor();
  c.SwitchToIndex(u"K");
  c.FRange.StartKey = "B";
  c.FRange.EndKey = "C";
  c.MoveToBOF();
  EXPECT_EQ(c.FPosition.Key, std::string("B\0\0\0", 4));
  EXPECT_EQ(Walk(c, gmNext), (Keys{"BA", "BB", "CA", "CB"}));
  c.MoveToEOF();
  EXPECT_EQ(c.FPosition.Key, std::string("C\xFF\xFF\xFF", 4));
  EXPECT_EQ(Walk(c, gmPrior), (Keys{"CB", "CA", "BB", "BA"}));
  // a ranged search stays inside, an unranged one does not
  EXPECT_FALSE(c.MoveToKey(KeyFor(c, "DA"), 4, fnExact, true));
  EXPECT_TRUE(c.MoveToKey(KeyFor(c, "DA"), 4, fnExact, false));
  EXPECT_TRUE(c.IsCurrentKey(KeyFor(c, "DA"), false));
  EXPECT_FALSE(c.IsCurrentKey(KeyFor(c, "DA"), true));
  // a new index choice opens the range again
  c.SwitchToIndex(u"K");
  c.MoveToBOF();
  EXPECT_EQ(Walk(c, gmNext).size(), 6u);
}

TEST_F(CursorTest, ALockingReadHoldsTheRecordUntilAFailedLockingRead) {
  Add("AA");
  std::vector<Byte> buf;
  {
    TzvCursor c(FShared.get());
    c.InitCursor();
    buf.resize(c.FBuffer.size());
    c.FPosition.RecNo = 1;
    ASSERT_EQ(c.GetRecord({zvLock}, buf.data()), zvOK);
    EXPECT_EQ(c.LockedRecNo(), 1);
    // the same record again: the lock is already held
    ASSERT_EQ(c.GetRecord({zvLock}, buf.data()), zvOK);
    EXPECT_EQ(c.LockedRecNo(), 1);
    c.FPosition.RecNo = 0;
    EXPECT_EQ(c.GetRecord({zvLock}, buf.data()), zvBOF);
    EXPECT_EQ(c.LockedRecNo(), 0);
    c.FPosition.RecNo = 1;
    ASSERT_EQ(c.GetRecord({zvLock, zvTry}, buf.data()), zvOK);
    EXPECT_EQ(c.LockedRecNo(), 1);
  }
  // once the cursor has gone another cursor takes the lock at the first try
  TzvCursor other(FShared.get());
  other.InitCursor();
  other.FPosition.RecNo = 1;
  EXPECT_EQ(other.GetRecord({zvLock, zvTry}, buf.data()), zvOK);
}

TEST_F(CursorTest, AnEmptyTableGivesBothEndsAtOnce) {
  TzvCursor c(FShared.get());
  c.InitCursor();
  std::vector<Byte> buf(c.FBuffer.size());
  for (const char* index : {"", "K"}) {
    SCOPED_TRACE(index);
    c.SwitchToIndex(UTF8ToString(index));
    c.MoveToBOF();
    EXPECT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvEOF);
    c.MoveToEOF();
    EXPECT_EQ(c.TraverseGetRecord(gmPrior, {}, buf.data()), zvBOF);
  }
}

TEST_F(CursorTest, RecordOrderSkipsDeletedRecordsAndSeesRecordsAddedLater) {
  for (const char* k : {"CC", "AA", "DD", "BB"}) Add(k);
  DeleteRecord(*FShared, 1);
  DeleteRecord(*FShared, 3);
  TzvCursor c(FShared.get());
  c.InitCursor();
  c.MoveToBOF();
  EXPECT_EQ(Walk(c, gmNext), (Keys{"AA", "BB"}));
  c.MoveToEOF();
  EXPECT_EQ(Walk(c, gmPrior), (Keys{"BB", "AA"}));
  // records added after the cursor reached the end are reachable: the freed slots are taken
  // first (last freed first), then the file grows behind the head the cursor saw
  c.MoveToEOF();
  EXPECT_EQ(Add("EE"), 3);
  EXPECT_EQ(Add("FF"), 1);
  EXPECT_EQ(Add("GG"), 5);
  c.MoveToBOF();
  EXPECT_EQ(Walk(c, gmNext), (Keys{"FF", "AA", "EE", "BB", "GG"}));
  EXPECT_EQ(c.GetRecordCount(), 5);
  EXPECT_EQ(c.GetRecordMax(), 5);
}

TEST_F(CursorTest, ReadsOutsideTheRecordsGiveTheEnds) {
  Add("AA");
  Add("BB");
  TzvCursor c(FShared.get());
  c.InitCursor();
  std::vector<Byte> buf(c.FBuffer.size());
  struct Case {
    Integer RecNo;
    TzvGetResult Result;
  };
  for (const Case& k : {Case{0, zvBOF}, Case{-1, zvBOF}, Case{1, zvOK}, Case{2, zvOK}, Case{3, zvEOF}, Case{99, zvEOF}}) {
    SCOPED_TRACE(k.RecNo);
    c.FPosition.RecNo = k.RecNo;
    EXPECT_EQ(c.ReadRecord(false, false, buf.data()), k.Result);
  }
  // past the end the position moves to just behind the last record
  EXPECT_EQ(c.GetRecNo(), 3);
}

TEST_F(CursorTest, KeySearchExactNextAndPrior) {
  for (const char* k : {"AB01", "AB02", "AC01", "BA00"}) Add(k);
  TzvCursor c(FShared.get());
  c.InitCursor();
  c.SwitchToIndex(u"K");
  struct Case {
    const char* Key;
    Integer MatchLen;
    TnFindOption Option;
    bool Found;
    Integer RecNo;  // where the cursor then stands
  };
  const Case cases[] = {
      {"AB02", 4, fnExact, true, 2},  {"AB03", 4, fnExact, false, 0}, {"AB", 2, fnExact, true, 1},
      {"AC", 2, fnExact, true, 3},    {"AA", 2, fnExact, false, 0},   {"B", 1, fnExact, true, 4},
      {"AB03", 4, fnNext, true, 3},   {"AB02", 4, fnNext, true, 2},   {"ZZ", 2, fnNext, false, 0},
      {"AB03", 4, fnPrior, true, 2},  {"AC01", 4, fnPrior, true, 3},  {"AA", 2, fnPrior, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.Key) + " option " + std::to_string(k.Option));
    c.MoveToBOF();
    const TzvPosition before = c.FPosition;
    const bool found = c.MoveToKey(KeyFor(c, k.Key), k.MatchLen, k.Option, true);
    EXPECT_EQ(found, k.Found);
    if (found) {
      EXPECT_EQ(c.GetRecNo(), k.RecNo);
      EXPECT_TRUE(c.IsCurrentKey(c.FPosition.Key, true));
    } else {
      EXPECT_EQ(c.FPosition.RecNo, before.RecNo);
      EXPECT_EQ(c.FPosition.Key, before.Key);
    }
  }
}

TEST_F(CursorTest, StepsFromAFoundKeyContinueInIndexOrder) {
  for (const char* k : {"AA", "CC", "EE"}) Add(k);
  TzvCursor c(FShared.get());
  c.InitCursor();
  c.SwitchToIndex(u"K");
  ASSERT_TRUE(c.MoveToKey(KeyFor(c, "BB"), 4, fnNext, true));
  EXPECT_EQ(Walk(c, gmNext), (Keys{"EE"}));
  ASSERT_TRUE(c.MoveToKey(KeyFor(c, "DD"), 4, fnPrior, true));
  EXPECT_EQ(Walk(c, gmPrior), (Keys{"AA"}));
}

TEST_F(CursorTest, PositionSurvivesInsertsAndDeletesAroundIt) {
  const Integer a = Add("AA");
  Add("CC");
  const Integer e = Add("EE");
  TzvCursor c(FShared.get());
  c.InitCursor();
  c.SwitchToIndex(u"K");
  ASSERT_TRUE(c.MoveToKey(KeyFor(c, "CC"), 4, fnExact, true));
  Add("DD");
  Add("BB");
  std::vector<Byte> buf(c.FBuffer.size());
  ASSERT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "DD");
  // the record under the cursor goes: the steps go on from where it stood
  DeleteRecord(*FShared, c.GetRecNo());
  DeleteRecord(*FShared, e);
  EXPECT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvEOF);
  EXPECT_EQ(Walk(c, gmPrior), (Keys{"CC", "BB", "AA"}));
  DeleteRecord(*FShared, a);
  c.MoveToBOF();
  EXPECT_EQ(Walk(c, gmNext), (Keys{"BB", "CC"}));
}

TEST_F(CursorTest, MovingByRecordNumberOrToAnotherCursor) {
  Add("AA");
  Add("BB");
  Add("CC");
  DeleteRecord(*FShared, 2);
  TzvCursor c(FShared.get());
  c.InitCursor();
  c.SwitchToIndex(u"K");
  std::vector<Byte> buf(c.FBuffer.size());
  ASSERT_TRUE(c.MoveToRecNo(3, buf.data()));
  EXPECT_EQ(c.FPosition.Key, KeyFor(c, "CC"));
  for (Integer bad : {2, 0, 4}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(c.MoveToRecNo(bad, buf.data()));
    EXPECT_EQ(c.GetRecNo(), 3);
    EXPECT_EQ(c.FPosition.Key, KeyFor(c, "CC"));
  }
  EXPECT_EQ(Walk(c, gmPrior), (Keys{"AA"}));

  std::unique_ptr<TzvCursor> clone(TzvCursor::Clone(&c, true));
  EXPECT_EQ(clone->FActiveIndex, c.FActiveIndex);
  TzvCursor other(FShared.get());
  other.InitCursor();
  ASSERT_TRUE(other.MoveToRecNo(1, buf.data()));
  ASSERT_TRUE(clone->MoveToCursor(&other, buf.data()));
  EXPECT_EQ(KeyOf(buf), "AA");
  EXPECT_EQ(Walk(*clone, gmNext), (Keys{"CC"}));
}

TEST_F(CursorTest, ResyncFindsTheRecordAgainAndSyncMovesOffAGoneRecord) {
  Add("AA");
  const Integer b = Add("BB");
  Add("CC");
  TzvCursor c(FShared.get());
  c.InitCursor();
  c.SwitchToIndex(u"K");
  std::vector<Byte> buf(c.FBuffer.size());
  ASSERT_TRUE(c.MoveToRecNo(b, buf.data()));
  c.FPosition.Key = KeyFor(c, "ZZ");  // a stale key: the record is found again by its own
  c.ResyncKey(buf.data());
  EXPECT_EQ(c.GetRecNo(), b);
  EXPECT_EQ(c.FPosition.Key, KeyFor(c, "BB"));
  DeleteRecord(*FShared, b);
  c.SyncRecord(buf.data(), false);
  EXPECT_EQ(KeyOf(buf), "CC");
  // a deleted record cannot be found again: the cursor goes to the start
  c.FPosition.RecNo = b;
  c.ResyncKey(buf.data());
  EXPECT_EQ(c.GetRecNo(), 0);

  std::vector<Byte> blank(c.FBuffer.size(), 0xAA);
  c.InitRecord(blank.data());
  EXPECT_TRUE(std::equal(FShared->FDfltBuffer.begin(), FShared->FDfltBuffer.end(), blank.begin()));
  std::vector<Byte> other = KeyRecord("QQ");
  c.PositionRecord(other.data(), 3);
  EXPECT_EQ(c.GetRecNo(), 3);
  EXPECT_EQ(c.FPosition.Key, KeyFor(c, "QQ"));
}

TEST_F(CursorTest, UnknownIndexNamesAreRefused) {
  TzvCursor c(FShared.get());
  c.InitCursor();
  try {
    c.SwitchToIndex(u"Nope");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Index does not exist. Index: Nope");
  }
  EXPECT_EQ(c.FActiveIndex, nullptr);
}

TEST_F(CursorTest, CachedRecordIsUsedOnceAndAnyMovementForgetsIt) {
  Add("AA");
  TzvCursor c(FShared.get());
  c.InitCursor();
  std::vector<Byte> buf(c.FBuffer.size());
  ASSERT_TRUE(c.MoveToRecNo(1, buf.data()));
  std::vector<Byte> cached = KeyRecord("ZZ");
  c.CacheRecord(cached.data());
  ASSERT_EQ(c.GetRecord({}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "ZZ");
  ASSERT_EQ(c.GetRecord({}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "AA");
  c.CacheRecord(cached.data());
  c.MoveToBOF();
  ASSERT_EQ(c.TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "AA");
}

TEST_F(CursorTest, KeyLengthCountsWholeFieldsAndPartOfTheNextText) {
  SharedPtr s = Open(MakeTable("std.dat", 13));
  s->AddRef(nullptr);  // the test's pointer keeps the table when the cursor goes
  TzvCursor c(s.get());
  c.InitCursor();
  EXPECT_EQ(c.KeyLength(1, 0), 0);  // no index: the (empty) whole key
  c.SwitchToIndex(u"NameCount");    // Name (30 bytes of text), Count (32-bit integer)
  struct Case {
    Integer Count, Partial, Length;
  };
  const Case cases[] = {
      {0, 0, 34},   // neither: the whole key
      {-1, 0, 34},  // likewise
      {1, 0, 30},   // Name
      {2, 0, 34},   // Name and Count
      {9, 0, 34},   // clipped to the index's fields
      {0, 5, 5},    // five characters of Name
      {-3, 5, 5},   // a negative count counts no field
      {0, 40, 30},  // at most the whole field
      {1, 3, 30},   // the next field is not text: nothing more
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.Count) + "/" + std::to_string(k.Partial));
    EXPECT_EQ(c.KeyLength(k.Count, k.Partial), k.Length);
  }
}

}  // namespace
}  // namespace ledgora::test
