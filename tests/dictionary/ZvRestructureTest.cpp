// Restructure by copy: records, keys and the auto-increment counter survive a change of
// layout, and a failure at any write leaves the old table as it was.
#include "ZvTableCreator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "File.h"
#include "SysUtils.h"
#include "Variant.h"
#include "ZvBTree.h"
#include "ZvEngineFixture.h"
#include "ZvField.h"
#include "ZvIndexDef.h"

namespace ledgora {
namespace {

using test::ErrorOf;

class Restructure : public test::EngineFixture {
 protected:
  void TearDown() override {
    FileFaultClear();
    EngineFixture::TearDown();
  }

  // ID (auto-increment), Code (unique primary), Name (20), Amount, Count; indexes Code and ID.
  static void OldLayout(TzvFieldSchemaDefs& F, TzvIndexSchemaDefs& X) {
    new TzvFieldSchemaDef(&F, u"ID", zvAutoInc, String(), 0, 0, {}, {}, String(), "");
    new TzvFieldSchemaDef(&F, u"Code", zvString, u"Code", 8, 0, {faRequired}, {}, String(), "");
    new TzvFieldSchemaDef(&F, u"Name", zvString, String(), 20, 0, {}, {}, String(), "");
    new TzvFieldSchemaDef(&F, u"Amount", zvReal, u"Amount", 0, 0, {}, {zvaEncrypted}, String(), "");
    new TzvFieldSchemaDef(&F, u"Count", zvLong, String(), 0, 0, {}, {}, String(), "");
    (new TzvIndexSchemaDef(&X, u"Code", u"Code", {ixPrimary, ixUnique}, {}, {}))->UpdateIndexDesc();
    (new TzvIndexSchemaDef(&X, u"ID", u"ID", {ixUnique}, {}, {}))->UpdateIndexDesc();
  }

  // Amount dropped, Name widened to 40, Count turned into text, Note added with a default; an
  // index on Name;ID added.
  static void NewLayout(TzvFieldSchemaDefs& F, TzvIndexSchemaDefs& X) {
    new TzvFieldSchemaDef(&F, u"Note", zvString, String(), 10, 0, {}, {zvaDefault}, String(), "new       ");
    new TzvFieldSchemaDef(&F, u"Code", zvString, u"Code", 8, 0, {faRequired}, {}, String(), "");
    new TzvFieldSchemaDef(&F, u"Name", zvString, String(), 40, 0, {}, {}, String(), "");
    new TzvFieldSchemaDef(&F, u"ID", zvAutoInc, String(), 0, 0, {}, {}, String(), "");
    new TzvFieldSchemaDef(&F, u"Count", zvString, String(), 12, 0, {}, {}, String(), "");
    (new TzvIndexSchemaDef(&X, u"Code", u"Code", {ixPrimary, ixUnique}, {}, {}))->UpdateIndexDesc();
    (new TzvIndexSchemaDef(&X, u"ID", u"ID", {ixUnique}, {}, {}))->UpdateIndexDesc();
    (new TzvIndexSchemaDef(&X, u"NameID", u"Name;ID", {}, {}, {}))->UpdateIndexDesc();
  }

  // A table of Rows records (every seventh deleted again), its counter set to Rows + 100.
  String MakeOld(const std::string& Name, Integer Rows) {
    TzvFieldSchemaDefs f;
    TzvIndexSchemaDefs x(&f);
    OldLayout(f, x);
    const String path = Path(Name);
    CreateTableFiles(path, f, x, TzvCreateOptions());
    test::SharedPtr s = Open(path);
    std::vector<Integer> added;
    for (Integer i = 1; i <= Rows; ++i) {
      std::vector<Byte> b(s->FRecBufSize, 0);
      std::copy(s->FDfltBuffer.begin(), s->FDfltBuffer.end(), b.begin());
      TzvField fld;
      fld.Using(b.data());
      fld.Using(s->FFieldDefs->FieldByName(u"ID")).SetAsInteger(i);
      fld.Using(s->FFieldDefs->FieldByName(u"Code")).SetAsString(u"C" + IntToStr(i * 7919 % 100003));
      fld.Using(s->FFieldDefs->FieldByName(u"Name")).SetAsString(u"Name " + IntToStr(i % 97));
      fld.Using(s->FFieldDefs->FieldByName(u"Amount")).SetAsFloat(i * 1.25);
      fld.Using(s->FFieldDefs->FieldByName(u"Count")).SetAsInteger(i * 3);
      added.push_back(AddRecord(*s, b));
    }
    for (size_t k = 6; k < added.size(); k += 7) DeleteRecord(*s, added[k]);
    s->ReadHead(true, false);
    s->FDataHead.AutoRec = Rows + 100;
    s->WriteHead(false);
    s->UnlockHead(false);
    return path;
  }

  // Everything a reader can see of a table: its head counter, each record's stored fields by
  // name and every tree's entries, checked for consistency on the way.
  static std::string Digest(const String& Path) {
    test::SharedPtr s = Open(Path);
    std::string out = "auto " + std::to_string(s->FDataHead.AutoRec) + "\n";
    std::vector<Byte> b(s->FRecBufSize);
    for (Integer rec = 1; rec <= s->FDataHead.LastRec; ++rec) {
      if (s->ReadRec({}, false, false, {zvInUse}, rec, b.data()) != zvOK) continue;
      out += std::to_string(rec);
      TzvField f;
      f.Using(b.data());
      for (Integer i = 0; i < s->FNumFields; ++i)
        out += "|" + StringToUTF8(VarToStr(f.Using(s->FFieldDefs->GetItem(i)).GetAsVariant()));
      out += "\n";
    }
    for (Integer i = 0; i < s->TreeCount(); ++i) {
      TzvTree* t = s->GetTree(i);
      out += "tree " + StringToUTF8(s->FIndexDefs->GetItem(i)->FName) + " " + StringToUTF8(t->CheckConsistency());
      for (const auto& [key, rec] : t->Entries()) out += "," + std::to_string(rec);
      out += "\n";
    }
    return out;
  }
};

TEST_F(Restructure, TenThousandRowsKeepEveryRowKeyAndTheCounter) {
  const Integer rows = 10000;
  const String path = MakeOld("BIG.DAT", rows);
  std::map<String, std::pair<String, Integer>> before;  // code -> name, ID
  {
    test::SharedPtr s = Open(path);
    std::vector<Byte> b(s->FRecBufSize);
    TzvField f;
    f.Using(b.data());
    for (Integer rec = 1; rec <= s->FDataHead.LastRec; ++rec)
      if (s->ReadRec({}, false, false, {zvInUse}, rec, b.data()) == zvOK)
        before[f.Using(s->FFieldDefs->FieldByName(u"Code")).GetAsString()] = {
            f.Using(s->FFieldDefs->FieldByName(u"Name")).GetAsString(),
            f.Using(s->FFieldDefs->FieldByName(u"ID")).GetAsInteger()};
  }
  ASSERT_EQ(before.size(), static_cast<size_t>(rows - rows / 7));

  TzvFieldSchemaDefs f;
  TzvIndexSchemaDefs x(&f);
  NewLayout(f, x);
  // a failed write early in the copy and one in the index build leave the big table whole
  const std::string original = Digest(path);
  for (Integer n : {1, 100}) {
    FileFaultSet(ffWrite, n);
    EXPECT_NE(ErrorOf([&] { RestructureTable(path, f, x); }), "") << n;
    FileFaultClear();
    EXPECT_EQ(Digest(path), original) << n;
  }
  RestructureTable(path, f, x);

  EXPECT_FALSE(std::filesystem::exists(PathA("BIG.DAT.restructure")));
  EXPECT_FALSE(std::filesystem::exists(PathA("BIG.DAT.old")));
  test::SharedPtr s = Open(path);
  EXPECT_EQ(s->FDataHead.AutoRec, rows + 100);
  EXPECT_EQ(s->FFieldDefs->FindField(u"Amount"), nullptr);
  EXPECT_EQ(s->FFieldDefs->FieldByName(u"Name")->FSize, 40);
  ASSERT_EQ(s->FNumIndexs, 3);
  std::vector<Byte> b(s->FRecBufSize);
  TzvField fld;
  fld.Using(b.data());
  std::vector<std::set<std::pair<TKeyString, Integer>>> keys(3);
  size_t seen = 0;
  for (Integer rec = 1; rec <= s->FDataHead.LastRec; ++rec) {
    if (s->ReadRec({}, false, false, {zvInUse}, rec, b.data()) != zvOK) continue;
    ++seen;
    const String code = fld.Using(s->FFieldDefs->FieldByName(u"Code")).GetAsString();
    const auto it = before.find(code);
    ASSERT_NE(it, before.end()) << StringToUTF8(code);
    EXPECT_EQ(fld.Using(s->FFieldDefs->FieldByName(u"Name")).GetAsString(), it->second.first);
    const Integer id = fld.Using(s->FFieldDefs->FieldByName(u"ID")).GetAsInteger();
    EXPECT_EQ(id, it->second.second);
    EXPECT_EQ(fld.Using(s->FFieldDefs->FieldByName(u"Count")).GetAsString(), IntToStr(id * 3));
    EXPECT_EQ(fld.Using(s->FFieldDefs->FieldByName(u"Note")).GetAsString(), u"new");
    for (Integer i = 0; i < 3; ++i) {
      TzvIndexDef* d = s->FIndexDefs->GetItem(i);
      std::vector<Byte> key(d->FIndexDesc.FKeySize + 1);
      d->MakeKey(b.data(), key.data(), nullptr);
      keys[i].insert({TKeyString(reinterpret_cast<const char*>(key.data()), d->FIndexDesc.FKeySize), rec});
    }
  }
  EXPECT_EQ(seen, before.size());
  for (Integer i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TzvTree* t = s->GetTree(i);
    EXPECT_EQ(t->CheckConsistency(), u"");
    const auto entries = t->Entries();
    const std::set<std::pair<TKeyString, Integer>> found(entries.begin(), entries.end());
    EXPECT_EQ(found, keys[i]);
    EXPECT_EQ(entries.size(), before.size());
  }
}

// Each write, sync and read of the restructure fails in turn until one run gets through; after
// every failure the old table is unchanged and nothing is left beside it.
TEST_F(Restructure, AFailureAtAnyStepLeavesTheOldTable) {
  TzvFieldSchemaDefs f;
  TzvIndexSchemaDefs x(&f);
  NewLayout(f, x);
  for (TFileFault kind : {ffWrite, ffSync, ffRead}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const String copy = MakeOld("SMALL" + std::to_string(kind) + ".DAT", 150);
    const std::string start = Digest(copy);
    bool done = false;
    Integer n = 1;
    for (; !done && n < 5000; ++n) {
      FileFaultSet(kind, n);
      const std::string error = ErrorOf([&] { RestructureTable(copy, f, x); });
      const bool fired = !FileFaultPending(kind);
      FileFaultClear();
      if (!fired) {
        ASSERT_EQ(error, "") << "n " << n;
        done = true;
        break;
      }
      if (error.empty()) {
        done = true;  // the failure hit a retried or best-effort step and the run still finished
        break;
      }
      ASSERT_EQ(Digest(copy), start) << "n " << n << ": " << error;
      ASSERT_FALSE(std::filesystem::exists(StringToUTF8(copy) + ".restructure")) << "n " << n;
      ASSERT_FALSE(std::filesystem::exists(StringToUTF8(copy) + ".old")) << "n " << n;
    }
    ASSERT_TRUE(done);
    EXPECT_GT(n, 1);  // at least one step failed first
    test::SharedPtr s = Open(copy);
    EXPECT_EQ(s->FNumIndexs, 3);
    EXPECT_EQ(s->FDataHead.AutoRec, 250);
  }
}

TEST_F(Restructure, ABrokenUniqueKeyFailsAndKeepsTheOldTable) {
  const String path = MakeOld("DUP.DAT", 40);
  const std::string original = Digest(path);
  TzvFieldSchemaDefs f;
  TzvIndexSchemaDefs x(&f);
  // the names cut to one character repeat, which a unique index on them refuses
  new TzvFieldSchemaDef(&f, u"ID", zvAutoInc, String(), 0, 0, {}, {}, String(), "");
  new TzvFieldSchemaDef(&f, u"Code", zvString, u"Code", 8, 0, {faRequired}, {}, String(), "");
  new TzvFieldSchemaDef(&f, u"Name", zvString, String(), 1, 0, {}, {}, String(), "");
  (new TzvIndexSchemaDef(&x, u"Name", u"Name", {ixUnique}, {}, {}))->UpdateIndexDesc();
  EXPECT_EQ(ErrorOf([&] { RestructureTable(path, f, x); }), "Key violation in index 'Name' of 'DUP'");
  EXPECT_EQ(Digest(path), original);
  EXPECT_FALSE(std::filesystem::exists(PathA("DUP.DAT.restructure")));
}

}  // namespace
}  // namespace ledgora
