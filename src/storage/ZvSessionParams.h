// What the engine reads of the session that opened a table and of the cursors of a table,
// and where errors of unlocks go. Every unit of the engine may use these, the lower ones
// (the B-tree, the record maps) included.
#pragma once

#include "Exception.h"
#include "Types.h"

namespace ledgora {

class IzvIndexCursor;
class TzvIndexDef;

enum TzvDataEvent {
  zvRecordUpdated, zvRecordDeleted, zvRecordAdded, zvTableUpdated, zvTableReverted, zvIndexesUpdated, zvTableResized
};

// The session settings the engine reads. A table opened without a session uses these defaults.
struct TzvSessionParams {
  Integer FGroupSize = 256;     // lock group size; 0 means 256 and 256
  Integer FGroupMax = 256;      // user slots of a lock group
  String FDatExt;               // data extension given to names without one
  String FKeyExt = u".IDX";     // index extension for data files whose extension is not ".?DB"
  String FVersion;              // the client's release code; empty skips the version checks
  bool FRandomAccess = true;
  bool FNoCalcs = false;
  bool FCrcMemory = false;      // keep and check in-memory check words of captured records
  bool FWriteMin = false;       // write only the changed prefix of records and nodes
  bool FDebugMin = false;       // verify each minimal write against the file
  bool FDebug = false;          // the session's debug mode
  bool FNodeSafe = false;       // check nodes found in the node cache as on a file read
  Integer FCacheSize = 16384;   // bytes of a table file cache window
  Integer FSessionID = 0;       // the user slot for group locks
};

// What the engine reads of a cursor of the table.
class IzvCursor {
 public:
  virtual ~IzvCursor() = default;
  virtual bool CaptureActive() const = 0;   // the cursor has joined the transaction
  virtual Integer PositionRecNo() const = 0;
  virtual bool EditingRecord() const = 0;   // its dataset is in edit state
  virtual Integer LockedRecNo() const = 0;  // the record it holds locked, 0 when none
  virtual void DataEvent(TzvDataEvent /*Event*/, Integer /*RecNo*/, const Byte* /*Buffer*/) {}
  // For the I/O event log: the cursor's dataset with its owners ("Owner.Dataset"), empty when
  // the cursor belongs to no table dataset (or is a dataset's own memory-cache cursor).
  virtual String OwnerName() const { return String(); }
  // Whether the cursor's dataset keeps a memory cache of the table (and the cursor is not that
  // cache's own), and the record event that cache receives.
  virtual bool KeepsMemCache() const { return false; }
  virtual void CacheEvent(IzvCursor* /*Sender*/, TzvDataEvent /*Event*/, Integer /*RecNo*/, const Byte* /*Buffer*/) {}
  // The cursor as the owner of private index definitions (nil when it owns none), and its
  // active index.
  virtual IzvIndexCursor* IndexCursor() { return nullptr; }
  virtual TzvIndexDef* ActiveIndex() const { return nullptr; }
};

// Where errors of unlocks go: they are never raised. Default: dropped.
using TzvUnlockErrorHandler = void (*)(const Exception& E);
extern TzvUnlockErrorHandler ZvUnlockErrorHandler;

}  // namespace ledgora
