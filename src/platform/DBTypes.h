// Types of the platform's data-access layer that the table engine and the datasets share.
#pragma once

#include <vector>

#include "Exception.h"
#include "Set.h"
#include "Types.h"

namespace ledgora {

// The data-access layer's field-type codes, in the platform's declaration order. The ordinals
// are not stored anywhere, but the SQL engine's messages name a type by its position.
enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
  ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
  ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};
constexpr int FieldTypeCount = ftSingle + 1;  // 52 codes, 0 to 51

// Field attributes as the dataset layer declares them.
enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = Set<TFieldAttribute, 8>;

// Display alignment of a field.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Index options as the dataset layer declares them.
enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = Set<TIndexOption, 8>;

// Dataset states and record-read modes, shared by the dataset layer and the table engine's
// cursors (a cursor tells apart only the states up to dsFilter; the others read as dsBrowse).
enum TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
  dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};
enum TGetMode { gmCurrent, gmNext, gmPrior };

// The engine's index options beyond the platform's.
enum TnIndexOption { nixFilter, nixUnRanged, nixCustom, nixPrivate };
using TnIndexOptions = Set<TnIndexOption, 8>;

// A resolved key: the 1-based field numbers of the key fields (a number above the table's
// field count n names private field k - n of the owning cursor), descending marks, options
// and the key width (sum of the stored sizes of the key fields).
struct TnIndexDesc {
  Integer FFieldCount = 0;
  std::vector<Word> FFieldMap;
  std::vector<bool> FDescFieldMap;
  TIndexOptions FOptions;
  TnIndexOptions FExOptions;
  SmallInt FKeySize = 0;
};

// The stored byte of a set of at most eight members, bit n for ordinal n.
template <typename E>
Byte SetToByte(const Set<E, 8>& S) {
  Byte b = 0;
  for (int i = 0; i < 8; ++i)
    if (S.Contains(static_cast<E>(i))) b |= static_cast<Byte>(1 << i);
  return b;
}
template <typename E>
Set<E, 8> ByteToSet(Byte B) {
  Set<E, 8> s;
  for (int i = 0; i < 8; ++i)
    if (B & (1 << i)) s.Include(static_cast<E>(i));
  return s;
}

// The platform's database error: refusals of the data-access layer, named by table or field.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace ledgora
