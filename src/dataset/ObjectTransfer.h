// Values between a record of a framework dataset and the published properties of any
// registered object, matched by field name: lists of objects shown as dataset rows and
// edited rows written back. Calculated, lookup and internal-calculated fields are skipped,
// and so are fields without a property of that name or without the accessor needed.
#pragma once

#include "DB.h"
#include "uPropertyUtils.h"

namespace ledgora {

class TnBaseDataSet;
class TnFieldDefs;

// Fills the stored slots of Buffer (laid out by Defs) from Obj's properties: flag byte 1,
// then the value in the slot's format. A property of the wrong kind fails an assertion; a
// value outside the slot's range raises ERangeError; a type without a slot format raises
// "Field '%s' is of an unsupported type". Slots written before a failure keep their values.
// A memo's text goes from a string list property into Buffer's blob stream of the field.
void CopyObjectToRecord(TnBaseDataSet* DataSet, const TnFieldDefs& Defs, const TObjectRef& Obj, TRecordBuffer Buffer);
// Sets Obj's properties from DataSet's fields (the active record); memos come from Buffer's
// in-record blob streams (null: the active buffer's).
void CopyRecordToObject(TnBaseDataSet* DataSet, const TObjectRef& Obj, TRecordBuffer Buffer = nullptr);

}  // namespace ledgora
