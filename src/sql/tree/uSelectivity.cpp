// Selectivity estimates of predicates: fixed fractions by kind, unique single-field indexes and
// table sizes, and what the dictionary says of the compared column (the table its domain draws
// from, or the table an ID field refers to); the process's cache of table row counts.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "DB.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uColumn.h"
#include "uPatternExpressions.h"
#include "uPredicateExpressions.h"
#include "uQueryTree.h"
#include "uRowSource.h"
#include "uSelectStatement.h"
#include "uSqlCatalogue.h"
#include "uTable.h"

namespace ledgora::sql {

namespace {

struct TRowCountCache {
  std::mutex Lock;
  std::map<String, Integer> Counts;  // upper-cased table name
};

TRowCountCache& RowCountCache() {
  static TRowCountCache cache;
  return cache;
}

std::atomic<TBetweenSelectivityHook> GBetweenHook{nullptr};

TzvDatabase* DatabaseOf(const TColumn& C) {
  auto* table = static_cast<const TTable*>(C.Table);
  return table && table->SelectStmt ? table->SelectStmt->GetDatabase() : nullptr;
}

const TTable* TableOf(const TExpression* E) { return E && E->GetColumn() ? static_cast<const TTable*>(E->GetColumn()->Table) : nullptr; }

// The distinct plain columns of a subtree, by table and name.
std::vector<TExpression*> DistinctColumns(const TExpression* E) {
  std::vector<TExpression*> out;
  if (!E) return out;
  for (TExpression* c : E->GetColumnNodes()) {
    bool seen = false;
    for (TExpression* o : out) seen = seen || (o->GetColumn()->IsEqual(*c->GetColumn()) && o->GetColumn()->GetTableName() == c->GetColumn()->GetTableName());
    if (!seen) out.push_back(c);
  }
  return out;
}

Integer CardinalityOf(const TTable* T) {
  return T && T->GetRowSource() ? T->GetRowSource()->GetCardinality() : 0;
}

// The table has an index on exactly this one field that is primary or unique.
bool HasUniqueSingleFieldIndex(const TExpression* C) {
  const TTable* t = TableOf(C);
  TRowSource* rs = t ? t->GetRowSource() : nullptr;
  TIndexDefs* defs = rs ? rs->GetIndexDefs() : nullptr;
  for (Integer i = 0; defs && i < defs->Count(); ++i) {
    TIndexDef* d = defs->GetItem(i);
    if (d->Fields.find(u';') != String::npos) continue;
    if (!SameText(Trim(d->Fields), C->GetColumn()->GetColumnName())) continue;
    if (d->Options.Contains(ixPrimary) || d->Options.Contains(ixUnique)) return true;
  }
  return false;
}

}  // namespace

Integer GetTableRowCount(TzvDatabase* Database, const String& TableName) {
  TRowCountCache& cache = RowCountCache();
  const String key = UpperCase(TableName);
  {
    std::lock_guard<std::mutex> guard(cache.Lock);
    auto it = cache.Counts.find(key);
    if (it != cache.Counts.end()) return it->second;
  }
  TSqlCatalogue* catalogue = SqlCatalogue();
  const Integer count = catalogue ? catalogue->GetRawRecordCount(Database, TableName) : 0;
  std::lock_guard<std::mutex> guard(cache.Lock);
  cache.Counts.emplace(key, count);
  return count;
}

void ClearTableRowCountCache() {
  TRowCountCache& cache = RowCountCache();
  std::lock_guard<std::mutex> guard(cache.Lock);
  cache.Counts.clear();
}

void SetBetweenSelectivityHook(TBetweenSelectivityHook Hook) { GBetweenHook = Hook; }
TBetweenSelectivityHook BetweenSelectivityHook() { return GBetweenHook; }

double TColumn::GetDomainSelectivity() const {
  TSqlCatalogue* catalogue = SqlCatalogue();
  String meta;
  if (DomainName.empty() || !catalogue || !catalogue->GetDomainMetaTable(DomainName, meta)) return -1;
  if (!meta.empty()) return 1.0 / (GetTableRowCount(DatabaseOf(*this), meta) + 1);
  if (DomainName == u"Module Code") return 0.9;
  return -1;
}

double TColumn::GetRelationSelectivity() const {
  TSqlCatalogue* catalogue = SqlCatalogue();
  String related;
  if (!catalogue || !Table || !catalogue->GetIdRelationTable(GetTableName(), GetColumnName(), related)) return -1;
  const Integer n = GetTableRowCount(DatabaseOf(*this), related);
  return Required ? 1.0 / std::max(n, 1) : 1.0 / (n + 1);
}

double TExpression::GetEqualitySelectivity(const TTable* Relation) const {
  std::vector<TExpression*> all = DistinctColumns(this);
  TExpression* c = nullptr;
  TExpression* d = nullptr;
  if (all.size() == 1) {
    c = all[0];
  } else if (all.size() >= 2 && Relation) {
    std::vector<TExpression*> left = DistinctColumns(FLeft), right = DistinctColumns(FRight);
    if (left.size() == 1 && right.size() == 1) {
      const bool leftHere = TableOf(left[0]) == Relation;
      c = leftHere ? left[0] : right[0];
      d = leftHere ? right[0] : left[0];
    }
  }
  if (c && HasUniqueSingleFieldIndex(c)) {
    const Integer n = CardinalityOf(TableOf(c));
    return n < 1 ? 0 : 1.0 / n;
  }
  if (c && d) {
    const Integer nc = CardinalityOf(TableOf(c)), nd = CardinalityOf(TableOf(d));
    return nc < 1 || nd < 1 ? 0 : 1.0 / nd;
  }
  double s = -1;
  if (c) s = c->GetColumn()->GetDomainSelectivity();
  if (c && s == -1) s = c->GetColumn()->GetRelationSelectivity();
  if (s == -1 && c && all.size() <= 1 && FRight && FRight->GetNodeType() == ntLeaf && FRight->GetPValueData() &&
      SameText(c->GetColumn()->GetColumnName(), u"DocumentType")) {
    // the one-letter document types: N(ormal) documents are rare among them, H(istory) common
    const Byte* v = FRight->GetPValueData();
    String text;
    if (FRight->GetDataType() == ftString)
      text = AnsiToString(reinterpret_cast<const char*>(v));
    else if (FRight->GetDataType() == ftWideString)
      text = String(reinterpret_cast<const char16_t*>(v));
    if (text == u"N") s = 0.01;
    if (text == u"H") s = 0.99;
  }
  if (s == -1) s = c && c->GetDataType() == ftBoolean ? 0.5 : 0.1;
  return s;
}

double TExpression::GetSelectivityForTable(const TTable* Relation) const {
  if (FSelectivityOverride != -1) return FSelectivityOverride;
  auto child = [Relation](const TExpression* E) { return E ? E->GetSelectivityForTable(Relation) : 1.0; };
  switch (FExpType) {
    case etTrue:
    case etFalse: return 0.5;
    case etNot: return 1 - child(FLeft);
    case etEqual: return GetEqualitySelectivity(Relation);
    case etBiggerEqual:
    case etBigger:
    case etSmaller:
    case etSmallerEqual: return 1.0 / 3;
    case etBetween:
      if (TBetweenSelectivityHook hook = GBetweenHook.load()) {
        double s = hook(*this, Relation);
        if (s != -1) return s;
      }
      return 0.25;
    case etNotEqual: return 0.9;
    case etAnd:
    case etOr: {
      // a chain of one kind is folded in a loop, however long
      double result = FExpType == etAnd ? 1.0 : 0.0;
      std::vector<const TExpression*> work{this};
      while (!work.empty()) {
        const TExpression* n = work.back();
        work.pop_back();
        if (n->FExpType == FExpType && n->FSelectivityOverride == -1) {
          for (const TExpression* o : {n->FRight, n->FLeft})
            if (o) work.push_back(o);
          continue;
        }
        const double s = n->GetSelectivityForTable(Relation);
        result = FExpType == etAnd ? result * s : result + s - result * s;
      }
      return result;
    }
    case etIn: return FRight ? FRight->GetSelectivity() : 1;
    case etIsNull: return 0.1;
    default: return 1;
  }
}

double TInValueListExpression::EstimateSelectivity() const { return std::min(0.5, 0.1 * GetInValueCount()); }

double TLikeExpression::EstimateSelectivity() const {
  if (!GetRight() || GetRight()->GetHasUnboundVariable() || PatternIsDynamic()) return 1.0 / 3;
  const TLikePattern& pattern = const_cast<TLikeExpression*>(this)->StaticPattern();
  if (pattern.IsEquivalentToEqualsPredicate()) return GetEqualitySelectivity(nullptr);
  if (pattern.IsEquivalentToBetweenPredicate()) return 1.0 / 3;
  if (pattern.IsEquivalentToFalsePredicate()) return 0;
  if (pattern.IsEquivalentToNotNullPredicate()) return 0.1;
  return 1.0 / 3;
}

double TLikeExpression::GetSelectivityForTable(const TTable*) const { return EstimateSelectivity(); }

double TSimilarToExpression::EstimateSelectivity() const { return 1.0 / 3; }

double TSimilarToExpression::GetSelectivityForTable(const TTable*) const { return EstimateSelectivity(); }

}  // namespace ledgora::sql
