#include "ZvShared.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "ZvEngineFixture.h"
#include "SysUtils.h"
#include "uChecksum.h"

namespace ledgora {
namespace {

using test::AddField;
using test::AddIndex;
using test::EngineFixture;
using test::ErrorOf;

class Shared : public EngineFixture {};

String FieldText(TzvShared& S, const Byte* Buf, const char16_t* Name) {
  TzvField f;
  f.Using(const_cast<Byte*>(Buf)).Using(S.FFieldDefs->FieldByName(Name));
  return f.GetAsString();
}

TEST_F(Shared, CreatorFilesOpenAndRecordsReadBackAtEveryLevel) {
  struct Row { Integer Level, KeyLevel, MarkOffset; };
  for (Row row : {Row{7, 7, 0}, Row{8, 8, 2}, Row{9, 9, 2}, Row{10, 9, 2}, Row{11, 11, 2}, Row{12, 11, 2}, Row{13, 11, 2}}) {
    SCOPED_TRACE(row.Level);
    const std::string name = "T" + std::to_string(row.Level) + ".DAT";
    const String path = MakeTable(name, row.Level);
    std::map<std::string, Integer> byCode;
    {
      auto s = Open(path);
      EXPECT_EQ(s->FDataLevel, row.Level);
      EXPECT_EQ(s->FKeyLevel, row.KeyLevel);
      EXPECT_EQ(s->FMarkOffset, row.MarkOffset);
      EXPECT_EQ(s->FNumFields, 4);
      EXPECT_EQ(s->FNumIndexs, 2);
      EXPECT_EQ(s->FPrimaryIndex, row.Level == 7 ? -1 : 0);  // level 7 stores only uniqueness
      EXPECT_EQ(s->FDataHead.NumRecs, 0);
      for (Integer i = 1; i <= 40; ++i) {
        auto b = Record(*s, u"C" + IntToStr(1000 - i), u"Name " + IntToStr(i % 7), i * 1.25, i % 5);
        const Integer rec = AddRecord(*s, b);
        EXPECT_EQ(rec, i);
        byCode[StringToUTF8(u"C" + IntToStr(1000 - i))] = rec;
      }
    }
    auto s = Open(path);
    ASSERT_EQ(s->FDataHead.NumRecs, 40);
    ASSERT_EQ(s->FDataHead.LastRec, 40);
    TzvDataHead8 h;
    s->CheckHead(h);
    std::vector<Byte> buf(s->FRecBufSize);
    for (Integer i = 1; i <= 40; ++i) {
      ASSERT_EQ(s->ReadRec({}, false, false, {zvInUse}, i, buf.data()), zvOK);
      EXPECT_EQ(FieldText(*s, buf.data(), u"Code"), u"C" + IntToStr(1000 - i));
      EXPECT_EQ(FieldText(*s, buf.data(), u"Name"), u"Name " + IntToStr(i % 7));
      TzvField f;
      f.Using(buf.data());
      EXPECT_EQ(f.Using(s->FFieldDefs->FieldByName(u"Amount")).GetAsFloat(), i * 1.25);
      EXPECT_EQ(f.Using(s->FFieldDefs->FieldByName(u"Count")).GetAsInteger(), i % 5);
    }
    // the unique code index walks the codes in order and names their records
    auto entries = s->GetTree(0)->Entries();
    ASSERT_EQ(entries.size(), byCode.size());
    auto it = byCode.begin();
    for (auto& [key, rec] : entries) {
      EXPECT_EQ(key.substr(0, it->first.size()), it->first);
      EXPECT_EQ(rec, it->second);
      ++it;
    }
    EXPECT_EQ(s->GetTree(0)->CheckConsistency(), u"");
    EXPECT_EQ(s->GetTree(1)->CheckConsistency(), u"");
    EXPECT_EQ(s->GetTree(1)->Entries().size(), 40u);
  }
}

// A record slot at level 13, byte for byte: check word, mark, fields in schema order, the
// enciphered real. Pins the slot layout against accidental change.
TEST_F(Shared, GoldenRecordSlot) {
  const String path = MakeTable("GOLD.DAT", 13);
  auto s = Open(path);
  auto b = Record(*s, u"AB", u"Zed", 0.0, 0x01020304);
  AddRecord(*s, b);
  s.reset();
  const std::string file = ReadFile("GOLD.DAT");
  auto s2 = Open(path);
  const std::string slot = file.substr(s2->FFieldOffset, s2->FDiskBufSize);
  ASSERT_EQ(static_cast<Integer>(file.size()), s2->FFieldOffset + s2->FDiskBufSize);
  const Byte* p = reinterpret_cast<const Byte*>(slot.data());
  EXPECT_EQ(GetU16(p), Crc16(p + 2, slot.size() - 2, 0x5A56));
  EXPECT_EQ(GetI32(p + 2), -1);
  const Integer codeOfs = s2->FFieldDefs->FieldByName(u"Code")->FOffset;
  const Integer nameOfs = s2->FFieldDefs->FieldByName(u"Name")->FOffset;
  const Integer countOfs = s2->FFieldDefs->FieldByName(u"Count")->FOffset;
  EXPECT_EQ(codeOfs, 6);  // fields follow the check word and the mark
  EXPECT_EQ(slot.substr(codeOfs, 8), "AB      ");
  EXPECT_EQ(slot.substr(nameOfs, 3), "Zed");
  EXPECT_EQ(GetI32(p + countOfs), 0x01020304);
  // the real is stored enciphered: not the plain zero
  const Integer amountOfs = s2->FFieldDefs->FieldByName(u"Amount")->FOffset;
  EXPECT_NE(slot.substr(amountOfs, 8), std::string(8, '\0'));
  Byte plain[8];
  AESDecryptBlock(p + amountOfs, plain, 8, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 8), std::string(8, '\0'));
}

// A root leaf of a 4-byte key index at level 13, byte for byte, against the node layout.
TEST_F(Shared, GoldenNode) {
  const String path = MakeKeyTable("NODE.DAT", 13, 4, false);
  auto s = Open(path);
  TzvTree* t = s->GetTree(0);
  ASSERT_TRUE(t->AddKey(reinterpret_cast<const Byte*>("BBBB"), 7));
  ASSERT_TRUE(t->AddKey(reinterpret_cast<const Byte*>("AAAA"), 9));
  EXPECT_EQ(t->NodeOrder(), (1018 - 4) / 12 + 1);
  s.reset();
  const std::string idx = ReadFile("NODE.IDX");
  ASSERT_EQ(idx.size(), 2048u);  // head node and the root
  std::string expect(1024, '\0');
  Byte* e = reinterpret_cast<Byte*>(expect.data());
  e[2] = 1;                    // tree 1
  PutU16(e + 4, 3);            // two keys, three links
  PutI32(e + 6 + 4, 9);        // Rec[1]
  std::memcpy(e + 6 + 8, "AAAA", 4);
  PutI32(e + 6 + 16, 7);       // Rec[2]
  std::memcpy(e + 6 + 20, "BBBB", 4);
  PutU16(e, Crc16(e + 2, 1022, 0x5A56));
  EXPECT_EQ(idx.substr(1024), expect);
  // the tree head: root 1, key size 4, order, not unique, two changes
  const Byte* th = reinterpret_cast<const Byte*>(idx.data()) + TreeHeadOffset(11, 1);
  TzvTreeHead head = TzvTreeHead::Decode(th);
  EXPECT_EQ(head.RootNode, 1);
  EXPECT_EQ(head.KeySize, 4);
  EXPECT_EQ(head.GenKeys, 2);  // created with 0, one per completed change
}

TEST_F(Shared, DataHeadNestingWritesAtTheOutermostUnlock) {
  const String path = MakeTable("HEAD.DAT", 12);
  auto s = Open(path);
  s->LockHead();
  s->LockHead();
  s->FDataHead.AutoRec = 77;
  s->WriteHead(false);
  EXPECT_TRUE(s->FHeadDirty);
  s->UnlockHead(false);
  EXPECT_TRUE(s->FHeadDirty);
  auto other = Open(path);
  EXPECT_EQ(other->FDataHead.AutoRec, 0);
  s->UnlockHead(false);
  EXPECT_FALSE(s->FHeadDirty);
  other->ReadHead(false, true);
  EXPECT_EQ(other->FDataHead.AutoRec, 77);
}

TEST_F(Shared, UnlockedHeadReadReportsOnlyTheRecordsPresent) {
  const String path = MakeTable("SHORT.DAT", 13);
  {
    auto s = Open(path);
    for (int i = 0; i < 5; ++i) {
      auto b = Record(*s, u"K" + IntToStr(i), u"n", 1, i);
      AddRecord(*s, b);
    }
  }
  std::string f = ReadFile("SHORT.DAT");
  auto s = Open(path);
  const Integer slot = s->FDiskBufSize;
  s.reset();
  WriteFile("SHORT.DAT", f.substr(0, f.size() - 2 * slot));
  s = Open(path);
  s->ReadHead(false, true);
  EXPECT_EQ(s->FDataHead.LastRec, 3);
  TzvDataHead8 h;
  s->ReadHead(true, false);
  EXPECT_EQ(s->FDataHead.LastRec, 5);  // a locked read trusts the head ...
  EXPECT_NE(ErrorOf([&] { s->CheckHead(h); }).find("Length mismatch on"), std::string::npos);  // ... and the check says so
  s->UnlockHead(false);
}

TEST_F(Shared, RecordSlotStatesFreeListAndRevisions) {
  const String path = MakeTable("RECS.DAT", 13);
  auto s = Open(path);
  for (int i = 1; i <= 4; ++i) {
    auto b = Record(*s, u"K" + IntToStr(i), u"n", 1, i);
    AddRecord(*s, b);
  }
  std::vector<Byte> buf(s->FRecBufSize);
  // deleting the lowest live record moves FirstRec on
  DeleteRecord(*s, 1);
  EXPECT_EQ(s->FDataHead.FirstRec, 2);
  EXPECT_EQ(s->FDataHead.NumRecs, 3);
  EXPECT_EQ(s->ReadRec({}, false, false, {zvInUse}, 1, buf.data()), zvIgnored);
  EXPECT_EQ(s->ReadRec({}, false, false, {zvInUse, zvDelete}, 1, buf.data()), zvOK);
  DeleteRecord(*s, 3);
  // inserting takes the most recently freed slot; appending ignores the free list
  TzvDataHead8 h = s->FDataHead;
  EXPECT_EQ(s->AddRec({}, h, false), 3);
  EXPECT_EQ(s->AddRec({}, h, true), 5);
  EXPECT_EQ(s->AddRec({}, h, false), 1);
  EXPECT_EQ(h.FreeRec, 0);
  EXPECT_EQ(h.FirstRec, 1);
  // deleting every record leaves FirstRec and NumRecs 0
  for (Integer r : {2, 4}) DeleteRecord(*s, r);
  EXPECT_EQ(s->FDataHead.NumRecs, 0);
  EXPECT_EQ(s->FDataHead.FirstRec, 0);
  // a free slot whose mark points outside the file is reported, not followed
  s->ReadHead(true, false);
  TzvDataHead8 bad = s->FDataHead;
  bad.FreeRec = 99;
  EXPECT_NE(ErrorOf([&] { s->AddRec({}, bad, false); }).find("Free Range"), std::string::npos);
  s->UnlockHead(false);
}

TEST_F(Shared, MinimalWritesAndRevisionCounters) {
  TzvSessionParams p;
  p.FWriteMin = true;
  const String path = MakeTable("MIN.DAT", 13);
  auto s = Open(path, &p);
  auto b = Record(*s, u"K", u"n", 1, 1);
  AddRecord(*s, b);
  std::vector<Byte> again = b;
  EXPECT_EQ(s->WriteRec({}, 1, again.data(), b.data(), -1), 0);
  // changing the last field writes up to it
  std::vector<Byte> changed = b;
  const Integer countOfs = s->FFieldDefs->FieldByName(u"Count")->FOffset;
  PutI32(changed.data() + countOfs, 2);
  const Integer n = s->WriteRec({}, 1, changed.data(), b.data(), -1);
  EXPECT_GE(n, countOfs + 1);
  EXPECT_LE(n, s->FDiskBufSize);
  std::vector<Byte> back(s->FRecBufSize);
  ASSERT_EQ(s->ReadRec({}, false, false, {zvInUse}, 1, back.data()), zvOK);
  EXPECT_EQ(GetI32(back.data() + countOfs), 2);
  // revision counters wrap from the largest value to 1
  std::vector<Byte> r(64, 0);
  s->FLayout.RevisionOffset = 8;
  PutI32(r.data() + 8, 0x7FFFFFFF);
  s->NextRev(r.data(), nullptr);
  EXPECT_EQ(GetI32(r.data() + 8), 1);
  s->FLayout.RevisionOffset = -1;
}

TEST_F(Shared, DamagedSlotIsReportedOrReturnedMarked) {
  const String path = MakeTable("CRC.DAT", 13);
  Integer ofs;
  {
    auto s = Open(path);
    auto b = Record(*s, u"K", u"n", 1, 1);
    AddRecord(*s, b);
    ofs = s->FFieldOffset + 10;
  }
  std::string f = ReadFile("CRC.DAT");
  f[ofs] ^= 0x5A;
  WriteFile("CRC.DAT", f);
  auto s = Open(path);
  std::vector<Byte> buf(s->FRecBufSize);
  const Integer keep = ZvCrcRereadCount;
  ZvCrcRereadCount = 1;
  EXPECT_NE(ErrorOf([&] { s->ReadRec({}, false, false, {zvInUse}, 1, buf.data()); }).find("Table damaged (Crc"),
            std::string::npos);
  EXPECT_EQ(s->ReadRec({}, false, false, {zvInUse, zvCorrupt}, 1, buf.data()), zvOK);
  EXPECT_EQ(static_cast<Cardinal>(GetI32(buf.data() + 2)), 0xFFFDFFFFu);
  ZvCrcRereadCount = keep;
  // reading past the last slot names the record and the limits
  EXPECT_NE(ErrorOf([&] { s->ReadRec({}, false, false, {zvInUse}, 5, buf.data()); }).find("RecNo 5 Last 1"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { s->ReadRec({}, false, false, {zvInUse}, 0, buf.data()); }).find("RecNo 0"), std::string::npos);
}

// Hand-damaged files: every one is refused with a message, never a crash or a read outside
// the buffers (the sanitizer runs see to the latter).
TEST_F(Shared, DamagedFilesAreRefused) {
  struct Case {
    const char* Name;
    std::function<void(std::string& Data, std::string& Index)> Damage;
    const char* Expect;
  };
  const std::vector<Case> cases = {
      {"empty data file", [](std::string& d, std::string&) { d.clear(); }, "Bad signature"},
      {"truncated file head", [](std::string& d, std::string&) { d.resize(10); }, "Bad signature"},
      {"unknown signature", [](std::string& d, std::string&) { d[0] = 'X'; }, "Bad signature"},
      {"schema version 9", [](std::string& d, std::string&) { d[8] = 9; }, "Bad schema version"},
      {"key number 2", [](std::string& d, std::string&) { d[14] = 2; }, "Unknown encryption version"},
      {"truncated schema", [](std::string& d, std::string&) { d.resize(70); }, "Bad schema for"},
      {"schema size beyond the file", [](std::string& d, std::string&) { PutU16(reinterpret_cast<Byte*>(d.data()) + 9, 0xFFF0); }, ""},
      {"schema byte changed", [](std::string& d, std::string&) { d[60] ^= 1; }, "Bad schema for"},
      {"negative record count", [](std::string& d, std::string&) { PutI32(reinterpret_cast<Byte*>(d.data()) + 24 + 4, -5); }, "Table damaged (Head"},
      {"empty index file", [](std::string&, std::string& i) { i.clear(); }, "Bad signature"},
      {"index signature", [](std::string&, std::string& i) { i[0] = 'Q'; }, "Bad signature"},
      {"index schema version", [](std::string&, std::string& i) { i[4] = 7; }, "Bad schema version"},
      {"node size 8192", [](std::string&, std::string& i) { PutU16(reinterpret_cast<Byte*>(i.data()) + 15, 8192); }, "Bad index node size 8192 in '"},
      {"node size 6", [](std::string&, std::string& i) { PutU16(reinterpret_cast<Byte*>(i.data()) + 15, 6); }, "Bad index node size 6 in '"},
      {"node size negative", [](std::string&, std::string& i) { PutU16(reinterpret_cast<Byte*>(i.data()) + 15, 0x8000); }, "Bad index node size -32768 in '"},
      {"free node beyond last", [](std::string&, std::string& i) { PutI32(reinterpret_cast<Byte*>(i.data()) + 11, 40); }, "Index damaged (Head"},
      {"negative last node", [](std::string&, std::string& i) { PutI32(reinterpret_cast<Byte*>(i.data()) + 7, -1); }, "Index damaged (Head"},
      {"too few trees", [](std::string&, std::string& i) { PutU16(reinterpret_cast<Byte*>(i.data()) + 5, 1); }, "Index damaged (Trees"},
      {"tree key size", [](std::string&, std::string& i) { PutU16(reinterpret_cast<Byte*>(i.data()) + TreeHeadOffset(11, 1) + 4, 9); }, "InitTree size mismatch"},
      {"tree order", [](std::string&, std::string& i) { PutU16(reinterpret_cast<Byte*>(i.data()) + TreeHeadOffset(11, 1) + 6, 2000); }, "Index damaged (Order"},
      {"tree root beyond last", [](std::string&, std::string& i) { PutI32(reinterpret_cast<Byte*>(i.data()) + TreeHeadOffset(11, 1), 77); }, "Index damaged (Range"},
  };
  Integer n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = "DMG" + std::to_string(++n);
    MakeTable(name + ".DAT", 13);
    std::string d = ReadFile(name + ".DAT"), i = ReadFile(name + ".IDX");
    c.Damage(d, i);
    WriteFile(name + ".DAT", d);
    WriteFile(name + ".IDX", i);
    const std::string err = ErrorOf([&] { Open(Path(name + ".DAT")); });
    EXPECT_FALSE(err.empty());
    EXPECT_NE(err.find(c.Expect), std::string::npos) << err;
  }
}

// Damaged nodes are reported when a search reaches them.
TEST_F(Shared, DamagedNodesAreReported) {
  struct Case {
    const char* Name;
    std::function<void(Byte* Node)> Damage;
    const char* Expect;
  };
  auto recrc = [](Byte* n) { PutU16(n, Crc16(n + 2, 1022, 0x5A56)); };
  const std::vector<Case> cases = {
      {"check word", [](Byte* n) { n[40] ^= 1; }, "Index damaged (Crc"},
      {"check word over the enciphered form", [&](Byte* n) { n[40] ^= 1; }, "Index damaged (Crc"},
      {"tree number", [&](Byte* n) { n[2] = 2; recrc(n); }, "Index damaged (Tree"},
      {"negative child count", [&](Byte* n) { PutU16(n + 4, 0xFFFE); recrc(n); }, "Index damaged (Order"},
      {"child count above the order", [&](Byte* n) { PutU16(n + 4, 200); recrc(n); }, "Index damaged (Order"},
      {"no keys", [&](Byte* n) { PutU16(n + 4, 1); recrc(n); }, "Index damaged (Order"},
      {"child beyond the file", [&](Byte* n) { PutI32(n + 6, 50); recrc(n); }, "Index damaged (Range"},
      {"node its own child", [&](Byte* n) { PutI32(n + 6, 1); recrc(n); }, "Tree depth exceeded"},
      {"child number negative", [&](Byte* n) { PutI32(n + 6, -3); recrc(n); }, "bad node no -3"},
  };
  Integer k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = "NOD" + std::to_string(++k);
    const String path = MakeKeyTable(name + ".DAT", 13, 4, false);
    {
      auto s = Open(path);
      for (Integer r = 1; r <= 3; ++r) ASSERT_TRUE(s->GetTree(0)->AddKey(reinterpret_cast<const Byte*>("KEY1"), r));
    }
    std::string i = ReadFile(name + ".IDX");
    c.Damage(reinterpret_cast<Byte*>(i.data()) + 1024);
    WriteFile(name + ".IDX", i);
    auto s = Open(path);
    const std::string err = ErrorOf([&] { s->GetTree(0)->FindKey(reinterpret_cast<const Byte*>("KEY1"), 1, true); });
    EXPECT_NE(err.find(c.Expect), std::string::npos) << err;
  }
}

TEST_F(Shared, LockMapWithinOneProcess) {
  struct Cursor : IzvCursor {
    Integer Locked = 0;
    bool CaptureActive() const override { return false; }
    Integer PositionRecNo() const override { return 0; }
    bool EditingRecord() const override { return false; }
    Integer LockedRecNo() const override { return Locked; }
  };
  for (Integer level : {9, 13}) {
    SCOPED_TRACE(level);
    const String path = MakeTable("LOCK" + std::to_string(level) + ".DAT", level);
    auto s = Open(path);
    auto b = Record(*s, u"K", u"n", 1, 1);
    AddRecord(*s, b);
    Cursor a, c;
    ASSERT_EQ(s->HoldLock(&a, 1, false, u"R"), zvOK);
    const Integer locks = s->FDataHandle->LockCount();
    // asking again takes no second OS lock
    ASSERT_EQ(s->HoldLock(&a, 1, false, u"R"), zvOK);
    EXPECT_EQ(s->FDataHandle->LockCount(), locks);
    // another cursor of the process is refused, and may not release it
    EXPECT_EQ(s->HoldLock(&c, 1, false, u"R"), zvLockedSelf);
    EXPECT_NE(ErrorOf([&] { s->ReleaseLock(&c, 1); }).find("Record 1 locked from another table"), std::string::npos);
    s->ReleaseLock(&a, 1);
    EXPECT_EQ(s->HoldLock(&c, 1, false, u"R"), zvOK);
    s->ReleaseLocks(&c, false);
    EXPECT_EQ(s->FLockMap->GetCount(), 0);
  }
}

TEST_F(Shared, LockMessages) {
  EXPECT_EQ(ErrorOf([] { CheckGetResult(zvLocked, u"Rec"); }), "Rec locked by another user");
  EXPECT_EQ(ErrorOf([] { CheckGetResult(zvLockedSelf, u"Rec"); }), "Rec locked by another window");
  EXPECT_EQ(ErrorOf([] { CheckGetResult(zvEOF, u"Rec"); }), "Rec unavailable");
  EXPECT_EQ(ErrorOf([] { CheckLockOutcome(loShare, u"Rec"); }), "");
  EXPECT_EQ(StringToUTF8(AccessDeniedText(2, u"GL", 0, u"x")), "Exclusive access to GL denied\r\nx");
  EXPECT_EQ(StringToUTF8(AccessDeniedText(3, u"GL", 5, String())),
            "Exclusive access to GL requested\r\nForced exit for non critical processes in 5 minutes");
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

class SharedCalcs : public test::EngineFixture {};

TEST_F(SharedCalcs, StampFieldsAreCompletedByCalculations) {
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"SessionDate", zvDate);
  AddField(fields, u"SessionTime", zvTime);
  AddField(fields, u"CreatedTimestamp", zvTimestamp);
  TzvCreateOptions o;
  o.DataLevel = 13;
  CreateTableFiles(Path("SYSESS.DAT"), fields, indexes, o);
  auto s = Open(Path("SYSESS.DAT"));
  EXPECT_EQ(s->FNumFields, 3);
  for (const char16_t* name : {u"SessionTimestamp", u"CreatedDate", u"CreatedTime"}) {
    SCOPED_TRACE(StringToUTF8(name));
    const TzvFieldDef* d = s->FFieldDefs->FindField(name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FFieldKind, zvIntCalc);
    EXPECT_GE(d->FOffset, s->FDiskBufSize);
  }
  EXPECT_EQ(s->FRecBufSize, s->FFieldDefs->FDefSize + 8);
  std::vector<Byte> b(s->FRecBufSize, 0);
  std::copy(s->FDfltBuffer.begin(), s->FDfltBuffer.end(), b.begin());
  TzvField f;
  f.Using(b.data());
  const TDateTime when = EncodeDate(2026, 3, 14) + EncodeTime(15, 9, 26, 0);
  f.Using(s->FFieldDefs->FieldByName(u"SessionDate")).SetAsDateTime(EncodeDate(2026, 3, 14));
  f.Using(s->FFieldDefs->FieldByName(u"SessionTime")).SetAsDateTime(EncodeTime(15, 9, 26, 0));
  s->CalcRec(b.data());
  EXPECT_NEAR(f.Using(s->FFieldDefs->FieldByName(u"SessionTimestamp")).GetAsDateTime(), when, 1e-6);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

class SharedNodeSize : public test::EngineFixture {};

// The trees of a table read at level 9 and up hold 1024-byte nodes: an index file with
// 4096-byte nodes is refused instead of being read past their buffers.
TEST_F(SharedNodeSize, LargerNodesThanTheSchemaLevelGivesAreRefused) {
  MakeTable("BIG8.DAT", 8);
  const String path = MakeTable("BIG13.DAT", 13);
  WriteFile("BIG13.IDX", ReadFile("BIG8.IDX"));
  const std::string err = test::ErrorOf([&] { Open(path); });
  EXPECT_NE(err.find("Index damaged (Size 4096)"), std::string::npos) << err;
  // the level 8 table itself reads its own 4096-byte nodes
  auto s = Open(Path("BIG8.DAT"));
  EXPECT_EQ(s->FKeyNodeSize, 4096);
  EXPECT_EQ(s->GetTree(0)->FNodeSize, 4096);
}

}  // namespace
}  // namespace ledgora
