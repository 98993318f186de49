// Account tables for the transfer tests and the commit benchmark: each row is a unique code
// with a balance and a change count, and a transfer moves an amount between rows inside one
// database transaction, reading every row with its record lock first.
//
// Layout: Code (string 8, required; unique primary index "Code"), Name (string 20), Balance
// (long), Count (long: committed changes of the row). Neither changed field is in an index,
// so a transfer never changes a key.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Exception.h"
#include "SchemaBuilder.h"
#include "Strings.h"
#include "ZvBTree.h"
#include "ZvCursor.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvIndexSchema.h"
#include "ZvShared.h"
#include "ZvStandIns.h"
#include "ZvTableCreator.h"

namespace ledgora::test {

inline String TransferCode(Integer Row) {
  char b[16];
  std::snprintf(b, sizeof b, "A%05d", static_cast<int>(Row));
  return UTF8ToString(b);
}

// Makes the table at Path (a data file name) holding Rows rows, row r with code
// TransferCode(r), balance Balance and count 0, written straight to the files.
inline void MakeTransferTable(const String& Path, Integer Level, Integer Rows, Integer Balance) {
  {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8).Domain(u"Code").Attributes({faRequired}));
    AddField(fields, u"Name", zvString, FieldSpec().Size(20));
    AddField(fields, u"Balance", zvLong);
    AddField(fields, u"Count", zvLong);
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    TzvCreateOptions o;
    o.DataLevel = Level;
    CreateTableFiles(Path, fields, indexes, o);
  }
  std::unique_ptr<TzvShared, void (*)(TzvShared*)> s(new TzvShared(nullptr, nullptr, true),
                                                     [](TzvShared* S) { delete S; });
  s->FBaseName = Path;
  s->Open(true);
  std::vector<Byte> buf(static_cast<size_t>(s->FRecBufSize), 0);
  TzvField f;
  f.Using(buf.data());
  TzvIndexDef* code = s->FIndexDefs->GetItem(0);
  std::vector<Byte> key(static_cast<size_t>(code->FIndexDesc.FKeySize) + 1);
  s->ReadHead(true, false);
  try {
    for (Integer r = 0; r < Rows; ++r) {
      std::copy(s->FDfltBuffer.begin(), s->FDfltBuffer.end(), buf.begin());
      f.Using(s->FFieldDefs->FieldByName(u"Code")).SetAsString(TransferCode(r));
      f.Using(s->FFieldDefs->FieldByName(u"Name")).SetAsString(u"Account " + TransferCode(r));
      f.Using(s->FFieldDefs->FieldByName(u"Balance")).SetAsInteger(Balance);
      f.Using(s->FFieldDefs->FieldByName(u"Count")).SetAsInteger(0);
      TzvDataHead8 h = s->FDataHead;
      const Integer rec = s->AddRec({}, h, false);
      s->FDataHead = h;
      s->WriteRec({}, rec, buf.data(), nullptr, -1);
      code->MakeKey(buf.data(), key.data(), nullptr);
      if (!s->GetTree(0)->AddKey(key.data(), rec)) throw Exception(u"key refused");
    }
    s->WriteHead(false);
  } catch (...) {
    s->UnlockHead(false);
    throw;
  }
  s->UnlockHead(false);
  s->Flush(true);
}

struct TransferRow {
  Integer Balance = 0;
  Integer Count = 0;
};

// Every live row of the table at Path by its code's row number, read straight from the
// files outside any transaction.
inline std::vector<TransferRow> ReadTransferRows(const String& Path, Integer Rows) {
  std::unique_ptr<TzvShared, void (*)(TzvShared*)> s(new TzvShared(nullptr, nullptr, false),
                                                     [](TzvShared* S) { delete S; });
  s->FBaseName = Path;
  s->Open(true);
  std::vector<TransferRow> rows(static_cast<size_t>(Rows));
  std::vector<Byte> buf(static_cast<size_t>(s->FRecBufSize), 0);
  TzvField f;
  f.Using(buf.data());
  s->ReadHead(false, true);
  for (Integer r = 1; r <= s->FDataHead.LastRec; ++r) {
    if (s->ReadRec({}, false, false, {zvInUse}, r, buf.data()) != zvOK) continue;
    const std::string code = StringToUTF8(f.Using(s->FFieldDefs->FieldByName(u"Code")).GetAsString());
    const Integer row = static_cast<Integer>(std::stol(code.substr(1)));
    if (row < 0 || row >= Rows) throw Exception(u"row out of range");
    rows[static_cast<size_t>(row)].Balance = f.Using(s->FFieldDefs->FieldByName(u"Balance")).GetAsInteger();
    rows[static_cast<size_t>(row)].Count = f.Using(s->FFieldDefs->FieldByName(u"Count")).GetAsInteger();
  }
  return rows;
}

// The account tables of one process: a stand-in database with its transaction context and,
// per table, a stand-in dataset whose cursor walks the code index.
class TransferTables {
 public:
  // Paths are data file names; each table's dataset is named after its file's base name.
  explicit TransferTables(const std::vector<String>& Paths) {
    for (const String& p : Paths) {
      auto t = std::make_unique<Table>();
      t->Path = p;
      const std::string base = StringToUTF8(p);
      t->Owner = std::make_unique<TestTable>(UTF8ToString(base.substr(base.find_last_of('/') + 1)), &FDb);
      std::unique_ptr<TzvShared, void (*)(TzvShared*)> shared(new TzvShared(nullptr, &FDb, true),
                                                              [](TzvShared* S) { delete S; });
      shared->FBaseName = p;
      shared->Open(true);
      // from here the cursor's reference owns the file: its destructor frees it
      t->Cursor = std::make_unique<TzvCursor>(t->Owner.get(), nullptr, true, shared.release());
      t->Cursor->InitCursor();
      t->Cursor->SwitchToIndex(u"Code");
      t->Owner->SizeBuffers(t->Cursor->FBuffer.size());
      t->Buffer.assign(t->Cursor->FBuffer.size(), 0);
      FTables.push_back(std::move(t));
    }
  }
  ~TransferTables() {
    TzvContext* ctx = FDb.Context();
    if (ctx->InTransaction(false)) ctx->RollbackTrans();
    FTables.clear();
  }
  TransferTables(const TransferTables&) = delete;
  TransferTables& operator=(const TransferTables&) = delete;

  TestDatabase& Database() { return FDb; }
  const String& Path(size_t TableNo) const { return FTables[TableNo]->Path; }
  TzvContext& Context() { return *FDb.Context(); }

  // Adds Delta to the row's balance and one to its count inside the open transaction: a key
  // search, a locking read that tries the lock once (a refusal raises the lock message of
  // the read's result) and the update of the edited record.
  void Change(size_t TableNo, Integer Row, Integer Delta) {
    Table& t = LockRow(TableNo, Row);
    TzvCursor& c = *t.Cursor;
    TzvShared& s = *c.FShared;
    std::vector<Byte>& buf = t.Buffer;
    TzvField f;
    f.Using(buf.data());
    t.Owner->FState = dsEdit;
    try {
      f.Using(s.FFieldDefs->FieldByName(u"Balance"));
      f.SetAsInteger(f.GetAsInteger() + Delta);
      f.Using(s.FFieldDefs->FieldByName(u"Count"));
      f.SetAsInteger(f.GetAsInteger() + 1);
      c.UpdateRecord(buf.data(), false);
    } catch (...) {
      t.Owner->FState = dsBrowse;
      throw;
    }
    t.Owner->FState = dsBrowse;
  }

  // The row's balance, read with its record lock (tried once, as in Change).
  Integer Balance(size_t TableNo, Integer Row) {
    Table& t = LockRow(TableNo, Row);
    TzvField f;
    f.Using(t.Buffer.data());
    return f.Using(t.Cursor->FShared->FFieldDefs->FieldByName(u"Balance")).GetAsInteger();
  }

 private:
  struct Table {
    String Path;
    std::unique_ptr<TestTable> Owner;
    std::unique_ptr<TzvCursor> Cursor;
    std::vector<Byte> Buffer;
  };

  // Finds the row by its code and reads it into the table's buffer with its record lock.
  Table& LockRow(size_t TableNo, Integer Row) {
    Table& t = *FTables[TableNo];
    TzvCursor& c = *t.Cursor;
    TzvShared& s = *c.FShared;
    std::copy(s.FDfltBuffer.begin(), s.FDfltBuffer.end(), t.Buffer.begin());
    TzvField f;
    f.Using(t.Buffer.data());
    f.Using(s.FFieldDefs->FieldByName(u"Code")).SetAsString(TransferCode(Row));
    if (!c.MoveToKey(c.ExtractKey(c.FActiveIndex, t.Buffer.data()), c.FKeySize, fnExact, false))
      throw Exception(u"Row %s missing", {TransferCode(Row)});
    const TzvGetResult r = c.GetCurrentRecord(TzvGetOpts{zvLock, zvTry}, t.Buffer.data());
    if (r != zvOK) CheckGetResult(r, s.FTableName);
    return t;
  }
  TestDatabase FDb;
  std::vector<std::unique_ptr<Table>> FTables;
};

}  // namespace ledgora::test
