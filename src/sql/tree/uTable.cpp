// FROM entries: names, derived names, opening and closing, text forms; and table lists.
#include "uTable.h"

#include <algorithm>

#include "SysUtils.h"
#include "uQueryExceptions.h"
#include "uRowSource.h"
#include "uSelectStatement.h"
#include "uSqlCatalogue.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

namespace {
const char16_t* const CRLF = u"\r\n";
const char* const UnitName = "uTable";
TSqlCatalogue* GCatalogue = nullptr;
}  // namespace

TSqlCatalogue* SqlCatalogue() { return GCatalogue; }
void SetSqlCatalogue(TSqlCatalogue* Catalogue) { GCatalogue = Catalogue; }

bool UnquoteSqlName(const String& Value, String& Out) {
  if (Value.empty() || Value[0] != u'"') return false;
  Out.clear();
  for (size_t i = 1; i < Value.size(); ++i) {
    if (Value[i] == u'"') {
      if (i + 1 < Value.size() && Value[i + 1] == u'"') {
        Out.push_back(u'"');
        ++i;
        continue;
      }
      break;  // the closing quote
    }
    Out.push_back(Value[i]);
  }
  return true;
}

TTable::TTable(TTableType TableType) : FTableType(TableType) {}

TTable::~TTable() { Close(); }

void TTable::SetName(const String& Value) {
  FNameQuoted = UnquoteSqlName(Value, FName);
  if (!FNameQuoted) FName = Value;
}

void TTable::SetAlias(const String& Value) {
  FAliasQuoted = UnquoteSqlName(Value, FAlias);
  if (!FAliasQuoted) FAlias = Value;
}

String TTable::GetTableName() const { return FTableType == ttCustomTable ? FName + u".ldb" : FName; }

String TTable::GetModuleCode() const {
  String code = UpperCase(FName.substr(0, 2));
  return code == u"GS" ? String(u"GST") : code;
}

String TTable::GetInternalName() const {
  if (!FInternalName.empty()) return FInternalName;
  return GetTableName() + GetTableAlias() + IntToStr(InternalSuffix);
}

String TTable::GetParentIDText() const {
  if (!FParentID.empty()) return FParentID;
  return IntToStr(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(GetParent())));
}

void TTable::SetSubQuery(std::unique_ptr<TSelectStatement> Value) {
  FSubQuery = std::move(Value);
  if (FSubQuery) FSubQuery->SetParent(this);
}

std::unique_ptr<TSelectStatement> TTable::TakeSubQuery() { return std::move(FSubQuery); }

std::unique_ptr<TTable> TTable::Clone() const {
  auto copy = std::make_unique<TTable>(FTableType);
  copy->SetParent(GetParent());
  copy->SelectStmt = SelectStmt;
  copy->FName = FName;
  copy->FAlias = FAlias;
  copy->FNameQuoted = FNameQuoted;
  copy->FAliasQuoted = FAliasQuoted;
  copy->InternalSuffix = InternalSuffix;
  if (FSubQuery) copy->SetSubQuery(FSubQuery->Clone(nullptr));
  return copy;
}

void TTable::Open() {
  if (!SelectStmt) SqlAssertionFailed(u"Table must belong to a select statement", UnitName, __LINE__);
  TRowSourceCreator* creator = SelectStmt->GetRowSourceCreator();
  if (!creator) SqlAssertionFailed(u"Row source creator must be set", UnitName, __LINE__);
  Close();
  FRowSource = creator->Open(SelectStmt->GetQueryOwner(), GetTableName(), GetParentIDText() + u"_" + GetInternalName());
}

void TTable::Close() {
  if (!FRowSource) return;
  TRowSource* source = FRowSource;
  FRowSource = nullptr;
  source->Release();
}

String TTable::ToSqlText() const {
  String s = FName;
  if (!FAlias.empty()) s += u" " + FAlias;
  if (FSubQuery) s = CRLF + s + CRLF + FSubQuery->ToString(1, String()) + CRLF;
  return s;
}

String TTable::ToString(Integer Level, const String&) const {
  String s = FName;
  if (!FAlias.empty()) s += u" as " + FAlias;
  if (FSubQuery) s = CRLF + IndentSpaces(Level) + s + CRLF + FSubQuery->ToString(Level + 1, String()) + CRLF + IndentSpaces(Level);
  if (FRowSource && FRowSource->HasIndexExclusions())
    s += CRLF + IndentSpaces(Level) + u"IndexExclusions: " + FRowSource->GetIndexExclusions().GetCommaText();
  if (FRowSource && FRowSource->HasForcedIndex())
    s += CRLF + IndentSpaces(Level) + u"ForcedIndex: " + FRowSource->ForcedIndex;
  return s;
}

TTableList::TTableList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}

TTableList::~TTableList() {
  if (FOwnsObjects)
    for (TTable* t : FList) delete t;
}

void TTableList::AddTable(TTable* Table) { FList.push_back(Table); }

void TTableList::AddTables(const TTableList& Other) {
  for (TTable* t : Other.FList)
    if (!Contains(t)) FList.push_back(t);
}

bool TTableList::Contains(const TTable* Table) const { return std::find(FList.begin(), FList.end(), Table) != FList.end(); }

bool TTableList::Contains(const TTableList& Other) const {
  return std::any_of(Other.FList.begin(), Other.FList.end(), [this](const TTable* t) { return Contains(t); });
}

void TTableList::SetParentID(const String& Value) {
  for (TTable* t : FList) t->SetParentID(Value);
}

String TTableList::ToString(Integer Level, const String& Id) const {
  String s = IndentSpaces(Level) + Id + u" " + CRLF + IndentSpaces(Level + 1);
  for (TTable* t : FList) s += t->ToString(Level + 1, String()) + u", ";
  return s;
}

}  // namespace ledgora::sql
