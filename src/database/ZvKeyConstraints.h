// Key constraints of a table's records: every code a relation of the data dictionary covers
// must exist in its domain's table, looked up through the domain's lookup dataset.
#pragma once

#include "Types.h"

namespace ledgora {

class TDataSet;
class TField;
class TzvCustomTable;
class TzvDatabase;
struct TzvDomainItem;

// The lookup dataset of a code domain: what the installed lookup provider (system or
// company, by the database) gives for the domain's table, else a table dataset of that table
// opened on Database and kept there. Nil when the database lacks the table.
TDataSet* DomainLookupDataset(TzvDatabase& Database, const TzvDomainItem& Domain);

// Checks the relation fields of Table's current record (only those named in the
// ";"-separated Fields when it is not empty): relations that are primary or exempt from the
// check are skipped, as are those whose test field holds none of the ";"- or ","-separated
// test values; an empty code passes, as does a domain that skips checks. Answers the first
// field whose code its domain's table lacks, nil when every code exists; with Raise, that
// field raises EDatabaseError "%s '%s' not found" (its display name and value) instead.
TField* CheckKeyConstraints(TzvCustomTable& Table, const String& Fields = String(), bool Raise = false);

}  // namespace ledgora
