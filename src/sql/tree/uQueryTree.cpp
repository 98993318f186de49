// Node base, statement stack and the structure, binding and buffers of expressions.
// The two text forms (debug dump and identity text) are in uQueryTree_Text.cpp.
#include "uQueryTree.h"

#include <algorithm>

#include "Strings.h"
#include "SysUtils.h"
#include "uColumn.h"
#include "uQueryExceptions.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

namespace {

constexpr const char* UnitName = "uQueryTree";

// Statements are built and run on one request thread at a time; each thread keeps its own
// stack so that concurrent requests of a pooled host never see each other's statement.
std::vector<TSqlStatementBase*>& StatementStack() {
  thread_local std::vector<TSqlStatementBase*> stack;
  return stack;
}

const String& NameAt(const std::vector<String>& Names, int Index) {
  static const String empty;
  return Index >= 0 && static_cast<size_t>(Index) < Names.size() ? Names[static_cast<size_t>(Index)] : empty;
}

std::vector<String> ExpTypeNameList() {
  return {u"Value",      u"Query",     u"True",     u"False",        u"ValueList",   u"Asterisk", u"Function",
          u"Limit",      u"Column",    u"Negate",   u"Add",          u"Subtract",    u"Multiply", u"Divide",
          u"Concat",     u"Not",       u"Equal",    u"BiggerEqual",  u"Bigger",      u"Smaller",  u"SmallerEqual",
          u"Between",    u"NotEqual",  u"Like",     u"SimilarTo",    u"And",         u"Or",       u"In",
          u"Exists",     u"IsNull",    u"Count",    u"Sum",          u"Min",         u"Max",      u"Avg",
          u"IfNull",     u"Convert",   u"CaseWhen", u"CaseElse",     u"Extract",     u"Position", u"Trim",
          u"SubString",  u"NullIf",    u"Case",     u"Coalesce"};
}

// The symbols: none for the first nine kinds, signs for arithmetic and comparisons, the
// kind's own word from Negate on otherwise.
std::vector<String> ExpTypeSymbolList() {
  std::vector<String> s = ExpTypeNameList();
  for (int i = etValue; i <= etColumn; ++i)
    if (i != etTrue && i != etFalse) s[static_cast<size_t>(i)].clear();
  s[etAdd] = u"+";
  s[etSubtract] = u"-";
  s[etMultiply] = u"*";
  s[etDivide] = u"/";
  s[etConcat] = u"||";
  s[etEqual] = u"=";
  s[etBiggerEqual] = u">=";
  s[etBigger] = u">";
  s[etSmaller] = u"<";
  s[etSmallerEqual] = u"<=";
  s[etNotEqual] = u"<>";
  return s;
}

}  // namespace

const String& NodeTypeName(TNodeType Type) {
  static const std::vector<String> names = {u"Leaf",         u"LeafExp",        u"Operation",
                                            u"Logical Op",   u"Aggregate Func", u"System Func",
                                            u"Aggregate Distinct"};
  return NameAt(names, Type);
}
const String& ExpTypeName(TExpType Type) {
  static const std::vector<String> names = ExpTypeNameList();
  return NameAt(names, Type);
}
const String& ExpTypeSymbol(TExpType Type) {
  static const std::vector<String> names = ExpTypeSymbolList();
  return NameAt(names, Type);
}
const String& QuantifierName(int Index) {
  static const std::vector<String> names = {u"", u"Any", u"Some", u"All"};
  return NameAt(names, Index);
}
const String& UnionTypeName(int Index) {
  static const std::vector<String> names = {u"No Union",      u"Union",  u"Union All", u"Intersect",
                                            u"Intersect All", u"Except", u"Except All"};
  return NameAt(names, Index);
}
const String& JoinTypeName(int Index) {
  static const std::vector<String> names = {u"Inner", u"Full Outer", u"Left Outer", u"Right Outer", u"Cross"};
  return NameAt(names, Index);
}
const String& TableTypeName(int Index) {
  static const std::vector<String> names = {u"System Table", u"Custom Table", u"System Sub Query"};
  return NameAt(names, Index);
}
const String& HintTypeName(int Index) {
  static const std::vector<String> names = {u"No Join Swap", u"No Cross Join Resolve", u"Date/Period Expansion",
                                            u"Exclude Index", u"Force Index"};
  return NameAt(names, Index);
}

TSqlTreeNode::~TSqlTreeNode() = default;

// ---- statements and their free lists ----

TSqlStatementBase::TSqlStatementBase() { PushCurrentStatement(this); }

TSqlStatementBase::~TSqlStatementBase() {
  auto& stack = StatementStack();
  if (std::find(stack.begin(), stack.end(), this) != stack.end()) PopCurrentStatement(this);
  for (TExpression* e : FFreeList) delete e;
}

void TSqlStatementBase::AddToFreeList(TExpression* Expression) { FFreeList.push_back(Expression); }

TSqlStatementBase* CurrentStatement() {
  auto& stack = StatementStack();
  return stack.empty() ? nullptr : stack.back();
}

void PushCurrentStatement(TSqlStatementBase* Statement) {
  auto& stack = StatementStack();
  auto it = std::find(stack.begin(), stack.end(), Statement);
  // Already stacked: it becomes current again.
  if (it != stack.end()) stack.erase(it);
  stack.push_back(Statement);
}

void PopCurrentStatement(TSqlStatementBase* Statement) {
  auto& stack = StatementStack();
  auto it = std::find(stack.begin(), stack.end(), Statement);
  if (it == stack.end()) SqlAssertionFailed(u"Assertion failure", UnitName, __LINE__);
  stack.erase(it);
}

// ---- expressions ----

TExpression::TExpression() { Init(); }

TExpression::TExpression(TNodeType NodeType, TExpType ExpType, TFieldType DataType)
    : FNodeType(NodeType), FExpType(ExpType), FDataType(DataType) {
  Init();
}

void TExpression::Init() {
  TSqlStatementBase* owner = CurrentStatement();
  if (!owner) SqlAssertionFailed(u"Expression created without a current statement", UnitName, __LINE__);
  owner->AddToFreeList(this);
}

TExpression::~TExpression() = default;

void TExpression::ClearCaches() const { FText.clear(); }

void TExpression::Assign(TExpression* Expression) {
  if (!FLeft)
    FLeft = Expression;
  else if (!FRight)
    FRight = Expression;
  else
    SqlAssertionFailed(u"Cannot assign to expression as child nodes are full.", UnitName, __LINE__);
  if (Expression) Expression->SetParent(this);
  ClearCaches();
}

void TExpression::ReplaceNode(TExpression* Old, TExpression* New) {
  if (FLeft == Old)
    FLeft = New;
  else if (FRight == Old)
    FRight = New;
  else
    SqlAssertionFailed(u"Replace Node failed, was not found in Expression", UnitName, __LINE__);
  if (New) New->SetParent(this);
  if (Old) Old->SetDetached(true);
  ClearCaches();
}

void TExpression::ReplaceNodeAll(TExpression* Old, TExpression* New) {
  // Iterative so that very deep trees (long chains of AND or OR) cannot exhaust the stack.
  std::vector<TExpression*> work{this};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    e->ClearCaches();
    for (TExpression** slot : {&e->FLeft, &e->FRight}) {
      if (*slot == Old)
        *slot = New;
      else if (*slot)
        work.push_back(*slot);
    }
  }
}

bool TExpression::ReplaceInOperandList(std::vector<TExpression*>& List, TExpression* Old, TExpression* New) {
  auto it = std::find(List.begin(), List.end(), Old);
  if (it == List.end()) return false;
  if (New) {
    *it = New;
    New->SetParent(this);
  } else {
    List.erase(it);
  }
  if (Old) Old->SetDetached(true);
  ClearCaches();
  return true;
}

std::vector<TExpression*> TExpression::GetOperands() const {
  std::vector<TExpression*> out;
  if (FLeft) out.push_back(FLeft);
  if (FRight) out.push_back(FRight);
  AddOtherOperands(out);
  return out;
}

bool TExpression::AnyInTree(bool (*Test)(const TExpression&)) const {
  std::vector<const TExpression*> work{this};
  std::vector<TExpression*> others;
  while (!work.empty()) {
    const TExpression* e = work.back();
    work.pop_back();
    if (Test(*e)) return true;
    others.clear();
    e->AddOtherOperands(others);
    for (TExpression* o : others)
      if (o) work.push_back(o);
    if (e->FRight) work.push_back(e->FRight);
    if (e->FLeft) work.push_back(e->FLeft);
  }
  return false;
}

bool TExpression::GetHasBindVariable() const {
  return AnyInTree([](const TExpression& e) { return !e.FVariableSpec.empty(); });
}

bool TExpression::GetHasUnboundVariable() const {
  return AnyInTree([](const TExpression& e) { return !e.FVariableSpec.empty() && e.FValueData.empty(); });
}

bool TExpression::GetBindNeedsRebuild() const {
  return AnyInTree([](const TExpression& e) { return !e.FVariableSpec.empty() && e.FDataType == ftUnknown; });
}

bool TExpression::GetHasIsNullExpr() const {
  return AnyInTree([](const TExpression& e) { return e.FExpType == etIsNull; });
}

bool TExpression::GetHasSubQuery() const {
  return AnyInTree([](const TExpression& e) { return e.FExpType == etQuery; });
}

TExpression* TExpression::GetAggDistinctExpression() {
  std::vector<TExpression*> work{this};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    if (e->FNodeType == ntAggregateDistinct) return e;
    if (e->FRight) work.push_back(e->FRight);
    if (e->FLeft) work.push_back(e->FLeft);
  }
  return nullptr;
}

void TExpression::ResetTypes() {
  std::vector<TExpression*> work{this};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    if (e->FNodeType != ntLeaf && e->FExpType != etConvert) e->FDataType = ftUnknown;
    e->FText.clear();
    if (e->FRight) work.push_back(e->FRight);
    if (e->FLeft) work.push_back(e->FLeft);
  }
}

namespace {

// The parameter's value in the kind whose payload is the engine value of Type.
Variant ParamValueFor(TFieldType Type, const Variant& V) {
  switch (Type) {
    case ftString: return Variant(StringToAnsi(VarToStr(V)));
    case ftWideString: return Variant(VarToStr(V));
    case ftSmallint: return VarAsType(V, varSmallint);
    case ftInteger:
    case ftAutoInc: return VarAsType(V, varInteger);
    case ftWord: return VarAsType(V, varWord);
    case ftBoolean: return VarAsType(V, varBoolean);
    case ftFloat:
    case ftCurrency: return VarAsType(V, varDouble);
    case ftDate:
    case ftTime:
    case ftDateTime: return VarAsType(V, varDate);
    case ftLargeint: return VarAsType(V, varInt64);
    case ftShortint: return VarAsType(V, varShortInt);
    default: return V;
  }
}

}  // namespace

void TExpression::BindParams(const std::vector<TSqlParam>& Params, bool AResetTypes) {
  if (AResetTypes) ResetTypes();
  std::vector<TExpression*> work{this};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    if (!e->FVariableSpec.empty()) {
      for (const TSqlParam& p : Params) {
        if (!SameText(p.Name, e->FVariableSpec)) continue;
        e->FDataType = p.DataType;
        e->FValueData.clear();
        e->FDataSize = 0;
        e->FText.clear();
        // A parameter without a type or a value leaves the node unbound.
        if (p.DataType == ftUnknown || VarIsNull(p.Value) || VarIsEmpty(p.Value)) continue;
        String text = (p.DataType == ftString || p.DataType == ftWideString) ? VarToStr(p.Value) : String();
        Integer size = p.DataType == ftString       ? static_cast<Integer>(StringToAnsi(text).size()) + 1
                       : p.DataType == ftWideString ? static_cast<Integer>(text.size() + 1) * 2
                                                    : SqlDataTypeSize(p.DataType);
        e->FDataSize = size;
        e->FValueData.assign(static_cast<size_t>(size), 0);
        if ((p.DataType == ftString || p.DataType == ftWideString) && text.empty()) continue;
        VariantToSqlValue(ParamValueFor(p.DataType, p.Value), e->FValueData.data(), p.DataType, size);
      }
    }
    if (e->FRight) work.push_back(e->FRight);
    if (e->FLeft) work.push_back(e->FLeft);
  }
}

void TExpression::EnsureEvaluationBuffer() {
  Integer size = GetDataSize();
  if (size == 0) SqlAssertionFailed(u"Data size for expression invalid", UnitName, __LINE__);
  if (FDataType == ftString) size = std::max(size, 32);
  if (FDataType == ftWideString) size = std::max(size, 64);
  if (size != GetEvaluationBufferSize()) FEvaluationBuffer.assign(static_cast<size_t>(size), 0);
}

Integer TExpression::GetFieldSize() const {
  if (FDataType == ftString) return GetDataSize() - 1;
  if (FDataType == ftWideString) return GetDataSize() / 2 - 1;
  return 0;
}

void TExpression::SetColumn(std::unique_ptr<TColumn> Value) {
  FColumn = std::move(Value);
  ClearCaches();
}

void TExpression::SetValueData(const void* Data, Integer Size) {
  const auto* p = static_cast<const Byte*>(Data);
  FValueData.assign(p, p + Size);
  ClearCaches();
}

void TExpression::AddExpressionToPredicate(TExpression*& Predicate, TExpression* Expression) {
  if (!Predicate) {
    Predicate = Expression;
    return;
  }
  auto* conj = new TExpression(ntOperation, etAnd, ftBoolean);
  conj->Assign(Predicate);
  conj->Assign(Expression);
  Predicate = conj;
}

void TExpression::RemoveExpressionFromPredicate(TExpression*& Predicate, TExpression* Expression) {
  auto* parent = dynamic_cast<TExpression*>(Expression->GetParent());
  if (!parent) {
    Predicate = nullptr;
    return;
  }
  parent->ReplaceNode(Expression, nullptr);
  TExpression* rest = parent->FLeft ? parent->FLeft : parent->FRight;
  if (auto* grand = dynamic_cast<TExpression*>(parent->GetParent())) {
    grand->ReplaceNode(parent, rest);
  } else {
    Predicate = rest;
    if (rest) rest->SetParent(nullptr);
  }
}

}  // namespace ledgora::sql
