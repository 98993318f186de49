// The declaration lists: their builders with the reference checks each one makes, and the
// searches over the sorted indexes.
#include "ZvMetaLists.h"

#include <algorithm>

#include "DBTypes.h"
#include "Exception.h"
#include "SysUtils.h"
#include "uPermissions.h"
#include "uStrMemUtils.h"

namespace ledgora {

namespace {

// Compares a folded code with a key that is folded (a-z to A-Z) as it is read.
int CompareFolded(StringView Folded, StringView Key) {
  const size_t n = std::min(Folded.size(), Key.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t k = Key[i];
    if (k >= u'a' && k <= u'z') k = static_cast<char16_t>(k - 32);
    if (Folded[i] != k) return Folded[i] < k ? -1 : 1;
  }
  return Folded.size() < Key.size() ? -1 : Folded.size() > Key.size() ? 1 : 0;
}

// The part of a code before its first comma, for partial matches.
StringView Head(StringView Code) {
  const size_t comma = Code.find(u',');
  return comma == StringView::npos ? Code : Code.substr(0, comma);
}

template <typename F>
Byte FlagsToByte(F Test, int Count) {
  Byte b = 0;
  for (int i = 0; i < Count; ++i)
    if (Test(i)) b = static_cast<Byte>(b | (1 << i));
  return b;
}

}  // namespace

Byte ModuleFlagsToByte(const TzvModuleFlags& Flags) {
  return FlagsToByte([&](int I) { return Flags.Contains(static_cast<TzvModuleFlag>(I)); }, 7);
}

TzvModuleFlags ModuleFlagsFromByte(Byte Value) {
  TzvModuleFlags flags;
  for (int i = 0; i < 7; ++i)
    if (Value & (1 << i)) flags.Include(static_cast<TzvModuleFlag>(i));
  return flags;
}

Byte DomainFlagsToByte(const TDomainFlags& Flags) {
  return FlagsToByte([&](int I) { return Flags.Contains(static_cast<TDomainFlag>(I)); }, 4);
}

TDomainFlags DomainFlagsFromByte(Byte Value) {
  TDomainFlags flags;
  for (int i = 0; i < 4; ++i)
    if (Value & (1 << i)) flags.Include(static_cast<TDomainFlag>(i));
  return flags;
}

// ---- TzvMetaList ------------------------------------------------------------------------------

template <typename T>
const std::vector<Integer>& TzvMetaList<T>::Order() {
  if (FStale || FOrder.size() != FItems.size()) {
    // Codes are taken once (some lists build them from several fields); only codes of items
    // appended since the last build are new. Items never change their code after the append.
    // Codes are kept with a-z folded to A-Z, so plain code-unit order is the codes' order.
    for (size_t i = FCodes.size(); i < FItems.size(); ++i) {
      String code = FItems[i]->SortCode();
      for (char16_t& c : code)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      FCodes.push_back(std::move(code));
    }
    FOrder.resize(FItems.size());
    for (size_t i = 0; i < FItems.size(); ++i) FOrder[i] = static_cast<Integer>(i);
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](Integer A, Integer B) { return FCodes[A] < FCodes[B]; });
    FStale = false;
  }
  return FOrder;
}

template <typename T>
bool TzvMetaList<T>::Find(const String& Code, Integer& Index, bool PartialMatch) {
  const auto& order = Order();
  const auto key = [&](Integer Pos) {
    const String& c = FCodes[order[Pos]];
    return PartialMatch ? Head(c) : StringView(c);
  };
  Integer lo = 0, hi = static_cast<Integer>(order.size());
  while (lo < hi) {  // first position whose code is not below Code
    const Integer mid = lo + (hi - lo) / 2;
    if (CompareFolded(key(mid), Code) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = lo;
  return lo < static_cast<Integer>(order.size()) && CompareFolded(key(lo), Code) == 0;
}

template <typename T>
T* TzvMetaList<T>::FindItem(const String& Code) {
  Integer index;
  return Find(Code, index) ? SortedItem(index) : nullptr;
}

template class TzvMetaList<TzvModuleItem>;
template class TzvMetaList<TzvIdentItem>;
template class TzvMetaList<TzvDomainDefinitionItem>;
template class TzvMetaList<TzvDomainItem>;
template class TzvMetaList<TzvIDDomainItem>;
template class TzvMetaList<TzvRelationItem>;
template class TzvMetaList<TzvIDRelationItem>;
template class TzvMetaList<TzvRelationRevItem<TzvRelationItem>>;
template class TzvMetaList<TzvRelationRevItem<TzvIDRelationItem>>;
template class TzvMetaList<TzvSettingItem>;
template class TzvMetaList<TzvFieldAliasItem>;
template class TzvMetaList<TzvIndexAliasItem>;
template class TzvMetaList<TzvTrackableItem>;
template class TzvMetaList<TzvWordTableItem>;
template class TzvMetaList<TzvWordSourceItem>;
template class TzvMetaList<TzvSecurityAccessItem>;
template class TzvMetaList<TzvDatePeriodItem>;

// ---- Modules and identifiers ------------------------------------------------------------------

TzvModuleItem* TzvModuleList::Add(const String& ModuleCode, const String& ModuleName, const String& MainTable,
                                  TzvModuleFlags Flags) {
  auto item = std::make_unique<TzvModuleItem>();
  item->FModuleCode = ModuleCode;
  item->FModuleName = ModuleName;
  item->FMainTable = MainTable;
  item->FFlags = Flags;
  return Append(std::move(item));
}

TzvModuleItem* TzvModuleList::Find(const String& ModuleCode) { return FindItem(ModuleCode); }

TzvModuleItem* TzvModuleList::Get(const String& ModuleCode) {
  TzvModuleItem* m = Find(ModuleCode);
  if (!m) throw EDatabaseError(u"Module '%s' not found", {ModuleCode});
  return m;
}

void TzvModuleList::AddDepends(const String& ThisCode, const String& NeedsCode) {
  TzvModuleItem* self = Get(ThisCode);
  TzvModuleItem* needs = Get(NeedsCode);
  const auto link = [self](TzvModuleItem* Needed) {
    if (std::find(self->FDepends.begin(), self->FDepends.end(), Needed) == self->FDepends.end())
      self->FDepends.push_back(Needed);
    if (std::find(Needed->FSupports.begin(), Needed->FSupports.end(), self) == Needed->FSupports.end())
      Needed->FSupports.push_back(self);
  };
  link(needs);
  // what the needed module needs at this moment; later declarations do not propagate back
  const std::vector<TzvModuleItem*> inherited = needs->FDepends;
  for (TzvModuleItem* m : inherited) link(m);
}

String TzvModuleList::FindMasterModule(const String& ModuleCode) {
  TzvModuleItem* m = Get(ModuleCode);
  // the dependency graph has no cycles when built through AddDepends from an acyclic order,
  // but a bound keeps a damaged declaration set from looping
  for (Integer steps = 0; steps <= Count() && !m->FFlags.Contains(mfMast) && !m->FDepends.empty(); ++steps)
    m = m->FDepends.front();
  return m->FModuleCode;
}

TzvIdentItem* TzvIdentList::Add(const String& ModuleCode, const String& IdentCode, const String& Name,
                                TzvIdentType IdentType) {
  TzvModuleItem* module = FModules.Get(ModuleCode);
  auto item = std::make_unique<TzvIdentItem>();
  item->FModule = module;
  item->FIdentCode = IdentCode;
  item->FIdentType = IdentType;
  if (IdentType > itRawFile) {
    item->FRecordName = Name;
    item->FIdentName = Pluralise(Name);
  } else {
    item->FIdentName = module->FFlags.Contains(mfRoot) ? Name : module->FModuleCode + u" " + Name;
  }
  TzvIdentItem* added = Append(std::move(item));
  module->FIdents.push_back(added);
  return added;
}

String TzvIdentList::IdentModule(const String& IdentCode) {
  TzvIdentItem* i = Find(IdentCode);
  return i ? i->ModuleCode() : String();
}

bool TzvIdentList::IdentAvailable(const String& IdentCode) {
  const TzvIdentItem* i = Find(IdentCode);
  return i && i->FModule && i->FModule->FAvailable;
}

// ---- Domains ------------------------------------------------------------------------------------

String TzvDomainDefinitionItem::GetFieldTypeText() const {
  static const char16_t* const kNames[] = {
      u"String", u"DosDate", u"Byte",    u"Word",   u"Int",    u"Long",     u"Real",      u"Bool",
      u"Date",   u"Time",    u"DateTime", u"AutoInc", u"Huge",  u"Variant",  u"RowID",     u"Tiny",
      u"UString", u"Bytes",  u"VarBytes", u"Timestamp", u"CString", u"CUString", u"CBool"};
  return FFieldType < std::size(kNames) ? String(kNames[FFieldType]) : String();
}

TzvDomainDefinitionItem* TzvDomainDefinitionList::Add(const String& DomainName, TzvFieldType FieldType, SmallInt Size,
                                                      SmallInt DisplayWidth, const String& MetaDomain, bool UpperCase) {
  auto item = std::make_unique<TzvDomainDefinitionItem>();
  item->FDomainName = DomainName;
  item->FFieldType = FieldType;
  item->FSize = Size;
  item->FDisplayWidth = DisplayWidth;
  item->FMetaDomain = MetaDomain;
  item->FUpperCase = UpperCase;
  return Append(std::move(item));
}

Integer TzvDomainDefinitionList::IndexOf(const String& DomainName) {
  Integer index;
  return TzvMetaList::Find(DomainName, index) ? Order()[index] : -1;
}

TzvDomainDefinitionItem* TzvDomainDefinitionList::Find(const String& DomainName) {
  TzvDomainDefinitionItem* d = FindItem(DomainName);
  if (!d) throw EDatabaseError(u"Domain definition '%s' not found", {DomainName});
  return d;
}

TzvDomainDefinitionItem* TzvDomainDefinitionList::FindMetaDomain(const String& MetaDomain) const {
  for (auto it = Items().rbegin(); it != Items().rend(); ++it)
    if (SameText((*it)->FMetaDomain, MetaDomain)) return it->get();
  return nullptr;
}

bool TzvDomainItem::GetCustomDomain() const { return FDomainName.find(u".LDB") != String::npos; }

TzvDomainItem* TzvDomainList::Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                                  const String& SubType, const String& Description, const String& KeyFieldName,
                                  const String& KeyFieldDesc, TDomainFlags Flags) {
  auto item = std::make_unique<TzvDomainItem>();
  item->FDomainName = DomainName;
  item->FModuleCode = ModuleCode;
  item->FTableName = TableName;
  item->FSubType = SubType;
  item->FDescription = Description;
  item->FKeyFieldName = KeyFieldName;
  item->FKeyFieldDesc = KeyFieldDesc;
  item->FFlags = Flags;
  return Append(std::move(item));
}

TzvDomainItem* TzvDomainList::Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                                  const String& SubType, const String& Description, const String& KeyFieldName,
                                  const String& KeyFieldDesc, bool SkipChecks, bool Mergeable, bool Aliasable) {
  TDomainFlags flags;
  if (SkipChecks) flags.Include(dfSkipChecks);
  if (!Mergeable) flags.Include(dfNonMergable);
  if (!Aliasable) flags.Include(dfNonAliasable);
  return Add(DomainName, ModuleCode, TableName, SubType, Description, KeyFieldName, KeyFieldDesc, flags);
}

TzvDomainItem* TzvDomainList::FindByTable(const String& TableName) const {
  for (const auto& d : Items())
    if (SameText(d->FTableName, TableName)) return d.get();
  return nullptr;
}

TzvIDDomainItem* TzvIDDomainList::Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                                      const String& Description, const String& KeyFieldName,
                                      const String& KeyFieldDesc, bool HasMemos) {
  auto item = std::make_unique<TzvIDDomainItem>();
  item->FDomainName = DomainName;
  item->FModuleCode = ModuleCode;
  item->FTableName = TableName;
  item->FDescription = Description;
  item->FKeyFieldName = KeyFieldName;
  item->FKeyFieldDesc = KeyFieldDesc;
  item->FHasMemos = HasMemos;
  return Append(std::move(item));
}

TzvIDDomainItem* TzvIDDomainList::FindByTable(const String& TableName) const {
  for (const auto& d : Items())
    if (SameText(d->FTableName, TableName)) return d.get();
  return nullptr;
}

// ---- Relations ----------------------------------------------------------------------------------

String TzvRelationList::ModuleOfTable(const String& TableName) {
  const String upper = UpperCase(TableName);
  return upper.substr(0, upper.rfind(u"GST", 0) == 0 ? 3 : 2);
}

TzvRelationItem* TzvRelationList::Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                                      const String& FieldName, const String& TestFieldName,
                                      const String& TestFieldValues, bool WeakRel, bool SkipConstraintCheck,
                                      bool CustomRelation) {
  if (!CustomRelation) {
    if (!FIdents.Find(DomainName)) throw EDatabaseError(u"Ident '%s' not found", {DomainName});
    if (!FIdents.Find(TableName)) throw EDatabaseError(u"Ident '%s' not found", {TableName});
  }
  TzvDomainItem* domain = FDomains.GetNamedItem(DomainName);
  if (!domain && !CustomRelation) throw EAssertionFailed(u"Assertion failure: invalid DomainName " + DomainName);
  auto item = std::make_unique<TzvRelationItem>();
  item->FDomainName = DomainName;
  item->FModuleCode = ModuleCode;
  item->FTableName = TableName;
  item->FFieldName = FieldName;
  item->FTestFieldName = TestFieldName;
  item->FTestFieldValues = TestFieldValues;
  item->FWeakRel = WeakRel;
  item->FSkipConstraintCheck = SkipConstraintCheck;
  item->FCustomRelation = CustomRelation;
  item->FPrimaryRel =
      domain && SameText(domain->FTableName, TableName) && SameText(domain->FKeyFieldName, FieldName);
  item->FCount = Count() + 1;
  String ordinal = IntToStr(item->FCount);
  if (ordinal.size() < 4) ordinal.insert(0, 4 - ordinal.size(), u'0');
  item->FSortCode = DomainName + u"," + TableName + ordinal;
  return Append(std::move(item));
}

TzvRelationItem* TzvRelationList::Add(const String& DomainName, const String& TableName, const String& FieldName,
                                      bool /*SkipConstraintCheck*/) {
  // every short-form relation is stored exempt, whatever the declaration says
  return Add(DomainName, ModuleOfTable(TableName), TableName, FieldName, String(), String(), false, true, false);
}

TzvRelationItem* TzvRelationList::Add(const String& DomainName, const String& TableName, const String& FieldName,
                                      const String& TestFieldName, const String& TestFieldValues, bool WeakRel) {
  return Add(DomainName, ModuleOfTable(TableName), TableName, FieldName, TestFieldName, TestFieldValues, WeakRel,
             false, false);
}

TzvIDRelationItem* TzvIDRelationList::Add(const String& DomainName, const String& ModuleCode,
                                          const String& TableName, const String& FieldName, bool Conditional) {
  auto item = std::make_unique<TzvIDRelationItem>();
  item->FDomainName = DomainName;
  item->FModuleCode = ModuleCode;
  item->FTableName = TableName;
  item->FFieldName = FieldName;
  item->FConditional = Conditional;
  return Append(std::move(item));
}

// ---- Settings -------------------------------------------------------------------------------------

template <typename D>
TzvSettingItem* TzvDomainSettingList<D>::Add(const String& DomainName, const String& ModuleCode,
                                             const String& SettingName, bool PerUser) {
  if (!FDomains.GetNamedItem(DomainName)) throw EAssertionFailed();
  auto item = std::make_unique<TzvSettingItem>();
  item->FDomainName = DomainName;
  item->FModuleCode = ModuleCode;
  item->FSettingName = SettingName;
  item->FPerUser = PerUser;
  return Append(std::move(item));
}

template class TzvDomainSettingList<TzvDomainList>;
template class TzvDomainSettingList<TzvIDDomainList>;

// ---- Aliases --------------------------------------------------------------------------------------

TzvFieldAliasItem* TzvFieldAliasList::Add(const String& TableName, const String& FieldName, const String& AliasName,
                                          bool NonAutomated, bool IsDeprecated) {
  if (!FIdents.Find(TableName)) throw EAssertionFailed();
  auto item = std::make_unique<TzvFieldAliasItem>();
  item->FTableName = TableName;
  item->FFieldName = FieldName;
  item->FAliasName = AliasName;
  item->FNonAutomated = NonAutomated;
  item->FIsDeprecated = IsDeprecated;
  return Append(std::move(item));
}

Integer TzvFieldAliasList::FindFirst(const String& TableName) {
  Integer index;
  return Find(TableName, index, true) ? index : -1;
}

TzvFieldAliasItem* TzvFieldAliasList::FindByAliasName(const String& TableName, const String& AliasName) {
  return FindItem(TableName + u"," + AliasName);
}

String TzvFieldAliasList::FindFieldNameByAliasName(const String& TableName, const String& AliasName) {
  const TzvFieldAliasItem* a = FindByAliasName(TableName, AliasName);
  return a ? a->FFieldName : String();
}

bool TzvFieldAliasList::IsAliasNameDeprecated(const String& TableName, const String& AliasName) {
  const TzvFieldAliasItem* a = FindByAliasName(TableName, AliasName);
  return a && a->FIsDeprecated;
}

TzvIndexAliasItem* TzvIndexAliasList::Add(const String& TableName, const String& IndexName, const String& AliasName) {
  if (!FIdents.Find(TableName)) throw EAssertionFailed();
  auto item = std::make_unique<TzvIndexAliasItem>();
  item->FTableName = TableName;
  item->FIndexName = IndexName;
  item->FAliasName = AliasName;
  return Append(std::move(item));
}

Integer TzvIndexAliasList::FindByAliasName(const String& TableName, const String& AliasName) {
  Integer index;
  return Find(TableName + u"," + AliasName, index) ? Order()[index] : -1;
}

// ---- Tracked tables and the word index --------------------------------------------------------------

TzvTrackableItem* TzvTrackableList::Add(const String& TableName, bool Auto) {
  if (!FIdents.Find(TableName)) throw EAssertionFailed();
  auto item = std::make_unique<TzvTrackableItem>();
  item->FTableName = TableName;
  item->FAuto = Auto;
  return Append(std::move(item));
}

TzvTrackableItem* TzvTrackableList::Add(const String& TableName, const String& PrimaryField,
                                        const String& ExtraFields) {
  TzvTrackableItem* item = Add(TableName, false);
  item->FPrimaryField = PrimaryField;
  item->FExtraFields = ExtraFields;
  return item;
}

TzvWordTableItem* TzvWordTableList::Add(const String& TableName, const String& CtrlName, const String& RecordName) {
  if (!FIdents.Find(TableName)) throw EAssertionFailed();
  auto item = std::make_unique<TzvWordTableItem>();
  item->FTableName = TableName;
  item->FCtrlName = CtrlName;
  item->FRecordName = RecordName;
  return Append(std::move(item));
}

TzvWordSourceItem* TzvWordSourceList::Add(const String& WordTable, const String& SourceTable,
                                          const String& WordField, const String& FieldMappings) {
  TzvWordTableItem* table = FWordTables.Find(WordTable);
  if (!table || !FIdents.Find(SourceTable)) throw EAssertionFailed();
  TzvWordSourceItem* source = FindItem(SourceTable);
  if (!source) {
    auto item = std::make_unique<TzvWordSourceItem>();
    item->FTableName = SourceTable;
    source = Append(std::move(item));
  }
  table->FSources.push_back(source);
  source->FDests.push_back({table, WordField, FieldMappings});
  return source;
}

// ---- Field security and date periods ----------------------------------------------------------------

bool TzvSecurityAccessItem::ReadAccess() const {
  return HasPermission(FPermName1, FReadLevel1) && (FPermName2.empty() || HasPermission(FPermName2, FReadLevel2));
}

bool TzvSecurityAccessItem::WriteAccess() const {
  return HasPermission(FPermName1, FWriteLevel1) && (FPermName2.empty() || HasPermission(FPermName2, FWriteLevel2));
}

TzvSecurityAccessItem* TzvSecurityAccessList::Add(const String& TableName, const String& FieldName,
                                                  const String& PermName1, const String& PermName2,
                                                  Integer ReadLevel1, Integer WriteLevel1, Integer ReadLevel2,
                                                  Integer WriteLevel2, TzvSecurityFieldKind FieldKind) {
  if (Find(TableName, FieldName))
    throw Exception(u"Duplicate field security access added for %s.%s", {TableName, FieldName});
  auto item = std::make_unique<TzvSecurityAccessItem>();
  item->FTableName = TableName;
  item->FFieldName = FieldName;
  item->FPermName1 = PermName1;
  item->FPermName2 = PermName2;
  item->FReadLevel1 = ReadLevel1;
  item->FWriteLevel1 = WriteLevel1;
  item->FReadLevel2 = ReadLevel2;
  item->FWriteLevel2 = WriteLevel2;
  item->FFieldKind = FieldKind;
  return Append(std::move(item));
}

TzvSecurityAccessItem* TzvSecurityAccessList::Find(const String& TableName, const String& FieldName) {
  return FindItem(TableName + u"," + FieldName);
}

TzvDatePeriodItem* TzvDatePeriodList::Add(const String& TableName, const String& DateName,
                                          const String& PeriodName) {
  auto item = std::make_unique<TzvDatePeriodItem>();
  item->FTableName = TableName;
  item->FDateName = DateName;
  item->FPeriodName = PeriodName;
  return Append(std::move(item));
}

TzvDatePeriodItem* TzvDatePeriodList::FindByDateName(const String& TableName, const String& DateName) {
  return FindItem(TableName + u"," + DateName);
}

}  // namespace ledgora
