// Field definitions of row images and the framework's data source.
#include "nFieldDefs.h"

#include <algorithm>
#include <cstring>

#include "SysUtils.h"

namespace ledgora {

Integer TnFieldDef::DataSizeFor(TFieldType DataType, Integer Size, bool AllowBlobs) {
  auto limit = [Size](Integer Max) {
    if (Size < 0 || Size > Max) throw ERangeError();
  };
  switch (DataType) {
    case ftString:
      limit(65534);
      return Size + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
      return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint:
      return 8;
    case ftBCD:
      return 34;
    case ftBytes:
    case ftGuid:
    case ftFMTBcd:
      limit(65535);
      return Size;
    case ftVarBytes:
      limit(65533);
      return Size + 2;
    case ftWideString:
      limit(32766);
      return 2 * Size + 2;
    case ftVariant:
      limit(65531);
      return Size + 4;
    case ftShortint:
    case ftByte:
      return 1;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
      return AllowBlobs ? 0 : -1;
    default:
      return -1;
  }
}

TnFieldDef::TnFieldDef(TnFieldDefs* Owner, const String& Name, TFieldType DataType, Integer Size,
                       TFieldAttributes Attributes, Integer Decimals)
    : FOwner(Owner), FAttributes(Attributes), FName(Name), FDataType(DataType), FSize(static_cast<Word>(Size)),
      FDecimals(Decimals) {
  const Integer ds = DataSizeFor(DataType, Size, Owner ? Owner->FAllowBlobs : false);
  if (ds < 0) DatabaseErrorFmt(u"Field '%s' is of an unsupported type", {Name});
  FDataSize = static_cast<Word>(ds);
  FDfltBuffer.assign(static_cast<size_t>(FDataSize) + 1, 0);
  if (FOwner) {
    FOffset = FOwner->FSize;
    FOwner->FSize += FDataSize + 1;
    FOwner->FItems.push_back(this);
    FFieldNo = FOwner->Count();
  }
}

TnFieldDef::~TnFieldDef() {
  if (!FOwner) return;
  auto& items = FOwner->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  if (it == items.end()) return;
  it = items.erase(it);
  if (FExternalCalc) return;
  const Integer slot = FDataSize + 1;
  FOwner->FSize -= slot;
  for (; it != items.end(); ++it) (*it)->FOffset -= slot;
}

void TnFieldDef::Clear(Byte* Buffer) const { std::memcpy(Buffer, FDfltBuffer.data(), FDfltBuffer.size()); }

void TnFieldDef::SetDefault(const Byte* Buffer) { std::memcpy(FDfltBuffer.data(), Buffer, FDfltBuffer.size()); }

TnFieldDefs::TnFieldDefs(bool AllowBlobs) : FAllowBlobs(AllowBlobs) {}

TnFieldDefs::~TnFieldDefs() { Clear(); }

TnFieldDef* TnFieldDefs::Add(const String& Name, TFieldType DataType, Integer Size, TFieldAttributes Attributes,
                             Integer Decimals) {
  if (Name.empty()) DatabaseError(u"Field name missing");
  for (TnFieldDef* d : FItems)
    if (SameText(d->FName, Name)) DatabaseErrorFmt(u"Duplicate field name '%s'", {Name});
  return new TnFieldDef(this, Name, DataType, Size, Attributes, Decimals);
}

Integer TnFieldDefs::IndexOf(StringView Name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (AnsiSameText(FItems[i]->FName, Name)) return static_cast<Integer>(i);
  return -1;
}

TnFieldDef* TnFieldDefs::Find(StringView Name) const {
  const Integer i = IndexOf(Name);
  if (i < 0) DatabaseErrorFmt(u"Field '%s' not found", {String(Name)});
  return FItems[static_cast<size_t>(i)];
}

TnFieldDef* TnFieldDefs::GetItem(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (%d)", {Index});
  return FItems[static_cast<size_t>(Index)];
}

void TnFieldDefs::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

void TnFieldDefs::Delete(Integer Index) { delete GetItem(Index); }

void TnFieldDefs::InitRow(Byte* Row) const {
  for (const TnFieldDef* d : FItems)
    if (!d->FExternalCalc) d->Clear(Row + d->FOffset);
}

// ---- TnDataSource ----

TnDataSource::TnDataSource(TComponent* AOwner) : TDataSource(AOwner) { SetAutoEdit(false); }

void TnDataSource::DisableControls() {
  if (FDisableCount == 0 && GetDataSet()) GetDataSet()->DisableControls();
  ++FDisableCount;
}

void TnDataSource::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0 && GetDataSet()) GetDataSet()->EnableControls();
}

void TnDataSource::SetDataSet(TDataSet* Value) {
  // Changing the dataset while its controls are disabled would leave them disabled.
  Assert(FDisableCount == 0, u"TnDataSource.SetDataSet with controls disabled");
  if (IsLoading() && !IsDesigning() && FAutoConnect && Value && Value->GetRoot() != GetRoot()) return;
  TDataSource::SetDataSet(Value);
}

}  // namespace ledgora
