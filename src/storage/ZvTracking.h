// Change tracking and word-index upkeep of a table file, and the fixed table of revision
// relations (which master table a line table's changes count against).
//
// After a record is added ("A"), changed ("U") or deleted ("D"), ChangeTrack writes delta
// rows (and one row per changed tracked field) through the database's change tracker, and the
// word hooks count the words of a record's text fields per record code in the word managers'
// caches. The change tracker, its tables and the word managers belong to the database layer;
// this unit reads them through the narrow interfaces below. The shared table file keeps the
// tracking state (TzvTrackState) and answers IzvTrackTable.
#pragma once

#include <vector>

#include "Types.h"
#include "Variant.h"
#include "ZvWordDests.h"
#include "ZvTableRules.h"

namespace ledgora {

class TzvFieldDef;
class TzvFieldDefs;

// The revision relations (TRevRel, RevRelOf, RevRels) are kept with the other business-table
// rules, in ZvTableRules.h.

// The database layer's change tracker of one module.
class IzvChangeTracker {
 public:
  virtual ~IzvChangeTracker() = default;
  // Appends and posts a delta row (file, code, type, heat); answers its delta number.
  virtual Integer AppendDelta(const String& FileName, const String& Code, WideChar ChangeType, SmallInt Heat) = 0;
  // Adds a delta number to the list handed to memory caches.
  virtual void AddCacheDelta(Integer Delta) = 0;
  // Appends and posts a field row: delta number, line from 1 within the delta, field name,
  // old and new value (Empty when absent).
  virtual void AppendFieldChange(Integer Delta, Integer Line, const String& FieldName, const Variant& OldValue,
                                 const Variant& NewValue) = 0;
};

class IzvTrackDatabase {
 public:
  virtual ~IzvTrackDatabase() = default;
  // The change tracker of a tracking name, created on first use.
  virtual IzvChangeTracker* ChangeTracker(const String& Name) = 0;
  // Logs a change of a system or module control table itself.
  virtual void LogControlChange(const Byte* Buffer, const Byte* OldBuffer, const String& TableName,
                                WideChar ChangeType) = 0;
};

// What the hooks read of the shared table file.
class IzvTrackTable {
 public:
  virtual ~IzvTrackTable() = default;
  virtual String TrackTableName() const = 0;     // for messages
  virtual String TrackRawTableName() const = 0;  // the file field of delta rows
  virtual TzvFieldDefs& TrackFieldDefs() = 0;
  virtual TzvFieldDef* TrackPrimaryField() = 0;  // nil when the table has none
  virtual bool TrackIsCached() const = 0;        // some dataset of the table keeps a memory cache
};

struct TzvTrackState {
  bool FTrackInit = false;  // set by the database layer at the first write
  // 0 no tracking; -1 the system control table; -2 a module control table; above 0 the
  // table's tracking heat.
  SmallInt FTrackHeat = 0;
  std::vector<TzvFieldDef*> FTrackFields;    // tracked fields, not owned
  String FTrackName;                         // module code of the change tracker
  IzvChangeTracker* FChangeTracker = nullptr;  // looked up on first use
  bool FWordInit = false;
  bool FWordSource = false;
  TzvWordDests FWordDests;
};

// Records one change. Buffer is nil for "D", OldBuffer for "A"; ChangeSize is what the record
// write returned (the end of the changed bytes). A primary or tracked field of type
// auto-increment or row id that still holds a temporary number (below -1) raises
// EDatabaseError "%s %s surrogate %d invalid". Errors of the change tables pass on.
void ChangeTrack(TzvTrackState& State, IzvTrackTable& Table, IzvTrackDatabase& Database, const Byte* Buffer,
                 const Byte* OldBuffer, WideChar ChangeType, Integer ChangeSize);

// Adds Delta to the count of every word of the record's word fields under its code. The
// destination's manager must be started (an assertion otherwise).
void WordSolo(TzvWordDest& WordDest, const Byte* Buffer, Integer Delta);
// For every destination with word fields: start, old words -1, new words +1, finish (also
// when counting fails).
void WordTrack(TzvTrackState& State, const Byte* Buffer, const Byte* OldBuffer);
// For every destination with word fields whose manager is started: the record's words +1.
void WordRebuild(TzvTrackState& State, const Byte* Buffer);
// Takes back what the word table holds for the record's code; the range is relaxed also on
// error.
void WordUndo(TzvWordDest& WordDest, const Byte* Buffer);

}  // namespace ledgora
