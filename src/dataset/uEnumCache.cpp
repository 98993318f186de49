// The enumeration cache routines over the shared cache table.
#include "uEnumCache.h"

#include "StringList.h"
#include "SysUtils.h"

namespace ledgora {

TEnumCacheProvider EnumCacheProvider;

namespace {

constexpr Integer UnknownTypeWidth = 3;

TnIndexDataSet* Table() { return SharedEnumCacheTable(); }

// Every lookup starts from the whole table, unfiltered.
TnIndexDataSet* Unranged() {
  TnIndexDataSet* t = Table();
  t->SetFiltered(false);
  t->RelaxRange();
  return t;
}

bool LocateCode(TnIndexDataSet* T, const String& EnumType, const String& Code) {
  return T->Locate(u"EnumType;CodeValue", TKeyValues{Variant(EnumType), Variant(Code)}, {});
}

// Filtered flag and range restored on every exit of a walk over one type.
class TypeWalk {
 public:
  explicit TypeWalk(const String& EnumType) : FTable(Table()), FFiltered(FTable->GetFiltered()) {
    FTable->RelaxRange();
    FTable->SetFiltered(false);
    FTable->SetRange(TKeyValues{Variant(EnumType)});
    FTable->First();
  }
  ~TypeWalk() {
    try {
      FTable->SetFiltered(FFiltered);
      FTable->RelaxRange();
    } catch (...) {
      // A failing restore must not replace the exception that ended the walk.
    }
  }
  TypeWalk(const TypeWalk&) = delete;
  TypeWalk& operator=(const TypeWalk&) = delete;
  TnIndexDataSet* operator->() const { return FTable; }

 private:
  TnIndexDataSet* FTable;
  bool FFiltered;
};

bool HasPrefix(const String& Text, const String& Prefix) {
  return Text.size() >= Prefix.size() && AnsiSameText(StringView(Text).substr(0, Prefix.size()), Prefix);
}

}  // namespace

TnIndexDataSet* SharedEnumCacheTable() {
  if (!EnumCacheProvider) throw Exception(u"Enumeration cache is not available");
  return EnumCacheProvider();
}

namespace {

struct TEnumCacheColumn {
  const char16_t* Name;
  TFieldType DataType;
  Integer Size;
};

// The cache table's columns in definition order.
constexpr TEnumCacheColumn EnumCacheColumns[] = {
    {EnumTypeFieldName, ftString, 30},        {EnumInactiveFieldName, ftBoolean, 0},
    {EnumCodeValueFieldName, ftString, 1},    {EnumCodeNameFieldName, ftString, 42},
    {EnumAltCodeNameFieldName, ftString, 42}, {EnumSortOrderFieldName, ftInteger, 0},
    {EnumDisplayWidthFieldName, ftInteger, 0},
};

}  // namespace

void BuildEnumCacheFieldDefs(TnFieldDefs& Defs) {
  for (const TEnumCacheColumn& c : EnumCacheColumns) Defs.Add(c.Name, c.DataType, c.Size, TFieldAttributes(), 0);
}

void TEnumCacheTable::DoAfterOpen() {
  TnCustomMemTable::DoAfterOpen();
  FFields.Bind(this);
}

void TEnumCacheTable::DoAfterClose() {
  FFields = TEnumCacheFields();
  TnCustomMemTable::DoAfterClose();
}

bool TEnumCacheTable::BuildFieldDefs(bool InfoQuery) {
  TnCustomMemTable::BuildFieldDefs(InfoQuery);
  TFieldDefs& defs = FieldDefs();
  for (const TEnumCacheColumn& c : EnumCacheColumns)
    if (defs.IndexOf(c.Name) < 0) defs.Add(c.Name, c.DataType, c.Size, false);
  // The filler declares no fields: the table makes its own from the definitions.
  if (!InfoQuery) CreateFields();
  return true;
}

void TEnumCacheFields::Bind(TDataSet* Table) {
  TypeNameField = Table->FieldByName(EnumTypeFieldName);
  InactiveField = Table->FieldByName(EnumInactiveFieldName);
  ValueNameField = Table->FieldByName(EnumCodeValueFieldName);
  DescNameField = Table->FieldByName(EnumCodeNameFieldName);
  AltDescNameField = Table->FieldByName(EnumAltCodeNameFieldName);
  SortOrderField = Table->FieldByName(EnumSortOrderFieldName);
  DisplayWidthField = Table->FieldByName(EnumDisplayWidthFieldName);
}

void SetEnumCacheRange(const String& EnumType, const String& FilterText) {
  TnIndexDataSet* t = Table();
  t->SetRange(TKeyValues{Variant(EnumType)});
  t->SetFilterText(FilterText);
  t->SetFiltered(!FilterText.empty());
}

void ClearEnumCacheRange() {
  TnIndexDataSet* t = Table();
  t->RelaxRange();
  t->SetFilterText(String());
}

bool IsValidEnumValue(const String& EnumType, const String& Code) {
  TnIndexDataSet* t = Unranged();
  if (Code.empty()) return false;
  return t->Locate(u"EnumType;Inactive;CodeValue", TKeyValues{Variant(EnumType), Variant(false), Variant(Code)}, {});
}

bool EnumTypeExists(const String& EnumType) {
  return Unranged()->Locate(u"EnumType", TKeyValues{Variant(EnumType)}, {});
}

String GetEnumCodeName(const String& EnumType, const String& Code) {
  TnIndexDataSet* t = Unranged();
  if (Code.empty()) return String();
  if (!LocateCode(t, EnumType, Code)) return u"Unknown '" + Code + u"'";
  return t->FieldByName(EnumCodeNameFieldName)->GetAsString();
}

String GetEnumCodeValue(const String& EnumType, const String& Description) {
  TnIndexDataSet* t = Unranged();
  if (Description.empty()) return String();
  if (t->Locate(u"EnumType;CodeName", TKeyValues{Variant(EnumType), Variant(Description)}, {}) ||
      t->Locate(u"EnumType;AltCodeName", TKeyValues{Variant(EnumType), Variant(Description)}, {}))
    return t->FieldByName(EnumCodeValueFieldName)->GetAsString();
  return String();
}

String GetEnumCodeByPrefix(const String& EnumType, const String& Text) {
  Unranged();
  if (Text.empty()) return String();
  TnIndexDataSet* t = Table();
  struct Restore {
    TnIndexDataSet* T;
    ~Restore() {
      try {
        T->SetFiltered(false);
        T->RelaxRange();
      } catch (...) {
        // The exception that ended the search wins.
      }
    }
  } restore{t};
  t->SetRange(TKeyValues{Variant(EnumType)});
  TEnumCacheFields f;
  f.Bind(t);
  bool anyAlt = false;
  for (t->First(); !t->Eof(); t->Next()) {
    if (HasPrefix(f.DescNameField->GetAsString(), Text)) return f.ValueNameField->GetAsString();
    anyAlt = anyAlt || !f.AltDescNameField->GetIsNull();
  }
  if (!anyAlt) return String();
  for (t->First(); !t->Eof(); t->Next())
    if (!f.AltDescNameField->GetIsNull() && HasPrefix(f.AltDescNameField->GetAsString(), Text))
      return f.ValueNameField->GetAsString();
  return String();
}

Integer GetEnumSortOrder(const String& EnumType, const String& Code) {
  TnIndexDataSet* t = Unranged();
  if (Code.empty() || !LocateCode(t, EnumType, Code)) return 0;
  return t->FieldByName(EnumSortOrderFieldName)->GetAsInteger();
}

Integer GetEnumDisplayWidth(const String& EnumType) {
  TnIndexDataSet* t = Unranged();
  if (!t->Locate(u"EnumType", TKeyValues{Variant(EnumType)}, {})) return UnknownTypeWidth;
  return t->FieldByName(EnumDisplayWidthFieldName)->GetAsInteger();
}

bool AllEnumCodesListed(const String& EnumType, const String& CodeList, Integer& Count) {
  Count = 0;
  if (EnumType.empty()) return false;
  String codes;
  for (WideChar c : Trim(CodeList))
    if (c != u',') codes += c;
  codes = UpperCase(codes);
  if (codes.empty()) return false;
  TypeWalk walk(EnumType);
  TField* value = walk->FieldByName(EnumCodeValueFieldName);
  bool result = true;
  for (; !walk->Eof(); walk->Next()) {
    ++Count;
    const String code = value->GetAsString();
    if (result && (code.empty() || codes.find(code) == String::npos)) result = false;
  }
  return result;
}

void FillEnumCodeNames(const String& EnumType, TStringList* Strings,
                       const std::function<bool(const String& Code)>& Accept) {
  Strings->Clear();
  if (EnumType.empty()) return;
  TypeWalk walk(EnumType);
  TField* value = walk->FieldByName(EnumCodeValueFieldName);
  TField* name = walk->FieldByName(EnumCodeNameFieldName);
  for (; !walk->Eof(); walk->Next())
    if (!Accept || Accept(value->GetAsString())) Strings->Add(name->GetAsString());
}

bool TEnumCacheService::EnumTypeExists(StringView EnumType) { return ledgora::EnumTypeExists(String(EnumType)); }

Integer TEnumCacheService::EnumDisplayWidth(StringView EnumType) { return GetEnumDisplayWidth(String(EnumType)); }

}  // namespace ledgora
