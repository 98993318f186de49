// The part of a table a cursor shows: ranges with inclusive and exclusive ends, prefixes,
// descending indexes, bookmarks, list and link traversal, bit filters in record order and the
// saving and copying of traversal state, over tables written by the creator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZvCursor.h"
#include "ZvEngineFixture.h"
#include "ZvStandIns.h"
#include "uSpinner.h"

namespace ledgora::test {
namespace {

using Keys = std::vector<std::string>;
using RecNos = std::vector<Integer>;

class CursorRangesTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"K", zvString, FieldSpec().Size(4));
    AddField(fields, u"Flag", zvBool);
    AddField(fields, u"Next", zvLong);
    AddIndex(indexes, u"K", u"K");
    AddIndex(indexes, u"KDesc", u"K", {ixDescending});
    AddIndex(indexes, u"FlagK", u"Flag;K");
    AddIndex(indexes, u"KU", u"K", {ixUnique});
    AddIndex(indexes, u"KUDesc", u"K", {ixUnique, ixDescending});
    TzvCreateOptions o;
    o.DataLevel = 13;
    const String path = Path("ranges.dat");
    CreateTableFiles(path, fields, indexes, o);
    FShared = Open(path);
    FShared->AddRef(nullptr);  // the fixture's pointer keeps the table when the cursors go
  }
  void TearDown() override {
    FShared.reset();
    EngineFixture::TearDown();
  }

  std::vector<Byte> Rec(const std::string& K, bool Flag = false, Integer Next = 0) {
    std::vector<Byte> b(FShared->FRecBufSize, 0);
    std::copy(FShared->FDfltBuffer.begin(), FShared->FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    f.Using(FShared->FFieldDefs->FieldByName(u"K")).SetAsString(UTF8ToString(K));
    f.Using(FShared->FFieldDefs->FieldByName(u"Flag")).SetAsBoolean(Flag);
    f.Using(FShared->FFieldDefs->FieldByName(u"Next")).SetAsInteger(Next);
    return b;
  }
  Integer Add(const std::string& K, bool Flag = false, Integer Next = 0) {
    auto b = Rec(K, Flag, Next);
    return AddRecord(*FShared, b);
  }
  std::string KeyOf(const std::vector<Byte>& Buf) {
    TzvField f;
    f.Using(const_cast<Byte*>(Buf.data()));
    return StringToUTF8(f.Using(FShared->FFieldDefs->FieldByName(u"K")).GetAsString());
  }
  std::unique_ptr<TzvCursor> Cursor(const String& Index) {
    auto c = std::make_unique<TzvCursor>(FShared.get());
    c->InitCursor();
    c->SwitchToIndex(Index);
    return c;
  }
  // The key of K in C's active index.
  TKeyString KeyFor(TzvCursor& C, const std::string& K) { return C.ExtractKey(C.FActiveIndex, Rec(K).data()); }

  // Every record read stepping from the current position until an end.
  Keys Walk(TzvCursor& C, TGetMode Mode, TzvGetOpts Opts = {}) {
    Keys out;
    std::vector<Byte> buf(C.FBuffer.size());
    while (C.TraverseGetRecord(Mode, Opts, buf.data()) == zvOK) out.push_back(KeyOf(buf));
    return out;
  }
  RecNos WalkRecNos(TzvCursor& C, TGetMode Mode, TzvGetOpts Opts = {}) {
    RecNos out;
    std::vector<Byte> buf(C.FBuffer.size());
    while (C.TraverseGetRecord(Mode, Opts, buf.data()) == zvOK) out.push_back(C.GetRecNo());
    return out;
  }
  static Keys Reversed(Keys K) { return Keys(K.rbegin(), K.rend()); }

  SharedPtr FShared;
};

TEST_F(CursorRangesTest, ExclusiveEndsMoveToTheNeighbourPrefixOfTheSameLength) {
  auto c = Cursor(u"K");
  // "AB" padded to the field's 4 bytes: the successor of its last byte starts the range
  c->SetRange(KeyFor(*c, "AB"), 1, true, TKeyString(), 0, false);
  EXPECT_EQ(c->FRange.StartKey, std::string("AB \x21", 4));
  EXPECT_EQ(c->FRange.EndKey, "");
  // trailing 0x00 bytes turn into 0xFF behind the lowered byte
  c->SetRange(TKeyString(), 0, false, std::string("A\0\0", 3), 0, true);
  EXPECT_EQ(c->FRange.EndKey, std::string("\x40\xFF\xFF", 3));
  // keys of only 0xFF (0x00) bytes, and empty ones, stay as they are
  c->SetRange(std::string("\xFF\xFF", 2), 0, true, std::string("\0\0", 2), 0, true);
  EXPECT_EQ(c->FRange.StartKey, std::string("\xFF\xFF", 2));
  EXPECT_EQ(c->FRange.EndKey, std::string("\0\0", 2));
  c->SetRange(TKeyString(), 0, true, TKeyString(), 0, true);
  EXPECT_EQ(c->FRange.StartKey, "");
  EXPECT_EQ(c->FRange.EndKey, "");
}

TEST_F(CursorRangesTest, RangeEndsInclusiveAndExclusiveBothWays) {
  for (const char* k : {"AA", "AB", "ABC", "AC", "BA", "BB", "CA"}) Add(k);
  struct Case {
    const char* Name;
    const char* Start;
    bool StartExcl;
    const char* End;
    bool EndExcl;
    Keys Expected;
  };
  const Case cases[] = {
      {"open both ends", "", false, "", false, {"AA", "AB", "ABC", "AC", "BA", "BB", "CA"}},
      {"inclusive ends", "AB", false, "BA", false, {"AB", "ABC", "AC", "BA"}},
      {"exclusive start", "AB", true, "BA", false, {"ABC", "AC", "BA"}},
      {"exclusive end", "AB", false, "BA", true, {"AB", "ABC", "AC"}},
      {"both exclusive", "AB", true, "BA", true, {"ABC", "AC"}},
      {"exclusive start at the last key", "CA", true, "", false, {}},
      {"exclusive end at the first key", "", false, "AA", true, {}},
  };
  // a unique index holds one entry a key, found whatever record it names: a bound that is a
  // whole stored key must still fall before (or after) that entry
  for (const char16_t* index : {u"K", u"KU"}) {
    auto c = Cursor(index);
    for (const Case& t : cases) {
      SCOPED_TRACE(StringToUTF8(index) + ": " + t.Name);
      const TKeyString s = *t.Start ? KeyFor(*c, t.Start) : TKeyString();
      const TKeyString e = *t.End ? KeyFor(*c, t.End) : TKeyString();
      c->SetRange(s, 1, t.StartExcl, e, 1, t.EndExcl);
      c->MoveToBOF();
      EXPECT_EQ(Walk(*c, gmNext), t.Expected);
      c->MoveToEOF();
      EXPECT_EQ(Walk(*c, gmPrior), Reversed(t.Expected));
    }
    // a range pinning one whole key shows that record alone
    c->SetRange(KeyFor(*c, "AB"), 1, false, KeyFor(*c, "AB"), 1, false);
    c->MoveToBOF();
    EXPECT_EQ(Walk(*c, gmNext), (Keys{"AB"}));
    c->MoveToEOF();
    EXPECT_EQ(Walk(*c, gmPrior), (Keys{"AB"}));
  }
}

TEST_F(CursorRangesTest, APrefixIsOneWholeValueOfTheFirstKeyField) {
  for (const char* k : {"A", "AB", "ABC", "B"}) Add(k);
  Add("X", true);
  Add("Y", true);
  Add("Z", false);
  auto c = Cursor(u"K");
  c->SetPrefix(u"AB");
  // the range is exactly the records whose field equals the prefix, not those beginning with it
  EXPECT_EQ(c->FRange.StartKey, "AB  ");
  EXPECT_EQ(c->FRange.EndKey, "AB  ");
  EXPECT_EQ(Walk(*c, gmNext), Keys{"AB"});
  c->ResetRange();
  EXPECT_EQ(c->FRange.StartKey, "AB  ");
  // choosing the index again keeps the prefix as the range
  c->SwitchToIndex(u"K");
  EXPECT_EQ(c->FRange.StartKey, "AB  ");
  c->MoveToBOF();
  EXPECT_EQ(Walk(*c, gmNext), Keys{"AB"});
  c->SetPrefix(String());
  EXPECT_EQ(Walk(*c, gmNext).size(), 7u);

  auto f = Cursor(u"FlagK");
  struct Case {
    const char16_t* Prefix;
    Keys Expected;
  };
  const Case cases[] = {{u"Y", {"X", "Y"}}, {u"True", {"X", "Y"}}, {u"N", {"A", "AB", "ABC", "B", "Z"}}};
  for (const Case& t : cases) {
    SCOPED_TRACE(StringToUTF8(t.Prefix));
    f->SetPrefix(t.Prefix);
    ASSERT_EQ(f->FPrefixKey.size(), 1u);  // one byte for a boolean first field
    f->MoveToBOF();                       // "True" after "Y" is the same prefix: the cursor does not move
    EXPECT_EQ(Walk(*f, gmNext), t.Expected);
  }
  // a range under a prefix: the prefix replaces the leading bytes of the given keys
  f->SetPrefix(u"N");
  const TKeyString from = f->ExtractKey(f->FActiveIndex, Rec("AB", true).data());
  const TKeyString to = f->ExtractKey(f->FActiveIndex, Rec("B", true).data());
  f->SetRange(from, 0, false, to, 0, false);
  f->MoveToBOF();
  EXPECT_EQ(Walk(*f, gmNext), (Keys{"AB", "ABC", "B"}));
}

TEST_F(CursorRangesTest, DescendingIndexRangesRunFromHighToLow) {
  for (const char* k : {"AA", "AB", "BA", "BB", "CA"}) Add(k);
  for (const char16_t* index : {u"KDesc", u"KUDesc"}) {
    SCOPED_TRACE(StringToUTF8(index));
    auto c = Cursor(index);
    ASSERT_TRUE(c->FActiveIndex->AllDescending());
    c->MoveToBOF();
    EXPECT_EQ(Walk(*c, gmNext), (Keys{"CA", "BB", "BA", "AB", "AA"}));
    c->MoveToEOF();
    EXPECT_EQ(Walk(*c, gmPrior), (Keys{"AA", "AB", "BA", "BB", "CA"}));
    // the bounds are byte prefixes, the lower one first; the index shows the higher end first
    c->SetRange(KeyFor(*c, "AB"), 1, false, KeyFor(*c, "BB"), 1, false);
    c->MoveToBOF();
    EXPECT_EQ(Walk(*c, gmNext), (Keys{"BB", "BA", "AB"}));
    c->SetRange(KeyFor(*c, "AB"), 1, true, KeyFor(*c, "BB"), 1, true);
    c->MoveToBOF();
    EXPECT_EQ(Walk(*c, gmNext), (Keys{"BA"}));
    c->MoveToEOF();
    EXPECT_EQ(Walk(*c, gmPrior), (Keys{"BA"}));
    c->SetRange(KeyFor(*c, "BA"), 1, false, KeyFor(*c, "BA"), 1, false);
    c->MoveToBOF();
    EXPECT_EQ(Walk(*c, gmNext), (Keys{"BA"}));
    c->MoveToEOF();
    EXPECT_EQ(Walk(*c, gmPrior), (Keys{"BA"}));
  }
}

TEST_F(CursorRangesTest, BookmarksRoundTripAndCompareAsBytes) {
  for (const char* k : {"AA", "BB", "CC", "DD"}) Add(k);
  auto c = Cursor(u"K");
  EXPECT_EQ(c->FBookmarkSize, c->FKeySize + 8);
  std::vector<Byte> buf(c->FBuffer.size());
  c->MoveToBOF();
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);  // on BB
  std::vector<Byte> bm(c->FBookmarkSize + 4, 0xAA);
  c->GetBookmark(bm.data());
  EXPECT_EQ(GetI32(bm.data()), c->GetRecNo());
  EXPECT_EQ(GetI32(bm.data() + 4), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bm.data() + 8), 4), "BB  ");
  EXPECT_EQ(bm[c->FBookmarkSize], 0xAA);  // beyond the content: as the caller's buffer held it

  c->MoveToEOF();
  c->MoveToBookmark(bm.data());
  ASSERT_EQ(c->GetRecord({}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "BB");
  EXPECT_EQ(Walk(*c, gmNext), (Keys{"CC", "DD"}));

  std::vector<Byte> other(bm.size(), 0xAA);
  c->GetBookmark(other.data());  // after the last entry
  EXPECT_EQ(c->CompareBookmarks(bm.data(), bm.data()), 0);
  EXPECT_NE(c->CompareBookmarks(bm.data(), other.data()), 0);
  EXPECT_EQ(c->CompareBookmarks(bm.data(), other.data()), -c->CompareBookmarks(other.data(), bm.data()));
  EXPECT_EQ(c->CompareBookmarks(nullptr, bm.data()), 1);
  EXPECT_EQ(c->CompareBookmarks(bm.data(), nullptr), -1);
  EXPECT_EQ(c->CompareBookmarks(nullptr, nullptr), 0);

  // a key shorter than the key size is padded with 0x00 (the record-order cursor has none)
  auto r = Cursor(String());
  EXPECT_EQ(r->FKeySize, 0);
  r->MoveToBOF();
  ASSERT_EQ(r->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  std::vector<Byte> rb(r->FBookmarkSize, 0x55);
  r->GetBookmark(rb.data());
  EXPECT_EQ(GetI32(rb.data()), 1);
}

TEST_F(CursorRangesTest, ABookmarkOfADeletedRecordStillPlacesTheCursor) {
  for (const char* k : {"AA", "BB", "CC"}) Add(k);
  auto c = Cursor(u"K");
  std::vector<Byte> buf(c->FBuffer.size());
  c->MoveToBOF();
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  std::vector<Byte> bm(c->FBookmarkSize);
  c->GetBookmark(bm.data());
  DeleteRecord(*FShared, c->GetRecNo());
  c->MoveToBOF();
  c->MoveToBookmark(bm.data());
  EXPECT_EQ(c->GetRecord({}, buf.data()), zvIgnored);
  // the key still sorts where it was: stepping goes on from there both ways
  EXPECT_EQ(Walk(*c, gmNext), Keys{"CC"});
  c->MoveToBookmark(bm.data());
  EXPECT_EQ(Walk(*c, gmPrior), Keys{"AA"});
}

TEST_F(CursorRangesTest, ListTraversalWalksTheCollectedRangeBothWays) {
  // enough entries for several collecting chunks
  Keys all;
  for (int i = 0; i < 700; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "%04d", (i * 7919) % 700);
    Add(k);
    all.push_back(k);
  }
  std::sort(all.begin(), all.end());
  auto c = Cursor(u"K");
  c->SetRange(KeyFor(*c, "0100"), 1, false, KeyFor(*c, "0599"), 1, false);
  c->SetRangeList();
  c->FTraverse = zvList;
  ASSERT_GT(c->FListChunk, 0);
  EXPECT_FALSE(c->FListEOF);
  EXPECT_LT(c->FRecNoList.size(), 500u);  // collected in chunks, not all at once
  const Keys want(all.begin() + 100, all.begin() + 600);
  c->MoveToBOF();
  EXPECT_EQ(Walk(*c, gmNext), want);
  EXPECT_TRUE(c->FListEOF);
  EXPECT_EQ(c->FPosition.Index, 501);
  EXPECT_EQ(Walk(*c, gmPrior), Reversed(want));

  // straight to the end collects the rest; one step back stands on the last entry
  c->SetRangeList();
  c->MoveToEOF();
  EXPECT_TRUE(c->FListEOF);
  EXPECT_EQ(c->FRecNoList.size(), 500u);
  std::vector<Byte> buf(c->FBuffer.size());
  ASSERT_EQ(c->TraverseGetRecord(gmPrior, {}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "0599");
  EXPECT_EQ(c->FPosition.Index, 500);
}

TEST_F(CursorRangesTest, ACollectedListIsASnapshotThatLosesDeletedRecords) {
  const Integer a = Add("AA");
  const Integer b = Add("BB");
  Add("CC");
  auto c = Cursor(u"K");
  c->CollectList();
  EXPECT_EQ(c->FTraverse, zvKey);  // collecting leaves the mode alone
  c->FTraverse = zvList;
  EXPECT_EQ(c->FRecNoList.size(), 3u);
  Add("AB");  // added after collection: not in the list
  c->MoveToBOF();
  std::vector<Byte> buf(c->FBuffer.size());
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  ASSERT_EQ(c->GetRecNo(), a);
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  ASSERT_EQ(c->GetRecNo(), b);
  // another cursor deletes the record before the current one: the walk goes on at CC
  c->RangeRecordEvent(zvRecordDeleted, a);
  EXPECT_EQ(c->FRecNoList.size(), 2u);
  EXPECT_EQ(Walk(*c, gmNext), Keys{"CC"});
  c->MoveToBOF();
  EXPECT_EQ(Walk(*c, gmNext), (Keys{"BB", "CC"}));
}

TEST_F(CursorRangesTest, CollectingNeedsAnActiveIndex) {
  Add("AA");
  auto c = Cursor(String());
  TnBits bits;
  EXPECT_THROW(c->CollectBits(bits), EAssertionFailed);
  EXPECT_THROW(c->SetRangeList(), EAssertionFailed);
  EXPECT_THROW(c->CollectList(), EAssertionFailed);
}

TEST_F(CursorRangesTest, LinkChainsEndWhereTheyLoopBack) {
  std::vector<Integer> rec(10);
  for (int i = 1; i <= 9; ++i) rec[i] = Add("R" + std::to_string(i));
  ASSERT_EQ(rec[9], 9);
  // 5 -> 9 -> 5 and 2 -> 3 -> 4 -> 0
  auto setNext = [&](Integer R, Integer Next) {
    std::vector<Byte> b(FShared->FRecBufSize);
    ASSERT_EQ(FShared->ReadRec({}, false, false, {zvInUse}, R, b.data()), zvOK);
    std::vector<Byte> old = b;
    TzvField f;
    f.Using(b.data()).Using(FShared->FFieldDefs->FieldByName(u"Next")).SetAsInteger(Next);
    FShared->WriteRec({}, R, b.data(), old.data(), -1);
  };
  setNext(5, 9);
  setNext(9, 5);
  setNext(2, 3);
  setNext(3, 4);
  auto c = Cursor(String());
  c->SetLinkNext(u"Next");
  EXPECT_EQ(c->FLinkNext, 3);
  struct Case {
    const char* Name;
    Integer First;
    RecNos Expected;
  };
  const Case cases[] = {{"loop back", 5, {5, 9}}, {"ends at zero", 2, {2, 3, 4}}, {"no first record", 0, {}}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.Name);
    c->SetLinkFirst(t.First);
    EXPECT_EQ(c->FTraverse, zvLink);
    c->MoveToBOF();
    EXPECT_EQ(WalkRecNos(*c, gmNext), t.Expected);
    // to the end reads the whole chain first; then back along it
    c->SetLinkFirst(t.First);
    c->MoveToEOF();
    EXPECT_EQ(c->FPosition.Index, static_cast<Integer>(t.Expected.size()) + 1);
    EXPECT_EQ(WalkRecNos(*c, gmPrior), RecNos(t.Expected.rbegin(), t.Expected.rend()));
  }
  // without a link field the chain is its first record alone
  c->SetLinkNext(String());
  c->SetLinkFirst(5);
  c->MoveToBOF();
  EXPECT_EQ(WalkRecNos(*c, gmNext), RecNos{5});

  // unknown and unsuitable fields leave the link field as it was
  c->SetLinkNext(u"Next");
  EXPECT_EQ(ErrorOf([&] { c->SetLinkNext(u"Nope"); }), "Field 'Nope' not found");
  EXPECT_EQ(ErrorOf([&] { c->SetLinkNext(u"K"); }), "Field 'K' is of an unsupported type");
  EXPECT_THROW(c->SetLinkNext(u"Flag"), EDatabaseError);
  EXPECT_EQ(c->FLinkNext, 3);

  // a chain follows record order: an active index at the end is a programming error
  auto k = Cursor(u"K");
  k->SetLinkFirst(5);
  EXPECT_THROW(k->MoveToEOF(), EAssertionFailed);
}

TEST_F(CursorRangesTest, IncludeBitsStepFromIncludedRecordToIncludedRecord) {
  for (int i = 1; i <= 9; ++i) Add("R" + std::to_string(i));
  auto c = Cursor(String());
  TnBits in;
  for (Integer r : {2, 5, 7}) in.SetBit(r);
  c->AssignInclude(in);
  c->MoveToBOF();
  EXPECT_EQ(c->GetRecNo(), 1);  // just before the first included record
  EXPECT_FALSE(c->FFirstBOF);
  EXPECT_EQ(WalkRecNos(*c, gmNext, {zvFilter}), (RecNos{2, 5, 7}));
  EXPECT_EQ(WalkRecNos(*c, gmPrior, {zvFilter}), (RecNos{7, 5, 2}));
  // the exclude filter takes away from what the include filter lets in
  TnBits out;
  out.SetBit(5);
  c->AssignExclude(out);
  c->MoveToBOF();
  EXPECT_EQ(WalkRecNos(*c, gmNext, {zvFilter}), (RecNos{2, 7}));
  // unfiltered reads ignore the exclude filter; records beyond the include filter's size
  // (added after it was made) are stepped on and left to the filtered read
  c->MoveToBOF();
  EXPECT_EQ(WalkRecNos(*c, gmNext), (RecNos{2, 5, 7, 8, 9}));
  c->CancelInclude();
  c->CancelExclude();
  c->MoveToBOF();
  EXPECT_EQ(c->GetRecNo(), 0);
  EXPECT_EQ(WalkRecNos(*c, gmNext, {zvFilter}).size(), 9u);
}

TEST_F(CursorRangesTest, ARejectedRecordIsExcludedUntilAnotherCursorChangesIt) {
  for (int i = 1; i <= 6; ++i) Add("R" + std::to_string(i));
  TestTable owner(u"Ranges");
  int asked = 0;
  owner.FFilter = [&](const Byte* Buf) {
    ++asked;
    std::vector<Byte> b(Buf, Buf + FShared->FRecBufSize);
    const std::string k = KeyOf(b);
    return k != "R2" && k != "R4";
  };
  auto c = Cursor(u"K");
  c->FOwner = &owner;
  c->ApplyExclude();
  EXPECT_EQ(c->FExcludeBits->GetSize(), FShared->FDataHead.LastRec + 1);
  EXPECT_EQ(c->FExcludeBits->CountBits(), 0);
  c->MoveToBOF();
  EXPECT_EQ(Walk(*c, gmNext, {zvFilter}), (Keys{"R1", "R3", "R5", "R6"}));
  EXPECT_EQ(asked, 6);
  EXPECT_EQ(StringToUTF8(c->FExcludeBits->AsString()), "..X.X..");
  // a second pass skips the rejected records without asking again
  asked = 0;
  c->MoveToBOF();
  EXPECT_EQ(Walk(*c, gmNext, {zvFilter}).size(), 4u);
  EXPECT_EQ(asked, 4);
  // a change by another cursor makes the record be asked again
  c->RangeRecordEvent(zvRecordUpdated, 2);
  EXPECT_FALSE(c->FExcludeBits->IsBitSet(2));
  asked = 0;
  c->MoveToBOF();
  Walk(*c, gmNext, {zvFilter});
  EXPECT_EQ(asked, 5);
}

TEST_F(CursorRangesTest, CollectBitsMarksTheStoredEntriesOfTheRange) {
  Add("AA");
  Add("BA");
  Add("CA");
  Add("BB");
  auto c = Cursor(u"K");
  c->SetRange(KeyFor(*c, "B"), 1, false, KeyFor(*c, "BZ"), 1, false);
  TnBits bits;
  bits.SetBit(1);  // bits already set stay: collecting only adds
  c->CollectBits(bits);
  EXPECT_EQ(bits.GetSize(), 5);
  EXPECT_EQ(StringToUTF8(bits.AsString()), ".XX.X");
  // the cursor is left after the range
  std::vector<Byte> buf(c->FBuffer.size());
  EXPECT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvEOF);
  ASSERT_EQ(c->TraverseGetRecord(gmPrior, {}, buf.data()), zvOK);
  EXPECT_EQ(KeyOf(buf), "BB");
}

TEST_F(CursorRangesTest, SavedAndCopiedStateContinuesTheWalk) {
  for (const char* k : {"AA", "AB", "BA", "BB", "CA"}) Add(k);
  auto c = Cursor(u"K");
  c->SetRange(KeyFor(*c, "AB"), 1, false, KeyFor(*c, "BB"), 1, false);
  c->MoveToBOF();
  std::vector<Byte> buf(c->FBuffer.size());
  ASSERT_EQ(c->TraverseGetRecord(gmNext, {}, buf.data()), zvOK);
  TzvCursor::TzvCursorState state;
  c->SaveCursorState(state);
  EXPECT_EQ(state.Traverse, zvKey);
  c->ResetRange();
  c->MoveToEOF();
  c->RestoreCursorState(state);
  EXPECT_EQ(Walk(*c, gmNext), (Keys{"BA", "BB"}));

  // another cursor takes the index, range and position; not the filters
  c->RestoreCursorState(state);
  auto d = Cursor(String());
  TnBits none;
  none.SetSize(10);
  d->AssignInclude(none);
  d->SyncState(c.get());
  EXPECT_EQ(d->FActiveIndex, c->FActiveIndex);
  EXPECT_EQ(d->FRange.StartKey, c->FRange.StartKey);
  EXPECT_EQ(Walk(*d, gmNext), (Keys{"BA", "BB"}));
  EXPECT_NE(d->FIncludeBits, nullptr);
  EXPECT_EQ(Walk(*d, gmPrior, {zvFilter}), Keys{});
}

TEST_F(CursorRangesTest, RecordBoundsLimitRecordOrder) {
  for (int i = 1; i <= 6; ++i) Add("R" + std::to_string(i));
  auto c = Cursor(String());
  TzvCursor::TzvCursorState state;
  c->SaveCursorState(state);
  state.StartRecNo = 2;
  state.EndRecNo = 4;
  c->RestoreCursorState(state);
  c->MoveToBOF();
  EXPECT_EQ(c->GetRecNo(), 1);
  EXPECT_EQ(WalkRecNos(*c, gmNext), (RecNos{2, 3, 4}));
  EXPECT_EQ(c->GetRecNo(), 5);  // the end is clipped to the bound
  EXPECT_EQ(WalkRecNos(*c, gmPrior), (RecNos{4, 3, 2}));
  c->ResetRange();
  EXPECT_EQ(c->FStartRecNo, 1);
  EXPECT_EQ(c->FEndRecNo, 2147483647);
}

// Pre-reading spans into the read cache only saves reads: every mode walks the same records
// with the cache on, in both directions, with a sparse include filter and a dense list.
TEST_F(CursorRangesTest, ReadAheadSpansLeaveTheWalksAlone) {
  RecNos all;
  for (int i = 1; i <= 60; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "%03d", (i * 37) % 61);
    all.push_back(Add(k));
  }
  FShared->EnableReadCache(8);
  ASSERT_EQ(FShared->FCacheRecs, 8);
  auto r = Cursor(String());
  r->MoveToBOF();
  EXPECT_EQ(WalkRecNos(*r, gmNext), all);
  EXPECT_EQ(WalkRecNos(*r, gmPrior), RecNos(all.rbegin(), all.rend()));
  TnBits in;
  RecNos some;
  for (Integer n : {1, 2, 3, 9, 10, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 59, 60}) {
    in.SetBit(n);
    some.push_back(n);
  }
  r->AssignInclude(in);
  r->MoveToBOF();
  EXPECT_EQ(WalkRecNos(*r, gmNext, {zvFilter}), some);
  EXPECT_EQ(WalkRecNos(*r, gmPrior, {zvFilter}), RecNos(some.rbegin(), some.rend()));

  auto c = Cursor(u"K");
  c->SetRangeList();
  c->FTraverse = zvList;
  c->MoveToBOF();
  const RecNos listed = WalkRecNos(*c, gmNext);
  EXPECT_EQ(listed.size(), 60u);
  EXPECT_EQ(WalkRecNos(*c, gmPrior), RecNos(listed.rbegin(), listed.rend()));
  FShared->DisableReadCache();
}

// A forward-only dataset reaches the end by reading its way there; every end leaves the busy
// sections closed.
TEST_F(CursorRangesTest, AForwardOnlyCursorReadsItsWayToTheEnd) {
  struct ForwardOnly : TestTable {
    using TestTable::TestTable;
    bool Unidirectional() const override { return true; }
    bool HasCalcFields() const override { return true; }
    void CalculateFields(Byte*) override { ++Reads; }
    int Reads = 0;
  };
  for (const char* k : {"AA", "BB", "CC"}) Add(k);
  ForwardOnly owner(u"Forward");
  for (const char16_t* index : {u"", u"K"}) {
    SCOPED_TRACE(StringToUTF8(index));
    auto c = Cursor(index);
    c->FOwner = &owner;
    owner.Reads = 0;
    c->MoveToBOF();
    c->MoveToEOF();
    EXPECT_EQ(owner.Reads, 3);
    EXPECT_EQ(c->GetRecNo(), *index ? kzvLastRecNo : 4);
    EXPECT_EQ(GetSpinDepth(), 0u);
    c->FOwner = nullptr;
  }
  auto c = Cursor(u"K");
  c->CollectList();
  TnBits bits;
  c->CollectBits(bits);
  EXPECT_EQ(GetSpinDepth(), 0u);
}

}  // namespace
}  // namespace ledgora::test
