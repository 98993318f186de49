// Joins and join lists: operands, condition checks, equality by dump and the text forms.
#include "uTableJoin.h"

#include <algorithm>

#include "SysUtils.h"
#include "uColumn.h"
#include "uQueryExceptions.h"
#include "uSqlEngineUtils.h"
#include "uTable.h"

namespace ledgora::sql {

namespace {
const char16_t* const CRLF = u"\r\n";
const char* const UnitName = "uTableJoin";

String OperandDump(const TSqlTreeNode* Node) { return Node ? Node->ToString(0, String()) : String(); }
String OperandSql(const TSqlTreeNode* Node) { return Node ? Node->ToSqlText() : String(); }
}  // namespace

void TTableJoin::Assign(TSqlTreeNode* JoinTo) {
  if (!FLeft)
    FLeft = JoinTo;
  else if (!FRight)
    FRight = JoinTo;
  else
    SqlAssertionFailed(u"Cannot assign to table join as it is already fully assigned.", UnitName, __LINE__);
  if (auto* join = dynamic_cast<TTableJoin*>(JoinTo)) join->IsPartOfJoin = true;
}

void TTableJoin::SetJoinCondition(TExpression* Value) {
  FJoinCondition = Value;
  if (Value) Value->SetParent(GetParent());
}

void TTableJoin::ResolveTables(const TTableList& Tables) {
  if (FJoinCondition) FJoinCondition->ResolveTables(Tables, true);
}

bool TTableJoin::CheckResolved() { return !FJoinCondition || FJoinCondition->CheckResolved(); }

std::vector<TTable*> TTableJoin::GetJoinTables() const {
  std::vector<TTable*> out;
  std::vector<const TSqlTreeNode*> work{FRight, FLeft};
  while (!work.empty()) {
    const TSqlTreeNode* n = work.back();
    work.pop_back();
    if (auto* t = dynamic_cast<const TTable*>(n)) {
      if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(const_cast<TTable*>(t));
    } else if (auto* j = dynamic_cast<const TTableJoin*>(n)) {
      work.push_back(j->FRight);
      work.push_back(j->FLeft);
    }
  }
  return out;
}

void TTableJoin::CheckCondition() {
  if (!FJoinCondition) return;
  std::vector<TTable*> tables = GetJoinTables();
  for (TExpression* c : FJoinCondition->GetColumnNodes()) {
    auto* bound = static_cast<TTable*>(c->GetColumn()->Table);
    if (std::find(tables.begin(), tables.end(), bound) == tables.end())
      throw InvalidJoinCondition(FJoinCondition->ToText(), c->ToText());
  }
}

bool TTableJoin::IsTableInJoin(const TTable* Table) const {
  std::vector<TTable*> tables = GetJoinTables();
  return std::find(tables.begin(), tables.end(), Table) != tables.end();
}

bool TTableJoin::IsJoined(const TTable* LeftSide, const TTable* RightSide) const {
  return IsTableInJoin(LeftSide) && IsTableInJoin(RightSide);
}

const TTableJoin* TTableJoin::FindEqualTo(const TTableJoin& Other) const {
  if (ToString(0, String()) == Other.ToString(0, String())) return this;
  for (const TSqlTreeNode* side : {FLeft, FRight})
    if (auto* j = dynamic_cast<const TTableJoin*>(side))
      if (const TTableJoin* found = j->FindEqualTo(Other)) return found;
  return nullptr;
}

TTableJoin* TTableJoin::Clone(bool Deep, TTableJoinList* Parent) const {
  if (IsPartOfJoin && Parent)
    if (const TTableJoin* copied = Parent->FindEqualTo(*this)) return const_cast<TTableJoin*>(copied);
  auto* copy = new TTableJoin(FJoinType);
  copy->SetParent(GetParent());
  copy->FLeft = FLeft;
  copy->FRight = FRight;
  copy->FJoinCondition = FJoinCondition;
  if (Deep) {
    if (auto* left = dynamic_cast<const TTableJoin*>(FLeft)) {
      const TTableJoin* copied = Parent ? Parent->FindEqualTo(*left) : nullptr;
      copy->FLeft = copied ? const_cast<TTableJoin*>(copied) : left->Clone(true, nullptr);
    }
    if (auto* right = dynamic_cast<const TTableJoin*>(FRight)) copy->FRight = right->Clone(true, nullptr);
    copy->FJoinCondition = FJoinCondition ? FJoinCondition->CloneTree() : nullptr;
    if (copy->FJoinCondition) copy->FJoinCondition->SetParent(GetParent());
  }
  copy->IsPartOfJoin = IsPartOfJoin;
  copy->JoinConditionSql = JoinConditionSql;
  return copy;
}

String TTableJoin::ToString(Integer Level, const String&) const {
  String s = Format(u"%s(%s) %s (%s)",
                    {IndentSpaces(Level), OperandDump(FLeft), JoinTypeName(FJoinType), OperandDump(FRight)});
  if (Level > 0 && FJoinCondition) s += FJoinCondition->ToString(Level + 1, String());
  return s;
}

String TTableJoin::ToSqlText() const {
  if (FJoinType == jtCrossJoin) return Format(u"%s, %s", {OperandSql(FLeft), OperandSql(FRight)});
  String condition = !JoinConditionSql.empty() ? JoinConditionSql
                     : FJoinCondition          ? u" on " + FJoinCondition->ToText()
                                               : String();
  return Format(u"%s %s join %s %s", {OperandSql(FLeft), JoinTypeName(FJoinType), OperandSql(FRight), condition});
}

TTableJoinList::~TTableJoinList() {
  if (FOwnsObjects)
    for (TTableJoin* j : FList) delete j;
}

void TTableJoinList::AddTableJoin(TTableJoin* Join) { FList.push_back(Join); }

void TTableJoinList::InsertTableJoin(Integer Index, TTableJoin* Join) {
  Index = std::clamp(Index, 0, Count());
  FList.insert(FList.begin() + Index, Join);
}

void TTableJoinList::DeleteTableJoin(Integer Index) {
  TTableJoin* j = FList.at(static_cast<size_t>(Index));
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) delete j;
}

const TTableJoin* TTableJoinList::FindEqualTo(const TTableJoin& Join) const {
  for (const TTableJoin* j : FList)
    if (const TTableJoin* found = j->FindEqualTo(Join)) return found;
  return nullptr;
}

bool TTableJoinList::IsJoined(const TTable* LeftTable, const TTable* RightTable) const {
  return std::any_of(FList.begin(), FList.end(), [&](const TTableJoin* j) { return j->IsJoined(LeftTable, RightTable); });
}

void TTableJoinList::BindParams(const std::vector<TSqlParam>& Params) {
  for (TTableJoin* j : FList)
    if (j->GetJoinCondition()) j->GetJoinCondition()->BindParams(Params, true);
}

bool TTableJoinList::GetBindNeedsRebuild() const {
  return std::any_of(FList.begin(), FList.end(),
                     [](const TTableJoin* j) { return j->GetJoinCondition() && j->GetJoinCondition()->GetBindNeedsRebuild(); });
}

std::unique_ptr<TTableJoinList> TTableJoinList::Clone(bool Deep) const {
  auto copy = std::make_unique<TTableJoinList>(true);
  for (const TTableJoin* j : FList) {
    TTableJoin* c = j->Clone(Deep, copy.get());
    // a join already copied as another's operand is listed once
    if (std::find(copy->FList.begin(), copy->FList.end(), c) == copy->FList.end()) copy->FList.push_back(c);
  }
  return copy;
}

String TTableJoinList::ToSqlText() const {
  std::vector<String> items;
  for (size_t k = 0; k < FList.size(); ++k) {
    const TTableJoin* j = FList[k];
    if (j->GetJoinType() != jtCrossJoin) {
      if (!j->IsPartOfJoin) items.push_back(j->ToSqlText());
      continue;
    }
    auto* left = dynamic_cast<const TTable*>(j->GetLeft());
    auto* right = dynamic_cast<const TTable*>(j->GetRight());
    bool leftShown = k > 0 && FList[k - 1]->GetJoinType() != jtCrossJoin && FList[k - 1]->IsTableInJoin(left);
    if (!leftShown) items.push_back(OperandDump(j->GetLeft()));
    bool rightLater = k + 1 < FList.size() && FList[k + 1]->IsTableInJoin(right);
    if (!rightLater) items.push_back(OperandDump(j->GetRight()));
  }
  String s;
  for (size_t i = 0; i < items.size(); ++i) s += (i ? String(CRLF) + u"," : String()) + items[i];
  return s;
}

String TTableJoinList::ToString(Integer Level, const String&) const {
  String s = IndentSpaces(Level) + u"Table Joins ";
  for (const TTableJoin* j : FList) s += CRLF + j->ToString(Level + 1, String());
  return s;
}

}  // namespace ledgora::sql
