// Nodes that reach storage: variables, array elements, constant objects, calls of a
// script's own Subs and Functions, and a Sub body's arguments and result.
#include "Format.h"
#include "SysUtils.h"
#include "uReportLang_Internal.h"

namespace ledgora {

// ---- TVariableExpression ----

TVariableExpression::TVariableExpression(TReportLanguage* Engine, TVariable* Variable, const TSourcePos& Pos,
                                         bool AutoCreate)
    : TExpression(Engine, Pos), FAutoCreate(AutoCreate), FVarName(Variable->Name()), FVarType(Variable->VarType()) {}

TVariable* TVariableExpression::Find() {
  TSubContext* c = FEngine->FContext;
  // only an optimisation: the variable found last stays valid while the running context,
  // its variables and the public variables are unchanged
  if (c && FCacheVar && FCacheSerial == c->FSerial && FCacheLocalCount == c->Variables().size() &&
      FCachePublicCount == PublicVariableCount())
    return FCacheVar;
  TVariable* v = FEngine->LookupVariable(FVarName, false);
  if (c && v) {
    FCacheSerial = c->FSerial;
    FCacheLocalCount = c->Variables().size();
    FCachePublicCount = PublicVariableCount();
    FCacheVar = v;
  } else {
    FCacheVar = nullptr;
  }
  return v;
}

const Variant* TVariableExpression::PeekValue() {
  TVariable* v = Find();
  return v ? &v->Value() : nullptr;
}

Variant TVariableExpression::GetVariant() {
  TVariable* v = Find();
  if (!v) ErrorFmt(u"Undeclared variable \"%s\"", {FVarName});
  return v->Value();
}

Variant TVariableExpression::GetVariantByRef() {
  TVariable* v = Find();
  if (!v) ErrorFmt(u"Undeclared variable \"%s\"", {FVarName});
  return Variant::FromRef(&v->Value());
}

void TVariableExpression::AssignValue(const Variant& Value) {
  TVariable* v = Find();
  if (!v) {
    if (!FAutoCreate) ErrorFmt(u"Undeclared variable \"%s\"", {FVarName});
    v = FEngine->CreateVariable(FVarName, etDynamic, dsDim);
  }
  const Variant& V = Value.Deref();
  if (v->VarType() == etDynamic || V.VType() == varNull || V.VType() == varEmpty) {
    if (&v->Value() != &V) v->Value() = V;
  } else {
    v->Value() = CheckValueType(V, v->VarType() == etArray ? etArray : v->VarType());
  }
}

// ---- TObjectExpression ----

TObjectExpression::TObjectExpression(TReportLanguage* Engine, const Variant& AObject, const TSourcePos& Pos)
    : TExpression(Engine, Pos), FObject(AObject) {}

TExpressionType TObjectExpression::ExpressionType() {
  if (FObject.VType() == varDispatch) return etCOMObject;
  if (FObject.VType() == varUnknown) return etObject;
  throw EAssertionFailed(u"Assertion failure");
}

// ---- TArrayExpression ----

TArrayExpression::TArrayExpression(TReportLanguage* Engine, TExpressionPtr AnArray, TExpressionPtr Index,
                                   const TSourcePos& Pos)
    : TOperator(Engine, Pos), FArray(std::move(AnArray)), FIndex(std::move(Index)) {
  SetDepth(std::max(FArray->Depth(), FIndex->Depth()) + 1);
  FReadInPlace = dynamic_cast<TVariableExpression*>(FArray.get()) && FIndex->IsSideEffectFree();
}

void TArrayExpression::CheckArguments() {
  const TExpressionType t = FArray->ExpressionType();
  if (t != etDynamic && t != etCOMObject && t != etArray)
    ErrorFmt(u"Using array access on %s type", {ExpressionTypeToDesc(t)});
  if (t == etArray) {
    const TExpressionType i = FIndex->ExpressionType();
    if (i != etDynamic && i != etNumber) ErrorFmt(u"Arrays can only be accessed by numbers not %s", {ExpressionTypeToDesc(i)});
  }
}

TExpressionType TArrayExpression::ExpressionType() {
  if (auto* v = dynamic_cast<TVariableExpression*>(FArray.get())) {
    if (FEngine->FContext) {
      if (TVariable* var = v->Find()) {
        if (const TVarArray* a = var->Value().ArrayValue()) return ElementType(a->ElemType);
      }
    }
  }
  return etDynamic;
}

bool TArrayExpression::WalkNodes(TWalkCallback Callback, void* Data) {
  return Callback(this, Data) || Callback(FArray.get(), Data) || Callback(FIndex.get(), Data);
}

namespace {

Variant InvokeDefaultMember(IDispatch* D, Word Flags, TDispParams& Params, const TSourcePos& Pos) {
  Variant result;
  if (auto* l = dynamic_cast<ILedgoraDispatch*>(D)) {
    try {
      l->InvokeLedgora(DISPID_VALUE, Flags, Params, &result);
    } catch (...) {
      RaiseAsLanguageError(Pos);
    }
    return result;
  }
  TExcepInfo info;
  const HRESULT code = D->Invoke(DISPID_VALUE, Flags, Params, &result, &info);
  if (code < 0) DispatchError(info.bstrDescription, code, Pos);
  return result;
}

}  // namespace

Variant TArrayExpression::GetVariant() {
  // only an optimisation: the array is not copied
  if (FReadInPlace) {
    if (const Variant* a = FArray->PeekValue()) return ReadElement(*a);
  }
  return ReadElement(FArray->GetValue());
}

Variant TArrayExpression::ReadElement(const Variant& a) {
  if (a.VType() == varNull || a.VType() == varEmpty) return Variant::Null();
  if (VarIsArray(a)) {
    const Variant idx = FIndex->GetValue();
    if (VariantTypeToExpressionType(idx) != etNumber)
      ErrorFmt(u"Arrays can only be accessed by numbers not %s", {ExpressionTypeToDesc(VariantTypeToExpressionType(idx))});
    try {
      return VarArrayGet(a, idx.AsInteger());
    } catch (...) {
      RaiseAsLanguageError(FSourcePos);
    }
  }
  if (a.VType() == varDispatch) {
    auto* d = dynamic_cast<IDispatch*>(a.IntfValue().get());
    if (!d) Error(u"Null or Empty expression used to access object");
    TDispParams params;
    params.rgvarg.push_back(FIndex->GetValue());
    return InvokeDefaultMember(d, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, FSourcePos);
  }
  ErrorFmt(u"Using array access on %s type", {ExpressionTypeToDesc(VariantTypeToExpressionType(a))});
}

void TArrayExpression::AssignValue(const Variant& V) {
  Variant a = FArray->GetValueByRef();
  const Variant& target = a.Deref();
  if (VarIsArray(target)) {
    const TVarArray* arr = target.ArrayValue();
    Variant value = V.Deref();
    if (arr->ElemType != varVariant) {
      if (arr->ElemType == varDispatch || arr->ElemType == varUnknown) {
        if (!VarIsClear(value)) value = CheckValueType(value, arr->ElemType == varDispatch ? etCOMObject : etObject);
      } else {
        value = CheckValueType(value, ElementType(arr->ElemType));
      }
    }
    const Integer idx = CheckValueType(FIndex->GetValue(), etNumber).AsInteger();
    try {
      VarArrayPut(a, idx, value);
    } catch (...) {
      RaiseAsLanguageError(FSourcePos);
    }
    return;
  }
  if (target.VType() == varDispatch) {
    auto* d = dynamic_cast<IDispatch*>(target.IntfValue().get());
    if (!d) Error(u"Null or Empty expression used to access object");
    TDispParams params;
    params.rgvarg.push_back(V.Deref());  // reverse order: the put value first
    params.rgvarg.push_back(FIndex->GetValue());
    params.rgdispidNamedArgs.push_back(DISPID_PROPERTYPUT);
    InvokeDefaultMember(d, DISPATCH_PROPERTYPUT, params, FSourcePos);
    return;
  }
  ErrorFmt(u"Using array access on %s type", {ExpressionTypeToDesc(VariantTypeToExpressionType(target))});
}

// ---- calls of the script's Subs ----

TRecursiveSubExpression::TRecursiveSubExpression(TReportLanguage* Engine, TSubStatement* SubRoutine,
                                                 const TSourcePos& Pos)
    : TSubExpression(Engine, Pos), FSubRoutine(SubRoutine) {
  Assert(SubRoutine != nullptr);
}

String TRecursiveSubExpression::ReadName() const { return FSubRoutine->FName; }

TExpressionType TRecursiveSubExpression::ExpressionType() {
  return FSubRoutine->FFunction ? FSubRoutine->FFunctionType : etNone;
}

void TRecursiveSubExpression::CheckArguments() {
  if (ArgCount() != static_cast<Integer>(FSubRoutine->FArgs.size()))
    ArgCountError(static_cast<Integer>(FSubRoutine->FArgs.size()));
  for (Integer i = 0; i < ArgCount(); ++i) {
    const TExpressionType declared = FSubRoutine->FArgs[static_cast<size_t>(i)].ArgType;
    if (declared == etDynamic) continue;
    const TExpressionType t = FArguments[static_cast<size_t>(i)]->ExpressionType();
    if (t != etDynamic && t != declared) ArgTypeError(i + 1, t, declared);
  }
}

Variant TRecursiveSubExpression::GetVariant() {
  TSubStatement* sub = FSubRoutine;
  // 100 nested activations through one call site, and a bound on all Sub activations
  // together so that recursion over many call sites ends before the stack does
  if (FRecursionCount >= 100 || FEngine->FCallDepth >= MaxCallDepth || StackNearlyFull())
    throw NoLogException(SRecursionDepth);
  ++FRecursionCount;
  ++FEngine->FCallDepth;
  struct Guard {
    TRecursiveSubExpression* Node;
    ~Guard() {
      --Node->FRecursionCount;
      --Node->FEngine->FCallDepth;
    }
  } guard{this};
  ArrayArgs values;
  values.reserve(FArguments.size());
  for (size_t i = 0; i < FArguments.size(); ++i) {
    if (i < sub->FArgs.size() && sub->FArgs[i].ByRef) values.push_back(FArguments[i]->GetValueByRef());
    else values.push_back(FArguments[i]->GetValue().Deref());
  }
  TSubContext context(FEngine);
  context.FSubRoutine = sub;
  context.FArgs = std::move(values);
  if (sub->FRootStatementList) sub->FRootStatementList->FSourcePos = FSourcePos;
  try {
    if (sub->FStatements) sub->FStatements->Execute();
  } catch (const EExitPropertyStatement&) {
    if (sub->FPropertyType != ptGet) return Variant::Null();
  } catch (const EExitSubStatement&) {
    if (!sub->FFunction) return Variant::Null();
  } catch (const EReturnStatement& r) {
    return sub->FFunction ? r.Value() : Variant::Null();
  }
  return context.FResult;
}

// ---- TArgumentExpression ----

TArgumentExpression::TArgumentExpression(TReportLanguage* Engine, Integer ArgNumber, const TSourcePos& Pos)
    : TExpression(Engine, Pos), FSubStatement(Engine->FParseContext), FArgNumber(ArgNumber) {}

TExpressionType TArgumentExpression::ExpressionType() {
  if (FArgNumber < 0) return FSubStatement->FFunctionType;
  return FSubStatement->FArgs[static_cast<size_t>(FArgNumber)].ArgType;
}

Variant TArgumentExpression::GetVariant() {
  TSubContext* c = FEngine->FContext;
  Assert(c != nullptr);
  if (FArgNumber < 0) return c->FResult;
  if (FEngine->FLexer) return Variant::Null();
  if (static_cast<size_t>(FArgNumber) >= c->FArgs.size()) return Variant();
  return c->FArgs[static_cast<size_t>(FArgNumber)].Deref();
}

// The value GetVariant would give, in place; nullptr where GetVariant makes a value up or
// fails.
const Variant* TArgumentExpression::PeekValue() {
  TSubContext* c = FEngine->FContext;
  if (!c) return nullptr;
  if (FArgNumber < 0) return &c->FResult;
  if (FEngine->FLexer || static_cast<size_t>(FArgNumber) >= c->FArgs.size()) return nullptr;
  return &c->FArgs[static_cast<size_t>(FArgNumber)].Deref();
}

Variant TArgumentExpression::GetVariantByRef() {
  TSubContext* c = FEngine->FContext;
  Assert(c != nullptr);
  if (FArgNumber < 0) return Variant::FromRef(&c->FResult);
  if (FEngine->FLexer) return Variant::Null();
  if (static_cast<size_t>(FArgNumber) >= c->FArgs.size()) c->FArgs.resize(static_cast<size_t>(FArgNumber) + 1);
  Variant& arg = c->FArgs[static_cast<size_t>(FArgNumber)];
  if (arg.RefTarget()) return arg;
  return Variant::FromRef(&arg);
}

void TArgumentExpression::AssignValue(const Variant& V) {
  TSubContext* c = FEngine->FContext;
  Assert(c != nullptr);
  if (FArgNumber < 0) {
    c->FResult = V.Deref();
    return;
  }
  if (static_cast<size_t>(FArgNumber) >= c->FArgs.size()) c->FArgs.resize(static_cast<size_t>(FArgNumber) + 1);
  Variant& arg = c->FArgs[static_cast<size_t>(FArgNumber)];
  if (Variant* target = arg.RefTarget()) {
    *target = V.Deref();
    arg = Variant::FromRef(target);
  } else {
    arg = V.Deref();
  }
}

}  // namespace ledgora
