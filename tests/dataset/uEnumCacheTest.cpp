#include "uEnumCache.h"

#include <gtest/gtest.h>

#include "DomainFields.h"
#include "ErrorText.h"
#include "LVDataset.h"
#include "RowIndexDataSet.h"
#include "StringList.h"
#include "nDateFields.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::ErrorText;
using test::TRowDataSet;
using test::TRowIndexDataSet;

// The cache's rows: two types, TimeUnit with inactive codes and a second description, YesNo
// without second descriptions.
void FillEnumCache(TDataSet& Table) {
  struct Row {
    const char16_t* type;
    bool inactive;
    const char16_t* code;
    const char16_t* name;
    const char16_t* alt;
    Integer sort, width;
  };
  const Row rows[] = {
      {u"TimeUnit", false, u"D", u"Days", nullptr, 0, 8},
      {u"TimeUnit", false, u"W", u"Weeks", nullptr, 1, 8},
      {u"TimeUnit", false, u"M", u"Months", u"Lunar cycles", 2, 8},
      {u"TimeUnit", true, u"X", u"Weekdays", nullptr, 0, 8},
      {u"TimeUnit", true, u"H", u"Hours", nullptr, 1, 8},
      {u"YesNo", false, u"Y", u"Yes", nullptr, 0, 3},
      {u"YesNo", false, u"N", u"No", nullptr, 1, 3},
  };
  for (const Row& r : rows) {
    Table.Append();
    Table.FieldByName(EnumTypeFieldName)->SetAsString(r.type);
    Table.FieldByName(EnumInactiveFieldName)->SetAsBoolean(r.inactive);
    Table.FieldByName(EnumCodeValueFieldName)->SetAsString(r.code);
    Table.FieldByName(EnumCodeNameFieldName)->SetAsString(r.name);
    if (r.alt) Table.FieldByName(EnumAltCodeNameFieldName)->SetAsString(r.alt);
    Table.FieldByName(EnumSortOrderFieldName)->SetAsInteger(r.sort);
    Table.FieldByName(EnumDisplayWidthFieldName)->SetAsInteger(r.width);
    Table.Post();
  }
}

const TIndexOptions UniqueOption{ixUnique};

// A bare indexed dataset with the cache's fields, standing in for the cache's own table.
struct StandInCacheTable {
  TRowIndexDataSet table;
  StandInCacheTable() {
    table.Add<TnStringField>(EnumTypeFieldName, 30);
    table.Add<TnBooleanField>(EnumInactiveFieldName);
    table.Add<TnStringField>(EnumCodeValueFieldName, 1);
    table.Add<TnStringField>(EnumCodeNameFieldName, 42);
    table.Add<TnStringField>(EnumAltCodeNameFieldName, 42);
    table.Add<TnIntegerField>(EnumSortOrderFieldName);
    table.Add<TnIntegerField>(EnumDisplayWidthFieldName);
    table.AddIndex(u"Unique", u"EnumType;Inactive;SortOrder", UniqueOption);
    table.Open();
    FillEnumCache(table);
    table.SetIndexName(u"Unique");
  }
};

// The cache's own memory table, opened and indexed as the enumeration registry fills it.
struct MemCacheTable {
  TEnumCacheTable table{nullptr};
  MemCacheTable() {
    table.Open();
    table.AddIndex(u"Unique", u"EnumType;Inactive;SortOrder", UniqueOption);
    table.AddIndex(u"TypeValue", u"EnumType;CodeValue", TIndexOptions());
    table.AddIndex(u"TypeActiveValue", u"EnumType;Inactive;CodeValue", TIndexOptions());
    table.AddIndex(u"TypeDesc", u"EnumType;CodeName", TIndexOptions());
    table.AddIndex(u"TypeAltDesc", u"EnumType;AltCodeName", TIndexOptions());
    FillEnumCache(table);
    table.SetIndexName(u"Unique");
  }
};

// Every routine runs over the stand-in (false) and over the cache's own table (true).
struct EnumCache : ::testing::TestWithParam<bool> {
  std::unique_ptr<StandInCacheTable> standIn;
  std::unique_ptr<MemCacheTable> memTable;
  TnIndexDataSet* tablePtr = nullptr;
  TEnumCacheService service;
  TnIndexDataSet& table() { return *tablePtr; }
  void SetUp() override {
    if (GetParam()) {
      memTable = std::make_unique<MemCacheTable>();
      tablePtr = &memTable->table;
    } else {
      standIn = std::make_unique<StandInCacheTable>();
      tablePtr = &standIn->table;
    }
    EnumCacheProvider = [this] { return tablePtr; };
    DatasetServices().EnumCache = &service;
  }
  void TearDown() override {
    EnumCacheProvider = nullptr;
    DatasetServices().EnumCache = nullptr;
    DatasetServices().DomainDictionary = nullptr;
  }
};

std::string TableKindName(const ::testing::TestParamInfo<bool>& Info) {
  return Info.param ? "MemoryTable" : "StandIn";
}

TEST_P(EnumCache, CodesAndTheirTexts) {
  struct Case {
    const char16_t* type;
    const char16_t* code;
    bool valid;
    const char16_t* name;
    Integer sort;
  };
  const Case cases[] = {
      {u"TimeUnit", u"W", true, u"Weeks", 1},     {u"TimeUnit", u"M", true, u"Months", 2},
      {u"TimeUnit", u"H", false, u"Hours", 1},    // inactive: named, sorted, not valid
      {u"TimeUnit", u"Q", false, u"Unknown 'Q'", 0}, {u"TimeUnit", u"", false, u"", 0},
      {u"TimeUnit", u"w", false, u"Unknown 'w'", 0},  // codes are exact
      {u"YesNo", u"N", true, u"No", 1},           {u"Nothing", u"N", false, u"Unknown 'N'", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.type) + " " + StringToUTF8(c.code));
    EXPECT_EQ(IsValidEnumValue(c.type, c.code), c.valid);
    EXPECT_EQ(GetEnumCodeName(c.type, c.code), String(c.name));
    EXPECT_EQ(GetEnumSortOrder(c.type, c.code), c.sort);
  }
  EXPECT_TRUE(EnumTypeExists(u"TimeUnit"));
  EXPECT_FALSE(EnumTypeExists(u"Nothing"));
  EXPECT_EQ(GetEnumDisplayWidth(u"TimeUnit"), 8);
  EXPECT_EQ(GetEnumDisplayWidth(u"YesNo"), 3);
  EXPECT_EQ(GetEnumDisplayWidth(u"Nothing"), 3);
}

TEST_P(EnumCache, DescriptionsTurnIntoCodes) {
  const std::tuple<const char16_t*, const char16_t*, const char16_t*> exact[] = {
      {u"TimeUnit", u"Weeks", u"W"}, {u"TimeUnit", u"weeks", u""},  // case-sensitive
      {u"TimeUnit", u"Wee", u""},                                    // no prefixes
      {u"TimeUnit", u"Lunar cycles", u"M"},                          // second description
      {u"TimeUnit", u"Hours", u"H"}, {u"YesNo", u"", u""},
  };
  for (const auto& [type, text, code] : exact)
    EXPECT_EQ(GetEnumCodeValue(type, text), String(code)) << StringToUTF8(text);
  const std::tuple<const char16_t*, const char16_t*, const char16_t*> prefixes[] = {
      {u"TimeUnit", u"we", u"W"},    // active Weeks before inactive Weekdays (sort order 0)
      {u"TimeUnit", u"WEEKD", u"X"},  // only the inactive code fits
      {u"TimeUnit", u"lu", u"M"},    // no description fits: the second descriptions
      {u"TimeUnit", u"ho", u"H"},    {u"TimeUnit", u"z", u""},
      {u"YesNo", u"ye", u"Y"},       {u"YesNo", u"x", u""},
      {u"TimeUnit", u"", u""},
  };
  for (const auto& [type, text, code] : prefixes)
    EXPECT_EQ(GetEnumCodeByPrefix(type, text), String(code)) << StringToUTF8(text);
  EXPECT_FALSE(table().IsRanged());
  EXPECT_FALSE(table().GetFiltered());
}

TEST_P(EnumCache, RangesAreLiftedByEveryLookup) {
  SetEnumCacheRange(u"YesNo", String());
  std::vector<String> codes;
  TField* code = table().FieldByName(EnumCodeValueFieldName);
  for (table().First(); !table().Eof(); table().Next()) codes.push_back(code->GetAsString());
  EXPECT_EQ(codes, (std::vector<String>{u"Y", u"N"}));
  EXPECT_TRUE(table().IsRanged());
  EXPECT_EQ(GetEnumCodeName(u"TimeUnit", u"D"), u"Days");
  EXPECT_FALSE(table().IsRanged());
  EXPECT_FALSE(table().GetFiltered());
  SetEnumCacheRange(u"TimeUnit", String());
  ClearEnumCacheRange();
  EXPECT_FALSE(table().IsRanged());
}

TEST_P(EnumCache, ListsOfCodes) {
  struct Case {
    const char16_t* type;
    const char16_t* list;
    bool all;
    Integer count;
  };
  const Case cases[] = {
      {u"TimeUnit", u"D,W,M,X,H", true, 5},  {u"TimeUnit", u" d, w, m, x, h ", true, 5},
      {u"TimeUnit", u"D,W", false, 5},       {u"TimeUnit", u"", false, 0},
      {u"TimeUnit", u" , ", false, 0},       {u"YesNo", u"YN", true, 2},
      {u"", u"Y,N", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.type) + " [" + StringToUTF8(c.list) + "]");
    Integer count = -1;
    EXPECT_EQ(AllEnumCodesListed(c.type, c.list, count), c.all);
    EXPECT_EQ(count, c.count);
  }
  table().SetFiltered(true);
  Integer count;
  AllEnumCodesListed(u"YesNo", u"Y", count);
  EXPECT_TRUE(table().GetFiltered());  // restored
  table().SetFiltered(false);
  EXPECT_FALSE(table().IsRanged());

  TStringList names;
  names.Add(u"left over");
  FillEnumCodeNames(u"TimeUnit", &names);
  ASSERT_EQ(names.Count(), 5);
  EXPECT_EQ(names[0], u"Days");
  EXPECT_EQ(names[3], u"Weekdays");  // inactive codes follow the active ones
  FillEnumCodeNames(u"TimeUnit", &names, [](const String& Code) { return Code != u"X" && Code != u"H"; });
  EXPECT_EQ(names.Count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Tables, EnumCache, ::testing::Bool(), TableKindName);

TEST(EnumCacheTable, DefinesAndBindsItsSevenFields) {
  TEnumCacheTable table(nullptr);
  table.Open();
  const std::pair<const char16_t*, TFieldType> expected[] = {
      {EnumTypeFieldName, ftString},     {EnumInactiveFieldName, ftBoolean}, {EnumCodeValueFieldName, ftString},
      {EnumCodeNameFieldName, ftString}, {EnumAltCodeNameFieldName, ftString}, {EnumSortOrderFieldName, ftInteger},
      {EnumDisplayWidthFieldName, ftInteger},
  };
  ASSERT_EQ(table.FieldDefs().Count(), 7);
  for (Integer i = 0; i < 7; ++i) {
    EXPECT_EQ(table.FieldDefs().GetItem(i)->Name, String(expected[i].first));
    EXPECT_EQ(table.FieldDefs().GetItem(i)->DataType, expected[i].second);
    EXPECT_FALSE(table.FieldDefs().GetItem(i)->Required);
  }
  EXPECT_EQ(table.FieldByName(EnumTypeFieldName)->GetSize(), 30);
  EXPECT_EQ(table.FieldByName(EnumCodeNameFieldName)->GetSize(), 42);
  const TEnumCacheFields& f = table.CacheFields();
  EXPECT_EQ(f.TypeNameField, table.FieldByName(EnumTypeFieldName));
  EXPECT_EQ(f.DisplayWidthField, table.FieldByName(EnumDisplayWidthFieldName));
  // Reopening neither duplicates the definitions nor keeps stale references.
  table.Close();
  EXPECT_EQ(table.CacheFields().ValueNameField, nullptr);
  table.Open();
  EXPECT_EQ(table.FieldDefs().Count(), 7);
  EXPECT_EQ(table.CacheFields().ValueNameField, table.FieldByName(EnumCodeValueFieldName));
}

TEST(EnumCacheProviderHook, LookupsNeedTheProvider) {
  ASSERT_FALSE(EnumCacheProvider);
  EXPECT_EQ(ErrorText([] { GetEnumCodeName(u"TimeUnit", u"W"); }), "Enumeration cache is not available");
}

// ---- enumeration fields ----

// Any domain is unknown to this dictionary; its presence makes fields apply their domains.
class TNoDomains : public IDomainDictionary {
 public:
  Integer IndexOf(StringView) const override { return -1; }
  Integer FieldType(Integer) const override { return 0; }
  Integer Size(Integer) const override { return 0; }
  Integer DisplayWidth(Integer) const override { return 0; }
};

struct EnumFields : EnumCache {
  TNoDomains dictionary;
  TRowDataSet ds;
  TnEnumField* unit = nullptr;
  void SetUp() override {
    EnumCache::SetUp();
    DatasetServices().DomainDictionary = &dictionary;
    unit = ds.Add<TnEnumField>(u"Unit");
    unit->SetEnumType(u"TimeUnit");
    ds.Open();
    ds.Append();
  }
  void TearDown() override {
    ds.Cancel();
    ds.Close();
    EnumCache::TearDown();
  }
};

TEST_P(EnumFields, CodesAreEnteredAsCodesOrDescriptions) {
  struct Case {
    const char16_t* typed;
    const char16_t* stored;
  };
  const Case cases[] = {{u"W", u"W"}, {u"Weeks", u"W"}, {u"wE", u"W"}, {u"months", u"M"}, {u"LUNAR", u"M"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.typed));
    unit->Clear();
    unit->SetAsString(c.typed);
    EXPECT_EQ(unit->GetAsString(), String(c.stored));
  }
  EXPECT_EQ(unit->GetDisplayText(), u"Months");
  EXPECT_EQ(unit->GetText(), u"M");
  EXPECT_EQ(ErrorText([&] { unit->SetAsString(u"Q"); }), "Unit Invalid Enum Value \"Q\" for Domain TimeUnit");
  EXPECT_THROW(unit->SetAsString(u"H"), NoLogException);  // inactive codes are refused
  EXPECT_EQ(unit->GetAsString(), u"M");
  unit->SetAsString(u"");
  EXPECT_TRUE(unit->GetIsNull());
  unit->SetAsString(u"zzz");  // no description fits: an empty code, not required
  EXPECT_TRUE(unit->GetIsNull());
  unit->SetRequired(true);
  try {
    unit->SetAsString(u"zzz");
    FAIL();
  } catch (const FieldException& e) {
    EXPECT_EQ(e.Message(), u"Unit can not be 'zzz'");
    EXPECT_EQ(e.GetField(), unit);
  }
  EXPECT_THROW(unit->SetAsVariant(Variant(u"")), FieldException);
}

TEST_P(EnumFields, EqualsComparesCodesOrDescriptions) {
  unit->SetAsString(u"W");
  EXPECT_TRUE(unit->Equals(u"W"));
  EXPECT_TRUE(unit->Equals(u"Weeks"));
  EXPECT_FALSE(unit->Equals(u"weeks"));
  EXPECT_FALSE(unit->Equals(u"w"));
  EXPECT_EQ(unit->GetDisplayTextByValue(Variant(u"D")), u"Days");
  EXPECT_EQ(unit->GetDisplayTextByValue(Variant::Null()), u"");
  EXPECT_EQ(unit->GetDesc(u"H"), u"Hours");
}

TEST_P(EnumFields, DomainsSizesAndWidths) {
  EXPECT_EQ(unit->GetDisplayWidth(), 8);
  EXPECT_EQ(ErrorText([&] { unit->SetEnumType(u"Nothing"); }), "Unit Invalid Enum DomainName Nothing");
  TnEnumField loose(nullptr);
  EXPECT_EQ(ErrorText([&] { loose.SetSize(2); }), "Invalid size of Enum 2");
  loose.SetSize(1);
}

TEST_P(EnumFields, AFieldWithoutATypeLooksUpItsOwnName) {
  TnEnumField yesNo(nullptr);
  yesNo.SetFieldName(u"YesNo");
  EXPECT_EQ(yesNo.GetDisplayTextByValue(Variant(u"Y")), u"Yes");
}

INSTANTIATE_TEST_SUITE_P(Tables, EnumFields, ::testing::Bool(), TableKindName);

}  // namespace
}  // namespace ledgora
