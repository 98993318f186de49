// A sub-query used as a value: a leaf whose statement is resolved with the outer tables in view
// (so correlated references bind) and whose value is its first select column.
#pragma once

#include <memory>

#include "uQueryTree.h"

namespace ledgora::sql {

class TSelectStatement;
class TTableList;

class TSubQueryExpression : public TExpression {
 public:
  // Numbered from the process's sub-query counter.
  TSubQueryExpression();
  ~TSubQueryExpression() override;

  TSelectStatement* GetSubSelect() const { return FSubSelect.get(); }
  void SetSubSelect(std::unique_ptr<TSelectStatement> Value);
  // A copy keeps the number and refers to the same statement, which lives while either does.
  TExpression* NewOfSameKind() const override;
  Integer Quantifier = 0;  // index into the quantifier names: none, Any, Some, All

  // Names every unaliased FROM table of the sub-query after its table and this sub-query's
  // number, then resolves the statement with the outer tables in view.
  void ResolveSubQuery(const TTableList& OuterTables);
  String ToString(Integer Level, const String& Id) const override;
  String ToText() const override;

 private:
  std::shared_ptr<TSelectStatement> FSubSelect;
  bool FResolved = false;  // the statement resolves once, however many passes reach it
};

// Sub-query numbers restart with each statement that initialises.
void ResetSubQueryCounter();

}  // namespace ledgora::sql
