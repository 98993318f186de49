// A small table dataset over one engine cursor, for the rows the session and its databases
// read and write themselves (users, companies, control settings) before the full table
// datasets exist: a scan in index order, field values by name, adding a row and updating
// the current one. Its changes join the database's open transaction.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Types.h"
#include "Variant.h"
#include "ZvCursorOwner.h"
#include "ZvShared.h"

namespace ledgora {

class TzvDatabase;
class TzvShared;

class TzvRowTable : public IzvCursorOwner {
 public:
  using TValues = std::vector<std::pair<String, Variant>>;

  // Opens the table file of TableName in the database's folder; raises when it is missing.
  // Exclusive: no other handle may have the file open (whole-table work).
  TzvRowTable(TzvDatabase& Database, const String& TableName, const String& IndexName = String(),
              bool Exclusive = false);
  ~TzvRowTable() override;
  TzvRowTable(const TzvRowTable&) = delete;
  TzvRowTable& operator=(const TzvRowTable&) = delete;

  // Moves to the first row (false when there is none) and on to the next.
  bool First();
  bool Next();
  // The first row whose fields equal Values (text compared exactly); false when none.
  bool Locate(const TValues& Values);
  Integer RecordCount();

  bool HasField(const String& Name) const;
  // The current row's value; "Field '%s' not found" for a name the table lacks.
  Variant Get(const String& Name) const;
  String GetString(const String& Name) const;
  bool GetBool(const String& Name) const;

  // Compacts the table and rebuilds its indexes; only outside a transaction.
  void Reclaim(const std::function<void(TObject* Sender, bool DidWork)>& OnProgress);

  void Add(const TValues& Values);
  // Writes Values over the current row.
  void Update(const TValues& Values);

  // IzvCursorOwner
  String TableName() const override { return FName; }
  IzvCursorDatabase* Database() override;
  TzvTransactMode TransactMode() const override { return tmFull; }
  TDataSetState State() const override { return FState; }
  void SetModified(bool) override {}
  void SetNonIndexed(bool) override {}
  Byte* ActiveBuffer() override { return FActive.data(); }
  Byte* SpareBuffer() override { return FSpare.data(); }
  void DataEvent(TzvDataEvent, Integer, const Byte*, TzvDataEvents) override {}
  void CaptureCursor(TzvContext& Context, bool Locks, bool CommitAware) override;

 private:
  void Fill(Byte* Buffer, const TValues& Values) const;
  // Writes Buffer in State through Write; it becomes the current row.
  template <typename F>
  void Post(TDataSetState State, std::vector<Byte>& Buffer, F&& Write);
  TzvDatabase& FDb;
  String FName;
  TzvSessionParams FParams;  // read by the shared file while it lives
  TzvShared* FShared = nullptr;
  std::unique_ptr<TzvCursor> FCursor;
  std::vector<Byte> FRow;  // the current row; empty when none
  std::vector<Byte> FActive, FSpare;
  TDataSetState FState = dsBrowse;
};

}  // namespace ledgora
