// The query-tree builder: turns the syntax tree of one SELECT into a resolved TSelectStatement,
// and single search conditions into query-tree expressions. It accepts SELECT statements only,
// and within them a fixed subset; everything else is refused with a fixed message before any
// part of the tree is built.
//
// The walk is by hand over the syntax classes; lists (select items, terms of a sum, OR terms,
// AND factors, IN values) are iterated, so only nesting the parser allowed costs stack.
#pragma once

#include <memory>

#include "Types.h"

namespace ledgora {
class TComponent;
class TzvDatabase;
}  // namespace ledgora

namespace ledgora::sql {

class TExpression;
class TSelectStatement;
class TTessarineASTNode;
class TRowSourceCreator;

class TQueryTreeBuilder {
 public:
  explicit TQueryTreeBuilder(TComponent* QueryOwner) : FQueryOwner(QueryOwner) {}

  // Builds and resolves the SELECT of the syntax tree; the caller owns the result. The row
  // sources come from Creator, or from the process registry's active creator when none is
  // given. On any error nothing is returned and everything built is freed.
  std::unique_ptr<TSelectStatement> BuildSelectStatement(TTessarineASTNode* Node, TzvDatabase* Database,
                                                         bool CheckPermissions, const String& ParentQueryID,
                                                         bool CompatibilityMode, bool ODBCMode, bool AllowEnumDesc,
                                                         TRowSourceCreator* Creator = nullptr);
  // The query-tree expression of a parsed search condition, in the current statement.
  TExpression* BuildCondition(TTessarineASTNode* Node);

  Integer GetAnonParamsCount() const { return FAnonParamsCount; }

 private:
  friend class TBuildWalk;
  TComponent* FQueryOwner;
  bool FCheckPermissions = false;
  Integer FAnonParamsCount = 0;  // "?" parameters met over the builder's life
};

// Parses SqlText as a search condition and builds it in the current statement; text that does
// not parse raises the parser's error, never a partial tree.
TExpression* CreateCondition(const String& SqlText);

}  // namespace ledgora::sql
