// The value model: expression types of values, the language's error family, and the node
// base's evaluation protocol (error positioning, truth tests, type checks and the default
// member of dispatch objects).
#include <pthread.h>

#include <new>
#include <stdexcept>

#include "Format.h"
#include "SysUtils.h"
#include "VarForEx.h"
#include "uReportLang_Internal.h"

namespace ledgora {

std::function<String()> ReportLanguageErrorContext;

// ---- stack guard ----

namespace {

// Room kept free below the checks: enough for the deepest expression tree the parser
// accepts to be evaluated (and freed) after the last check passed. Sanitizer frames are
// larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t StackMargin = 3 * 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uintptr_t StackMargin = 3 * 1024 * 1024;
#else
constexpr uintptr_t StackMargin = 1024 * 1024;
#endif
#else
constexpr uintptr_t StackMargin = 1024 * 1024;
#endif

thread_local uintptr_t tStackLimit = 0;

uintptr_t ComputeStackLimit() {
  pthread_attr_t attr;
  uintptr_t limit = 1;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr) {
      const uintptr_t margin = std::min<uintptr_t>(StackMargin, size / 2);
      limit = reinterpret_cast<uintptr_t>(addr) + margin;
    }
    pthread_attr_destroy(&attr);
  }
  return limit;
}

}  // namespace

bool StackNearlyFull() {
  if (!tStackLimit) tStackLimit = ComputeStackLimit();
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < tStackLimit;
}

// ---- types ----

String ExpressionTypeToDesc(TExpressionType T) {
  switch (T) {
    case etNone: return u"none";
    case etDynamic: return u"dynamic variable";
    case etObject: return u"object";
    case etCOMObject: return u"COM object";
    case etArray: return u"array";
    case etNumber: return u"number";
    case etString: return u"string";
    case etDate: return u"date";
    case etBoolean: return u"boolean";
    case etSubStatement: return u"sub statement";
  }
  return String();
}

namespace {

// The type of the plain kinds that values and array elements share; false for others.
bool PlainKindType(TVarType T, TExpressionType& Type) {
  switch (T) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varUInt64:
      Type = etNumber;
      return true;
    case varDate: Type = etDate; return true;
    case varOleStr: case varString: case varUString: Type = etString; return true;
    case varDispatch: Type = etCOMObject; return true;
    case varBoolean: Type = etBoolean; return true;
    default: return false;
  }
}

}  // namespace

TExpressionType VariantTypeToExpressionType(const Variant& Value) {
  const Variant& V = Value.Deref();
  const TVarType t = V.VType();
  if (t & varArray) return etArray;
  if (VarIsFX(V)) return etNumber;
  TExpressionType plain;
  if (PlainKindType(t, plain)) return plain;
  switch (t) {
    case varUnknown: {
      IInterface* i = V.IntfValue().get();
      if (dynamic_cast<TSubStatement*>(i)) return etSubStatement;
      if (dynamic_cast<IExpObject*>(i)) return etObject;
      return etDynamic;
    }
    case varEmpty: case varNull: case varVariant: return etDynamic;
    default: break;
  }
  throw NoLogException(Format(u"Unsupported variable type ($%x)", {Integer(t)}));
}

TVarType ArrayElementVarType(TExpressionType T) {
  switch (T) {
    case etNumber: return varDouble;
    case etString: return varOleStr;
    case etDate: return varDate;
    case etBoolean: return varBoolean;
    case etCOMObject: return varDispatch;
    case etObject: case etSubStatement: return varUnknown;
    default: return varVariant;
  }
}

TExpressionType ElementType(TVarType ElemType) {
  TExpressionType plain;
  if (PlainKindType(ElemType, plain)) return plain;
  switch (ElemType) {
    case varVariant: return etDynamic;
    case varUnknown: return etObject;
    default:
      if (ElemType == VarFX()) return etNumber;
      break;
  }
  throw NoLogException(Format(u"Unsupported variable type ($%x)", {Integer(ElemType)}));
}

namespace {

// The default member of a dispatch object (member id 0), read for a conversion.
bool ReadDefaultMember(const Variant& V, Variant& Result, HRESULT& Code) {
  auto* d = dynamic_cast<IDispatch*>(V.Deref().IntfValue().get());
  if (!d) {
    Code = E_NOINTERFACE;
    return false;
  }
  TDispParams params;
  TExcepInfo info;
  Code = d->Invoke(DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &Result, &info);
  return Code >= 0;
}

bool DefaultMemberTruth(const Variant& V, bool Wanted) {
  Variant r;
  HRESULT code;
  if (!ReadDefaultMember(V, r, code)) return false;
  return r.VType() == varBoolean && (r.Data().VBoolean != 0) == Wanted;
}

}  // namespace

bool IsBooleanTrue(const Variant& Value) {
  const Variant& V = Value.Deref();
  if (V.VType() == varBoolean) return V.Data().VBoolean != 0;
  if (V.VType() == varDispatch) return DefaultMemberTruth(V, true);
  return false;
}

bool IsBooleanFalse(const Variant& Value) {
  const Variant& V = Value.Deref();
  if (V.VType() == varBoolean) return V.Data().VBoolean == 0;
  if (V.VType() == varDispatch) return DefaultMemberTruth(V, false);
  return false;
}

String ValueToString(const Variant& Value) {
  const Variant& V = Value.Deref();
  if (V.VType() == varDispatch) {
    Variant r;
    HRESULT code;
    if (ReadDefaultMember(V, r, code)) return VarToStr(r);
    throw NoLogException(u"Dispatch Error: COM Object type conversion failed [" + HResultToText(code) + u"]");
  }
  if (V.VType() == varOleStr || V.VType() == varUString) return V.StrValue();
  return VarToStr(V);
}

String ValueToDisplayText(const Variant& Value) {
  const Variant& V = Value.Deref();
  if (VarIsFX(V)) return VarFXToScriptStr(V);
  return ValueToString(V);
}

String HResultToText(Integer Code) {
  switch (static_cast<uint32_t>(Code)) {
    case 0x80004001u: return u"Not implemented";
    case 0x80004002u: return u"No such interface supported";
    case 0x80004003u: return u"Invalid pointer";
    case 0x80004004u: return u"Operation aborted";
    case 0x80004005u: return u"Unspecified error";
    case 0x8000FFFFu: return u"Catastrophic failure";
    case 0x80020001u: return u"Unknown interface";
    case 0x80020003u: return u"Member not found";
    case 0x80020004u: return u"Parameter not found";
    case 0x80020005u: return u"Type mismatch";
    case 0x80020006u: return u"Unknown name";
    case 0x80020007u: return u"No named arguments";
    case 0x80020008u: return u"Bad variable type";
    case 0x80020009u: return u"Exception occurred";
    case 0x8002000Au: return u"Out of present range";
    case 0x8002000Bu: return u"Invalid index";
    case 0x8002000Cu: return u"Unknown language";
    case 0x8002000Du: return u"Memory is locked";
    case 0x8002000Eu: return u"Invalid number of parameters";
    case 0x8002000Fu: return u"Parameter not optional";
    case 0x80020010u: return u"Invalid callee";
    case 0x80020011u: return u"Does not support a collection";
    case 0x80070005u: return u"General access denied error";
    case 0x80070006u: return u"Invalid handle";
    case 0x8007000Eu: return u"Ran out of memory";
    case 0x80070057u: return u"One or more arguments are invalid";
    default: return IntToHex(static_cast<unsigned>(Code), 8);
  }
}

// ---- errors ----

namespace {

String LanguageErrorMessage(const String& Error, const TSourcePos& Pos) {
  String msg = Error + u" " + SourcePosToText(Pos);
  if (ReportLanguageErrorContext) {
    const String ctx = ReportLanguageErrorContext();
    if (!ctx.empty()) msg += u"\r\n" + ctx;
  }
  return msg;
}

}  // namespace

EReportLanguage::EReportLanguage(const String& Error, const TSourcePos& Pos)
    : NoLogException(LanguageErrorMessage(Error, Pos)), FError(Error), FSourcePos(Pos) {}

void ReportLanguageError(const String& Error, const TSourcePos& Pos) { throw EReportLanguage(Error, Pos); }

void ReportLanguageErrorFmt(const String& Fmt, std::initializer_list<TVarRec> Args, const TSourcePos& Pos) {
  throw EReportLanguage(Format(Fmt, Args), Pos);
}

HRESULT AbortMarker(TExcepInfo*) { return S_OK; }
HRESULT UserAbortMarker(TExcepInfo*) { return S_FALSE; }

void DispatchError(const String& Description, HRESULT Code, const TSourcePos& Pos) {
  ReportLanguageErrorFmt(u"Dispatch Error: %s [%s]", {Description, HResultToText(Code)}, Pos);
}

void RaiseAsLanguageError(const TSourcePos& Pos) {
  try {
    throw;
  } catch (const EReportLanguage&) {
    throw;
  } catch (const EAbort&) {
    throw;
  } catch (const EUserAbort&) {
    throw;
  } catch (const THttpException&) {
    throw;
  } catch (const Exception& e) {
    ReportLanguageError(e.Message(), Pos);
  } catch (const std::bad_alloc&) {
    ReportLanguageError(u"Out of memory", Pos);
  } catch (const std::length_error&) {
    ReportLanguageError(u"Out of memory", Pos);
  }
}

bool IsNoObject(const Variant& Value) {
  const Variant& V = Value.Deref();
  switch (V.VType()) {
    case varEmpty: case varNull: return true;
    case varDispatch: case varUnknown: return !V.IntfValue();
    default: return false;
  }
}

IExpObject* ExpObjectOf(const Variant& V) { return QueryInterface<IExpObject>(V); }

// ---- TExpression ----

TExpression::TExpression(TReportLanguage* Engine, const TSourcePos& Pos) : FSourcePos(Pos), FEngine(Engine) {}

TExpression::~TExpression() = default;

void TExpression::Error(const String& Msg) const { ReportLanguageError(Msg, FSourcePos); }

void TExpression::ErrorFmt(const String& Fmt, std::initializer_list<TVarRec> Args) const {
  ReportLanguageErrorFmt(Fmt, Args, FSourcePos);
}

// The stack is checked where evaluation can nest without bound (statement lists and Sub
// calls); one expression tree is at most as deep as the parser allows.
Variant TExpression::Evaluate(bool ByRef) {
  try {
    return ByRef ? GetVariantByRef() : GetVariant();
  } catch (const EReportLanguage&) {
    throw;
  } catch (const NoLogException& e) {
    if (dynamic_cast<const EUserAbort*>(&e) || dynamic_cast<const THttpException*>(&e)) throw;
    Error(e.Message());
  } catch (const std::bad_alloc&) {
    Error(u"Out of memory");
  } catch (const std::length_error&) {
    Error(u"Out of memory");
  }
}

Variant TExpression::GetValue() { return Evaluate(false); }

Variant TExpression::GetValueByRef() { return Evaluate(true); }

Variant TExpression::GetVariantByRef() { return GetVariant(); }

void TExpression::AssignValue(const Variant&) { throw EAssertionFailed(u"Assertion failure"); }

bool TExpression::WalkNodes(TWalkCallback Callback, void* Data) { return Callback(this, Data); }

bool TExpression::WalkTree(TWalkCallback Callback, void* Data) { return WalkNodes(Callback, Data); }

String TExpression::NumberDomain() { return String(); }

bool TExpression::IsTrue() { return IsBooleanTrue(GetValue()); }

bool TExpression::IsConditionTrue(const Variant& Value) {
  const Variant& V = Value.Deref();
  if (V.VType() == varNull || V.VType() == varEmpty) return false;
  if (V.VType() == varBoolean) return V.Data().VBoolean != 0;
  try {
    if (V.VType() == varDispatch) return IsBooleanTrue(V);
    return V.AsBoolean();
  } catch (const Exception& e) {
    Error(e.Message());
  }
}

Variant TExpression::CheckValueType(const Variant& Value, TExpressionType T) {
  const Variant& V = Value.Deref();
  const TExpressionType a = VariantTypeToExpressionType(V);
  if (T == etObject || T == etCOMObject) {
    if (!(V.VType() == varNull || V.VType() == varEmpty || a == etObject || a == etCOMObject))
      ErrorFmt(u"Bad type for argument. Expected %s received %s", {ExpressionTypeToDesc(T), ExpressionTypeToDesc(a)});
    return V;
  }
  if (a != T) {
    if (a == etCOMObject && (T == etNumber || T == etString || T == etDate || T == etBoolean))
      return CoerceIDispatch(V, T);
    ErrorFmt(u"Bad type for argument. Expected %s received %s", {ExpressionTypeToDesc(T), ExpressionTypeToDesc(a)});
  }
  return V;
}

Variant TExpression::CoerceIDispatch(const Variant& V, TExpressionType T) {
  if (!(T == etNumber || T == etString || T == etDate || T == etBoolean) || V.Deref().VType() != varDispatch)
    throw EAssertionFailed(u"Assertion failure");
  Variant r;
  HRESULT code;
  if (ReadDefaultMember(V, r, code)) return r;
  if (code == DISP_E_MEMBERNOTFOUND || code == DISP_E_TYPEMISMATCH)
    ErrorFmt(u"Bad type conversion for COM object - could not cast to %s", {ExpressionTypeToDesc(T)});
  ErrorFmt(u"Dispatch Error: %s [%s]", {String(u"COM Object type conversion failed"), HResultToText(code)});
}

void TOperator::AssignValue(const Variant&) { ErrorFmt(u"Value cannot be assigned to in %s", {ClassName()}); }

}  // namespace ledgora
