// Function call nodes.
#include "uFunctionExpression.h"

#include "uFunctionRegistry.h"
#include "uQueryExceptions.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

TFunctionExpression::TFunctionExpression(const String& Name) : TExpression(ntLeafExpression, etFunction), FName(Name) {}

void TFunctionExpression::AddArgument(TExpression* Argument) {
  FArguments.push_back(Argument);
  if (Argument) Argument->SetParent(this);
  ClearCaches();
}

void TFunctionExpression::ReplaceNode(TExpression* Old, TExpression* New) {
  for (size_t i = 0; i < FArguments.size(); ++i) {
    if (FArguments[i] != Old) continue;
    if (!New && i + 1 != FArguments.size()) throw ZervaneSqlException(u"Can only replace last argument");
    if (New)
      FArguments[i] = New;
    else
      FArguments.pop_back();
    if (New) New->SetParent(this);
    Old->SetDetached(true);
    ClearCaches();
    return;
  }
  TExpression::ReplaceNode(Old, New);
}

void TFunctionExpression::AddOtherOperands(std::vector<TExpression*>& Out) const {
  for (TExpression* a : FArguments)
    if (a) Out.push_back(a);
}

void TFunctionExpression::CopyOtherOperandsTo(TExpression* Copy) const {
  auto* call = static_cast<TFunctionExpression*>(Copy);
  for (TExpression* a : FArguments) call->AddArgument(a ? a->CloneTree() : nullptr);
}

Integer TFunctionExpression::GetDataSize() const {
  if (GetCachedDataSize() != 0) return GetCachedDataSize();
  if (GetDataType() == ftUnknown || !TFunctionRegistry::GetRegistry().Exists(FName)) return TExpression::GetDataSize();
  Integer size = TFunctionRegistry::GetRegistry().GetFunctionReturnDataSize(FName, FArguments);
  return size > 0 ? size : TExpression::GetDataSize();
}

void TFunctionExpression::ResolveCallTypes() {
  TFunctionRegistry& r = TFunctionRegistry::GetRegistry();
  if (!r.Exists(FName)) throw InvalidFunctionException(FName);
  const Integer count = static_cast<Integer>(FArguments.size());
  if (count < r.GetMinimumArguments(FName) || count > r.GetArgumentCount(FName))
    throw WrongNumberOfArguments(FName, r.GetMinimumArguments(FName), r.GetArgumentCount(FName), count);
  for (TExpression* a : FArguments)
    if (a->GetDataType() == ftUnknown && a->GetHasBindVariable()) return;
  bool counting = false, allAnsi = true;
  for (Integer i = 0; i < count; ++i) {
    TExpression* a = FArguments[static_cast<size_t>(i)];
    const TFieldType declared = r.GetFunctionArgumentType(FName, i), actual = a->GetDataType();
    if (!AreTypesComparable(actual, declared)) throw WrongArgumentType(FName, declared, {a->ToText(), actual});
    if (declared == ftWideString && IsStringType(actual)) {
      counting = true;
      allAnsi = allAnsi && actual == ftString;
    }
    if (actual != declared) {
      a->SetParent(this);
      a->AddCast(declared);
    }
  }
  r.ValidateArguments(FName, FArguments);
  SetDataType(r.GetFunctionReturnType(FName));
  SetDataSize(0);
  ClearCaches();
  // A text function over 8-bit text only yields 8-bit text.
  if (GetDataType() == ftWideString && counting && allAnsi) AddCast(ftString);
}

String TFunctionExpression::ToString(Integer Level, const String& Id) const {
  String s = TExpression::ToString(Level, Id) + u" " + FName;
  if (FArguments.empty()) return s;
  s += u"\r\n" + IndentSpaces(Level + 1) + u"Arguments";
  for (const TExpression* a : FArguments)
    if (a) s += a->ToString(Level + 2, String());
  return s;
}

String TFunctionExpression::ToText() const {
  String s = FName + u"(";
  for (size_t i = 0; i < FArguments.size(); ++i) {
    if (i) s += u", ";
    if (FArguments[i]) s += FArguments[i]->ToText();
  }
  return s + u")";
}

}  // namespace ledgora::sql
