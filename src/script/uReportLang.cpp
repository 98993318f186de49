// The language engine: settings, name lookups, variables and contexts, the function stack
// and stack trace, running Subs, and Breath with the run-limit check.
#include "uReportLang.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "Format.h"
#include "Strings.h"
#include "VarForEx.h"
#include "SysUtils.h"
#include "uReportLangRunTime.h"
#include "uReportLang_Internal.h"
#include "uSpinner.h"

namespace ledgora {

TObjectProvider CompanyObjectProvider;
TObjectProvider UserObjectProvider;
TObjectProvider SystemObjectProvider;
TObjectProvider SystemUserObjectProvider;
std::function<bool()> CompanyObjectsAvailable;
std::function<bool()> SystemObjectsAvailable;
String ImportSearchPath;
std::function<std::unique_ptr<TStream>(const String& Name)> ResourceScriptLoader;
std::function<bool()> EncryptedScriptsPermitted;
std::function<std::unique_ptr<TStream>(const String& FileName)> EncryptedScriptOpener;
std::function<void()> ProcessPendingMemoChecksHook;
std::function<void()> ProcessEventsHook;

namespace {

thread_local TReportLanguage* tActiveLanguage = nullptr;
std::atomic<uint64_t> gContextSerial{1};

std::mutex gPublicLock;
std::atomic<size_t> gPublicCount{0};
std::vector<std::unique_ptr<TVariable>>& Publics() {
  static std::vector<std::unique_ptr<TVariable>> list;
  return list;
}

// Milliseconds of the coarse monotonic clock: a few milliseconds of resolution are plenty
// for a 500 ms throttle, and reading it costs little after every statement.
uint32_t TickCount() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

}  // namespace

TReportLanguage* ActiveLanguage() { return tActiveLanguage; }
void SetActiveLanguage(TReportLanguage* Language) { tActiveLanguage = Language; }

TVariable* FindPublicVariable(StringView Name) {
  std::lock_guard<std::mutex> lock(gPublicLock);
  for (const auto& v : Publics())
    if (SameName(v->Name(), Name)) return v.get();
  return nullptr;
}

TVariable* AddPublicVariable(std::unique_ptr<TVariable> V) {
  std::lock_guard<std::mutex> lock(gPublicLock);
  Publics().push_back(std::move(V));
  gPublicCount.store(Publics().size());
  return Publics().back().get();
}

size_t PublicVariableCount() { return gPublicCount.load(std::memory_order_relaxed); }

void EnumPublicVariables(const std::function<void(TVariable*)>& Callback) {
  std::vector<TVariable*> copy;
  {
    std::lock_guard<std::mutex> lock(gPublicLock);
    for (const auto& v : Publics()) copy.push_back(v.get());
  }
  for (TVariable* v : copy) Callback(v);
}

void ClearPublicVariables() {
  std::lock_guard<std::mutex> lock(gPublicLock);
  Publics().clear();
  gPublicCount.store(0);
}

void FinalizeReportLanguage() {
  ClearLanguageFunctions();
  ClearPublicVariables();
  ClearEnumeratedTypes();
  ImportSearchPath.clear();
}

// ---- variables ----

TVariable::TVariable(const String& Name, TExpressionType AType) : FName(Name), FVarType(AType) { InitValue(); }

void TVariable::InitValue() {
  switch (FVarType) {
    case etNumber: FValue = Variant(0); break;
    case etString: FValue = Variant(String()); break;
    case etDate: FValue = Variant::FromDate(0); break;
    case etBoolean: FValue = Variant(false); break;
    default: break;
  }
}

void TVariable::InitArrayValue(Integer Low, Integer High, TExpressionType ElemType, bool Preserve) {
  FVarTypeForArray = ElemType;
  Variant a = Variant::CreateArray(Low, High, ArrayElementVarType(ElemType));
  if (Preserve && VarIsArray(FValue)) {
    const Integer lo = std::max(Low, VarArrayLowBound(FValue));
    const Integer hi = std::min(High, VarArrayHighBound(FValue));
    for (Integer i = lo; i <= hi; ++i) VarArrayPut(a, i, VarArrayGet(FValue, i));
  }
  FValue = std::move(a);
}

// ---- contexts ----

TSubContext::TSubContext(TReportLanguage* Language) : FLanguage(Language), FSerial(gContextSerial++) {
  if (Language) {
    FLastContext = Language->FContext;
    Language->FContext = this;
  }
}

TSubContext::~TSubContext() {
  if (FLanguage) {
    if (FLanguage->FContext == this) {
      FLanguage->FContext = FLastContext;
    } else {
      for (TSubContext* c = FLanguage->FContext; c; c = c->FLastContext) {
        if (c->FLastContext == this) {
          c->FLastContext = FLastContext;
          break;
        }
      }
    }
  }
  // by-reference arguments point at the caller's storage, which stays intact
  FArgs.clear();
  FVariables.clear();
}

TVariable* TSubContext::FindVariable(StringView Name) const {
  for (const auto& v : FVariables)
    if (SameName(v->Name(), Name)) return v.get();
  return nullptr;
}

void TSubContext::SetArgs(const String& ScriptName, const ArrayArgs& Args) {
  FArgs.clear();
  FArgs.push_back(Variant(ScriptName));
  FArgs.insert(FArgs.end(), Args.begin(), Args.end());
}

void TSubContext::ClearVariables() {
  FVariables.clear();
  FSerial = gContextSerial++;
}

void TSubContext::InitVariables() {
  for (const auto& v : FVariables) {
    if (!v->IsDeclared()) continue;
    if (v->VarType() == etArray && VarIsArray(v->Value())) {
      v->InitArrayValue(VarArrayLowBound(v->Value()), VarArrayHighBound(v->Value()), v->VarTypeForArray(), false);
    } else {
      v->InitValue();
    }
  }
}

TVariable* TSubContext::AddVariable(std::unique_ptr<TVariable> V) {
  FVariables.push_back(std::move(V));
  return FVariables.back().get();
}

TGlobalContext::TGlobalContext(TReportLanguage* Language, const ArrayArgs& ScriptArgs) : TSubContext(Language) {
  FHasVars = true;
  FIgnoreDebug = Language ? Language->IgnoreDebug() : false;
  FArgs = ScriptArgs;
}

// ---- TReportLanguage ----

TReportLanguage::TReportLanguage() = default;

TReportLanguage::~TReportLanguage() {
  if (tActiveLanguage == this) tActiveLanguage = nullptr;
}

TExpression* TReportLanguage::ResolveIdentifier(const String&, const TSourcePos&) { return nullptr; }

Variant TReportLanguage::FindConstant(const String& Name) { return FindEnumConstant(String(), Name); }

bool TReportLanguage::FindUserConst(const String& Name, Variant& Value) {
  return FRootList && FRootList->FindUserConst(Name, Value);
}

void TReportLanguage::Breath() {
  if (ProcessPendingMemoChecksHook) ProcessPendingMemoChecksHook();
  const uint32_t now = TickCount();
  if (FForceBreath || static_cast<int32_t>(now - FLastBreath) > 500) {
    CheckTimeOut();
    if (SpinActive()) SpinCheck();
    FLastBreath = now;
    FForceBreath = false;
  }
  if (ProcessEventsHook) ProcessEventsHook();
}

void TReportLanguage::CheckTimeOut() {
  if (FTimeOutData && FTimeOutData->TimedOut(1))
    throw THttpTimeOutException(u"Timeout detected during script execution");
}

void TReportLanguage::ClearGlobalVariables() {}
void TReportLanguage::CreateGlobalVariables() {}

void TReportLanguage::EnumFunctions(const TEnumFunctionsCallBack& Callback) { EnumGroupFunctions(String(), Callback); }

void TReportLanguage::EnumObjects(const TEnumObjectsCallBack& Callback) {
  if (CompanyObjectsAvailable && CompanyObjectsAvailable()) {
    if (CompanyObjectProvider) Callback(this, u"Company");
    if (UserObjectProvider) Callback(this, u"User");
  }
  if (SystemObjectsAvailable && SystemObjectsAvailable()) {
    if (SystemObjectProvider) Callback(this, u"System");
    if (SystemUserObjectProvider) Callback(this, u"SystemUser");
  }
}

void TReportLanguage::EnumGlobalVariables(const TEnumObjectsCallBack&) {}

void TReportLanguage::EnumVariables(const TEnumVariableCallBack& Callback) {
  const auto report = [&](TSubContext* c) {
    Integer level = 0;
    for (TSubContext* p = c; p; p = p->FLastContext) ++level;
    TSubStatement* sub = c->FSubRoutine;
    if (sub && !sub->FArgs.empty() && c->FArgs.size() == sub->FArgs.size()) {
      for (const TSubArgument& a : sub->FArgs) {
        const Integer i = sub->FindArgument(a.Name, false);
        Variant v = i >= 0 ? c->FArgs[static_cast<size_t>(i)] : Variant();
        if (a.ByRef && v.RefTarget() && v.VType() != (varNull | varByRef)) {
          if (VarIsFX(v.Deref()) || a.ArgType == etDynamic || a.ArgType == etObject || a.ArgType == etCOMObject)
            v = Variant(v.Deref());
        }
        Callback(this, sub->FName + u"." + a.Name, nullptr, v, false, level);
      }
    }
    for (const auto& v : c->Variables()) Callback(this, v->Name(), v.get(), v->Value(), false, level);
  };
  if (FContext) {
    report(FContext);
    if (!FContext->FHasVars) {
      for (TSubContext* p = FContext->FLastContext; p; p = p->FLastContext) {
        if (p->FHasVars) {
          report(p);
          break;
        }
      }
    }
  }
  EnumPublicVariables([&](TVariable* v) { Callback(this, v->Name(), v, v->Value(), true, 1); });
}

TFunction* TReportLanguage::FindFunction(const String& Name) { return FindGroupFunction(String(), Name); }

Variant TReportLanguage::FindObject(const String& Name) {
  Variant result;
  if (CompanyObjectProvider && SameName(Name, u"Company")) result = CompanyObjectProvider();
  else if (UserObjectProvider && SameName(Name, u"User")) result = UserObjectProvider();
  if (SystemObjectProvider && SameName(Name, u"System")) result = SystemObjectProvider();
  else if (SystemUserObjectProvider && SameName(Name, u"SystemUser")) result = SystemUserObjectProvider();
  return result;
}

TSubStatement* TReportLanguage::FindUserFunction(const String& Name, bool SetSub) {
  return FRootList ? FRootList->FindFunction(Name, SetSub) : nullptr;
}

void TReportLanguage::Reset() {
  if (FContext) FContext->InitVariables();
}

bool TReportLanguage::FunctionExists(const String& Name) { return SameName(Name, u"AddressOf") || FindFunction(Name); }

bool TReportLanguage::ValidVariableName(StringView Name) {
  if (Trim(Name).empty()) return false;
  return IsValidIdentifier(Name);
}

bool TReportLanguage::IsEncryptedScriptFile(const String& FileName) {
  return FileName.size() >= 4 && SameName(StringView(FileName).substr(FileName.size() - 4), u".zvz");
}

// ---- variables ----

TVariable* TReportLanguage::LookupVariable(StringView Name, bool LocalOnly) {
  if (FContext) {
    if (TVariable* v = FContext->FindVariable(Name)) return v;
    if (LocalOnly) return nullptr;
    if (!FContext->FHasVars) {
      for (TSubContext* p = FContext->FLastContext; p; p = p->FLastContext) {
        if (p->FHasVars) {
          if (TVariable* v = p->FindVariable(Name)) return v;
          break;
        }
      }
    }
  } else if (LocalOnly) {
    return nullptr;
  }
  return FindPublicVariable(Name);
}

TVariable* TReportLanguage::CreateVariableEx(const String& Name, TExpressionType AType, TDimScope Scope,
                                             bool& aVariableCreated, bool& aVariableInGlobalContext,
                                             bool& aVariableIsPublic) {
  aVariableCreated = aVariableInGlobalContext = aVariableIsPublic = false;
  if (FContext) {
    if (TVariable* v = FContext->FindVariable(Name)) return v;
    if (Scope != dsPrivate && !FContext->FHasVars) {
      for (TSubContext* p = FContext->FLastContext; p; p = p->FLastContext) {
        if (p->FHasVars) {
          if (TVariable* v = p->FindVariable(Name)) {
            aVariableInGlobalContext = true;
            return v;
          }
          break;
        }
      }
    }
  }
  if (Scope == dsPublic) {
    if (TVariable* v = FindPublicVariable(Name)) {
      aVariableIsPublic = true;
      return v;
    }
  }
  auto v = std::make_unique<TVariable>(Name, AType);
  aVariableCreated = true;
  if (Scope == dsPublic) return AddPublicVariable(std::move(v));
  if (!FContext) throw Exception(u"Internal Error - No context assigned");
  return FContext->AddVariable(std::move(v));
}

TVariable* TReportLanguage::CreateVariable(const String& Name, TExpressionType AType, TDimScope Scope) {
  bool a, b, c;
  return CreateVariableEx(Name, AType, Scope, a, b, c);
}

TSubContext* TReportLanguage::ArgsContext() {
  Assert(FContext != nullptr);
  TSubContext* last = FContext;
  for (TSubContext* c = FContext; c; c = c->FLastContext) {
    if (c->FHasVars) return c;
    last = c;
  }
  return last;
}

// ---- function stack and stack trace ----

void TReportLanguage::PushOntoFunctionStack(const String& aTrace) { FFunctionStack.push_back(aTrace); }

String TReportLanguage::PopFromFunctionStack() {
  if (FFunctionStack.empty()) return String();
  String s = std::move(FFunctionStack.back());
  FFunctionStack.pop_back();
  return s;
}

void TReportLanguage::PushStacktrace(const String& aTrace, const TSourcePos& SourcePos, Integer Depth) {
  PushOntoFunctionStack(aTrace);
  // only an optimisation: slots above the count keep their text storage for the next push
  if (FStacktraceCount == FStacktrace.size()) FStacktrace.emplace_back();
  TStacktraceInfo& info = FStacktrace[FStacktraceCount];
  info.SourcePos = SourcePos;
  info.Depth = Depth;
  const StringView name = StringView(aTrace).substr(0, 30);
  // only an optimisation: ASCII names (the common case) need no code-page table
  if (std::all_of(name.begin(), name.end(), [](WideChar c) { return c < 0x80; })) info.Name.assign(name.begin(), name.end());
  else info.Name = StringToAnsi(name);
  ++FStacktraceCount;
}

String TReportLanguage::PopStacktrace() {
  String s = PopFromFunctionStack();
  DropStacktraceEntry();
  return s;
}

void TReportLanguage::DropStacktrace() {
  if (!FFunctionStack.empty()) FFunctionStack.pop_back();
  DropStacktraceEntry();
}

void TReportLanguage::DropStacktraceEntry() {
  if (FStacktraceCount) --FStacktraceCount;
}

void TReportLanguage::ClearStackTrace() {
  FFunctionStack.clear();
  FStacktrace.clear();
  FStacktraceCount = 0;
}

const TStacktraceInfo& TReportLanguage::GetStacktraceInfo(Integer Index) const {
  if (Index < 0 || Index >= GetStacktraceCount()) throw ERangeError(u"Range check error");
  return FStacktrace[static_cast<size_t>(Index)];
}

Integer TReportLanguage::GetMaxStacktraceDepth() const {
  Integer m = 0;
  for (size_t i = 0; i < FStacktraceCount; ++i) m = std::max(m, FStacktrace[i].Depth);
  return m;
}

// ---- running Subs ----

Variant TReportLanguage::ExecuteSubStatement(TSubStatement* Sub, const ArrayArgs& Args, TRootStatementList* Code) {
  Assert(Sub != nullptr);
  TSubContext context(this);
  context.FSubRoutine = Sub;
  TReportLanguage* savedActive = tActiveLanguage;
  tActiveLanguage = this;
  context.FArgs.resize(Sub->FArgs.size());
  for (size_t i = 0; i < Sub->FArgs.size() && i < Args.size(); ++i) context.FArgs[i] = Args[i];
  TRootStatementList* savedRoot = FRootList;
  FRootList = Code ? Code : Sub->FRootStatementList;
  ++FStatementLevel;
  try {
    if (Sub->FStatements) Sub->FStatements->Execute();
  } catch (const EExitSubStatement&) {
  } catch (const EReturnStatement& r) {
    if (Sub->FFunction) context.FResult = r.Value();
  } catch (...) {
    --FStatementLevel;
    FRootList = savedRoot;
    tActiveLanguage = savedActive;
    throw;
  }
  --FStatementLevel;
  FRootList = savedRoot;
  tActiveLanguage = savedActive;
  return context.FResult;
}

void TReportLanguage::ExecuteSubStatement(TSubStatement* Sub, const Variant& Caller, TRootStatementList* Code) {
  ArrayArgs args(Sub->FArgs.size());
  if (!args.empty()) args[0] = Caller;
  ExecuteSubStatement(Sub, args, Code);
}

void TReportLanguage::ExecuteSubStatement(TSubStatement* Sub, const Variant& Caller, const ArrayArgs& Arguments,
                                          Variant& Arg1, TRootStatementList* Code) {
  ArrayArgs args(Sub->FArgs.size());
  if (!args.empty()) args[0] = Caller;
  if (args.size() > 1) {
    if (Arguments.size() > args.size() - 1) throw ERangeError(u"Range check error");
    for (size_t i = 0; i < Arguments.size(); ++i) args[i + 1] = Arguments[i];
    if (Arg1.VType() == varString) Arg1 = Variant(VarToStr(Arg1));
    const TVarType before = Arg1.VType();
    args.back() = Variant::FromRef(&Arg1);
    ExecuteSubStatement(Sub, args, Code);
    if (Arg1.VType() != before) Arg1 = Variant(VarToStr(Arg1));
    return;
  }
  ExecuteSubStatement(Sub, args, Code);
}

// ---- settings ----

void TReportLanguage::ForceInteractiveSetting(bool Force, bool Value) {
  FForceInteractiveSetting = Force;
  FForcedInteractive = Value;
}

bool TReportLanguage::Interactive() const {
  if (FRootList) return FRootList->FInteractive;
  if (FForceInteractiveSetting) return FForcedInteractive;
  return true;
}

void TReportLanguage::SetInteractive(bool Value) {
  if (FRootList) FRootList->FInteractive = Value;
  else ForceInteractiveSetting(true, Value);
}

bool TReportLanguage::IgnoreDebug() const {
  for (TSubContext* c = FContext; c; c = c->FLastContext)
    if (auto* g = dynamic_cast<TGlobalContext*>(c)) return g->FIgnoreDebug;
  return false;
}

void TReportLanguage::SetIgnoreDebug(bool Value) {
  for (TSubContext* c = FContext; c; c = c->FLastContext) {
    if (auto* g = dynamic_cast<TGlobalContext*>(c)) {
      g->FIgnoreDebug = Value;
      return;
    }
  }
}

bool TReportLanguage::DisableListAutoApply() const { return FContext && FContext->FDisableListAutoApply; }

void TReportLanguage::SetDisableListAutoApply(bool Value) {
  if (FContext) FContext->FDisableListAutoApply = Value;
}

// ---- TFunctionalLanguage ----

void TFunctionalLanguage::EnumFunctions(const TEnumFunctionsCallBack& Callback) {
  TReportLanguage::EnumFunctions(Callback);
  EnumGroupFunctions(u"FUNC", Callback);
}

TFunction* TFunctionalLanguage::FindFunction(const String& Name) {
  if (TFunction* f = FindGroupFunction(u"FUNC", Name)) return f;
  return TReportLanguage::FindFunction(Name);
}

bool TFunctionalLanguage::MatchObject(const String& Name, const String& WantedName, const IInterfacePtr& Obj,
                                      Variant& Value) {
  if (!SameName(Name, WantedName)) return true;
  Value = Variant::FromInterface(Obj);
  return false;
}

}  // namespace ledgora
