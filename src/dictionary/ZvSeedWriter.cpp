#include "ZvSeedWriter.h"

#include "SysUtils.h"
#include "ZvCommit.h"
#include "ZvContext.h"
#include "ZvCursor.h"
#include "ZvCursorOwner.h"
#include "ZvField.h"
#include "ZvShared.h"

namespace ledgora {

// The database: its context, commit services and dataset list; no write permission, no
// tracking, no stamp user.
class TSeedDatabase : public TComponent,
                      public IzvCursorDatabase,
                      public IzvContextDatabase,
                      public IzvTableDatabase,
                      public IzvCommitDatabase {
 public:
  TSeedDatabase() : FContextObj(std::make_unique<TzvContext>(nullptr)) { FContextObj->SetDatabase(this); }
  TzvContext* Context() override { return FContextObj.get(); }
  IzvWritePermission* Session() override { return nullptr; }
  String StampUser() const override { return String(); }
  Integer DisableTrackCount() const override { return 0; }
  IzvTrackDatabase* TrackDatabase() override { return nullptr; }
  IzvTableDatabase* TableDatabase() override { return this; }
  bool TranTrace() const override { return false; }
  void UpdateCaches(bool) override {}
  void CheckCaches(bool) override {}
  Cardinal LockLongMSecs() const override { return 60000; }
  bool IsSystemDatabase() const override { return false; }
  std::vector<IzvCursorOwner*> Datasets() override { return FDatasets; }

  std::vector<IzvCursorOwner*> FDatasets;
  std::unique_ptr<TzvContext> FContextObj;
};

// One table: its shared file and the cursor that writes it, owned as a dataset would.
class TSeedTable : public IzvCursorOwner {
 public:
  TSeedTable(const String& FileName, TSeedDatabase& Db) : FDb(Db) {
    FShared = new TzvShared(nullptr, &Db, true);
    FShared->FBaseName = FileName;
    try {
      FShared->Open(true);
    } catch (...) {
      delete FShared;
      throw;
    }
    FShared->AddRef(nullptr);  // held here until the table goes
    FCursor = std::make_unique<TzvCursor>(FShared);
    FCursor->FOwner = this;
    FCursor->FDatabase = &Db;
    FCursor->FContext = Db.Context();
    FCursor->InitCursor();
    FActive.assign(FCursor->FBuffer.size(), 0);
    FSpare.assign(FCursor->FBuffer.size(), 0);
  }
  ~TSeedTable() override {
    FCursor.reset();
    FShared->Release(nullptr);
  }

  void Add(const TzvSeedWriter::TValues& Values) {
    std::vector<Byte> b(FCursor->FBuffer.size(), 0);
    FCursor->InitRecord(b.data());
    TzvField f;
    f.Using(b.data());
    for (const auto& [name, value] : Values) f.Using(FShared->FFieldDefs->FieldByName(name)).SetAsVariant(value);
    FState = dsInsert;
    try {
      FCursor->AddRecord(b.data(), false, false);
    } catch (...) {
      FState = dsBrowse;
      throw;
    }
    FCursor->CacheFlush();  // the buffer goes with this call
    FState = dsBrowse;
  }

  String TableName() const override { return FShared->FTableName; }
  IzvCursorDatabase* Database() override { return &FDb; }
  TzvTransactMode TransactMode() const override { return tmFull; }
  TDataSetState State() const override { return FState; }
  void SetModified(bool) override {}
  void SetNonIndexed(bool) override {}
  Byte* ActiveBuffer() override { return FActive.data(); }
  Byte* SpareBuffer() override { return FSpare.data(); }
  void DataEvent(TzvDataEvent, Integer, const Byte*, TzvDataEvents) override {}
  void CaptureCursor(TzvContext&, bool Locks, bool CommitAware) override {
    FCursor->InContext(true, CommitAware);
    if (Locks) FCursor->FShared->FLockMap->Release(FCursor.get());
  }

 private:
  TSeedDatabase& FDb;
  TzvShared* FShared;
  std::unique_ptr<TzvCursor> FCursor;
  TDataSetState FState = dsBrowse;
  std::vector<Byte> FActive, FSpare;
};

TzvSeedWriter::TzvSeedWriter(String Folder, String DataExt) : FFolder(std::move(Folder)), FDataExt(std::move(DataExt)) {
  InitCommitPhases();  // before the context is made: it takes the commit from there
  FDatabase = std::make_unique<TSeedDatabase>();
}

TzvSeedWriter::~TzvSeedWriter() {
  if (FDatabase->Context()->GetTransactionDepth() > 0) FDatabase->Context()->AbortTrans();
  FTables.clear();
}

TSeedTable& TzvSeedWriter::Table(const String& Name) {
  auto it = FTables.find(Name);
  if (it == FTables.end()) {
    String file = FFolder;
    if (!file.empty() && file.back() != u'/') file += u'/';
    it = FTables.emplace(Name, std::make_unique<TSeedTable>(file + Name + FDataExt, *FDatabase)).first;
    FDatabase->FDatasets.push_back(it->second.get());
  }
  return *it->second;
}

void TzvSeedWriter::Begin() { FDatabase->Context()->StartTrans(); }

void TzvSeedWriter::Add(const String& TableName, const TValues& Values) {
  try {
    Table(TableName).Add(Values);
  } catch (...) {
    Rollback();
    throw;
  }
}

void TzvSeedWriter::Commit() {
  try {
    FDatabase->Context()->CommitTrans();
  } catch (...) {
    Rollback();
    throw;
  }
}

void TzvSeedWriter::Rollback() {
  if (FDatabase->Context()->GetTransactionDepth() > 0) FDatabase->Context()->RollbackTrans();
}

}  // namespace ledgora
