// Rules the engine keeps for particular business tables, in one place and as data: each rule
// is a table of entries by table name (compared as the engine compares the raw table name),
// and the engine asks these functions instead of naming tables itself.
//
//   hidden fields          field -> tables where it is hidden from the user
//   related fields         (table, field) -> the field it is related to
//   schema domains         (table, type, domain, display) -> the domain read at level 8 and up
//   index options          (table, index) -> options added and removed at level 8 and up
//   update phases          tracking and word tables commit after the other tables
//   id-linked files        account files whose codes hold record ids in every company
//   session stamps         tables with a session date and time besides created and modified
//   invariant fields       tables whose open looks up fields for the invariant checks
//   revision relations     line table -> master table and link field (record revisions)
#pragma once

#include <vector>

#include "DBTypes.h"
#include "Types.h"
#include "ZvFieldDefs.h"
#include "ZvRecMaps.h"

namespace ledgora {

// A field hidden by name in the table.
bool IsHiddenByTable(const String& Table, const String& Field);
// The related field the table gives the field; empty when none.
String TableRelatedField(const String& Table, const String& Field);
// The domain a stored field of the table is read with (Domain when no rule applies).
String TableFieldDomain(const String& Table, TzvFieldType Type, const String& Domain, const String& Display);
// Options of a stored index as the table reads them.
TIndexOptions TableIndexOptions(const String& Table, const String& Index, TIndexOptions Options);
// The commit phase of the table's captured records.
TzvUpdatePhase TableUpdatePhase(const String& RawName);
// An account file whose codes are record ids whatever the database says of its links.
bool IsIdLinkedFile(const String& File);
// The table keeps session stamps (SessionDate and SessionTime) as well.
bool HasSessionStamps(const String& Table);

// Tables whose open looks up fields for the invariant checks.
enum TzvInvariantTable { itNone, itProductRetainYears, itOrderHead };
TzvInvariantTable InvariantTableOf(const String& Table);

struct TRevRel {
  const char16_t* SrcName;   // the line table
  const char16_t* DstName;   // the master table that keeps its record revision
  const char16_t* DstField;  // the link field
};

// The row whose SrcName equals TableName ignoring case; nil when none.
const TRevRel* RevRelOf(const String& TableName);
// The whole table, for listings and tests.
const std::vector<TRevRel>& RevRels();

}  // namespace ledgora
