// Execution of the statement tree: the statement-list loop with its debugger hook, stack
// trace and abort test; assignments, loops, Select Case, Try/Catch/Finally, the Exit and
// Return transfers, declarations, Print and the Option statements.
#include <cmath>

#include "Format.h"
#include "SysUtils.h"
#include "VarForEx.h"
#include "uMathUtils.h"
#include "uReportLangRunTime.h"
#include "uReportLang_Internal.h"

namespace ledgora {

struct TSubRoutineSet {
  std::vector<std::unique_ptr<TSubStatement>> Subs;
};

// ---- TStatement ----

TStatement::TStatement(TReportLanguage* Language) : FLanguage(Language) {}

TStatement::~TStatement() = default;

String TStatement::GetTraceText() {
  TSubContext* c = FLanguage->FContext;
  if (c && c->FSubRoutine) return c->FSubRoutine->GetTraceText();
  return String();
}

void TStatement::Execute() {}

// ---- TStatementList ----

TStatementList::TStatementList(TReportLanguage* Language) : TStatement(Language) {}

void TStatementList::AddStatement(TStatementPtr Statement) {
  if (auto* c = dynamic_cast<TConstStatement*>(Statement.get())) FConsts.push_back(c);
  FStatements.push_back(std::move(Statement));
}

bool TStatementList::FindUserConst(StringView Name, Variant& Value) const {
  for (TConstStatement* c : FConsts) {
    if (SameName(c->FConstName, Name)) {
      Value = c->FConstValue;
      return true;
    }
  }
  return false;
}

void TStatementList::Execute() {
  TReportLanguage* E = FLanguage;
  if (E->FAborted) return;
  if (StackNearlyFull()) ReportLanguageError(SRecursionDepth, FSourcePos);
  if (FIncStatementLevel) ++E->FStatementLevel;
  // Only a list run inside a Sub has a trace entry; lists do not override GetTraceText, so
  // outside a Sub no text is built.
  TSubContext* c = E->FContext;
  const String T = c && c->FSubRoutine ? c->FSubRoutine->GetTraceText() : String();
  bool pushedTrace = false;
  if (!T.empty()) {
    if (E->FRootList) {
      E->PushStacktrace(T, E->FRootList->FSourcePos, static_cast<Integer>(E->FStatementLevel));
      pushedTrace = true;
    } else {
      E->PushOntoFunctionStack(T);
    }
  }
  TReportLanguage* savedActive = ActiveLanguage();
  SetActiveLanguage(E);
  ++E->FListNesting;
  struct Restore {
    TReportLanguage* E;
    TStatementList* L;
    bool Traced;
    bool Pushed;
    TReportLanguage* Active;
    ~Restore() {
      if (Traced) {
        if (Pushed) E->DropStacktrace();
        else E->PopFromFunctionStack();
      }
      if (L->FIncStatementLevel) --E->FStatementLevel;
      SetActiveLanguage(Active);
      // the tree may be freed once the outermost list is done
      if (--E->FListNesting == 0) E->SettleLastExecuted();
    }
  } restore{E, this, !T.empty(), pushedTrace, savedActive};
  // A run that starts at the top level starts under Option Compare Binary. Only the list
  // that raised the level does this: the body of an If or a loop at the top level must
  // not undo an Option Compare that ran before it.
  if (FIncStatementLevel && E->FStatementLevel == 1) E->FCompare = ctBinary;
  const size_t n = FStatements.size();
  for (size_t i = 0; i < n; ++i) {
    TStatement* S = FStatements[i].get();
    const TSourcePos& P = S->FSourcePos;
    if (E->LastExecutedPos().Line == 0) E->FLastExecutedPos = &P;
    if (E->FOnExecuteStatement) E->FOnExecuteStatement(E, P, S, E->FStatementLevel);
    try {
      S->Execute();
    } catch (const EExitStatement& x) {
      if (FIncStatementLevel && E->FStatementLevel == 1)
        ReportLanguageErrorFmt(u"Unexpected %s statement encountered", {String(u"Exit")}, *x.ExitPos());
      throw;
    } catch (const EReturnStatement& r) {
      if (E->FStatementLevel == 1)
        ReportLanguageErrorFmt(u"Unexpected %s statement encountered", {String(u"Return")}, *r.ReturnPos());
      throw;
    }
    E->FLastExecutedPos = &P;
    E->Breath();
    if (E->FAborted) break;
  }
}

// ---- TRootStatementList ----

TRootStatementList::TRootStatementList(TReportLanguage* Language)
    : TStatementList(Language), FSubRoutines(std::make_shared<TSubRoutineSet>()) {
  if (Language->FLexer) FSourcePos = Language->FLexer->TokenPos();
}

TRootStatementList::~TRootStatementList() {
  for (const auto& s : FSubRoutines->Subs) s->FRootStatementList = nullptr;
}

void TRootStatementList::Execute() {
  TRootStatementList* saved = FLanguage->FRootList;
  FLanguage->FRootList = this;
  try {
    TStatementList::Execute();
  } catch (...) {
    FLanguage->FRootList = saved;
    throw;
  }
  FLanguage->FRootList = saved;
}

const std::vector<std::unique_ptr<TSubStatement>>& TRootStatementList::SubRoutines() const { return FSubRoutines->Subs; }

void TRootStatementList::AddSubRoutine(std::unique_ptr<TSubStatement> Sub) { FSubRoutines->Subs.push_back(std::move(Sub)); }

void TRootStatementList::RemoveSubRoutine(TSubStatement* Sub) {
  auto& subs = FSubRoutines->Subs;
  for (auto it = subs.begin(); it != subs.end(); ++it) {
    if (it->get() == Sub) {
      subs.erase(it);
      return;
    }
  }
}

ISubStatementPtr TRootStatementList::SubHandle(TSubStatement* Sub) const { return ISubStatementPtr(FSubRoutines, Sub); }

TSubStatement* TRootStatementList::FindFunction(StringView Name, bool SetSub) const {
  for (const auto& s : FSubRoutines->Subs) {
    if (!SameName(s->FName, Name)) continue;
    if (SetSub && s->FPropertyType != ptSet) continue;
    return s.get();
  }
  return nullptr;
}

void TRootStatementList::EnumUserFunctions(TStringList& List) const {
  List.Clear();
  for (const auto& s : FSubRoutines->Subs) List.Add(s->FName);
}

void TRootStatementList::EnumUserFunctions(std::vector<ISubStatementPtr>& List) const {
  List.clear();
  for (const auto& s : FSubRoutines->Subs) List.push_back(SubHandle(s.get()));
}

void TRootStatementList::EnumUserEventSubs(TStringList& List, const std::vector<TExpressionType>& ArgTypes,
                                           Integer MinArgs) const {
  std::vector<TSubStatement*> found;
  for (const auto& s : FSubRoutines->Subs) {
    if (s->FFunction || s->FPropertyType != ptNone) continue;
    const Integer n = static_cast<Integer>(s->FArgs.size());
    if (n < MinArgs || n > static_cast<Integer>(ArgTypes.size())) continue;
    bool ok = true;
    for (Integer i = 0; i < n && ok; ++i) ok = s->FArgs[static_cast<size_t>(i)].ArgType == ArgTypes[static_cast<size_t>(i)];
    if (ok) found.push_back(s.get());
  }
  std::stable_sort(found.begin(), found.end(), [](TSubStatement* a, TSubStatement* b) {
    if (a->FArgs.size() != b->FArgs.size()) return a->FArgs.size() > b->FArgs.size();
    return CompareText(a->FName, b->FName) < 0;
  });
  List.Clear();
  for (TSubStatement* s : found) List.Add(s->FName);
}

// ---- simple statements ----

namespace {

// Evaluating the node has no effect besides its value (it calls nothing).
bool ReadsOnlyTree(TExpression* Node) {
  if (dynamic_cast<TConstantExpression*>(Node) || dynamic_cast<TVariableExpression*>(Node) ||
      dynamic_cast<TArgumentExpression*>(Node))
    return true;
  if (auto* b = dynamic_cast<TBinaryExpression*>(Node)) return ReadsOnlyTree(b->Arg1()) && ReadsOnlyTree(b->Arg2());
  return false;
}

bool IsZeroDateValue(const Variant& V) { return V.VType() == varDate && V.Data().VDate == 0; }

}  // namespace

bool TAssignStatement::TryAppend() {
  if (FAppendForm < 0) {
    FAppendForm = 0;
    auto* target = dynamic_cast<TVariableExpression*>(FLValue.get());
    std::vector<TExpression*> tail;
    TExpression* node = FExpression.get();
    while (auto* b = dynamic_cast<TBinaryExpression*>(node)) {
      if (b->Operator() != boConcat || !ReadsOnlyTree(b->Arg2())) break;
      tail.insert(tail.begin(), b->Arg2());
      node = b->Arg1();
    }
    auto* head = dynamic_cast<TVariableExpression*>(node);
    if (target && head && !tail.empty() && SameName(target->VarName(), head->VarName())) {
      FAppendForm = 1;
      FAppendTail = std::move(tail);
    }
  }
  if (FAppendForm == 0) return false;
  TVariable* v = static_cast<TVariableExpression*>(FLValue.get())->Find();
  if (!v || !(v->VarType() == etDynamic || v->VarType() == etString)) return false;
  Variant& value = v->Value();
  if (value.VType() != varUString && value.VType() != varOleStr) return false;
  // the operands read before anything is written, as the full evaluation would
  std::vector<Variant> parts;
  parts.reserve(FAppendTail.size());
  for (TExpression* e : FAppendTail) parts.push_back(e->GetValue());
  String& text = value.MutableStr();
  for (const Variant& p : parts) {
    if (p.VType() == varNull || IsZeroDateValue(p)) continue;
    try {
      text += ValueToDisplayText(p);
    } catch (...) {
      RaiseAsLanguageError(FExpression->SourcePos());
    }
  }
  value.Data().VType = varUString;
  return true;
}

void TAssignStatement::Execute() {
  if (!FMethodCall && !FPropertyAssign && FExpression && FAppendForm != 0 && TryAppend()) return;
  if (FMethodCall) {
    FLValue->GetValue();
    return;
  }
  Variant V = FExpression ? FExpression->GetValue() : Variant();
  if (FPropertyAssign) {
    FLanguage->ExecuteSubStatement(FSubSet, ArrayArgs{V}, nullptr);
    return;
  }
  FLValue->AssignValue(V);
}

void TCallStatement::Execute() { FExpression->GetValue(); }

void TErrorStatement::Execute() {
  const Variant v = FExpression->GetValue();
  throw EUserException(u"User Error: " + VarToStr(v), FSourcePos);
}

void TIfStatement::Execute() {
  for (TIfRecord& r : FIfs) {
    if (r.FCondition->IsConditionTrue(r.FCondition->GetValue())) {
      r.FThen->Execute();
      return;
    }
  }
  if (FElse) FElse->Execute();
}

void TExitStatement::Execute() {
  switch (FExitClass) {
    case ecFor: throw EExitForStatement(&FSourcePos);
    case ecDo: throw EExitDoStatement(&FSourcePos);
    case ecTry: throw EExitTryStatement(&FSourcePos);
    case ecSub: throw EExitSubStatement(&FSourcePos);
    case ecProperty: throw EExitPropertyStatement(&FSourcePos);
  }
}

void TEraseStatement::Execute() {
  for (const String& name : FVariable) {
    TVariable* v = FLanguage->LookupVariable(name, false);
    if (!v) ReportLanguageErrorFmt(u"Undeclared variable \"%s\"", {name}, FSourcePos);
    v->Value() = Variant();
  }
}

void TOptionPrintStatement::Execute() {
  FLanguage->FPrintSeparator =
      FSepExpression ? ValueToString(FSepExpression->CheckValueType(FSepExpression->GetValue(), etString)) : String();
  FLanguage->FPrintDelimiter =
      FDelimExpression ? ValueToString(FDelimExpression->CheckValueType(FDelimExpression->GetValue(), etString)) : String();
}

TOptionWindowStatement::~TOptionWindowStatement() { FLanguage->FWindowType = FSavedWindowType; }

void TOptionWindowStatement::Execute() {
  FSavedWindowType = FLanguage->FWindowType;
  FLanguage->FWindowType = FWindowType;
}

void TOptionCompareStatement::Execute() { FLanguage->FCompare = FCompare; }
void TOptionFormatStatement::Execute() { FLanguage->FCurrencyFormatting = FCurrency; }
void TOptionDisableDebugStatement::Execute() { FLanguage->SetIgnoreDebug(true); }
void TOptionDisableAutoDelayStatement::Execute() { FLanguage->SetDisableListAutoApply(FDisableAutoDelay); }

// ---- Print ----

void TPrintStatement::Run(bool Replace) {
  TReportLanguage* E = FLanguage;
  const TPrintEvent& handler = Replace ? E->FOnPrintReplace : E->FOnPrint;
  if (!handler) return;
  Variant V;
  String T;
  if (FExpression) {
    V = FExpression->GetValue();
    if (!E->FCurrencyFormatting && VarIsFX(V)) V = Variant(V.AsDouble());
    try {
      T = VarToStr(V);
    } catch (const Exception&) {
      T.clear();
    }
  } else {
    T = E->FPrintSeparator;
    V = Variant(T);
  }
  TStringList& out = E->PrintOutputList();
  if (Replace && out.Count() > 0) out.Put(out.Count() - 1, T);
  else out.Add(T);
  handler(this, V);
}

void TPrintStatement::Execute() { Run(false); }
void TPrintReplaceStatement::Execute() { Run(true); }

// ---- loops ----

void TForStatement::Execute() {
  try {
    if (FListObject) ExecuteEach();
    else ExecuteCounted();
  } catch (const EExitForStatement&) {
  }
}

void TForStatement::ExecuteCounted() {
  TReportLanguage* E = FLanguage;
  TVariable* C = E->CreateVariable(FCounterName, etNumber, dsDim);
  C->Value() = FStart->CheckValueType(FStart->GetValue(), etNumber);
  const double step = FStep ? FStep->CheckValueType(FStep->GetValue(), etNumber).AsDouble() : 1.0;
  const Variant stepValue = FStep ? Variant(step) : Variant(1);
  for (;;) {
    Variant end = FEnd->GetValue();
    if (end.VType() != varInteger && end.VType() != varDouble) end = FEnd->CheckValueType(end, etNumber);
    const Variant& c = C->Value();
    bool go;
    if (c.VType() == varInteger && end.VType() == varInteger) go = step >= 0 ? c.Data().VInteger <= end.Data().VInteger
                                                                      : c.Data().VInteger >= end.Data().VInteger;
    else go = step >= 0 ? VarCompareValue(c, end) != vrGreaterThan : VarCompareValue(c, end) != vrLessThan;
    if (!go) break;
    FStatements->Execute();
    Variant& cv = C->Value();
    // only an optimisation: a 32-bit counter that stays in range steps in place
    if (cv.VType() == varInteger && stepValue.VType() == varInteger && cv.Data().VInteger < INT32_MAX) {
      ++cv.Data().VInteger;
    } else {
      cv = VarOp(cv.Deref(), stepValue, opAdd);
    }
    E->Breath();
    if (E->FAborted) break;
  }
}

void TForStatement::ExecuteEach() {
  TReportLanguage* E = FLanguage;
  TVariable* C = E->CreateVariable(FCounterName, etDynamic, dsDim);
  const Variant L = FListObject->GetValue();
  if (VarIsArray(L)) {
    for (Integer i = VarArrayLowBound(L); i <= VarArrayHighBound(L); ++i) {
      C->Value() = VarArrayGet(L, i);
      FStatements->Execute();
      E->Breath();
    }
    return;
  }
  const TSourcePos& pos = FListObject->SourcePos();
  if (L.VType() != varDispatch)
    ReportLanguageErrorFmt(u"Invalid type. For Each can't itterate over %s",
                           {ExpressionTypeToDesc(VariantTypeToExpressionType(L))}, pos);
  auto* d = dynamic_cast<IDispatch*>(L.IntfValue().get());
  if (!d) ReportLanguageError(u"COM Object does not have For Each support", pos);
  TDispParams params;
  TExcepInfo info;
  Variant result;
  const HRESULT code = d->Invoke(DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &result, &info);
  if (code == DISP_E_MEMBERNOTFOUND) ReportLanguageError(u"COM Object does not have For Each support", pos);
  if (code < 0) DispatchError(info.bstrDescription, code, pos);
  auto* en = QueryInterface<IEnumVariant>(result);
  if (!en) ReportLanguageError(u"COM Object does not have For Each support", pos);
  Variant item;
  while (en->Next(item) == S_OK) {
    C->Value() = item;
    FStatements->Execute();
    E->Breath();
    item.Clear();
  }
}

void TDoStatement::Execute() {
  TReportLanguage* E = FLanguage;
  try {
    for (;;) {
      if (FStartCondition && FCondition && FCondition->IsConditionTrue(FCondition->GetValue()) != FWhile) break;
      FStatements->Execute();
      if (!FStartCondition && FCondition && FCondition->IsConditionTrue(FCondition->GetValue()) != FWhile) break;
      E->Breath();
      if (E->FAborted) break;
    }
  } catch (const EExitDoStatement&) {
  }
}

// ---- Select Case ----

Variant TSelectCaseStatement::ValueMember(const Variant& V, bool& Ok) {
  Ok = false;
  auto* d = dynamic_cast<IDispatch*>(V.Deref().IntfValue().get());
  if (!d) return Variant();
  try {
    Integer id;
    if (d->GetIDsOfNames(u"Value", id) < 0) return Variant();
    TDispParams params;
    TExcepInfo info;
    Variant r;
    if (auto* l = dynamic_cast<ILedgoraDispatch*>(d)) {
      l->InvokeLedgora(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &r);
    } else if (d->Invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &r, &info) < 0) {
      return Variant();
    }
    Ok = true;
    return r;
  } catch (const Exception&) {
    return Variant();
  }
}

namespace {

bool IsZeroTest(const Variant& V, TExpressionType T) {
  switch (T) {
    case etNumber: return FloatEqual(V.AsDouble(), 0, 6);
    case etString: return ValueToString(V).empty();
    case etDate: return V.AsDate() == 0;
    default: return false;
  }
}

bool IsSelectType(TExpressionType T) { return T == etNumber || T == etString || T == etDate; }

}  // namespace

void TSelectCaseStatement::Execute() {
  const TCompareType cmp = FLanguage->FCompare;
  Variant V = FExpression->GetValue();
  TExpressionType T = VariantTypeToExpressionType(V);
  const String badType = u"Bad type %s for Select Case expression";
  if (T == etCOMObject) {
    bool ok;
    V = ValueMember(V, ok);
    if (!ok) ReportLanguageErrorFmt(badType, {ExpressionTypeToDesc(etCOMObject)}, FExpression->SourcePos());
    T = VariantTypeToExpressionType(V);
  }
  if (!(cmp == ctDatabase && T == etDynamic) && !IsSelectType(T))
    ReportLanguageErrorFmt(badType, {ExpressionTypeToDesc(T)}, FExpression->SourcePos());
  for (TCaseRecord& entry : FCases) {
    for (auto& test : entry.FConditions) {
      Variant X = test->GetValue();
      if (X.VType() == varDispatch) {
        bool ok;
        X = ValueMember(X, ok);
        if (!ok) ReportLanguageErrorFmt(badType, {ExpressionTypeToDesc(T)}, FSourcePos);
      }
      const TExpressionType U = VariantTypeToExpressionType(X);
      bool matched = false;
      bool decided = false;
      if (U == etBoolean) {
        matched = X.AsBoolean();
        decided = true;
      } else if (cmp == ctDatabase) {
        if (U == etDynamic) {
          if (T == etDynamic) matched = true;
          else if (IsSelectType(T)) matched = IsZeroTest(V, T);
          else ReportLanguageErrorFmt(badType, {ExpressionTypeToDesc(T)}, FSourcePos);
        } else if (T == etDynamic) {
          if (IsSelectType(U)) matched = IsZeroTest(X, U);
          else ReportLanguageErrorFmt(badType, {ExpressionTypeToDesc(T)}, FSourcePos);
        }
      }
      if (!decided && !matched) {
        const Variant x = test->CheckValueType(X, T);
        if (T == etString) {
          const String a = ValueToString(V), b = ValueToString(x);
          matched = cmp == ctBinary ? a == b : SameText(a, b);
        } else {
          matched = FloatEqual(V.AsDouble(), x.AsDouble(), 6);
        }
      }
      if (matched) {
        if (entry.FCase) entry.FCase->Execute();
        return;
      }
    }
  }
  if (FElse) FElse->Execute();
}

// ---- Try, Throw, Return ----

void TTryStatement::Handle(const Variant& ExceptionObject) {
  if (!FExceptionName.empty()) {
    TVariable* W = FLanguage->CreateVariable(FExceptionName, etCOMObject, dsDim);
    if (W->VarType() != etDynamic && W->VarType() != etObject && W->VarType() != etCOMObject)
      ReportLanguageErrorFmt(u"Variable '%s' cannot accept type %s during exception handling",
                             {FExceptionName, String(u"object")}, FSourcePos);
    W->Value() = ExceptionObject;
  }
}

std::exception_ptr TTryStatement::CatchWith(std::shared_ptr<TExceptionObject> Object) {
  const std::exception_ptr caught = std::current_exception();
  try {
    Handle(Variant::FromInterface(std::move(Object)));
    if (!FCatch) return caught;
    FCatch->Execute();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

void TTryStatement::Execute() {
  std::exception_ptr pending;
  try {
    if (FStatements) FStatements->Execute();
  } catch (const EExitTryStatement&) {
  } catch (const ETerminateScript&) {
    pending = std::current_exception();
  } catch (const THttpTimeOutException&) {
    pending = std::current_exception();
  } catch (const EReportLanguage& e) {
    pending = CatchWith(std::make_shared<TExceptionObject>(e));
  } catch (const EAbort&) {
    pending = std::current_exception();
  } catch (const EUserAbort&) {
    pending = std::current_exception();
  } catch (const Exception& e) {
    pending = CatchWith(std::make_shared<TExceptionObject>(e));
  } catch (...) {
    pending = std::current_exception();
  }
  if (FFinally) FFinally->Execute();
  if (pending) std::rethrow_exception(pending);
}

void TThrowStatement::Execute() {
  const Variant V = FExpression->GetValue();
  if (IExpObject* e = ExpObjectOf(V)) {
    if (auto* x = dynamic_cast<TExceptionObject*>(e)) throw EUserException(x->Message(), x->SourcePosition());
  }
  throw EUserException(TPrintStream::VariantToString(V), FSourcePos);
}

void TReturnStatement::Execute() {
  if (!FExpression) throw EReturnStatement(&FSourcePos);
  const Variant V = FExpression->GetValue();
  if (FReturnType != etDynamic && V.VType() != varNull && V.VType() != varEmpty) FExpression->CheckValueType(V, FReturnType);
  throw EReturnStatement(V, &FSourcePos);
}

// ---- declarations ----

void TDimStatement::Execute() { CreateVariable(FLanguage, false); }

void TDimStatement::Bounds(Integer& Low, Integer& High) {
  Low = FLBound ? FLBound->CheckValueType(FLBound->GetValue(), etNumber).AsInteger() : 1;
  High = FUBound->CheckValueType(FUBound->GetValue(), etNumber).AsInteger();
  if (High < Low) ReportLanguageError(u"Invalid array bounds declared", FSourcePos);
}

void TDimStatement::CreateVariable(TReportLanguage* Language, bool ParseTime) {
  TVariable* W = nullptr;
  if (ParseTime) {
    W = Language->LookupVariable(FName, FScope != dsPublic);
    if (W) {
      if (!FArrayDefn) {
        if (W->VarType() == FType) return;
        ReportLanguageErrorFmt(u"%s has already been declared as %s", {FName, ExpressionTypeToDesc(W->VarType())},
                               FSourcePos);
      }
      if (FScope != dsPublic)
        ReportLanguageErrorFmt(u"%s has already been declared as %s", {FName, ExpressionTypeToDesc(W->VarType())},
                               FSourcePos);
    }
  }
  bool created, inGlobal, isPublic;
  if (!FArrayDefn) {
    W = Language->CreateVariableEx(FName, FType, FScope, created, inGlobal, isPublic);
    if (created && ParseTime) W->MarkAsDeclared();
    return;
  }
  if (!W) {
    W = Language->CreateVariableEx(FName, etArray, FScope, created, inGlobal, isPublic);
    if (created && ParseTime) W->MarkAsDeclared();
  }
  Integer low = 1, high = 1;
  if (!ParseTime) Bounds(low, high);
  const Variant& value = W->Value();
  if (VarIsArray(value) && VarArrayLowBound(value) == low && VarArrayHighBound(value) == high) return;
  try {
    W->InitArrayValue(low, high, FType, false);
  } catch (...) {
    RaiseAsLanguageError(FSourcePos);
  }
}

void TRedimStatement::CreateVariable(TReportLanguage* Language, bool ParseTime) {
  if (ParseTime) return;
  TVariable* W = Language->LookupVariable(FName, false);
  if (!W) ReportLanguageErrorFmt(u"Undeclared variable \"%s\"", {FName}, FSourcePos);
  if (!VarIsArray(W->Value())) ReportLanguageErrorFmt(u"Variable '%s' is not an array type", {FName}, FSourcePos);
  Integer low, high;
  Bounds(low, high);
  try {
    W->InitArrayValue(low, high, FType, FPreserve);
  } catch (...) {
    RaiseAsLanguageError(FSourcePos);
  }
}

// ---- TSubStatement ----

String TSubStatement::GetTraceText() {
  if (!FLanguage->Debugging()) return FName;
  TSubContext* c = FLanguage->FContext;
  String args;
  if (c && !c->FArgs.empty() && c->FArgs.size() == FArgs.size()) {
    for (size_t i = 0; i < FArgs.size(); ++i) {
      if (i) args += u",";
      const Integer k = FindArgument(FArgs[i].Name, false);
      const Variant v = k >= 0 && static_cast<size_t>(k) < c->FArgs.size() ? c->FArgs[static_cast<size_t>(k)].Deref() : Variant();
      try {
        switch (VariantTypeToExpressionType(v)) {
          case etDynamic: args += v.VType() == varNull ? u"Null" : u"Empty"; break;
          case etCOMObject: args += u"Object"; break;
          case etString: case etNumber: args += VarToStr(v); break;
          default: args += u"Unknown"; break;
        }
      } catch (const Exception&) {
      }
    }
  }
  return args.empty() ? FName : FName + u"(" + args + u")";
}

bool TSubStatement::FindUserConst(StringView Name, Variant& Value) const {
  return FStatements && FStatements->FindUserConst(Name, Value);
}

Integer TSubStatement::FindArgument(StringView ArgName, bool IncludeSubName) const {
  if (IncludeSubName && SameName(ArgName, FName)) return -1;
  for (size_t i = 0; i < FArgs.size(); ++i)
    if (SameName(FArgs[i].Name, ArgName)) return static_cast<Integer>(i);
  return -2;
}

}  // namespace ledgora
