// A stand-in catalogue for resolving SQL statements in tests and fuzzing: tables with typed
// columns and indexes, read through a row source that holds no rows.
#pragma once

#include <map>
#include <set>
#include <memory>
#include <vector>

#include "DB.h"
#include "SysUtils.h"
#include "uFunctionRegistry.h"
#include "uParserTool.h"
#include "uQueryTreeBuilder.h"
#include "uRowSource.h"
#include "uSelectStatement.h"
#include "uSqlCatalogue.h"
#include "uSqlFunctions.h"
#include "uSqlNodeClasses.h"

namespace ledgora::sql::standin {

struct TStandInTable {
  TFieldDefs Fields;
  TIndexDefs Indexes;
  Integer Rows = 0;  // the record count the table reports
  std::map<String, String> FieldDomains;  // upper-case field name to its dictionary domain
};

class TStandInRowSource : public TRowSource {
 public:
  TStandInRowSource(TRowSourceCreator* Creator, TComponent* Owner, const String& Id, TStandInTable* Table)
      : TRowSource(Creator, Owner, Id), FTable(Table) {}
  Integer GetCardinality() override { return FTable->Rows; }
  Integer GetRecordSize() override { return 0; }
  TField* GetField(Integer) override { return nullptr; }
  TField* GetFieldByName(const String&) override { return nullptr; }
  Integer GetFieldCount() override { return FTable->Fields.Count(); }
  String GetIndexName() override { return FIndexName; }
  bool GetCached() override { return false; }
  void SetIndexName(const String& Value) override { FIndexName = Value; }
  void SetCached(bool) override {}
  TFieldDefs* GetFieldDefs() override { return &FTable->Fields; }
  TIndexDefs* GetIndexDefs() override { return &FTable->Indexes; }
  Integer GetIndexSize(TIndexDef*) override { return 0; }
  Integer GetIndexBlockSize() override { return 0; }
  bool FieldExists(const String& Name) override { return FTable->Fields.IndexOf(Name) >= 0; }
  TFieldDef* FindFieldDef(const String& Name) override {
    Integer i = FTable->Fields.IndexOf(Name);
    return i < 0 ? nullptr : FTable->Fields.GetItem(i);
  }
  bool GetIndexExcludesNull(TIndexDef*) override { return false; }
  void Open(const String&) override {}
  void Close() override {}
  void First() override {}
  void Next() override {}
  bool Locate(const String&, const Variant&, TRowSourceLocateOptions) override { return false; }
  TIndexDef* FindIndex(const String& Fields) override { return FTable->Indexes.GetIndexForFields(Fields, false); }
  void ApplyRange() override {}
  void SetIndexFilter(const std::vector<const void*>&, const std::vector<const void*>&, Integer, Integer, bool, bool) override {}
  void CollectBits(TnBits&) override {}
  void SetIncludeBits(TnBits*) override {}
  void SetRangeList() override {}
  bool Eof() override { return true; }
  bool GetFieldData(TField*, void*) override { return false; }
  String GetFieldDomainName(const String& Name) override {
    auto it = FTable->FieldDomains.find(UpperCase(Name));
    return it == FTable->FieldDomains.end() ? String() : it->second;
  }

 private:
  TStandInTable* FTable;
  String FIndexName;
};

// Tables by upper-case name; a name that is not here is "not found".
class TStandInCatalogue : public TRowSourceCreator, public TSqlCatalogue {
 public:
  TStandInTable& AddTable(const String& Name) { return FTables[UpperCase(Name)]; }
  TRowSource* Open(TComponent* Owner, const String& TableName, const String& Id) override {
    TRowSource* source = Find(Id);
    if (!source) {
      auto it = FTables.find(UpperCase(TableName));
      if (it == FTables.end()) return nullptr;
      source = new TStandInRowSource(this, Owner, Id, &it->second);
      Enter(Id, source);
    }
    source->AddRef();
    return source;
  }
  bool IsTableIdentifier(const String& Name) override { return FTables.count(UpperCase(Name)) > 0; }
  bool TableFileExists(TzvDatabase*, const String& FileName) override {
    return FTables.count(UpperCase(FileName.substr(0, FileName.size() - 4))) > 0;
  }
  String FieldAliasTarget(const String& Table, const String& Field) override {
    auto it = Aliases.find(UpperCase(Table) + u"." + UpperCase(Field));
    return it == Aliases.end() ? String() : it->second;
  }
  bool IsQueryPermitted(const String& Path) override { return Denied.empty() || Path.rfind(Denied, 0) != 0; }
  bool GetDomainMetaTable(const String& Domain, String& MetaTable) override {
    auto it = Domains.find(Domain);
    if (it == Domains.end()) return false;
    MetaTable = it->second;
    return true;
  }
  bool GetIdRelationTable(const String& Table, const String& Field, String& Related) override {
    auto it = IdRelations.find(UpperCase(Table) + u"." + UpperCase(Field));
    if (it == IdRelations.end()) return false;
    Related = it->second;
    return true;
  }
  Integer GetRawRecordCount(TzvDatabase*, const String& Table) override {
    auto it = FTables.find(UpperCase(Table));
    return it == FTables.end() ? 0 : it->second.Rows;
  }
  bool FieldReadAccess(const String& Table, const String& Field) override {
    return !Hidden.count(UpperCase(Table) + u"." + UpperCase(Field));
  }

  std::map<String, String> Aliases;  // TABLE.ALIAS to the real field name
  std::set<String> Hidden;  // TABLE.FIELD of fields the user may not read
  String Denied;                     // permission paths beginning with this are refused
  std::map<String, String> Domains;      // known domains to their meta table (empty for none)
  std::map<String, String> IdRelations;  // TABLE.FIELD of an ID field to the table it refers to

 private:
  std::map<String, TStandInTable> FTables;
};

// GLACCT (CODE, NAME, BAL, KIND) and DEBTORS (CODE, NAME, BAL, DUE, GLCODE): enough for joins,
// groups and unions; NAME of GLACCT has the dictionary alias DESCRIPTION.
inline void FillStandIn(TStandInCatalogue& C) {
  TStandInTable& gl = C.AddTable(u"GLACCT");
  gl.Fields.Add(u"CODE", ftString, 10, true);
  gl.Fields.Add(u"NAME", ftString, 30);
  gl.Fields.Add(u"BAL", ftCurrency);
  gl.Fields.Add(u"KIND", ftInteger);
  gl.Indexes.Add(u"CODE", u"CODE", TIndexOptions{ixPrimary, ixUnique});
  TStandInTable& dr = C.AddTable(u"DEBTORS");
  dr.Fields.Add(u"CODE", ftString, 10, true);
  dr.Fields.Add(u"NAME", ftString, 20);
  dr.Fields.Add(u"BAL", ftFloat);
  dr.Fields.Add(u"DUE", ftDate);
  dr.Fields.Add(u"GLCODE", ftString, 10);
  C.Aliases[u"GLACCT.DESCRIPTION"] = u"NAME";
  TStandInTable& sales = C.AddTable(u"SALES");
  sales.Fields.Add(u"DOCUMENTTYPE", ftString, 1);
  sales.Fields.Add(u"POSTED", ftBoolean);
  sales.Fields.Add(u"ACCOUNT", ftString, 10, true);
  sales.Fields.Add(u"AGENT", ftString, 10);
  sales.Fields.Add(u"AMOUNT", ftCurrency);
}

// The stand-in catalogue installed for the life of a test, with statements prepared against it.
struct TStandInFixture {
  TStandInFixture() {
    RegisterSqlNodeClasses();
    RegisterBuiltInSqlFunctions(TFunctionRegistry::GetRegistry());
    FillStandIn(Catalogue);
    SetSqlCatalogue(&Catalogue);
    ClearTableRowCountCache();
  }
  ~TStandInFixture() {
    SetSqlCatalogue(nullptr);
    ClearTableRowCountCache();
  }
  // Parses, builds and resolves the statement (the database is opaque to the stand-in).
  std::unique_ptr<TSelectStatement> Prepare(const String& Sql, bool CheckPermissions = false, bool DBIsam = false,
                                            bool ODBC = false, bool AllowEnumDesc = false) {
    TParserTool tool;
    auto parser = tool.CreateParser(Sql, u"sql_start_rule");
    TQueryTreeBuilder builder(nullptr);
    return builder.BuildSelectStatement(dynamic_cast<TTessarineASTNode*>(parser->getAST()),
                                        reinterpret_cast<TzvDatabase*>(&Catalogue), CheckPermissions, u"Q", DBIsam, ODBC,
                                        AllowEnumDesc, &Catalogue);
  }
  TStandInCatalogue Catalogue;
};

}  // namespace ledgora::sql::standin
