// Record maps and the table I/O event log.
//
// The record maps are ordered sets of records keyed by record number: the lock map of a table,
// the map of records a transaction captured, the map of new records keyed by their final
// numbers and the map of revision values keyed by field value. A captured record (TzvRecElem)
// carries the new and the old image of the record and, when the session asks for it, an
// in-memory check word that catches stray writes into the captured buffers.
//
// The I/O event log records head, record and node operations of the table files while it is
// switched on. It is process-wide and used from the request thread only (its state is
// guarded by a mutex all the same, so a stray call from another thread cannot corrupt it).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DateTime.h"
#include "Set.h"
#include "Types.h"
#include "ZvNodeStore.h"
#include "upRBTree.h"
#include "uoRBTree.h"

namespace ledgora {

class TzvShared;
class IzvCursor;
class TzvFieldDef;

enum TzvUpdateState { zvUnmodified, zvAutoInserted, zvAppended, zvInserted, zvUpdated, zvDeleted };
enum TzvUpdatePhase { upDefault, upWords, upChanges };

// What the maps ask of a transaction context: its current section number.
class IzvRecMapContext {
 public:
  virtual ~IzvRecMapContext() = default;
  virtual Integer CurrentSection() const = 0;
};

class TzvRecBase : public ToRBObject {
 public:
  TzvRecBase(Integer RecNo, IzvCursor* Cursor) : FOldRecNo(RecNo), FNewRecNo(RecNo), FCursor(Cursor), FLastCursor(Cursor) {}
  // True when the entry is held by a cursor other than the given one.
  bool Conflicts(const IzvCursor* Cursor) const { return FCursor && Cursor && FCursor != Cursor; }

  Integer FOldRecNo;           // the record number the entry is keyed by
  Integer FNewRecNo;           // final number of a record added under a temporary number
  IzvCursor* FCursor;          // the cursor that holds the record, nil after release
  IzvCursor* FLastCursor;      // the cursor that touched it last
};

class TzvRecElem : public TzvRecBase {
 public:
  TzvRecElem(IzvRecordStore* Store, Integer RecNo, IzvCursor* Cursor, TzvUpdateState State, TzvUpdatePhase Phase,
             Integer Section);
  // A record that exists in the file gives its record lock back unless its cursor still
  // holds that very record as its locked record.
  ~TzvRecElem() override;
  void UpdateCrc();
  // Raises EAssertionFailed when the buffer no longer matches the stored check word.
  void CheckCrc() const;

  IzvRecordStore* FStore;
  std::vector<Byte> FBuffer;     // FRecBufSize bytes each
  std::vector<Byte> FOldBuffer;
  TzvUpdateState FState;
  TzvUpdatePhase FPhase;
  Integer FSection;
  bool FUntracked = false;
  Word FNewCrc = 0;
};

using TzvRecList = std::vector<TzvRecElem*>;

class TzvBaseMap : public ToRBTree {
 public:
  TzvBaseMap(IzvRecordStore* Store, bool OwnsItems);
  TzvRecBase* GetElem(PuRBTreeNode Node) const {
    return Node ? static_cast<TzvRecBase*>(Obj(Node->Item)) : nullptr;
  }
  TzvRecBase* FindRec(Integer RecNo);

  IzvRecordStore* FStore;
  TzvRecBase FRecBase;  // probe entry used as search key
};

// Ordered by FOldRecNo in surrogate order: real numbers ascending, then temporary (negative)
// numbers by increasing magnitude.
class TzvRecMap : public TzvBaseMap {
 public:
  TzvRecMap(IzvRecordStore* Store, bool OwnsItems, IzvRecMapContext* Context = nullptr)
      : TzvBaseMap(Store, OwnsItems), FContext(Context) {}
  Integer Compare(ToRBObject* Item1, ToRBObject* Item2) override;
  // The element of RecNo, created with the map's phase and the context's section when absent.
  TzvRecElem* CaptureRec(Integer RecNo, IzvCursor* Cursor, TzvUpdateState State);
  // Forgets Cursor in every element, so that the cursor may go while its records stay.
  void Release(const IzvCursor* Cursor);

  TzvUpdatePhase FPhase = upDefault;
  IzvRecMapContext* FContext;
};

// Ordered by FNewRecNo (plain 32-bit difference, as the final numbers are positive).
class TzvNewMap : public TzvBaseMap {
 public:
  using TzvBaseMap::TzvBaseMap;
  Integer Compare(ToRBObject* Item1, ToRBObject* Item2) override;
};

// Pointers to field values of one field, ordered by their bytes (unsigned); items not owned.
class TzvRevMap : public TuRBTree {
 public:
  explicit TzvRevMap(const TzvFieldDef* FieldDef);
  Integer Compare(void* Item1, void* Item2) override;
  const TzvFieldDef* FFieldDef;
  Integer FFieldSize;
};

// ---- I/O event log -------------------------------------------------------------------------

// (the operations and the files of the log, TzvEventOp and TzvDiskIO: ZvNodeStore.h)
using TzvDiskIOs = Set<TzvDiskIO, 8>;

struct TzvIOEvent {
  TDateTime Stamp = 0;
  String TableName;
  String OwnerNames;
  TzvEventOp Op = ioNone;
  Integer Param = 0;
  bool Locked = false;
  String Trace;
  TzvIOEvent* Next = nullptr;
};

using TzvIOListener = std::function<void(void* Data, const TzvIOEvent& Event)>;
using TzvIOCallback = std::function<void(void* Data, const TzvIOEvent& Event)>;

// Switches of the log; the session sets them from its configuration.
void SetIOLogging(bool On);
bool IOLogging();
void SetIOTracing(bool On);
// ";"-separated wildcard patterns of table names whose events carry a stack trace; empty: all.
void SetIOFilter(const String& Filter);
void SetIOClasses(TzvDiskIOs Classes);  // initially {ioData}
TzvDiskIOs IOClasses();
void SetIOListener(TzvIOListener Listener, void* Data);

// Appends an event when logging is on and DiskIO is in the class set. DisplayName decides
// whether a stack trace is taken (when tracing is on and it matches the filter).
void LogIOEvent(TzvDiskIO DiskIO, TzvEventOp Op, const String& DisplayName, const String& RawTableName,
                const String& OwnerNames, Integer Param, bool Locked);
void AddIOEvent(TzvIOEvent* Event);  // takes ownership
void ForEachIOEvent(const TzvIOCallback& Callback, void* Data);
void ClearIOEvents();
Integer IOEventCount();

}  // namespace ledgora
