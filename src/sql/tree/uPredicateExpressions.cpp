// BETWEEN and IN value lists.
#include "uPredicateExpressions.h"

#include <algorithm>

#include "uQueryExceptions.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

TBetweenExpression::TBetweenExpression() : TExpression(ntLogicalOperation, etBetween, ftBoolean) {}

void TBetweenExpression::SetOperand(TExpression* Value) {
  FOperand = Value;
  if (Value) Value->SetParent(this);
  ClearCaches();
}

void TBetweenExpression::ReplaceNode(TExpression* Old, TExpression* New) {
  if (Old != FOperand) return TExpression::ReplaceNode(Old, New);
  SetOperand(New);
  Old->SetDetached(true);
}

void TBetweenExpression::AddOtherOperands(std::vector<TExpression*>& Out) const {
  if (FOperand) Out.push_back(FOperand);
}

void TInValueListExpression::ReplaceNode(TExpression* Old, TExpression* New) {
  if (!ReplaceInOperandList(FInList, Old, New)) TExpression::ReplaceNode(Old, New);
}

void TInValueListExpression::AddOtherOperands(std::vector<TExpression*>& Out) const {
  Out.insert(Out.end(), FInList.begin(), FInList.end());
}

String TBetweenExpression::ToText() const {
  auto text = [](const TExpression* E) { return E ? E->ToText() : String(); };
  return text(FOperand) + u" between " + text(GetLeft()) + u" and " + text(GetRight());
}

TInValueListExpression::TInValueListExpression() : TExpression(ntLeafExpression, etValueList) {}

void TInValueListExpression::AddValue(TExpression* Value) {
  FInList.push_back(Value);
  if (Value) Value->SetParent(this);
  ClearCaches();
}

String TInValueListExpression::ToText() const {
  String s = u"(";
  for (size_t i = 0; i < FInList.size(); ++i) {
    if (i) s += u", ";
    s += FInList[i]->ToText();
  }
  return s + u")";
}

String TBetweenExpression::ToString(Integer Level, const String& Id) const {
  String s = TExpression::ToString(Level, Id);
  if (FOperand) s += FOperand->ToString(Level + 1, u"operand[");
  size_t bracket = s.find(u']');
  if (bracket != String::npos)
    s.insert(bracket + 1, String(LeftExclusive ? u" [>]" : u" [>=]") + (RightExclusive ? u" [<]" : u" [<=]"));
  return s + u"\r\n" + IndentSpaces(Level + 2) + u"]";
}

String TInValueListExpression::ToString(Integer Level, const String& Id) const {
  String s = TExpression::ToString(Level, Id) + u" " + DataTypeDisplayName(GetDataType());
  for (const TExpression* v : FInList) s += v->ToString(Level + 1, String());
  return s;
}

void TInValueListExpression::ResolveListTypes() {
  for (TExpression* v : FInList) {
    if (v->GetDataType() == ftUnknown) continue;
    if (GetDataType() == ftUnknown) {
      SetDataType(v->GetDataType());
    } else if (!AreTypesComparable(GetDataType(), v->GetDataType())) {
      auto* parent = dynamic_cast<TExpression*>(GetParent());
      throw DataTypeMismatchException(ExpTypeSymbol(parent ? parent->GetExpType() : etIn), GetDataType(),
                                      {v->ToText(), v->GetDataType()});
    }
  }
  SetDataSize(0);
  ClearCaches();
}

void TInValueListExpression::AddCast(TFieldType ConvertTo) {
  for (TExpression*& v : FInList) {
    if (v->GetDataType() == ConvertTo) continue;
    auto* cast = new TExpression(ntSystemFunc, etConvert, ConvertTo);
    cast->SetImplicitCreation(true);
    cast->SetParent(this);
    cast->Assign(v);
    v = cast;
  }
  SetDataType(ConvertTo);
  SetDataSize(0);
  ClearCaches();
}

TExpression* TBetweenExpression::NewOfSameKind() const {
  auto* copy = new TBetweenExpression();
  copy->LeftExclusive = LeftExclusive;
  copy->RightExclusive = RightExclusive;
  return copy;
}

void TBetweenExpression::CopyOtherOperandsTo(TExpression* Copy) const {
  if (FOperand) static_cast<TBetweenExpression*>(Copy)->SetOperand(FOperand->CloneTree());
}

void TInValueListExpression::CopyOtherOperandsTo(TExpression* Copy) const {
  auto* copy = static_cast<TInValueListExpression*>(Copy);
  for (TExpression* v : FInList) copy->AddValue(v->CloneTree());
}

}  // namespace ledgora::sql
