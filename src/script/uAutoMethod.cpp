// Method descriptors: the argument list text, the shared fetch-and-call member, the shapes of
// bound operations, the members that take their argument as it comes, the property functions
// and the members with an optional document date and period.
#include "uAutoMethod.h"

#include <cmath>
#include <limits>

#include "SysUtils.h"
#include "uAutoProperty.h"
#include "uException.h"

namespace ledgora {

TAutoMethod::TAutoMethod(const String& Name, TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoType(AutoTypeAvail), FName(Name) {}

String TAutoMethod::ParamListText() const {
  String out;
  bool open = false;
  for (size_t i = 0; i < FArgs.size(); ++i) {
    if (FArgs[i].Optional && !open) {
      out += u"[";
      open = true;
    }
    if (i > 0) out += u", ";
    out += FArgs[i].Name + u": " + TAutoDispatch::TypeString(FArgs[i].ArgType);
  }
  if (open) out += u"]";
  return out;
}

TAutoDispatch* TAutoMethod::GetAutoDispatch() {
  Assert(false, u"Member " + FName + u" documents no object");
  return nullptr;
}

void StoreMethodResult(Integer ReturnType, const Variant& Value, Variant* VarResult) {
  if (!VarResult) return;
  const Variant& v = Value.Deref();
  if (v.VType() == varNull) {  // a bound operation's "no value"
    *VarResult = v;
    return;
  }
  switch (ReturnType) {
    case varBoolean: *VarResult = Variant(v.AsBoolean()); break;
    case varInteger: *VarResult = Variant(v.AsInteger()); break;
    case varDouble: *VarResult = Variant(v.AsDouble()); break;
    case varOleStr: case varString: case varUString: *VarResult = Variant(VarToStr(v)); break;
    case varDispatch: case varUnknown: *VarResult = v.VType() == varEmpty ? Variant::Null() : v; break;
    default: *VarResult = v; break;
  }
}

// ---- the shared fetch-and-call member ----

TAutoFetchMethod::TAutoFetchMethod(const String& Name, TAutoTypeAvailabilitySet AutoTypeAvail,
                                   std::vector<TVarType> FetchTypes, TCall Call, Integer ReturnType)
    : TAutoMethod(Name, AutoTypeAvail), FFetchTypes(std::move(FetchTypes)), FCall(std::move(Call)) {
  Assert(static_cast<bool>(FCall));
  FReturnType = ReturnType;
  FNoArguments = FFetchTypes.empty();
}

HRESULT TAutoFetchMethod::Invoke(TDispParams& Params, Variant* VarResult) {
  const Integer given = CallArgCount(Params);
  if (FNoArguments && given > 0) return DISP_E_BADPARAMCOUNT;
  if (FExactlyOne && given != 1) return DISP_E_BADPARAMCOUNT;
  std::vector<Variant> args(FFetchTypes.size());
  if (FDefaultWhenNone && given == 0) {
    args[0] = FDflt;
  } else {
    for (size_t i = 0; i < FFetchTypes.size(); ++i) {
      const HRESULT code = DispGetParam(Params, static_cast<Integer>(i), FFetchTypes[i], args[i]);
      if (code < 0) return code;
    }
  }
  const Variant result = FCall(args);
  if (FReturnType != 0) StoreMethodResult(FReturnType, result, VarResult);
  return S_OK;
}

namespace {

// Argument conversions after the fetch.
String S(const Variant& V) { return VarToStr(V); }
Integer I(const Variant& V) { return V.AsInteger(); }
double D(const Variant& V) { return V.AsDouble(); }
bool B(const Variant& V) { return V.AsBoolean(); }

template <class F>
F Required(F Func) {
  Assert(static_cast<bool>(Func), u"Bound operation not assigned");
  return Func;
}

}  // namespace

#define LEDGORA_ARGS std::vector<Variant>& a

TAutoObjectMethod::TAutoObjectMethod(const String& Name, TObjectMethod Method, TAutoTypeAvailabilitySet Avail)
    : TAutoFetchMethod(Name, Avail, {}, [m = Required(Method)](LEDGORA_ARGS) { (void)a; m(); return Variant(); }, 0) {}

TAutoObjectStringMethod::TAutoObjectStringMethod(const String& Name, TObjectStringMethod Method, const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varOleStr}, [m = Required(Method)](LEDGORA_ARGS) { m(S(a[0])); return Variant(); }, 0) {
  AddArg(ArgName, varString);
}

TAutoObjectDfltStringMethod::TAutoObjectDfltStringMethod(const String& Name, TObjectStringMethod Method,
                                                         const String& ArgName, const String& Dflt)
    : TAutoObjectStringMethod(Name, std::move(Method), ArgName) {
  FArgs[0].Optional = true;
  FDefaultWhenNone = true;
  FDflt = Variant(Dflt);
}

TAutoObject2StringMethod::TAutoObject2StringMethod(const String& Name, TObject2StringMethod Method,
                                                   const String& ArgName1, const String& ArgName2)
    : TAutoFetchMethod(Name, ataNormalOnly, {varOleStr, varOleStr},
                       [m = Required(Method)](LEDGORA_ARGS) { m(S(a[0]), S(a[1])); return Variant(); }, 0) {
  AddArg(ArgName1, varString);
  AddArg(ArgName2, varString);
}

TAutoObjectIntStringMethod::TAutoObjectIntStringMethod(const String& Name, TObjectIntStringMethod Method,
                                                       const String& ArgName1, const String& ArgName2)
    : TAutoFetchMethod(Name, ataNormalOnly, {varInteger, varOleStr},
                       [m = Required(Method)](LEDGORA_ARGS) { m(I(a[0]), S(a[1])); return Variant(); }, 0) {
  AddArg(ArgName1, varInteger);
  AddArg(ArgName2, varOleStr);
}

TAutoObjectBooleanMethod::TAutoObjectBooleanMethod(const String& Name, TObjectBooleanMethod Method,
                                                   const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varBoolean}, [m = Required(Method)](LEDGORA_ARGS) { m(B(a[0])); return Variant(); }, 0) {
  AddArg(ArgName, varBoolean);
}

TAutoObjectDfltBooleanMethod::TAutoObjectDfltBooleanMethod(const String& Name, TObjectBooleanMethod Method,
                                                           const String& ArgName, bool Dflt)
    : TAutoObjectBooleanMethod(Name, std::move(Method), ArgName) {
  FArgs[0].Optional = true;
  FDefaultWhenNone = true;
  FDflt = Variant(Dflt ? String(u"True") : String(u"False"));
  FFetchTypes[0] = varOleStr;  // the text is converted to a boolean after the fetch
}

TAutoObjectIntegerMethod::TAutoObjectIntegerMethod(const String& Name, TObjectIntegerMethod Method,
                                                   const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varInteger}, [m = Required(Method)](LEDGORA_ARGS) { m(I(a[0])); return Variant(); }, 0) {
  AddArg(ArgName, varInteger);
}

TAutoObjectDfltIntegerMethod::TAutoObjectDfltIntegerMethod(const String& Name, TObjectIntegerMethod Method,
                                                           const String& ArgName, Integer Dflt)
    : TAutoObjectIntegerMethod(Name, std::move(Method), ArgName) {
  FArgs[0].Optional = true;
  FDefaultWhenNone = true;
  FDflt = Variant(Dflt);
}

TAutoObjectDoubleMethod::TAutoObjectDoubleMethod(const String& Name, TObjectDoubleMethod Method, const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varDouble}, [m = Required(Method)](LEDGORA_ARGS) { m(D(a[0])); return Variant(); }, 0) {
  AddArg(ArgName, varDouble);
}

TAutoObjectDouble2Method::TAutoObjectDouble2Method(const String& Name, TObjectDouble2Method Method,
                                                   const String& ArgName1, const String& ArgName2)
    : TAutoFetchMethod(Name, ataNormalOnly, {varDouble, varDouble},
                       [m = Required(Method)](LEDGORA_ARGS) { m(D(a[0]), D(a[1])); return Variant(); }, 0) {
  AddArg(ArgName1, varDouble);
  AddArg(ArgName2, varDouble);
}

TAutoObject2IntMethod::TAutoObject2IntMethod(const String& Name, TObject2IntMethod Method, const String& ArgName1,
                                             const String& ArgName2)
    : TAutoFetchMethod(Name, ataNormalOnly, {varInteger, varInteger},
                       [m = Required(Method)](LEDGORA_ARGS) { m(I(a[0]), I(a[1])); return Variant(); }, 0) {
  AddArg(ArgName1, varInteger);
  AddArg(ArgName2, varInteger);
}

TAutoBooleanFunction::TAutoBooleanFunction(const String& Name, TBooleanFunction Func, bool CanBeProp,
                                           TAutoTypeAvailabilitySet Avail)
    : TAutoFetchMethod(Name, Avail, {}, [f = Required(Func)](LEDGORA_ARGS) { (void)a; return Variant(f()); }, varBoolean) {
  FCanBeProperty = CanBeProp;
}

TAutoObjectFunction::TAutoObjectFunction(const String& Name, TBooleanFunction Func, TAutoTypeAvailabilitySet Avail)
    : TAutoBooleanFunction(Name, std::move(Func), true, Avail) {}

TAutoBooleanMethod::TAutoBooleanMethod(const String& Name, TBooleanFunction Func, TAutoTypeAvailabilitySet Avail)
    : TAutoBooleanFunction(Name, std::move(Func), false, Avail) {}

TAutoObjectStringFunction::TAutoObjectStringFunction(const String& Name, TObjectStringFunction Func,
                                                     const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varOleStr}, [f = Required(Func)](LEDGORA_ARGS) { return Variant(f(S(a[0]))); },
                       varBoolean) {
  AddArg(ArgName, varString);
}

TAutoObject2StringFunction::TAutoObject2StringFunction(const String& Name, TObject2StringFunction Func,
                                                       const String& ArgName1, const String& ArgName2)
    : TAutoFetchMethod(Name, ataNormalOnly, {varOleStr, varOleStr},
                       [f = Required(Func)](LEDGORA_ARGS) { return Variant(f(S(a[0]), S(a[1]))); }, varBoolean) {
  AddArg(ArgName1, varString);
  AddArg(ArgName2, varString);
}

TAutoObjectIntegerFunction::TAutoObjectIntegerFunction(const String& Name, TObjectIntegerFunction Func,
                                                       const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varInteger}, [f = Required(Func)](LEDGORA_ARGS) { return Variant(f(I(a[0]))); },
                       varBoolean) {
  AddArg(ArgName, varInteger);
}

TAutoObjectStringRetFunction::TAutoObjectStringRetFunction(const String& Name, TObjectStringRetFunction Func,
                                                           TAutoTypeAvailabilitySet Avail)
    : TAutoFetchMethod(Name, Avail, {}, [f = Required(Func)](LEDGORA_ARGS) { (void)a; return Variant(f()); }, varString),
      FFunc(Func) {}

TAutoObjectIntegerRetFunction::TAutoObjectIntegerRetFunction(const String& Name, TObjectIntegerRetFunction Func)
    : TAutoFetchMethod(Name, ataNormalOnly, {}, [f = Required(Func)](LEDGORA_ARGS) { (void)a; return Variant(f()); }, varInteger) {}

TAutoObjectUnknownRetFunction::TAutoObjectUnknownRetFunction(const String& Name, TObjectUnknownRetFunction Func)
    : TAutoFetchMethod(Name, ataNormalOnly, {}, [f = Required(Func)](LEDGORA_ARGS) { (void)a; return f(); }, varUnknown) {
  FCanBeProperty = false;
}

TAutoObjectDispatchRetFunction::TAutoObjectDispatchRetFunction(const String& Name, TObjectDispatchRetFunction Func,
                                                               TAutoTypeAvailabilitySet Avail,
                                                               std::function<TAutoDispatch*()> ChildDispatch)
    : TAutoFetchMethod(Name, Avail, {}, [f = Required(Func)](LEDGORA_ARGS) { (void)a; return f(); }, varDispatch),
      FChildDispatch(std::move(ChildDispatch)) {
  FCanBeProperty = false;
  FAutoDocChild = false;
}

TAutoDispatch* TAutoObjectDispatchRetFunction::GetAutoDispatch() {
  if (FChildDispatch) return FChildDispatch();
  return TAutoMethod::GetAutoDispatch();
}

TAutoObjectApplicationRetFunction::TAutoObjectApplicationRetFunction(TObjectDispatchRetFunction Func)
    : TAutoObjectDispatchRetFunction(u"Application", std::move(Func)) {
  FCanBeProperty = true;
  FAutoDocChild = false;
  SetNonDocumented(true);
}

TAutoMemoGetLineFunction::TAutoMemoGetLineFunction(const String& Name, TMemoGetLineFunction Func)
    : TAutoFetchMethod(Name, ataNormalOnly, {varInteger}, [f = Required(Func)](LEDGORA_ARGS) { return Variant(f(I(a[0]))); },
                       varOleStr) {
  AddArg(u"LineNumber", varInteger);
}

TAutoMemoSetLineProc::TAutoMemoSetLineProc(const String& Name, TMemoSetLineProc Proc)
    : TAutoFetchMethod(Name, ataNormalOnly, {varInteger, varOleStr},
                       [f = Required(Proc)](LEDGORA_ARGS) { f(I(a[0]), S(a[1])); return Variant(); }, 0) {
  AddArg(u"LineNumber", varInteger);
  AddArg(u"Value", varString);
}

TAutoObjectStringParamStringRetMethod::TAutoObjectStringParamStringRetMethod(const String& Name,
                                                                             TObjectStringParamStringRetMethod Method,
                                                                             const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varOleStr}, [f = Required(Method)](LEDGORA_ARGS) { return Variant(f(S(a[0]))); },
                       varString) {
  AddArg(ArgName, varOleStr);
}

TAutoObjectStringParamIntRetMethod::TAutoObjectStringParamIntRetMethod(const String& Name,
                                                                       TObjectStringParamIntRetMethod Method,
                                                                       const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varOleStr}, [f = Required(Method)](LEDGORA_ARGS) { return Variant(f(S(a[0]))); },
                       varInteger) {
  AddArg(ArgName, varOleStr);
}

TAutoObjectStringParamFloatRetMethod::TAutoObjectStringParamFloatRetMethod(const String& Name,
                                                                           TObjectStringParamFloatRetMethod Method,
                                                                           const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varOleStr},
                       [f = Required(Method)](LEDGORA_ARGS) {
                         const double r = f(S(a[0]));
                         // Only positive infinity means "no value"; NaN is returned as it is.
                         return r == std::numeric_limits<double>::infinity() ? Variant::Null() : Variant(r);
                       },
                       varVariant) {
  FReturnType = varDouble;
  AddArg(ArgName, varOleStr);
}

TAutoObjectStringDispatchRetFunction::TAutoObjectStringDispatchRetFunction(const String& Name,
                                                                           TObjectStringDispatchRetFunction Func,
                                                                           const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varOleStr}, [f = Required(Func)](LEDGORA_ARGS) { return f(S(a[0])); }, varDispatch) {
  FExactlyOne = true;
  FAutoDocChild = false;
  AddArg(ArgName, varString);
}

HRESULT TAutoObjectStringDispatchRetFunction::Invoke(TDispParams& Params, Variant* VarResult) {
  if (CallArgCount(Params) != 1) return DISP_E_BADPARAMCOUNT;
  Variant arg;
  const HRESULT code = DispGetParam(Params, 0, varOleStr, arg);
  if (code < 0) return code;
  std::vector<Variant> args{arg};
  const Variant result = FCall(args);
  // No object is an empty object reference here, not Null.
  if (VarResult) *VarResult = result.VType() == varEmpty ? Variant::FromInterface(nullptr, true) : result;
  return S_OK;
}

TAutoObjectIntParamStringRetFunction::TAutoObjectIntParamStringRetFunction(const String& Name,
                                                                           TObjectIntParamStringRetFunction Func,
                                                                           const String& ArgName)
    : TAutoFetchMethod(Name, ataNormalOnly, {varInteger}, [f = Required(Func)](LEDGORA_ARGS) { return Variant(f(I(a[0]))); },
                       varString) {
  AddArg(ArgName, varInteger);
}

#undef LEDGORA_ARGS

// ---- members that take their argument as it comes ----

namespace {

TVarType OwnType(const Variant& V) { return static_cast<TVarType>(V.VType() & varTypeMask); }

}  // namespace

TAutoObjectValueMethod::TAutoObjectValueMethod(const String& Name, TObjectValueMethod Method, const String& ArgName)
    : TAutoMethod(Name, ataNormalOnly), FMethod(Required(Method)) {
  AddArg(ArgName, varVariant);
}

HRESULT TAutoObjectValueMethod::Invoke(TDispParams& Params, Variant*) {
  if (CallArgCount(Params) != 1) return DISP_E_BADPARAMCOUNT;
  Variant v;
  const HRESULT code = DispGetParam(Params, 0, OwnType(Params.rgvarg[0].Deref()), v);
  if (code < 0) return code;
  FMethod(v);
  return S_OK;
}

TAutoObjectDispatchMethod::TAutoObjectDispatchMethod(const String& Name, TObjectDispatchMethod Method,
                                                     const String& ArgName)
    : TAutoMethod(Name, ataNormalOnly), FMethod(Required(Method)) {
  AddArg(ArgName, varDispatch);
}

HRESULT TAutoObjectDispatchMethod::Invoke(TDispParams& Params, Variant*) {
  if (CallArgCount(Params) != 1) return DISP_E_BADPARAMCOUNT;
  const Variant& given = Params.rgvarg[0].Deref();
  Variant v;
  if (OwnType(given) == varDispatch) {
    const HRESULT code = DispGetParam(Params, 0, varDispatch, v);
    if (code < 0) return code;
  } else {
    const HRESULT code = DispGetParam(Params, 0, varUnknown, v);
    if (code < 0) return code;
    // An unknown interface is asked for its dispatch interface; holding none is a refusal.
    if (!v.IntfValue() || !dynamic_cast<IDispatch*>(v.IntfValue().get())) return E_NOINTERFACE;
    v = Variant::FromInterface(v.IntfValue(), true);
  }
  FMethod(v);
  return S_OK;
}

TAutoObjectArrayMethod::TAutoObjectArrayMethod(const String& Name, TObjectArrayMethod Method, const String& ArgName)
    : TAutoMethod(Name, ataNormalOnly), FMethod(Required(Method)) {
  AddArg(ArgName, varArray | varVariant);
}

HRESULT TAutoObjectArrayMethod::Invoke(TDispParams& Params, Variant*) {
  if (CallArgCount(Params) != 1) return DISP_E_BADPARAMCOUNT;
  const Variant& given = Params.rgvarg[0].Deref();
  // Our arrays have one dimension by construction.
  if (!VarIsArray(given)) return DISP_E_TYPEMISMATCH;
  FMethod(given);
  return S_OK;
}

TAutoObjectArgsNotify::TAutoObjectArgsNotify(const String& Name, TNotifyArgsEvent Notify)
    : TAutoMethod(Name, ataNormalOnly), FNotify(Required(Notify)) {
  for (int i = 1; i <= 9; ++i) AddArg(u"Arg" + IntToStr(i), varVariant, true);
}

HRESULT TAutoObjectArgsNotify::Invoke(TDispParams& Params, Variant*) {
  std::vector<Variant> args(static_cast<size_t>(CallArgCount(Params)));
  for (size_t i = 0; i < args.size(); ++i) {
    const Variant& given = Params.rgvarg[Params.rgvarg.size() - 1 - i].Deref();
    const HRESULT code = DispGetParam(Params, static_cast<Integer>(i), OwnType(given), args[i]);
    if (code < 0) return code;
  }
  FNotify(args);
  return S_OK;
}

// ---- the property functions ----

bool IsValidAutoPropertyName(StringView Name) {
  if (Name.empty()) return false;
  const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
  if (!letter(Name[0])) return false;
  for (char16_t c : Name)
    if (!letter(c) && !(c >= u'0' && c <= u'9')) return false;
  return true;
}

TAutoPropertyTypeFunction::TAutoPropertyTypeFunction(const String& Name, TAutoDispatch* Dispatch)
    : TAutoMethod(Name, ataBoth), FDispatch(Dispatch) {
  Assert(Dispatch != nullptr);
  AddArg(u"PropertyName", varString);
  FReturnType = varString;
}

HRESULT TAutoPropertyTypeFunction::Invoke(TDispParams& Params, Variant* VarResult) {
  Variant name;
  const HRESULT code = DispGetParam(Params, 0, varOleStr, name);
  if (code < 0 || !VarResult) return code;
  const auto* prop = dynamic_cast<TAutoProperty*>(FDispatch->Find(VarToStr(name)));
  *VarResult = prop ? Variant(TAutoDispatch::TypeString(prop->GetDataType())) : Variant::Null();
  return code;
}

TAutoGetPropertyValueFunction::TAutoGetPropertyValueFunction(const String& Name, TAutoDispatch* Dispatch)
    : TAutoMethod(Name, ataBoth), FDispatch(Dispatch) {
  Assert(Dispatch != nullptr);
  AddArg(u"PropertyName", varString);
  FReturnType = varVariant;
}

HRESULT TAutoGetPropertyValueFunction::Invoke(TDispParams& Params, Variant* VarResult) {
  Variant name;
  const HRESULT code = DispGetParam(Params, 0, varOleStr, name);
  if (code < 0 || !VarResult) return code;
  const String n = VarToStr(name);
  TAutoType* member = FDispatch->Find(n);
  if (auto* prop = dynamic_cast<TAutoProperty*>(member)) {
    *VarResult = prop->GetValue();
  } else if (auto* method = dynamic_cast<TAutoMethod*>(member); method && method->GetCanBeProperty()) {
    TDispParams none;
    method->Invoke(none, VarResult);  // its answer code is not passed on
  } else if (TUserProperty* user = FDispatch->FindUserProperty(n)) {
    *VarResult = user->GetValue();
  } else {
    *VarResult = Variant::Null();
  }
  return code;
}

TAutoSetPropertyValueFunction::TAutoSetPropertyValueFunction(const String& Name, TAutoDispatch* Dispatch)
    : TAutoMethod(Name, ataBoth), FDispatch(Dispatch) {
  Assert(Dispatch != nullptr);
  AddArg(u"PropertyName", varString);
  AddArg(u"Value", varVariant);
}

HRESULT TAutoSetPropertyValueFunction::Invoke(TDispParams& Params, Variant*) {
  Variant name;
  HRESULT code = DispGetParam(Params, 0, varOleStr, name);
  if (code < 0) return code;
  Variant value;
  const TVarType own = Params.rgvarg.empty() ? TVarType(varVariant) : OwnType(Params.rgvarg[0].Deref());
  code = DispGetParam(Params, 1, own, value);
  if (code < 0) return code;
  const String n = VarToStr(name);
  if (auto* prop = dynamic_cast<TAutoProperty*>(FDispatch->Find(n))) {
    // Field-bound properties refuse with their own error from SetValue.
    if (prop->GetReadOnly() && !prop->RefusesReadOnlyItself()) return E_ACCESSDENIED;
    prop->SetValue(value);
    return S_OK;
  }
  if (!IsValidAutoPropertyName(n)) throw NoLogException(u"Invalid property name \"%s\"", {n});
  FDispatch->SetUserProperty(n, value);
  return S_OK;
}

// ---- optional document date and period ----

TAutoObjectBaseOptionalDocParamIntRetMethod::TAutoObjectBaseOptionalDocParamIntRetMethod(const String& Name,
                                                                                         Integer LeadingArgs)
    : TAutoMethod(Name, ataNormalOnly) {
  for (Integer i = 0; i < LeadingArgs; ++i) AddArg(u"Value", varOleStr, true);
  AddArg(u"DocumentDate", varDate, true);
  AddArg(u"PeriodID", varInteger, true);
  FReturnType = varInteger;
}

HRESULT TAutoObjectBaseOptionalDocParamIntRetMethod::Invoke(TDispParams& Params, Variant* VarResult) {
  const HRESULT code = ReadArguments(Params);
  if (code == S_OK) CallMethod(VarResult);
  return code;
}

HRESULT TAutoObjectBaseOptionalDocParamIntRetMethod::ReadArguments(TDispParams& Params) {
  FDocumentDate = 0;
  FPeriodID = 0;
  const Integer n = LeadingArgCount();
  if (CallArgCount(Params) <= n) return S_OK;
  Variant v;
  HRESULT code = DispGetParam(Params, n, varDate, v);
  FDocumentDate = code < 0 ? 0.0 : v.AsDouble();
  if (code < 0) return code;
  if (CallArgCount(Params) <= n + 1) return S_OK;
  code = DispGetParam(Params, n + 1, varInteger, v);
  if (code >= 0) FPeriodID = v.AsInteger();
  return code;
}

TAutoObjectOptionalStringDocParamIntRetMethod::TAutoObjectOptionalStringDocParamIntRetMethod(
    const String& Name, TObjectOptionalStringDocParamIntRetMethod Method, const String& ArgName)
    : TAutoObjectBaseOptionalDocParamIntRetMethod(Name, 1), FMethod(Required(Method)) {
  FArgs[0] = {ArgName, varOleStr, true};
}

HRESULT TAutoObjectOptionalStringDocParamIntRetMethod::ReadArguments(TDispParams& Params) {
  HRESULT code = TAutoObjectBaseOptionalDocParamIntRetMethod::ReadArguments(Params);
  FStringValue.clear();
  if (code == S_OK && CallArgCount(Params) >= 1) {
    Variant v;
    code = DispGetParam(Params, 0, varOleStr, v);
    if (code >= 0) FStringValue = VarToStr(v);
  }
  return code;
}

void TAutoObjectOptionalStringDocParamIntRetMethod::CallMethod(Variant* VarResult) {
  const Integer r = FMethod(FStringValue, FDocumentDate, FPeriodID);
  if (VarResult) *VarResult = Variant(r);
}

TAutoObjectOptionalIntegerDocParamIntRetMethod::TAutoObjectOptionalIntegerDocParamIntRetMethod(
    const String& Name, TObjectOptionalIntegerDocParamIntRetMethod Method, const String& ArgName)
    : TAutoObjectBaseOptionalDocParamIntRetMethod(Name, 1), FMethod(Required(Method)) {
  FArgs[0] = {ArgName, varInteger, true};
}

HRESULT TAutoObjectOptionalIntegerDocParamIntRetMethod::ReadArguments(TDispParams& Params) {
  HRESULT code = TAutoObjectBaseOptionalDocParamIntRetMethod::ReadArguments(Params);
  FIntegerValue = 0;
  if (code == S_OK && CallArgCount(Params) >= 1) {
    Variant v;
    code = DispGetParam(Params, 0, varInteger, v);
    if (code >= 0) FIntegerValue = v.AsInteger();
  }
  return code;
}

void TAutoObjectOptionalIntegerDocParamIntRetMethod::CallMethod(Variant* VarResult) {
  const Integer r = FMethod(FIntegerValue, FDocumentDate, FPeriodID);
  if (VarResult) *VarResult = Variant(r);
}

}  // namespace ledgora
