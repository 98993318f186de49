// The data dictionary's field access rules of a table, applied to the fields of any dataset
// that carries the table's layout: a field whose read access the logged-in user lacks becomes
// unviewable and hidden, one whose write access is refused read-only; each rule also covers
// the field's "Bs" twin.
#pragma once

#include "Types.h"

namespace ledgora {

class TDataSet;

// Strict: a rule naming a data field the dataset lacks raises "Unknown field %s in table %s
// security access definition" (a table has every field of its layout); otherwise such a rule
// is skipped (a memory table may declare only some of them).
void ApplyFieldAccess(TDataSet* DataSet, const String& TableName, bool Strict);

}  // namespace ledgora
