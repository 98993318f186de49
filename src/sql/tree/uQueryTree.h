// The query tree's node base and its expression base.
//
// Ownership: an expression is not owned by its parent. Each one enters the free list of the
// statement that is current when it is made (the top of the process's statement stack) and is
// freed with that statement; replacing a node only marks it Detached. A node owns its column,
// its value and working buffers and its caches.
//
// Caches: the identity text (ToText) and the data size fill on first use; Assign, ReplaceNode
// and ReplaceNodeAll clear the caches of the node they change; callers that edit a subtree in
// other ways clear the caches of the nodes above it.
#pragma once

#include <memory>
#include <vector>

#include "Set.h"
#include "Types.h"
#include "Variant.h"
#include "uSqlFieldType.h"

namespace ledgora {
class TField;
class TFieldDef;
}  // namespace ledgora

namespace ledgora::sql {

class TColumn;
class TResultSet;
class TTable;
class TTableList;

class TSqlTreeNode {
 public:
  TSqlTreeNode() = default;
  TSqlTreeNode(const TSqlTreeNode&) = delete;
  TSqlTreeNode& operator=(const TSqlTreeNode&) = delete;
  virtual ~TSqlTreeNode();

  // Multi-line debug dump, one space of indentation per level, CR LF between lines.
  virtual String ToString(Integer Level, const String& Id) const = 0;
  virtual String ToSqlText() const { return String(); }

  TSqlTreeNode* GetParent() const { return FParent; }
  void SetParent(TSqlTreeNode* Value) { FParent = Value; }
  bool GetDetached() const { return FDetached; }
  void SetDetached(bool Value) { FDetached = Value; }

 private:
  TSqlTreeNode* FParent = nullptr;
  bool FDetached = false;
};

class TExpression;

// What a statement needs to own the expressions made while it is current.
class TSqlStatementBase : public TSqlTreeNode {
 public:
  TSqlStatementBase();  // pushes itself as the current statement
  ~TSqlStatementBase() override;  // pops itself and frees its expressions

  void AddToFreeList(TExpression* Expression);
  size_t FreeListCount() const { return FFreeList.size(); }

 private:
  std::vector<TExpression*> FFreeList;
};

// The process's statement stack (statements are built on one thread at a time).
TSqlStatementBase* CurrentStatement();
void PushCurrentStatement(TSqlStatementBase* Statement);
void PopCurrentStatement(TSqlStatementBase* Statement);

enum TNodeType {
  ntLeaf, ntLeafExpression, ntOperation, ntLogicalOperation, ntAggregateFunc, ntSystemFunc, ntAggregateDistinct
};

enum TExpType {
  etValue, etQuery, etTrue, etFalse, etValueList, etAsterisk, etFunction, etLimit, etColumn, etNegate, etAdd,
  etSubtract, etMultiply, etDivide, etConcat, etNot, etEqual, etBiggerEqual, etBigger, etSmaller, etSmallerEqual,
  etBetween, etNotEqual, etLike, etSimilarTo, etAnd, etOr, etIn, etExists, etIsNull, etCount, etSum, etMin, etMax,
  etAvg, etIfNull, etConvert, etCaseWhen, etCaseElse, etExtract, etPosition, etTrim, etSubString, etNullIf, etCase,
  etCoalesce
};
constexpr int ExpTypeCount = etCoalesce + 1;

enum TAggregateSpec { asSelf, asNone, asLeft, asRight, asBoth, asFuncParam };

enum TCompatibiltyMode { cmDBIsam, cmODBC };
using TCompatibiltyModes = Set<TCompatibiltyMode, 8>;

// Data-type classes and the rules by which operands meet.
bool IsNumericType(TFieldType T);
bool IsStringType(TFieldType T);
bool IsDateTimeType(TFieldType T);
bool AreTypesComparable(TFieldType A, TFieldType B);
bool CanConvertType(TFieldType From, TFieldType To);
TFieldType ResultTypeOf(TFieldType A, TFieldType B);

const String& NodeTypeName(TNodeType Type);
const String& ExpTypeName(TExpType Type);
const String& ExpTypeSymbol(TExpType Type);  // empty where the kind has no symbol
const String& QuantifierName(int Index);
const String& UnionTypeName(int Index);
const String& JoinTypeName(int Index);
const String& TableTypeName(int Index);
const String& HintTypeName(int Index);

// One bind parameter as the caller hands it: a name, a data type and a value.
struct TSqlParam {
  String Name;
  TFieldType DataType = ftUnknown;
  Variant Value;  // Null for a parameter without a value
};

class TExpression : public TSqlTreeNode {
 public:
  // Enters the free list of the current statement; there must be one.
  TExpression();
  TExpression(TNodeType NodeType, TExpType ExpType, TFieldType DataType = ftUnknown);
  ~TExpression() override;

  String ToString(Integer Level, const String& Id) const override;
  // The identity text by which lists key and compare expressions; not SQL.
  virtual String ToText() const;

  // Attaches a child: the left slot when empty, else the right one.
  virtual void Assign(TExpression* Expression);
  // Replaces one direct child (New may be none); Old is marked Detached.
  virtual void ReplaceNode(TExpression* Old, TExpression* New);
  // The operands a subclass holds beside Left and Right (arguments, clauses, list values).
  virtual void AddOtherOperands(std::vector<TExpression*>&) const {}
  // Left, right and the other operands that are set.
  std::vector<TExpression*> GetOperands() const;
  // Every child slot of the subtree that holds Old is set to New.
  void ReplaceNodeAll(TExpression* Old, TExpression* New);
  void ClearCaches() const;

  bool GetHasBindVariable() const;
  bool GetHasUnboundVariable() const;
  bool GetBindNeedsRebuild() const;
  bool GetHasIsNullExpr() const;
  bool GetHasSubQuery() const;
  TExpression* GetAggDistinctExpression();
  // ---- resolution ----
  // Binds the unbound column references of the subtree to the tables (the first that has the
  // field, or a dictionary alias of it, under the written table name); with DoCheck an
  // unqualified name found in two tables raises "Ambiguous column reference: %s".
  virtual void ResolveTables(const TTableList& Tables, bool DoCheck);
  void CheckColumns(const TTableList& Tables);
  // Copies a field definition's description into this node and its column.
  void SetColumnTableAttributes(const TFieldDef& FieldDef, TField* Field, TTable* Table);
  // Every plain column leaf of the subtree, all occurrences, in tree order.
  std::vector<TExpression*> GetColumnNodes() const;
  // Every sub-query expression of the subtree.
  std::vector<TExpression*> GetSubQueryExpressions() const;
  // Every plain column leaf of the subtree with where it stands: inside an aggregate, and
  // whether that (nearest) aggregate stands inside a CASE. One walk, whatever the depth.
  struct TColumnPlace {
    TExpression* Column;
    bool InAggregate;
    bool AggregateInCase;
  };
  std::vector<TColumnPlace> GetColumnPlaces() const;
  // Gives every node of the subtree a data type, inserting conversions where operands differ;
  // raises DataTypeMismatchException for operands that cannot meet.
  virtual void ResolveTypes(TCompatibiltyModes CompatibilityMode, bool AllowEnumDesc);
  // Puts a conversion to ConvertTo in this node's place (a conversion node changes its type).
  virtual void AddCast(TFieldType ConvertTo);
  // Locates aggregates: asSelf for an aggregate, else where aggregates sit below.
  virtual void ResolveAggregate();
  // Raises for a plain column that no table resolved; true otherwise.
  virtual bool CheckResolved();
  // Widens comparisons of a nullable string or date operand with an empty value (or an open
  // parameter) so that NULL rows take part, as the empty value does.
  virtual void ResolveNullIssues();
  // No column below, and not an aggregate.
  bool GetIsLiteral() const;
  // A deep copy of the subtree, without a parent: each node of its own class with its base
  // fields, column and value, its operands (arguments, clauses, list values) copied too.
  TExpression* CloneTree() const;
  // A new node of this node's class carrying the fields the class adds; operands not copied.
  virtual TExpression* NewOfSameKind() const { return new TExpression(); }
  // Gives Copy copies of the operands this class holds beside Left and Right.
  virtual void CopyOtherOperandsTo(TExpression*) const {}
  static TFieldType ResultTypeOfOperands(const TExpression* Left, const TExpression* Right);

  // Binds every parameter whose name matches VariableSpec (any case; the last one wins).
  void BindParams(const std::vector<TSqlParam>& Params, bool ResetTypes);
  void ResetTypes();

  // The evaluator's buffer: DataSize bytes, at least 32 for ftString and 64 for ftWideString.
  void EnsureEvaluationBuffer();
  Byte* GetEvaluationBuffer() { return FEvaluationBuffer.data(); }
  Integer GetEvaluationBufferSize() const { return static_cast<Integer>(FEvaluationBuffer.size()); }

  // ---- selectivity ----
  // The estimated fraction (0 to 1) of rows for which the predicate holds, with respect to one
  // table of a join when Relation is given; -1 for not known. A selectivity hint wins.
  virtual double GetSelectivityForTable(const TTable* Relation) const;
  virtual double EstimateSelectivity() const { return GetSelectivityForTable(nullptr); }
  double GetSelectivity() const { return FSelectivityOverride != -1 ? FSelectivityOverride : EstimateSelectivity(); }
  // The estimate for an equality: unique single-field indexes, table sizes, the dictionary.
  double GetEqualitySelectivity(const TTable* Relation) const;

  // Predicate helpers.
  static void AddExpressionToPredicate(TExpression*& Predicate, TExpression* Expression);
  static void RemoveExpressionFromPredicate(TExpression*& Predicate, TExpression* Expression);

  TExpression* GetLeft() const { return FLeft; }
  TExpression* GetRight() const { return FRight; }
  TNodeType GetNodeType() const { return FNodeType; }
  void SetNodeType(TNodeType Value) { FNodeType = Value; }
  TExpType GetExpType() const { return FExpType; }
  void SetExpType(TExpType Value) { FExpType = Value; }
  TFieldType GetDataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  // The cached size, else computed from the column, value, operands or type and cached.
  virtual Integer GetDataSize() const;
  // The number domain the value carries: the column's, else the combination of the operands'
  // (a foreign-currency amount wins over a plain one); empty for a user conversion and COUNT.
  virtual String GetDomainName() const;
  // A column below may not be read by the user under the dictionary's field security.
  virtual bool GetUnviewable() const;
  void SetDataSize(Integer Value) { FDataSize = Value; }
  // For a string type the character count (data size less one, halved for wide text); else 0.
  Integer GetFieldSize() const;
  TColumn* GetColumn() const { return FColumn.get(); }
  void SetColumn(std::unique_ptr<TColumn> Value);
  const String& GetVariableSpec() const { return FVariableSpec; }
  void SetVariableSpec(const String& Value) { FVariableSpec = Value; }
  const Byte* GetPValueData() const { return FValueData.empty() ? nullptr : FValueData.data(); }
  // The value of a literal or bound parameter as an engine value of DataType.
  void SetValueData(const void* Data, Integer Size);
  void ClearValueData() { FValueData.clear(); }
  TAggregateSpec GetAggregateSpec() const { return FAggregateSpec; }
  void SetAggregateSpec(TAggregateSpec Value) { FAggregateSpec = Value; }
  bool GetIsAggregate() const { return FAggregateSpec != asNone; }
  double GetSelectivityOverride() const { return FSelectivityOverride; }
  void SetSelectivityOverride(double Value) { FSelectivityOverride = Value; }
  bool GetImplicitCreation() const { return FImplicitCreation; }
  void SetImplicitCreation(bool Value) { FImplicitCreation = Value; }
  bool GetHasAlias() const { return FHasAlias; }
  void SetHasAlias(bool Value) { FHasAlias = Value; }
  Integer GetValueIndex() const { return FValueIndex; }
  void SetValueIndex(Integer Value) { FValueIndex = Value; }
  const TResultSet* GetValueRowSet() const { return FValueRowSet; }
  void SetValueRowSet(const TResultSet* Value) { FValueRowSet = Value; }
  Integer GetSubQueryId() const { return FSubQueryId; }
  void SetSubQueryId(Integer Value) { FSubQueryId = Value; }

 protected:
  // Replaces Old in a subclass's operand list (removes it when New is none), New taking this
  // node as parent; false when Old is not in the list.
  bool ReplaceInOperandList(std::vector<TExpression*>& List, TExpression* Old, TExpression* New);
  Integer GetCachedDataSize() const { return FDataSize; }  // 0 while not known
  // The identity text of this node around its left operand's text: what comes before it and
  // what follows it.
  String TextHead() const;
  String TextTail() const;
  // The value text of a literal as the dump and the identity text show it.
  String ValueText() const;
  bool HasBoundValueOrNoVariable() const { return FVariableSpec.empty() || !FValueData.empty(); }

  TExpression* FLeft = nullptr;
  TExpression* FRight = nullptr;

 private:
  void Init();
  bool AnyInTree(bool (*Test)(const TExpression&)) const;

  double FSelectivityOverride = -1;  // -1 none
  TNodeType FNodeType = ntLeaf;
  TExpType FExpType = etValue;
  TFieldType FDataType = ftUnknown;
  bool FImplicitCreation = false;
  bool FHasAlias = false;
  Integer FSubQueryId = 0;
  Integer FValueIndex = -1;
  const TResultSet* FValueRowSet = nullptr;  // the row set FValueIndex was found in; not owned
  mutable Integer FDataSize = 0;  // 0 not yet known
  TAggregateSpec FAggregateSpec = asNone;
  String FVariableSpec;   // bind parameter name without the colon
  std::vector<Byte> FValueData;
  std::vector<Byte> FEvaluationBuffer;
  std::unique_ptr<TColumn> FColumn;
  mutable String FText;   // cache of ToText
};

}  // namespace ledgora::sql
