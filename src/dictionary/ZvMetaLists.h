// The declaration lists of the data dictionary: modules, table identifiers, field domain
// definitions, code and record-id domains, the two relation forms with their reverse lists,
// settings, field and index aliases, tracked tables, word tables and sources, field security
// and date periods.
//
// Every list keeps its items in declaration order (GetItem walks that order) and, beside it, a
// sorted index of positions that the searches use. The index is rebuilt on the first search
// after an append and by Reindex; TzvMetaData::Init reindexes every list once the load is done,
// so a loaded manager is only read afterwards and may be shared between threads.
#pragma once

#include <memory>
#include <vector>

#include "Set.h"
#include "Types.h"
#include "ZvFieldDefs.h"

namespace ledgora {

enum TzvIdentType : Byte { itNonFile, itRawFile, itPrivFile, itDataFile, itCustomFile, itMemoFile, itPublicFile };
enum TzvModuleFlag : Byte { mfSys, mfRoot, mfCore, mfMand, mfMast, mfChild, mfAuto };
using TzvModuleFlags = Set<TzvModuleFlag, 8>;
enum TDomainFlag : Byte { dfSkipChecks, dfNonMergable, dfNonAliasable, dfNoMemos };
using TDomainFlags = Set<TDomainFlag, 8>;
enum TzvSecurityFieldKind : Byte { sfkData, sfkCalculated };

// Bit values of a flag set as stored in one byte (bit 0 = first member).
Byte ModuleFlagsToByte(const TzvModuleFlags& Flags);
TzvModuleFlags ModuleFlagsFromByte(Byte Value);
Byte DomainFlagsToByte(const TDomainFlags& Flags);
TDomainFlags DomainFlagsFromByte(Byte Value);

// A list in declaration order with a sorted index over the items' sort codes. Codes compare
// with a-z folded to A-Z; equal codes keep their declaration order in the index.
template <typename T>
class TzvMetaList {
 public:
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  T* GetItem(Integer Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  const std::vector<std::unique_ptr<T>>& Items() const { return FItems; }
  void Clear() {
    FItems.clear();
    FOrder.clear();
    FCodes.clear();
    FStale = false;
  }
  // The sorted index: positions of the items in sort-code order.
  const std::vector<Integer>& Order();
  // Rebuilds the sorted index when items were appended since the last build.
  void Reindex() {
    if (FStale) Order();
  }
  // Position in the sorted index of the first item whose code equals Code (with PartialMatch,
  // whose code up to its first comma equals it); false with Index at the insertion point.
  bool Find(const String& Code, Integer& Index, bool PartialMatch = false);
  // The first item (in sort order) of that code, nil when none.
  T* FindItem(const String& Code);
  // The item at sorted position Index.
  T* SortedItem(Integer Index) { return GetItem(Order().at(static_cast<size_t>(Index))); }

 protected:
  T* Append(std::unique_ptr<T> Item) {
    FItems.push_back(std::move(Item));
    FStale = true;
    return FItems.back().get();
  }

 private:
  std::vector<std::unique_ptr<T>> FItems;
  std::vector<Integer> FOrder;
  std::vector<String> FCodes;  // sort codes (a-z folded) in declaration order, taken at index builds
  bool FStale = false;
};

// ---- Modules and identifiers ----------------------------------------------------------------

struct TzvIdentItem;

struct TzvModuleItem {
  String FModuleCode;
  String FModuleName;
  String FMainTable;  // empty when the module has none
  TzvModuleFlags FFlags;
  std::vector<TzvModuleItem*> FDepends;    // what it needs, each once, in the order added
  std::vector<TzvModuleItem*> FSupports;   // what needs it
  std::vector<TzvIdentItem*> FIdents;      // its table identifiers in declaration order
  bool FPresent = true;    // the company holds the module (set by the company layer)
  bool FAvailable = true;  // licensed and usable
  String SortCode() const { return FModuleCode; }
};

class TzvModuleList : public TzvMetaList<TzvModuleItem> {
 public:
  TzvModuleItem* Add(const String& ModuleCode, const String& ModuleName, const String& MainTable,
                     TzvModuleFlags Flags);
  // "Module '%s' not found" (EDatabaseError) for an undeclared code on either side.
  void AddDepends(const String& ThisCode, const String& NeedsCode);
  TzvModuleItem* Find(const String& ModuleCode);  // nil when absent
  TzvModuleItem* Get(const String& ModuleCode);   // EDatabaseError when absent
  String FindMasterModule(const String& ModuleCode);
};

struct TzvIdentItem {
  TzvModuleItem* FModule = nullptr;
  String FIdentCode;   // the table name
  String FRecordName;  // the declared name for files, else empty
  String FIdentName;   // the display name
  TzvIdentType FIdentType = itNonFile;
  bool FCodeLinked = false;  // link records refer to it by code
  bool FIDLinked = false;    // link records refer to it by record id
  String SortCode() const { return FIdentCode; }
  String ModuleCode() const { return FModule ? FModule->FModuleCode : String(); }
};

class TzvIdentList : public TzvMetaList<TzvIdentItem> {
 public:
  explicit TzvIdentList(TzvModuleList& Modules) : FModules(Modules) {}
  // "Module '%s' not found" for an undeclared module.
  TzvIdentItem* Add(const String& ModuleCode, const String& IdentCode, const String& Name, TzvIdentType IdentType);
  TzvIdentItem* Find(const String& IdentCode) { return FindItem(IdentCode); }
  // The module code of a table, empty when the table is not declared.
  String IdentModule(const String& IdentCode);
  // Whether the table is declared and its module is available in the open company.
  bool IdentAvailable(const String& IdentCode);

 private:
  TzvModuleList& FModules;
};

// ---- Domains ----------------------------------------------------------------------------------

// A field domain: the type, size and presentation of the values of fields that name it.
struct TzvDomainDefinitionItem {
  String FDomainName;
  TzvFieldType FFieldType = zvString;
  SmallInt FSize = 0;
  SmallInt FDisplayWidth = 0;  // 0: the size
  String FMetaDomain;          // the table listing the values, empty for plain domains
  bool FUpperCase = false;
  String SortCode() const { return FDomainName; }
  Integer GetDisplayWidth() const { return FDisplayWidth != 0 ? FDisplayWidth : FSize; }
  String GetFieldTypeText() const;
};

class TzvDomainDefinitionList : public TzvMetaList<TzvDomainDefinitionItem> {
 public:
  TzvDomainDefinitionItem* Add(const String& DomainName, TzvFieldType FieldType, SmallInt Size,
                               SmallInt DisplayWidth = 0, const String& MetaDomain = String(), bool UpperCase = false);
  Integer IndexOf(const String& DomainName);  // declaration position, -1 when absent
  // "Domain definition '%s' not found" (EDatabaseError) when absent.
  TzvDomainDefinitionItem* Find(const String& DomainName);
  // The last definition whose meta domain is MetaDomain (case ignored), nil when none.
  TzvDomainDefinitionItem* FindMetaDomain(const String& MetaDomain) const;
};

struct TzvDomainItem {
  String FDomainName;
  String FModuleCode;
  String FTableName;
  String FSubType;
  String FDescription;
  String FKeyFieldName;
  String FKeyFieldDesc;  // the field holding the code's name
  TDomainFlags FFlags;
  String SortCode() const { return FDomainName; }
  bool Mergeable() const { return !FFlags.Contains(dfNonMergable); }
  bool Aliasable() const { return !FFlags.Contains(dfNonAliasable); }
  bool GetHasMemos() const { return !FFlags.Contains(dfNoMemos); }
  bool GetCustomDomain() const;
};

class TzvDomainList : public TzvMetaList<TzvDomainItem> {
 public:
  TzvDomainItem* Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                     const String& SubType, const String& Description, const String& KeyFieldName,
                     const String& KeyFieldDesc, TDomainFlags Flags);
  TzvDomainItem* Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                     const String& SubType, const String& Description, const String& KeyFieldName,
                     const String& KeyFieldDesc, bool SkipChecks, bool Mergeable, bool Aliasable);
  TzvDomainItem* GetNamedItem(const String& DomainName) { return FindItem(DomainName); }
  // The domain whose table is TableName (case ignored), nil when none.
  TzvDomainItem* FindByTable(const String& TableName) const;
};

struct TzvIDDomainItem {
  String FDomainName;
  String FModuleCode;
  String FTableName;
  String FDescription;
  String FKeyFieldName;
  String FKeyFieldDesc;
  bool FHasMemos = false;
  String SortCode() const { return FDomainName; }
  bool GetHasMemos() const { return FHasMemos; }
};

class TzvIDDomainList : public TzvMetaList<TzvIDDomainItem> {
 public:
  TzvIDDomainItem* Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                       const String& Description, const String& KeyFieldName, const String& KeyFieldDesc,
                       bool HasMemos);
  TzvIDDomainItem* GetNamedItem(const String& DomainName) { return FindItem(DomainName); }
  TzvIDDomainItem* FindByTable(const String& TableName) const;
};

// ---- Relations --------------------------------------------------------------------------------

struct TzvRelationItem {
  String FDomainName;
  String FModuleCode;
  String FTableName;
  String FFieldName;
  String FTestFieldName;
  String FTestFieldValues;
  bool FPrimaryRel = false;
  bool FWeakRel = false;
  bool FSkipConstraintCheck = false;
  bool FCustomRelation = false;
  Integer FCount = 0;  // the list's count just after the append
  String FSortCode;    // domain "," table ordinal(4 digits)
  String SortCode() const { return FSortCode; }
};

class TzvRelationList : public TzvMetaList<TzvRelationItem> {
 public:
  TzvRelationList(TzvIdentList& Idents, TzvDomainList& Domains) : FIdents(Idents), FDomains(Domains) {}
  // Full form: "Ident '%s' not found" (EDatabaseError) unless custom; "Assertion failure:
  // invalid DomainName <name>" when the domain is not a code domain (unless custom).
  TzvRelationItem* Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                       const String& FieldName, const String& TestFieldName, const String& TestFieldValues,
                       bool WeakRel, bool SkipConstraintCheck, bool CustomRelation);
  // Short form: stored exempt from the key-constraint check whatever SkipConstraintCheck says.
  TzvRelationItem* Add(const String& DomainName, const String& TableName, const String& FieldName,
                       bool SkipConstraintCheck);
  // Test form.
  TzvRelationItem* Add(const String& DomainName, const String& TableName, const String& FieldName,
                       const String& TestFieldName, const String& TestFieldValues, bool WeakRel);
  // The module a table belongs to by its name: two letters, three for GST tables.
  static String ModuleOfTable(const String& TableName);

 private:
  TzvIdentList& FIdents;
  TzvDomainList& FDomains;
};

struct TzvIDRelationItem {
  String FDomainName;
  String FModuleCode;
  String FTableName;
  String FFieldName;
  bool FConditional = false;
  String SortCode() const { return FDomainName + FTableName; }
};

class TzvIDRelationList : public TzvMetaList<TzvIDRelationItem> {
 public:
  TzvIDRelationItem* Add(const String& DomainName, const String& ModuleCode, const String& TableName,
                         const String& FieldName, bool Conditional);
};

// Reverse lists: the same relations ordered by referencing table (then field).
template <typename R>
struct TzvRelationRevItem {
  R* FRelation = nullptr;
  String SortCode() const { return FRelation->FTableName + u"," + FRelation->FFieldName; }
};

template <typename R>
class TzvRelationRevList : public TzvMetaList<TzvRelationRevItem<R>> {
 public:
  template <typename L>
  void Rebuild(const L& Relations) {
    this->Clear();
    for (const auto& r : Relations.Items()) {
      auto item = std::make_unique<TzvRelationRevItem<R>>();
      item->FRelation = r.get();
      this->Append(std::move(item));
    }
    this->Reindex();
  }
};
using TzvRelationRevList_Code = TzvRelationRevList<TzvRelationItem>;
using TzvIDRelationRevList = TzvRelationRevList<TzvIDRelationItem>;

// ---- Settings ---------------------------------------------------------------------------------

struct TzvSettingItem {
  String FDomainName;
  String FModuleCode;
  String FSettingName;
  bool FPerUser = false;
  String SortCode() const { return FModuleCode + u"\\" + FSettingName; }
};

// Settings whose values belong to a domain of the list D.
template <typename D>
class TzvDomainSettingList : public TzvMetaList<TzvSettingItem> {
 public:
  explicit TzvDomainSettingList(D& Domains) : FDomains(Domains) {}
  // EAssertionFailed when the domain is not declared in D.
  TzvSettingItem* Add(const String& DomainName, const String& ModuleCode, const String& SettingName, bool PerUser);

 private:
  D& FDomains;
};

// Code-valued settings (of code domains) and record-id settings (of record-id domains).
class TzvSettingList : public TzvDomainSettingList<TzvDomainList> {
 public:
  using TzvDomainSettingList::TzvDomainSettingList;
};
class TzvIDSettingList : public TzvDomainSettingList<TzvIDDomainList> {
 public:
  using TzvDomainSettingList::TzvDomainSettingList;
};

// ---- Aliases ----------------------------------------------------------------------------------

struct TzvFieldAliasItem {
  String FTableName;
  String FFieldName;
  String FAliasName;
  bool FNonAutomated = false;
  bool FIsDeprecated = false;
  String SortCode() const { return FTableName + u"," + FAliasName; }
};

class TzvFieldAliasList : public TzvMetaList<TzvFieldAliasItem> {
 public:
  explicit TzvFieldAliasList(TzvIdentList& Idents) : FIdents(Idents) {}
  // EAssertionFailed when the table is not a declared identifier.
  TzvFieldAliasItem* Add(const String& TableName, const String& FieldName, const String& AliasName,
                         bool NonAutomated = false, bool IsDeprecated = false);
  // Sorted position of the first alias of the table, -1 when it has none.
  Integer FindFirst(const String& TableName);
  TzvFieldAliasItem* FindByAliasName(const String& TableName, const String& AliasName);
  // The field an alias stands for, empty when the name is no alias of the table.
  String FindFieldNameByAliasName(const String& TableName, const String& AliasName);
  bool IsAliasNameDeprecated(const String& TableName, const String& AliasName);

 private:
  TzvIdentList& FIdents;
};

struct TzvIndexAliasItem {
  String FTableName;
  String FIndexName;
  String FAliasName;
  String SortCode() const { return FTableName + u"," + FAliasName; }
};

class TzvIndexAliasList : public TzvMetaList<TzvIndexAliasItem> {
 public:
  explicit TzvIndexAliasList(TzvIdentList& Idents) : FIdents(Idents) {}
  TzvIndexAliasItem* Add(const String& TableName, const String& IndexName, const String& AliasName);
  // Declaration position of the alias, -1 when absent.
  Integer FindByAliasName(const String& TableName, const String& AliasName);

 private:
  TzvIdentList& FIdents;
};

// ---- Tracked tables ---------------------------------------------------------------------------

struct TzvTrackableItem {
  String FTableName;
  String FPrimaryField;
  String FExtraFields;  // ";"-separated
  bool FAuto = false;
  String SortCode() const { return FTableName; }
};

class TzvTrackableList : public TzvMetaList<TzvTrackableItem> {
 public:
  explicit TzvTrackableList(TzvIdentList& Idents) : FIdents(Idents) {}
  TzvTrackableItem* Add(const String& TableName, bool Auto);
  TzvTrackableItem* Add(const String& TableName, const String& PrimaryField, const String& ExtraFields);

 private:
  TzvIdentList& FIdents;
};

// ---- Word index -------------------------------------------------------------------------------

struct TzvWordSourceItem;

struct TzvWordTableItem {
  String FTableName;
  String FCtrlName;
  String FRecordName;
  std::vector<TzvWordSourceItem*> FSources;
  String SortCode() const { return FTableName; }
  Integer SourceCount() const { return static_cast<Integer>(FSources.size()); }
};

// One word table that a source table feeds.
struct TzvWordDestItem {
  TzvWordTableItem* FWordTable = nullptr;
  String FWordField;
  String FFieldMappings;
};

struct TzvWordSourceItem {
  String FTableName;
  std::vector<TzvWordDestItem> FDests;
  String SortCode() const { return FTableName; }
};

class TzvWordTableList : public TzvMetaList<TzvWordTableItem> {
 public:
  explicit TzvWordTableList(TzvIdentList& Idents) : FIdents(Idents) {}
  TzvWordTableItem* Add(const String& TableName, const String& CtrlName, const String& RecordName);
  TzvWordTableItem* Find(const String& TableName) { return FindItem(TableName); }

 private:
  TzvIdentList& FIdents;
};

class TzvWordSourceList : public TzvMetaList<TzvWordSourceItem> {
 public:
  TzvWordSourceList(TzvIdentList& Idents, TzvWordTableList& WordTables) : FIdents(Idents), FWordTables(WordTables) {}
  TzvWordSourceItem* Add(const String& WordTable, const String& SourceTable, const String& WordField,
                         const String& FieldMappings);

 private:
  TzvIdentList& FIdents;
  TzvWordTableList& FWordTables;
};

// ---- Field security and date periods ----------------------------------------------------------

struct TzvSecurityAccessItem {
  String FTableName;
  String FFieldName;  // empty: the entry guards the whole table
  String FPermName1;
  String FPermName2;  // may be empty
  Integer FReadLevel1 = 1, FWriteLevel1 = 2, FReadLevel2 = 1, FWriteLevel2 = 2;
  TzvSecurityFieldKind FFieldKind = sfkData;
  String SortCode() const { return FTableName + u"," + FFieldName; }
  bool ReadAccess() const;
  bool WriteAccess() const;
};

class TzvSecurityAccessList : public TzvMetaList<TzvSecurityAccessItem> {
 public:
  // Exception "Duplicate field security access added for %s.%s" for a second entry of a key.
  TzvSecurityAccessItem* Add(const String& TableName, const String& FieldName, const String& PermName1,
                             const String& PermName2, Integer ReadLevel1, Integer WriteLevel1, Integer ReadLevel2,
                             Integer WriteLevel2, TzvSecurityFieldKind FieldKind);
  TzvSecurityAccessItem* Add(const String& TableName, const String& FieldName, const String& PermName1,
                             const String& PermName2, TzvSecurityFieldKind FieldKind = sfkData) {
    return Add(TableName, FieldName, PermName1, PermName2, 1, 2, 1, 2, FieldKind);
  }
  TzvSecurityAccessItem* Add(const String& TableName, const String& FieldName, const String& PermName1,
                             const String& PermName2, Integer ReadLevel, Integer WriteLevel) {
    return Add(TableName, FieldName, PermName1, PermName2, ReadLevel, WriteLevel, ReadLevel, WriteLevel, sfkData);
  }
  TzvSecurityAccessItem* Find(const String& TableName, const String& FieldName);
};

struct TzvDatePeriodItem {
  String FTableName;
  String FDateName;
  String FPeriodName;
  String SortCode() const { return FTableName + u"," + FDateName; }
};

class TzvDatePeriodList : public TzvMetaList<TzvDatePeriodItem> {
 public:
  TzvDatePeriodItem* Add(const String& TableName, const String& DateName, const String& PeriodName);
  TzvDatePeriodItem* FindByDateName(const String& TableName, const String& DateName);
};

}  // namespace ledgora
