// TzvDatabase: the memory phase of a commit. Memory tables listed with AfterTable may hold
// the temporary numbers that new records got during the transaction (auto-increment values
// copied from a table's new records). When the outermost commit has written, those become the
// committed numbers in every row and in a pending edit or insert.
#include <algorithm>
#include <memory>

#include "DbMemCache.h"
#include "LVDataset_Copy.h"
#include "ZvContext.h"
#include "ZvDatabase.h"
#include "nDbMemTable.h"
#include "uException.h"

namespace ledgora {

namespace {

// A dataset field as the context's surrogate mapping sees it.
class TFieldSurrogate final : public IzvSurrogateField {
 public:
  explicit TFieldSurrogate(TField* Field) : FField(Field) {}
  String FieldName() const override { return FField->GetFieldName(); }
  Integer GetAsInteger() const override { return FField->GetIsNull() ? 0 : FField->GetAsInteger(); }
  void SetAsInteger(Integer Value) override { FField->SetAsInteger(Value); }

 private:
  TField* FField;
};

// The row the table holds locked for its own edit is released while the clone rewrites it,
// and held again afterwards, so the table's pending edit stays its own.
class TLockPause {
 public:
  explicit TLockPause(TnCustomMemTable* Table)
      : FRow(Table->GetState() == dsEdit && Table->Cursor() ? Table->Cursor()->LockRow() : nullptr) {
    if (FRow) FRow->FLocked = 0;
  }
  ~TLockPause() {
    if (FRow) FRow->FLocked = 1;
  }
  TLockPause(const TLockPause&) = delete;
  TLockPause& operator=(const TLockPause&) = delete;

 private:
  PnRowElem FRow;
};

void RefreshMemTable(TzvContext& Context, TnCustomMemTable* Table) {
  if (!Table->GetActive()) return;
  std::vector<TField*> autos;
  for (TField* f : Table->Fields())
    if (f->GetFieldKind() == fkData && f->GetDataType() == ftAutoInc) autos.push_back(f);
  if (autos.empty()) return;
  const String name = Table->GetName();
  auto map = [&](TField* Field) {
    TFieldSurrogate s(Field);
    Context.MapSurrogate(name, s, true);
  };
  const TDataSetState state = Table->GetState();
  if (state == dsEdit || state == dsInsert)
    for (TField* f : autos) map(f);
  if (Table->GetRecordCount() > 0) {
    // A clone walks the shared rows in their native order, so a rewritten key does not move
    // a row ahead of the walk.
    std::unique_ptr<TnCustomMemTable> clone(Table->CreateCloneTable(nullptr, true));
    std::vector<TField*> cloned;
    for (TField* f : autos) cloned.push_back(CloneField(f, clone.get()));
    clone->Open();
    clone->SetIndexName(String());
    TLockPause pause(Table);
    Integer rows = 0;
    for (clone->First(); !clone->Eof(); clone->Next()) {
      clone->Edit();
      for (TField* f : cloned) map(f);
      clone->Post();
      ++rows;
    }
    Assert(rows >= Table->GetRecordCount(), u"Memory table refresh missed rows");
  }
  if (Table->GetState() == dsBrowse) Table->Refresh();
}

}  // namespace

void TzvDatabase::RefreshMemTables(TzvContext& Context, const std::vector<TComponent*>& AfterTables) {
  // Nothing was committed when the transaction is rolled back or its commit fails: the
  // tables keep their numbers, which refer to nothing that was written.
  if (Context.GetState() != zvCommit) return;
  for (TComponent* c : std::vector<TComponent*>(AfterTables))
    if (auto* table = dynamic_cast<TnCustomMemTable*>(c)) RefreshMemTable(Context, table);
}

// ---- memory caches ----
// A refill may run user events that free other memory tables, so each pass walks a copy of
// the list and skips caches that have left it meanwhile.
namespace {

template <typename Fn>
void ForEachCache(const std::vector<TDbMemCache*>& Caches, Fn&& Action) {
  const std::vector<TDbMemCache*> all(Caches);
  for (TDbMemCache* c : all)
    if (std::find(Caches.begin(), Caches.end(), c) != Caches.end()) Action(c);
}

}  // namespace

void TzvDatabase::UpdateCaches(bool Dirty) {
  ForEachCache(FDbMemCaches, [](TDbMemCache* c) { c->Update(false); });
  OnUpdateCaches(Dirty);
}

void TzvDatabase::CheckCaches(bool Dirty) {
  (void)Dirty;
  ForEachCache(FDbMemCaches, [](TDbMemCache* c) { c->Update(false); });
}

void TzvDatabase::UpdateCaches(const std::vector<TnDbMemTable*>& Tables) {
  ForEachCache(FDbMemCaches, [&](TDbMemCache* c) {
    if (std::find(Tables.begin(), Tables.end(), c->MemTable()) != Tables.end()) c->Update(true);
  });
}

void TzvDatabase::RemoveMemCache(TDbMemCache* Cache) {
  FDbMemCaches.erase(std::remove(FDbMemCaches.begin(), FDbMemCaches.end(), Cache), FDbMemCaches.end());
}

}  // namespace ledgora
