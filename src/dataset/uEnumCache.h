// The enumeration cache: one process-wide indexed table of the one-letter codes of every
// enumeration type, with a description, an optional second description accepted as input,
// an inactive flag (old data only), a sort order and the type's display width. The query
// and enumeration subsystem creates and fills the table and installs EnumCacheProvider at
// start; the routines here never create it and call the provider untested.
//
// The table's current index is "Unique" on EnumType;Inactive;SortOrder, so a range on a type
// walks its active codes by sort order and then its inactive ones. Every routine except
// SetEnumCacheRange and ClearEnumCacheRange first switches filtering off and lifts the
// range; a caller of SetEnumCacheRange walks the rows before calling any other routine.
// The table, its position, range and filter are shared by the process without a lock: one
// request thread uses them at a time.
#pragma once

#include <functional>

#include "nFieldDefs.h"
#include "nIndexDataSet.h"
#include "nMemTable.h"

namespace ledgora {

class TStringList;

// Field names of the cache table, in definition order.
inline constexpr const char16_t* EnumTypeFieldName = u"EnumType";
inline constexpr const char16_t* EnumInactiveFieldName = u"Inactive";
inline constexpr const char16_t* EnumCodeValueFieldName = u"CodeValue";
inline constexpr const char16_t* EnumCodeNameFieldName = u"CodeName";
inline constexpr const char16_t* EnumAltCodeNameFieldName = u"AltCodeName";
inline constexpr const char16_t* EnumSortOrderFieldName = u"SortOrder";
inline constexpr const char16_t* EnumDisplayWidthFieldName = u"DisplayWidth";

// Adds the seven field definitions of the cache table, none required.
void BuildEnumCacheFieldDefs(TnFieldDefs& Defs);

// The cache table's seven fields, bound by name once the table is open.
struct TEnumCacheFields {
  TField* TypeNameField = nullptr;
  TField* InactiveField = nullptr;
  TField* ValueNameField = nullptr;
  TField* DescNameField = nullptr;
  TField* AltDescNameField = nullptr;
  TField* SortOrderField = nullptr;
  TField* DisplayWidthField = nullptr;
  void Bind(TDataSet* Table);
};

// The cache's own memory table: it defines the seven fields itself and binds them on open.
// The filler adds the rows and the indexes and makes "Unique" current.
class TEnumCacheTable : public TnCustomMemTable {
 public:
  using TnCustomMemTable::TnCustomMemTable;
  const TEnumCacheFields& CacheFields() const { return FFields; }

 protected:
  void DoAfterOpen() override;
  void DoAfterClose() override;
  // Adds those of the seven definitions that declared fields did not already give, and
  // creates the fields the table lacks.
  bool BuildFieldDefs(bool InfoQuery) override;

  TEnumCacheFields FFields;
};

// Returns the shared cache table; installed at start by the enumeration registry.
using TEnumCacheProvider = std::function<TnIndexDataSet*()>;
extern TEnumCacheProvider EnumCacheProvider;
// The provider's table; "Enumeration cache is not available" before it is installed.
TnIndexDataSet* SharedEnumCacheTable();

void SetEnumCacheRange(const String& EnumType, const String& FilterText);
void ClearEnumCacheRange();
// False for an empty code and for inactive codes.
bool IsValidEnumValue(const String& EnumType, const String& Code);
bool EnumTypeExists(const String& EnumType);
// Empty for an empty code; "Unknown 'X'" for a code the type lacks (inactive codes count).
String GetEnumCodeName(const String& EnumType, const String& Code);
// The code whose description or second description is exactly Description; empty when none.
String GetEnumCodeValue(const String& EnumType, const String& Description);
// The code of the first description (then second description) that begins with Text,
// ignoring case; active codes before inactive ones, lower sort order first.
String GetEnumCodeByPrefix(const String& EnumType, const String& Text);
Integer GetEnumSortOrder(const String& EnumType, const String& Code);
// 3 for a type the cache lacks.
Integer GetEnumDisplayWidth(const String& EnumType);
// Whether CodeList (commas and blanks ignored) names every code of the type; Count gets the
// number of the type's codes, inactive ones included.
bool AllEnumCodesListed(const String& EnumType, const String& CodeList, Integer& Count);
// The descriptions of the type's codes in index order, less those Accept refuses.
void FillEnumCodeNames(const String& EnumType, TStringList* Strings,
                       const std::function<bool(const String& Code)>& Accept = nullptr);

// The cache as the field layer's IEnumCache (display widths and type checks of domains).
class TEnumCacheService : public IEnumCache {
 public:
  bool EnumTypeExists(StringView EnumType) override;
  Integer EnumDisplayWidth(StringView EnumType) override;
};

}  // namespace ledgora
