// The field base and the field and index definitions of the dataset base; the dataset
// itself is in DB.cpp, data sources and links in DB_DataLinks.cpp.
#include "DB.h"

#include <cstring>

#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

struct TypeName {
  TFieldType Type;
  const char16_t* Name;
};
constexpr TypeName kTypeNames[] = {
    {ftUnknown, u"Unknown"},     {ftString, u"String"},        {ftSmallint, u"SmallInt"},
    {ftInteger, u"Integer"},     {ftWord, u"Word"},            {ftBoolean, u"Boolean"},
    {ftFloat, u"Float"},         {ftCurrency, u"Currency"},    {ftBCD, u"BCD"},
    {ftDate, u"Date"},           {ftTime, u"Time"},            {ftDateTime, u"DateTime"},
    {ftBytes, u"Bytes"},         {ftVarBytes, u"VarBytes"},    {ftAutoInc, u"AutoInc"},
    {ftBlob, u"Blob"},           {ftMemo, u"Memo"},            {ftGraphic, u"Graphic"},
    {ftFmtMemo, u"FmtMemo"},     {ftTypedBinary, u"TypedBinary"}, {ftFixedChar, u"FixedChar"},
    {ftWideString, u"WideString"}, {ftLargeint, u"LargeInt"},  {ftVariant, u"Variant"},
    {ftGuid, u"Guid"},           {ftFMTBcd, u"FMTBcd"},        {ftFixedWideChar, u"FixedWideChar"},
    {ftWideMemo, u"WideMemo"},   {ftLongWord, u"LongWord"},    {ftShortint, u"ShortInt"},
    {ftByte, u"Byte"},           {ftExtended, u"Extended"},    {ftSingle, u"Single"},
};

// The position of the first item named Name (locale-aware, any case), -1 when none.
template <typename List>
Integer IndexOfName(const List& Items, StringView Name) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (AnsiSameText(Items[i]->Name, Name)) return static_cast<Integer>(i);
  return -1;
}

template <typename List>
auto* ItemAt(const List& Items, Integer Index) {
  if (Index < 0 || Index >= static_cast<Integer>(Items.size()))
    throw EListError(u"List index out of bounds (%d)", {Index});
  return Items[static_cast<size_t>(Index)].get();
}

}  // namespace

String FieldTypeName(TFieldType Type) {
  for (const auto& t : kTypeNames)
    if (t.Type == Type) return t.Name;
  return u"Unknown";
}

bool IsBlobType(TFieldType Type) {
  return (Type >= ftBlob && Type <= ftTypedBinary) || Type == ftOraBlob || Type == ftOraClob ||
         Type == ftWideMemo;
}

void DatabaseError(const String& Msg, const TComponent* Component) {
  if (Component && !Component->GetName().empty()) throw EDatabaseError(Component->GetName() + u": " + Msg);
  throw EDatabaseError(Msg);
}

void DatabaseErrorFmt(StringView Fmt, std::initializer_list<TVarRec> Args, const TComponent* Component) {
  DatabaseError(Format(Fmt, Args), Component);
}

std::vector<String> SplitFieldNames(StringView Names) {
  std::vector<String> result;
  size_t start = 0;
  while (start <= Names.size()) {
    size_t end = Names.find(u';', start);
    if (end == StringView::npos) end = Names.size();
    String name = Trim(Names.substr(start, end - start));
    if (!name.empty()) result.push_back(std::move(name));
    start = end + 1;
  }
  return result;
}

// ---- definitions ----

TFieldDef::TFieldDef(TFieldDefs*, const String& AName, TFieldType ADataType, Integer ASize, bool ARequired,
                     Integer AFieldNo)
    : Name(AName), DataType(ADataType), Size(ASize), Required(ARequired), FieldNo(AFieldNo) {}

TFieldDef* TFieldDefs::Add(const String& Name, TFieldType DataType, Integer Size, bool Required) {
  if (Name.empty()) DatabaseError(SDB::FieldNameMissing);
  if (IndexOf(Name) >= 0) DatabaseErrorFmt(SDB::DuplicateFieldName, {Name});
  FItems.push_back(std::make_unique<TFieldDef>(this, Name, DataType, Size, Required, Count() + 1));
  Updated = false;
  return FItems.back().get();
}

TFieldDef* TFieldDefs::AddFieldDef() {
  FItems.push_back(std::make_unique<TFieldDef>(this, String(), ftUnknown, 0, false, Count() + 1));
  return FItems.back().get();
}

void TFieldDefs::Clear() {
  FItems.clear();
  Updated = false;
}

TFieldDef* TFieldDefs::GetItem(Integer Index) const { return ItemAt(FItems, Index); }

Integer TFieldDefs::IndexOf(StringView Name) const { return IndexOfName(FItems, Name); }

TFieldDef* TFieldDefs::Find(StringView Name) const {
  const Integer i = IndexOf(Name);
  if (i < 0) DatabaseErrorFmt(SDB::FieldNotFound, {String(Name)});
  return FItems[static_cast<size_t>(i)].get();
}

TIndexDef* TIndexDefs::Add(const String& Name, const String& Fields, TIndexOptions Options) {
  auto def = std::make_unique<TIndexDef>();
  def->Name = Name;
  def->Fields = Fields;
  def->Options = Options;
  FItems.push_back(std::move(def));
  Updated = false;
  return FItems.back().get();
}

void TIndexDefs::Clear() {
  FItems.clear();
  Updated = false;
}

void TIndexDefs::Delete(Integer Index) {
  ItemAt(FItems, Index);
  FItems.erase(FItems.begin() + Index);
}

TIndexDef* TIndexDefs::GetItem(Integer Index) const { return ItemAt(FItems, Index); }

Integer TIndexDefs::IndexOf(StringView Name) const { return IndexOfName(FItems, Name); }

TIndexDef* TIndexDefs::Find(StringView Name) const {
  const Integer i = IndexOf(Name);
  if (i < 0) DatabaseErrorFmt(SDB::IndexNotFound, {String(Name)});
  return FItems[static_cast<size_t>(i)].get();
}

TIndexDef* TIndexDefs::GetIndexForFields(StringView Fields, bool CaseInsensitive) const {
  const std::vector<String> wanted = SplitFieldNames(Fields);
  if (wanted.empty()) return nullptr;
  for (const auto& def : FItems) {
    if (def->Options.Contains(ixExpression)) continue;
    if (CaseInsensitive != def->Options.Contains(ixCaseInsensitive)) continue;
    const std::vector<String> have = SplitFieldNames(def->Fields);
    if (have.size() < wanted.size()) continue;
    bool match = true;
    for (size_t i = 0; i < wanted.size() && match; ++i) match = AnsiSameText(have[i], wanted[i]);
    if (match) return def.get();
  }
  return nullptr;
}

// ---- TField ----

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
  Destroying();
  if (FDataSet) FDataSet->RemoveField(this);
}

void TField::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  if (FDataSet) {
    FDataSet->CheckInactive();
    FDataSet->RemoveField(this);
  }
  if (ADataSet) {
    ADataSet->CheckInactive();
    ADataSet->AddField(this);
  }
}

void TField::CheckTypeSize(Integer) {}

void TField::SetSize(Integer Value) {
  if (FDataSet) FDataSet->CheckInactive();
  CheckTypeSize(Value);
  FSize = Value;
}

void TField::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  PropertyChanged(true);
}

void TField::SetDisplayLabel(const String& Value) {
  const String v = Value == FFieldName ? String() : Value;
  if (FDisplayLabel == v) return;
  FDisplayLabel = v;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(Integer Value) {
  if (FDisplayWidth == Value) return;
  FDisplayWidth = Value;
  PropertyChanged(true);
}

void TField::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  PropertyChanged(false);
}

void TField::PropertyChanged(bool LayoutAffected) {
  if (FDataSet && FDataSet->GetActive())
    FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::AccessError(StringView TypeName) const {
  DatabaseErrorFmt(SDB::FieldAccessError, {GetDisplayName(), String(TypeName)});
}

String TField::GetAsStringV() { AccessError(u"String"); }
void TField::SetAsStringV(const String&) { AccessError(u"String"); }
AnsiString TField::GetAsAnsiStringV() { return StringToAnsi(GetAsStringV()); }
void TField::SetAsAnsiStringV(const AnsiString& Value) { SetAsStringV(AnsiToString(Value)); }
Integer TField::GetAsIntegerV() { AccessError(u"Integer"); }
void TField::SetAsIntegerV(Integer) { AccessError(u"Integer"); }
Int64 TField::GetAsLargeIntV() { AccessError(u"LargeInt"); }
void TField::SetAsLargeIntV(Int64) { AccessError(u"LargeInt"); }
double TField::GetAsFloatV() { AccessError(u"Float"); }
void TField::SetAsFloatV(double) { AccessError(u"Float"); }
bool TField::GetAsBooleanV() { AccessError(u"Boolean"); }
void TField::SetAsBooleanV(bool) { AccessError(u"Boolean"); }
TDateTime TField::GetAsDateTimeV() { AccessError(u"DateTime"); }
void TField::SetAsDateTimeV(TDateTime) { AccessError(u"DateTime"); }
Currency TField::GetAsCurrencyV() { return Currency(GetAsFloatV()); }
void TField::SetAsCurrencyV(Currency Value) { SetAsFloatV(Value.ToDouble()); }
Variant TField::GetAsVariantV() { AccessError(u"Variant"); }
void TField::SetVarValue(const Variant&) { AccessError(u"Variant"); }

String TField::GetTextV(bool) { return GetAsStringV(); }

bool TField::GetIsNullV() {
  // Blob fields answer themselves; the others ask the dataset without copying.
  return !GetData(nullptr);
}

void TField::SetAsVariant(const Variant& Value) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) Clear();
  else SetVarValue(Value);
}

void TField::SetText(const String& Value) {
  if (OnSetText) OnSetText(this, Value);
  else SetAsStringV(Value);
}

void TField::Clear() { SetData(nullptr); }

Variant TField::GetValueInState(TDataSetState State) {
  TDataSet* ds = FDataSet;
  if (!ds) return Variant::Null();
  const TDataSetState saved = ds->SetTempState(State);
  try {
    Variant v = GetAsVariantV();
    ds->RestoreState(saved);
    return v;
  } catch (...) {
    ds->RestoreState(saved);
    throw;
  }
}

Variant TField::GetOldValue() { return GetValueInState(dsOldValue); }

Variant TField::GetCurValue() { return GetValueInState(dsCurValue); }

bool TField::GetDataSpecial(void* Buffer) {
  if (!FDataSet) DatabaseErrorFmt(u"Field '%s' has no dataset", {GetDisplayName()});
  // While OnValidate runs the field reads the value about to be written.
  if (!FValidateBuffer) return false;
  if (Buffer) std::memcpy(Buffer, FValidateBuffer, static_cast<size_t>(DataSizeOf()));
  return true;
}

void TField::SetData(const void* Buffer, bool NativeFormat) {
  if (!FDataSet) DatabaseErrorFmt(u"Field '%s' has no dataset", {GetDisplayName()});
  FDataSet->SetFieldData(this, Buffer, NativeFormat);
}

void TField::Validate(const void* Buffer) {
  if (!OnValidate) return;
  FValidateBuffer = Buffer;
  FValidating = true;
  try {
    OnValidate(this);
  } catch (...) {
    FValidating = false;
    FValidateBuffer = nullptr;
    throw;
  }
  FValidating = false;
  FValidateBuffer = nullptr;
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

bool TField::GetCanModifyV() {
  if (FReadOnly || !FDataSet) return false;
  if (FFieldNo <= 0 && FDataSet->GetState() != dsSetKey) return FDataSet->GetState() == dsCalcFields;
  return FDataSet->CanModify();
}

void TField::FocusControl() {
  if (FDataSet && FDataSet->GetActive()) FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(this));
}

bool TField::IsValidChar(WideChar Ch) const {
  if (FValidChars.Empty()) return true;
  const int b = WideCharToAnsi(Ch);
  return b >= 0 && FValidChars.Contains(static_cast<Byte>(b));
}

}  // namespace ledgora
