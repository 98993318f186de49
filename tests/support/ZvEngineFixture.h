// A temporary folder with tables written by the table creator and opened through the engine,
// shared by the engine tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "SchemaBuilder.h"
#include "Strings.h"
#include "ZvBTree.h"
#include "ZvCipher.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvIndexSchema.h"
#include "ZvShared.h"
#include "ZvTableCreator.h"
#include "ErrorText.h"
#include "TempFolder.h"

namespace ledgora::test {

struct SharedDeleter {
  void operator()(TzvShared* S) const { delete S; }
};
using SharedPtr = std::unique_ptr<TzvShared, SharedDeleter>;

// Lock refusals come back at once while it lives: one try, short waits, a short retry
// budget; a test's own back-off does any waiting. The settings return when it goes.
class QuickLockRefusals {
 public:
  QuickLockRefusals() : FRetry(LockRetryCount), FWait(LockRetryWait), FTimeout(RetryTimeout) {
    LockRetryCount = 1;
    LockRetryWait = 5;
    RetryTimeout = 300;
  }
  ~QuickLockRefusals() {
    LockRetryCount = FRetry;
    LockRetryWait = FWait;
    RetryTimeout = FTimeout;
  }
  QuickLockRefusals(const QuickLockRefusals&) = delete;
  QuickLockRefusals& operator=(const QuickLockRefusals&) = delete;

 private:
  Integer FRetry, FWait;
  Cardinal FTimeout;
};

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCipherSet(TCipherKeys::Defaults());
  }
  void TearDown() override {
    DoneCipherSet();
  }

  String Path(const std::string& Name) const { return UTF8ToString(FDir + "/" + Name); }
  std::string PathA(const std::string& Name) const { return FDir + "/" + Name; }

  // The standard test table: Code (8, required, unique primary index "Code"), Name (30),
  // Amount (real, enciphered), Count (long); index "NameCount" on Name;Count.
  String MakeTable(const std::string& Name, Integer Level) {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8).Domain(u"Code").Attributes({faRequired}));
    AddField(fields, u"Name", zvString, FieldSpec().Size(30));
    AddField(fields, u"Amount", zvReal, FieldSpec().Domain(u"Amount").ExAttributes({zvaEncrypted}));
    AddField(fields, u"Count", zvLong);
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    AddIndex(indexes, u"NameCount", u"Name;Count");
    TzvCreateOptions o;
    o.DataLevel = Level;
    const String path = Path(Name);
    CreateTableFiles(path, fields, indexes, o);
    return path;
  }

  // A table whose only index is a KeySize-byte string key: small node orders for tree tests.
  String MakeKeyTable(const std::string& Name, Integer Level, Integer KeySize, bool Unique) {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"K", zvString, FieldSpec().Size(static_cast<SmallInt>(KeySize)));
    TIndexOptions opts;
    if (Unique) opts.Include(ixUnique);
    AddIndex(indexes, u"K", u"K", opts);
    TzvCreateOptions o;
    o.DataLevel = Level;
    const String path = Path(Name);
    CreateTableFiles(path, fields, indexes, o);
    return path;
  }

  static SharedPtr Open(const String& Path, const TzvSessionParams* Session = nullptr, bool Exclusive = false) {
    SharedPtr s(new TzvShared(Session, nullptr, true));
    s->FBaseName = Path;
    s->FExclusive = Exclusive;
    s->Open(true);
    return s;
  }

  std::string ReadFile(const std::string& Name) const {
    std::ifstream in(PathA(Name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const std::string& Name, const std::string& Bytes) const {
    std::ofstream out(PathA(Name), std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }

  // A record of the standard table.
  static std::vector<Byte> Record(TzvShared& S, const String& Code, const String& Name, double Amount, Integer Count) {
    std::vector<Byte> b(S.FRecBufSize, 0);
    std::copy(S.FDfltBuffer.begin(), S.FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    f.Using(S.FFieldDefs->FieldByName(u"Code")).SetAsString(Code);
    f.Using(S.FFieldDefs->FieldByName(u"Name")).SetAsString(Name);
    f.Using(S.FFieldDefs->FieldByName(u"Amount")).SetAsFloat(Amount);
    f.Using(S.FFieldDefs->FieldByName(u"Count")).SetAsInteger(Count);
    return b;
  }

  // Adds a record the way a change outside a transaction does: head lock, slot, head, keys.
  static Integer AddRecord(TzvShared& S, std::vector<Byte>& Buf) {
    S.ReadHead(true, false);
    Integer rec;
    try {
      TzvDataHead8 h = S.FDataHead;
      rec = S.AddRec({}, h, false);
      S.FDataHead = h;
      S.WriteRec({}, rec, Buf.data(), nullptr, -1);
      S.WriteHead(false);
    } catch (...) {
      S.UnlockHead(false);
      throw;
    }
    S.UnlockHead(false);
    for (Integer i = 0; i < S.TreeCount(); ++i) {
      TzvIndexDef* d = S.FIndexDefs->GetItem(i);
      std::vector<Byte> key(d->FIndexDesc.FKeySize + 1);
      d->MakeKey(Buf.data(), key.data(), nullptr);
      if (!S.GetTree(i)->AddKey(key.data(), rec)) throw Exception(u"key refused");
    }
    return rec;
  }

  static void DeleteRecord(TzvShared& S, Integer RecNo) {
    std::vector<Byte> buf(S.FRecBufSize);
    ASSERT_EQ(S.ReadRec({}, false, false, {zvInUse}, RecNo, buf.data()), zvOK);
    for (Integer i = 0; i < S.TreeCount(); ++i) {
      TzvIndexDef* d = S.FIndexDefs->GetItem(i);
      std::vector<Byte> key(d->FIndexDesc.FKeySize + 1);
      d->MakeKey(buf.data(), key.data(), nullptr);
      ASSERT_TRUE(S.GetTree(i)->DeleteKey(key.data(), RecNo));
    }
    S.ReadHead(true, false);
    TzvDataHead8 h = S.FDataHead;
    const Integer marker = S.DeleteRec({}, h, RecNo);
    S.FDataHead = h;
    std::vector<Byte> old = buf;
    S.WriteRec({}, RecNo, buf.data(), old.data(), marker);
    S.WriteHead(false);
    S.UnlockHead(false);
  }

  test::TempFolder FTemp{"zvengine"};

  std::string FDir = FTemp.Path();
};

// Runs F and returns the message of the exception it raises (empty when none).
template <typename F>
std::string ErrorOf(F&& Fn) {
  return ErrorText(std::forward<F>(Fn));
}

}  // namespace ledgora::test
