// The generated declaration tables of the release-80 dictionaries: one array of builder
// operations per part (common, second edition, first edition), in load order. The arrays are
// written by tools/dictgen.py from the data files under src/dictionary/data; a test
// regenerates them and fails when the committed files are stale.
#pragma once

#include <cstddef>

#include "Types.h"

namespace ledgora {

class TzvMetaManager;
struct TzvCalcClass;

enum TzvMetaOpKind : Byte {
  moModule,        // code, name, main table; N = flag byte
  moDepends,       // module, needed module
  moIdent,         // module, code, name; N = TzvIdentType
  moDomainDef,     // name, meta domain; N = field type, M = size, F = display width, bit 0 of Flags upper case
  moCalc,          // field, display name, domain, related field, class, tables; N = type, M = size
  moFieldAlias,    // table, field, alias; Flags bit 0 not automated, bit 1 deprecated
  moIndexAlias,    // table, index, alias
  moDomain,        // domain (also its table), module, description, key field, description field; N = flags
  moRelShort,      // domain, table, field; Flags bit 0 the declaration's skip flag
  moRelTest,       // domain, table, field, test field, test values; Flags bit 0 weak
  moRelFull,       // domain, module, table, field, test field, test values; Flags 1 weak, 2 skip, 4 custom
  moSetting,       // domain, module, name; Flags bit 0 per user
  moIDDomain,      // domain (also its table), module, description, key field, key description; Flags 1 memos
  moIDRelation,    // domain, module, table, field; Flags bit 0 conditional
  moIDSetting,     // domain, module, name; Flags bit 0 per user
  moPeriodSettings,  // domain, module
  moTrackTable,    // table; Flags bit 0 auto
  moTrackFields,   // table, primary field, extra fields
  moNoLog,         // settings key
  moWordTable,     // table, control table, record name
  moWordSource,    // word table, source table, word field, field mappings
};

struct TzvMetaOp {
  TzvMetaOpKind Kind;
  Byte Flags;
  SmallInt N, M, F;
  const char16_t* A[6];
};

extern const TzvMetaOp Meta80CommonOps[];
extern const size_t Meta80CommonOpCount;
extern const TzvMetaOp Meta80SecondOps[];
extern const size_t Meta80SecondOpCount;
extern const TzvMetaOp Meta80FirstOps[];
extern const size_t Meta80FirstOpCount;

// A calculation class by the name a declaration gives; nil when the edition has none of that name.
using TzvCalcClassLookup = const TzvCalcClass* (*)(const char16_t* Name);

// Runs the operations against Manager with the builders' own checks. A class name the lookup
// does not know raises EAssertionFailed.
void RunMetaOps(const TzvMetaOp* Ops, size_t Count, TzvMetaManager& Manager, TzvCalcClassLookup Classes);

}  // namespace ledgora
