// Resolution of expressions that needs no table: data types and conversions, aggregates,
// unresolved columns, data sizes and the widening of comparisons with empty values to NULL
// rows. The walks are iterative (children before their node) so that very long sums or chains
// of conditions cannot exhaust the stack.
#include <algorithm>
#include <cstring>

#include "SysUtils.h"
#include "uCaseConvertExpressions.h"
#include "uColumn.h"
#include "uPredicateExpressions.h"
#include "uSelectStatement.h"
#include "uFunctionExpression.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

namespace {

// The nodes of a subtree with every node after its children (left subtree first).
std::vector<TExpression*> PostOrder(TExpression* Root) {
  std::vector<TExpression*> out, work{Root};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    out.push_back(e);
    if (e->GetLeft()) work.push_back(e->GetLeft());
    if (e->GetRight()) work.push_back(e->GetRight());
    std::vector<TExpression*> others;
    e->AddOtherOperands(others);
    for (TExpression* o : others)
      if (o && o != e->GetLeft() && o != e->GetRight()) work.push_back(o);
  }
  std::reverse(out.begin(), out.end());  // right subtree pushed last, so reversing puts left first
  return out;
}

bool IsIntegerType(TFieldType T) {
  return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint || T == ftShortint;
}

bool UntypedBind(const TExpression* E) {
  return E && E->GetDataType() == ftUnknown && E->GetHasBindVariable();
}

TSqlOperandInfo Info(const TExpression* E) { return {E ? E->ToText() : String(), E ? E->GetDataType() : ftUnknown}; }

// Casts whichever operand differs from Type: the right one when the left already has it.
void CastToCommon(TExpression* L, TExpression* R, TFieldType Type) {
  if (L->GetDataType() == Type) {
    if (R->GetDataType() != Type) R->AddCast(Type);
  } else {
    L->AddCast(Type);
    if (R->GetDataType() != Type) R->AddCast(Type);
  }
}

// A Boolean compared with a text literal starting Y, T, N or F (any case): the first character
// of the literal's value, else 0.
char16_t BooleanLetter(const TExpression* Boolean, const TExpression* Literal) {
  if (!Boolean || !Literal || Boolean->GetDataType() != ftBoolean || Literal->GetDataType() != ftString ||
      !Literal->GetIsLiteral() || !Literal->GetPValueData())
    return 0;
  const char16_t c = UpCaseAscii(static_cast<unsigned char>(Literal->GetPValueData()[0]));
  return c == u'Y' || c == u'T' || c == u'N' || c == u'F' ? c : 0;
}

// Under ODBC a comparison of a Boolean with a letter becomes a truth test of the Boolean, in
// the comparison's place (as the statement's WHERE or HAVING clause when it was the whole
// clause). Every comparison operator gives the same test as equality.
bool ReplaceWithTruthTest(TExpression* E) {
  TExpression* l = E->GetLeft();
  TExpression* r = E->GetRight();
  TExpression* boolean = BooleanLetter(l, r) ? l : (BooleanLetter(r, l) ? r : nullptr);
  if (!boolean) return false;
  const char16_t letter = boolean == l ? BooleanLetter(l, r) : BooleanLetter(r, l);
  auto* test = new TExpression(ntLogicalOperation, letter == u'Y' || letter == u'T' ? etTrue : etFalse, ftBoolean);
  TSqlTreeNode* parent = E->GetParent();
  if (auto* p = dynamic_cast<TExpression*>(parent)) {
    p->ReplaceNode(E, test);
  } else if (auto* s = dynamic_cast<TSelectStatement*>(parent)) {
    if (s->GetWhereClause() == E) s->SetWhereClause(test);
    if (s->GetHavingClause() == E) s->SetHavingClause(test);
    E->SetDetached(true);
  }
  E->ReplaceNode(boolean, nullptr);
  boolean->SetDetached(false);
  test->Assign(boolean);
  return true;
}

// The bounds and the operand meet in the operand's type (a literal operand gives way to the
// bounds' type); a bound of another kind of type is a mismatch.
void ResolveBetweenTypes(TBetweenExpression& B, const String& Op) {
  TExpression* v = B.GetOperand();
  TExpression* lo = B.GetLeft();
  TExpression* hi = B.GetRight();
  if (!v || !lo || !hi || UntypedBind(lo) || UntypedBind(hi) || v->GetDataType() == ftUnknown) return;
  for (TExpression* bound : {lo, hi})
    if (bound->GetDataType() != ftUnknown && !AreTypesComparable(v->GetDataType(), bound->GetDataType()))
      throw DataTypeMismatchException(Op, v->GetDataType(), Info(bound));
  TFieldType target = v->GetDataType();
  if (v->GetIsLiteral() || target == ftVariant)
    target = ResultTypeOf(target, ResultTypeOf(lo->GetDataType(), hi->GetDataType()));
  for (TExpression* x : {lo, hi, v})
    if (x->GetDataType() != target) x->AddCast(target);
}

// LIKE and SIMILAR TO compare text with text; a variant meets the other side's type.
void ResolvePatternTypes(TExpression* L, TExpression* R, const String& Op) {
  if (L->GetDataType() == ftVariant || R->GetDataType() == ftVariant) {
    TFieldType t = ResultTypeOf(L->GetDataType(), R->GetDataType());
    if (L->GetDataType() != t)
      L->AddCast(t);
    else if (R->GetDataType() != t)
      R->AddCast(t);
  }
  if (UntypedBind(L) || UntypedBind(R)) return;
  const bool leftText = IsStringType(L->GetDataType()) || L->GetDataType() == ftVariant;
  if (!leftText || (!IsStringType(R->GetDataType()) && L->GetDataType() != ftVariant))
    throw DataTypeMismatchException(Op, String(u"AnsiString"), Info(L), Info(R));
  TFieldType t = TExpression::ResultTypeOfOperands(L, R);
  if (L->GetDataType() != ftUnknown && L->GetDataType() != t) L->AddCast(t);
  if (R->GetDataType() != ftUnknown && R->GetDataType() != t) R->AddCast(t);
}

}  // namespace

bool IsNumericType(TFieldType T) { return IsIntegerType(T) || T == ftFloat || T == ftCurrency; }
bool IsStringType(TFieldType T) { return T == ftString || T == ftFixedChar || T == ftWideString; }
bool IsDateTimeType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

bool AreTypesComparable(TFieldType A, TFieldType B) {
  if (A == B) return true;
  switch (A) {
    case ftString:
    case ftWideString: return B == ftString || B == ftWideString || B == ftVariant;
    case ftDate:
    case ftTime: return B == ftString || B == ftDateTime || B == ftWideString;
    case ftDateTime: return B == ftString || B == ftDate || B == ftTime || B == ftWideString;
    case ftVariant: return B == ftString || B == ftWideString;
    default: return IsNumericType(A) && IsNumericType(B);
  }
}

bool CanConvertType(TFieldType From, TFieldType To) {
  if (AreTypesComparable(From, To)) return true;
  switch (To) {
    case ftString:
    case ftWideString: return true;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint: return From == ftString || From == ftWideString || IsIntegerType(From);
    case ftBoolean: return IsIntegerType(From);
    case ftFloat:
    case ftCurrency:
      return From == ftString || From == ftWideString || From == ftSmallint || From == ftInteger || From == ftWord ||
             From == ftFloat || From == ftCurrency || From == ftAutoInc || From == ftLargeint;
    case ftDate:
    case ftTime:
    case ftDateTime: return IsStringType(From);
    default: return false;
  }
}

TFieldType ResultTypeOf(TFieldType A, TFieldType B) {
  if (A == B) return A;
  auto textish = [](TFieldType T) { return T == ftUnknown || T == ftString || T == ftWideString; };
  if (A == ftVariant && textish(B)) return B == ftUnknown ? ftString : B;
  if (B == ftVariant && textish(A)) return A == ftUnknown ? ftString : A;
  for (TFieldType t : {ftFloat, ftCurrency, ftLargeint, ftInteger, ftDate, ftTime, ftWideString})
    if (A == t || B == t) return t;
  return A;
}

TFieldType TExpression::ResultTypeOfOperands(const TExpression* Left, const TExpression* Right) {
  bool ll = Left->GetIsLiteral(), rl = Right->GetIsLiteral();
  if (ll == rl || Left->GetDataType() == ftVariant || Right->GetDataType() == ftVariant)
    return ResultTypeOf(Left->GetDataType(), Right->GetDataType());
  return ll ? Right->GetDataType() : Left->GetDataType();
}

bool TExpression::GetIsLiteral() const {
  return !AnyInTree([](const TExpression& e) {
    return (e.FExpType == etColumn && e.FNodeType == ntLeaf) || e.FNodeType == ntAggregateFunc ||
           e.FNodeType == ntAggregateDistinct;
  });
}

Integer TExpression::GetDataSize() const {
  if (FDataSize != 0) return FDataSize;
  Integer size = 0;
  if (FColumn && FColumn->DataSize != 0 && FNodeType != ntLeafExpression) {
    size = FColumn->DataSize;
  } else if (IsStringType(FDataType)) {
    const bool wide = FDataType == ftWideString;
    if (!FValueData.empty()) {
      size = wide ? static_cast<Integer>(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(FValueData.data())) + 1) * 2
                  : static_cast<Integer>(std::strlen(reinterpret_cast<const char*>(FValueData.data())) + 1);
    } else if (FExpType == etConvert) {
      const TExpression* from = FLeft;
      if (from && !from->FVariableSpec.empty())
        size = wide ? 510 : 255;
      else if (from && from->FDataType == ftString && wide)
        size = from->GetDataSize() * 2;
      else if (from && from->FDataType == ftWideString && !wide)
        size = from->GetDataSize() / 2;
      else
        size = from && from->GetDataSize() ? from->GetDataSize() : 255;
    } else if (FExpType == etConcat) {
      size = (FLeft ? FLeft->GetDataSize() : 0) + (FRight ? FRight->GetDataSize() : 0) - 1;
    } else if (FExpType != etValueList) {
      size = FLeft ? FLeft->GetDataSize() : 0;
    }
  } else if (FDataType != ftUnknown) {
    size = SqlDataTypeSize(FDataType);
  }
  FDataSize = size;
  return size;
}

void TExpression::AddCast(TFieldType ConvertTo) {
  if (FExpType == etConvert) {
    // Re-encode a blank width template for the new text width.
    if (!FValueData.empty() && FDataType != ConvertTo) {
      size_t blanks = FDataType == ftWideString ? std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(FValueData.data()))
                                                : std::strlen(reinterpret_cast<const char*>(FValueData.data()));
      if (ConvertTo == ftWideString) {
        String t(blanks, u' ');
        SetValueData(t.c_str(), static_cast<Integer>((blanks + 1) * 2));
      } else if (ConvertTo == ftString) {
        std::string t(blanks, ' ');
        SetValueData(t.c_str(), static_cast<Integer>(blanks + 1));
      }
    }
    FDataType = ConvertTo;
    FDataSize = 0;
    ClearCaches();
    return;
  }
  auto* parent = dynamic_cast<TExpression*>(GetParent());
  auto* cast = new TExpression(ntSystemFunc, etConvert, ConvertTo);
  cast->SetImplicitCreation(true);
  if (parent) parent->ReplaceNode(this, cast);
  SetDetached(false);  // it lives on below the conversion
  cast->Assign(this);
}

void TExpression::ResolveTypes(TCompatibiltyModes Modes, bool) {
  for (TExpression* e : PostOrder(this)) {
    if (auto* convert = dynamic_cast<TConvertExpression*>(e)) convert->CheckConversion();
    if (e->FDataType != ftUnknown) continue;
    if (auto* call = dynamic_cast<TFunctionExpression*>(e)) {
      call->ResolveCallTypes();
      continue;
    }
    if (auto* caseExp = dynamic_cast<TCaseExp*>(e)) {
      caseExp->ResolveCaseTypes();
      continue;
    }
    if (auto* list = dynamic_cast<TInValueListExpression*>(e)) {
      list->ResolveListTypes();
      continue;
    }
    TExpression* l = e->FLeft;
    TExpression* r = e->FRight;
    const String& op = ExpTypeSymbol(e->FExpType);
    switch (e->FNodeType) {
      case ntLeaf:
        if (e->FExpType == etAsterisk) {
          e->FDataType = ftInteger;
        } else if (e->FExpType == etValue && e->FValueData.empty() && e->FVariableSpec.empty()) {
          // A NULL literal takes its neighbour's type.
          auto* p = dynamic_cast<TExpression*>(e->GetParent());
          if (p && p->FExpType == etCaseElse)
            e->FDataType = p->FDataType;
          else if (p && p->FLeft)
            e->FDataType = p->FLeft->FLeft ? p->FLeft->FLeft->FDataType : p->FLeft->FDataType;
        }
        break;
      case ntLeafExpression:
        if (e->FExpType == etColumn && l) e->FDataType = l->FDataType;
        break;
      case ntOperation:
        if (UntypedBind(l) || UntypedBind(r)) break;
        if (e->FExpType == etNegate) {
          if (!l || !IsNumericType(l->FDataType)) throw DataTypeMismatchException(op, String(u"Numeric"), Info(l));
          e->FDataType = l->FDataType;
        } else if (e->FExpType == etConcat && l && r) {
          if (!IsStringType(l->FDataType) || !IsStringType(r->FDataType))
            throw DataTypeMismatchException(op, ftString, Info(l), Info(r));
          e->FDataType = ResultTypeOfOperands(l, r);
          CastToCommon(l, r, e->FDataType);
        } else if ((e->FExpType == etAdd || e->FExpType == etSubtract || e->FExpType == etMultiply ||
                    e->FExpType == etDivide) && l && r) {
          TFieldType lt = l->FDataType, rt = r->FDataType;
          auto dateish = [](TFieldType t) { return t == ftDate || t == ftDateTime; };
          if (e->FExpType == etAdd && ((dateish(lt) && rt == ftTime) || (lt == ftTime && dateish(rt)))) {
            e->FDataType = ftDateTime;
            if (lt == ftDate) l->AddCast(ftDateTime);
            else if (rt == ftDate) r->AddCast(ftDateTime);
          } else if ((e->FExpType == etAdd || e->FExpType == etSubtract) && IsDateTimeType(lt)) {
            if (IsNumericType(rt)) {
              e->FDataType = lt;
            } else if (!IsDateTimeType(rt) || e->FExpType == etAdd) {
              throw DataTypeMismatchException(op, String(u"Numeric"), Info(r));
            } else if ((dateish(lt) && rt == ftTime) || (lt == ftTime && dateish(rt))) {
              e->FDataType = ftDateTime;
              if (lt == ftDate) l->AddCast(ftDateTime);
              else if (rt == ftDate) r->AddCast(ftDateTime);
            } else {
              e->FDataType = ftInteger;  // a number of days
            }
          } else if (Modes.Contains(cmDBIsam) || (IsNumericType(lt) && IsNumericType(rt))) {
            e->FDataType = ResultTypeOf(lt, rt);
            CastToCommon(l, r, e->FDataType);
          } else {
            throw DataTypeMismatchException(op, String(u"Numeric"), Info(l), Info(r));
          }
        }
        break;
      case ntLogicalOperation:
        if (UntypedBind(l) || UntypedBind(r)) break;
        switch (e->FExpType) {
          case etTrue:
          case etFalse:
          case etNot:
            if (!l || l->FDataType != ftBoolean) throw DataTypeMismatchException(op, ftBoolean, Info(l));
            break;
          case etEqual:
          case etBiggerEqual:
          case etBigger:
          case etSmaller:
          case etSmallerEqual:
          case etNotEqual:
          case etIn: {
            if (!l || !r) break;
            if (e->FExpType != etIn && Modes.Contains(cmODBC) && ReplaceWithTruthTest(e)) break;
            if (!AreTypesComparable(l->FDataType, r->FDataType))
              throw DataTypeMismatchException(op, l->FDataType, Info(r));
            CastToCommon(l, r, ResultTypeOfOperands(l, r));
            break;
          }
          case etBetween:
            if (auto* between = dynamic_cast<TBetweenExpression*>(e)) ResolveBetweenTypes(*between, op);
            break;
          case etLike:
          case etSimilarTo:
            if (l && r) ResolvePatternTypes(l, r, op);
            break;
          default:
            break;
        }
        e->FDataType = ftBoolean;
        break;
      case ntSystemFunc:
        if (e->FExpType == etCaseWhen && r) e->FDataType = r->FDataType;
        if (e->FExpType == etCaseElse && l) e->FDataType = l->FDataType;
        break;
      case ntAggregateFunc:
      case ntAggregateDistinct:
        if (e->FExpType == etCount) {
          e->FDataType = ftInteger;
        } else if (e->FExpType == etSum || e->FExpType == etAvg) {
          if (!l || !IsNumericType(l->FDataType)) throw DataTypeMismatchException(op, String(u"Numeric"), Info(l));
          e->FDataType = l->FDataType;
        } else if (l) {
          e->FDataType = l->FDataType;
        }
        break;
    }
    e->FDataSize = 0;
    e->ClearCaches();
  }
}

void TExpression::ResolveAggregate() {
  for (TExpression* e : PostOrder(this)) {
    bool la = e->FLeft && e->FLeft->GetIsAggregate(), ra = e->FRight && e->FRight->GetIsAggregate();
    if (e->FNodeType == ntAggregateFunc || e->FNodeType == ntAggregateDistinct) {
      if (la || ra) throw ZervaneSqlException(u"Nested Aggregate functions are not allowed");
      e->FAggregateSpec = asSelf;
    } else {
      e->FAggregateSpec = la && ra ? asBoth : la ? asLeft : ra ? asRight : asNone;
      // An aggregate among a function's arguments or a CASE's clauses.
      if (e->FAggregateSpec == asNone) {
        std::vector<TExpression*> others;
        e->AddOtherOperands(others);
        for (TExpression* o : others)
          if (o && o->GetIsAggregate()) e->FAggregateSpec = asFuncParam;
      }
    }
  }
}

bool TExpression::CheckResolved() {
  std::vector<TExpression*> work{this};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    TColumn* c = e->FColumn.get();
    if (e->FNodeType == ntLeaf && e->FExpType == etColumn && c && !c->Table && c->OrderColumnIndex == -1) {
      if (c->GetTableName().empty())
        throw ZervaneSqlException(u"Invalid Column Name \"%s\".", {c->GetColumnName()});
      throw ZervaneSqlException(u"Invalid Column Name \"%s\" or table correlation name \"%s\".",
                                {c->GetColumnName(), c->GetTableName()});
    }
    std::vector<TExpression*> others;
    e->AddOtherOperands(others);
    for (auto it = others.rbegin(); it != others.rend(); ++it)
      if (*it) work.push_back(*it);
    if (e->FRight) work.push_back(e->FRight);
    if (e->FLeft) work.push_back(e->FLeft);
  }
  return true;
}

TExpression* TExpression::CloneTree() const {
  TExpression* copy = NewOfSameKind();
  copy->FNodeType = FNodeType;
  copy->FExpType = FExpType;
  copy->FDataType = FDataType;
  copy->FHasAlias = FHasAlias;
  if (FColumn) copy->FColumn = FColumn->Clone();
  copy->FVariableSpec = FVariableSpec;
  copy->FAggregateSpec = FAggregateSpec;
  copy->FDataSize = GetDataSize();
  copy->FSelectivityOverride = FSelectivityOverride;
  copy->FImplicitCreation = FImplicitCreation;
  copy->FValueIndex = FValueIndex;
  copy->FSubQueryId = FSubQueryId;
  copy->FValueData = FValueData;
  if (FLeft) copy->Assign(FLeft->CloneTree());
  if (FRight) copy->Assign(FRight->CloneTree());
  CopyOtherOperandsTo(copy);
  copy->ClearCaches();
  return copy;
}

namespace {

// The operand whose NULL rows stand for the empty value: a leaf itself, the one argument of a
// function call, or what a conversion over a non-literal holds.
TExpression* NullableOperand(TExpression* E) {
  while (E) {
    if (E->GetNodeType() == ntLeaf) return E;
    if (auto* f = dynamic_cast<TFunctionExpression*>(E)) return f->GetArguments().size() == 1 ? f->GetArguments()[0] : nullptr;
    if (E->GetExpType() == etConvert && E->GetLeft() && !E->GetLeft()->GetIsLiteral()) {
      E = E->GetLeft();
      continue;
    }
    return nullptr;
  }
  return nullptr;
}

Integer CountColumns(const TExpression* E) {
  Integer n = 0;
  std::vector<const TExpression*> work{E};
  while (!work.empty()) {
    const TExpression* e = work.back();
    work.pop_back();
    if (!e) continue;
    n += e->GetNodeType() == ntLeaf && e->GetExpType() == etColumn;
    work.push_back(e->GetLeft());
    work.push_back(e->GetRight());
  }
  return n;
}

bool IsStringOrDate(TFieldType T) { return IsStringType(T) || IsDateTimeType(T); }

}  // namespace

void TExpression::ResolveNullIssues() {
  std::vector<TExpression*> work{this};
  while (!work.empty()) {
    TExpression* e = work.back();
    work.pop_back();
    if (!e->FLeft || !e->FRight) {
      if (e->FExpType == etNot && e->FLeft) work.push_back(e->FLeft);
      continue;
    }
    TExpression* n = NullableOperand(!e->FLeft->GetIsLiteral() ? e->FLeft : e->FRight);
    TExpression* literal = e->FLeft->GetIsLiteral() ? e->FLeft : (e->FRight->GetIsLiteral() ? e->FRight : nullptr);
    if (!n || !literal || CountColumns(e) != 1) {
      work.push_back(e->FRight);
      work.push_back(e->FLeft);
      continue;
    }
    if (literal->FExpType == etConvert && literal->FLeft) literal = literal->FLeft;
    if (!IsStringOrDate(n->FDataType) || !IsStringOrDate(literal->FDataType)) continue;
    if (n->FColumn && n->FColumn->Required) continue;
    const Byte* value = literal->GetPValueData();
    const bool open = literal->GetHasBindVariable() && !value;
    bool empty = false;
    if (value) {
      if (literal->FDataType == ftString) empty = value[0] == 0;
      else if (literal->FDataType == ftWideString) empty = value[0] == 0 && value[1] == 0;
      else empty = IsNullSqlDateValue(value, literal->FDataType);
    }
    bool add = false, test = false, testEqual = false;
    switch (e->FExpType) {
      case etEqual:
      case etBiggerEqual: add = empty || open; test = true; testEqual = true; break;
      case etSmaller: add = true; test = true; break;
      case etSmallerEqual: add = true; break;
      case etNotEqual: add = !empty || open; test = true; break;
      default: break;
    }
    if (!add) continue;
    auto* isNull = new TExpression(ntLogicalOperation, etIsNull, ftBoolean);
    isNull->Assign(n->CloneTree());
    TExpression* alternative = isNull;
    if (open && test) {
      // At run time the parameter decides: only an empty value brings the NULL rows in.
      auto* blank = new TExpression(ntLeaf, etValue, ftString);
      char zero = 0;
      blank->SetValueData(&zero, 1);
      auto* check = new TExpression(ntLogicalOperation, testEqual ? etEqual : etNotEqual, ftBoolean);
      check->Assign(literal->CloneTree());
      check->Assign(blank);
      alternative = new TExpression(ntLogicalOperation, etAnd, ftBoolean);
      alternative->Assign(check);
      alternative->Assign(isNull);
    }
    auto* parent = dynamic_cast<TExpression*>(e->GetParent());
    auto* either = new TExpression(ntLogicalOperation, etOr, ftBoolean);
    if (parent) parent->ReplaceNode(e, either);
    e->SetDetached(false);
    either->Assign(e);
    either->Assign(alternative);
  }
}

}  // namespace ledgora::sql
