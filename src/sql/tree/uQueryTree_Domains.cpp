// What an expression's value means beyond its type: the number domain that decides how it is
// shown, and whether the user may see it at all.

#include "DomainFields.h"
#include "uColumn.h"
#include "uQueryTree.h"
#include "uSqlCatalogue.h"
#include "uTable.h"

namespace ledgora::sql {

namespace {

bool IsUserConversion(const TExpression& E) { return E.GetExpType() == etConvert && !E.GetImplicitCreation(); }

}  // namespace

String TExpression::GetDomainName() const {
  if (IsUserConversion(*this) || GetExpType() == etCount) return String();
  String domain = GetColumn() ? GetColumn()->DomainName : String();
  if (domain.empty() && GetLeft() && GetRight()) {
    const String left = GetLeft()->GetDomainName();
    const String combined = CombineNumberDomains(left, GetRight()->GetDomainName());
    domain = combined != left ? GetRight()->GetDomainName() : left;
  }
  if (domain.empty() && GetLeft()) domain = GetLeft()->GetDomainName();
  return domain;
}

bool TExpression::GetUnviewable() const {
  if (GetNodeType() == ntLeaf) {
    if (GetExpType() != etColumn || !GetColumn()) return false;
    const auto* table = dynamic_cast<const TTable*>(GetColumn()->Table);
    TSqlCatalogue* catalogue = SqlCatalogue();
    return table && catalogue && !catalogue->FieldReadAccess(table->GetTableName(), GetColumn()->GetColumnName());
  }
  if (GetNodeType() == ntLeafExpression) return GetLeft() && GetLeft()->GetUnviewable();
  return (GetLeft() && GetLeft()->GetUnviewable()) || (GetRight() && GetRight()->GetUnviewable());
}

}  // namespace ledgora::sql
