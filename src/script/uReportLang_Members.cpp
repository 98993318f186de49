// Script objects (published properties as members) and member access on values: property
// reads and writes and method calls on script objects, JSON values, the program's own
// dispatch objects (in process) and other dispatch objects.
#include <cmath>

#include "Format.h"
#include "SysUtils.h"
#include "uReportLang_Internal.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

// ---- TRTTIInterfacedObject ----

const std::vector<TPublishedProperty>& TRTTIInterfacedObject::PublishedProperties() const {
  static const std::vector<TPublishedProperty> none;
  return none;
}

const TPublishedProperty* TRTTIInterfacedObject::FindProperty(StringView Name) const {
  for (const TPublishedProperty& p : PublishedProperties())
    if (SameName(p.Name, Name)) return &p;
  return nullptr;
}

void TRTTIInterfacedObject::EnumMembers(const TEnumMembersCallback& Callback) {
  for (const TPublishedProperty& p : PublishedProperties()) {
    switch (p.Kind) {
      case pkInteger: case pkChar: case pkEnumeration: case pkBoolean: case pkFloat: case pkDate:
      case pkString: case pkVariant:
        Callback(this, p.Name);
        break;
      default: break;
    }
  }
}

bool TRTTIInterfacedObject::GetPropertyValue(const String& Name, const TSourcePos& Pos, Variant& Value) {
  const TPublishedProperty* p = FindProperty(Name);
  if (!p) return false;
  if (!p->Get) ReportLanguageErrorFmt(u"%s.%s is not a readable property", {ObjectName(), Name}, Pos);
  const Variant v = p->Get(this);
  switch (p->Kind) {
    case pkInteger: case pkChar: case pkInt64: Value = Variant(static_cast<long long>(v.AsInt64())); break;
    case pkBoolean: Value = Variant(v.AsBoolean()); break;
    case pkEnumeration: Value = Variant(static_cast<long long>(v.AsInt64())); break;
    case pkFloat: case pkDate: Value = Variant(v.AsDouble()); break;
    case pkString: Value = Variant(VarToStr(v)); break;
    case pkObject: Value = ExpObjectOf(v) ? v : Variant::Null(); break;
    case pkVariant: Value = v; break;
    default: Value = Variant::Null(); break;
  }
  return true;
}

bool TRTTIInterfacedObject::GetPropertyType(const String& Name, const TSourcePos&, TExpressionType& Type) {
  const TPublishedProperty* p = FindProperty(Name);
  if (!p) return false;
  switch (p->Kind) {
    case pkInteger: case pkChar: case pkFloat: case pkEnumeration: case pkInt64: Type = etNumber; break;
    case pkDate: Type = etDate; break;
    case pkBoolean: Type = etBoolean; break;
    case pkString: Type = etString; break;
    case pkObject: Type = etObject; break;
    default: Type = etDynamic; break;
  }
  return true;
}

// ---- TExpObject ----

void TExpObject::EnumMembers(const TEnumMembersCallback& Callback) {
  TRTTIInterfacedObject::EnumMembers(Callback);
  Callback(this, u"ClassName");
}

TExpressionType TExpObject::GetMemberType(const String& Name, const TSourcePos& Pos) {
  if (SameName(Name, u"ClassName")) return etString;
  TExpressionType t;
  if (!GetPropertyType(Name, Pos, t)) ReportLanguageErrorFmt(u"%s does not have property %s", {ObjectName(), Name}, Pos);
  return t;
}

Variant TExpObject::GetMemberValue(const String& Name, const TSourcePos& Pos) {
  if (SameName(Name, u"ClassName")) return Variant(ObjectName());
  Variant v;
  if (!GetPropertyValue(Name, Pos, v)) ReportLanguageErrorFmt(u"%s does not have property %s", {ObjectName(), Name}, Pos);
  return v;
}

void TExpObject::SetMemberValue(const String& Name, const Variant& Value, const TSourcePos& Pos) {
  if (SameName(Name, u"ClassName")) ReportLanguageErrorFmt(u"%s.%s is not a writable property", {ObjectName(), Name}, Pos);
  const TPublishedProperty* p = FindProperty(Name);
  if (!p) ReportLanguageErrorFmt(u"%s does not have property %s", {ObjectName(), Name}, Pos);
  if (!p->Set) ReportLanguageErrorFmt(u"%s.%s is not a writable property", {ObjectName(), Name}, Pos);
  SetObjectProperty(this, *p, Name, ObjectName(), Value, Pos);
}

void TExpObject::SetObjectProperty(TRTTIInterfacedObject* aObject, const TPublishedProperty& aPropInfo,
                                   const String& aName, const String& aObjectName, const Variant& aValue,
                                   const TSourcePos& aSourcePos) {
  const Variant& v = aValue.Deref();
  const bool none = v.VType() == varNull || v.VType() == varEmpty;
  const bool text = VarIsStr(v);
  const auto clamp = [&](Int64 x) { return std::min(std::max(x, aPropInfo.MinValue), aPropInfo.MaxValue); };
  switch (aPropInfo.Kind) {
    case pkInteger:
    case pkChar: {
      Int64 x = 0;
      if (text) {
        if (!TryStrToInt64(VarToStr(v), x))
          ReportLanguageErrorFmt(u"%s.%s cannot convert %s to integer number", {aObjectName, aName, VarToStr(v)}, aSourcePos);
      } else if (!none) {
        x = v.AsInt64();
      }
      aPropInfo.Set(aObject, Variant(static_cast<long long>(clamp(x))));
      break;
    }
    case pkBoolean: aPropInfo.Set(aObject, Variant(none ? false : v.AsBoolean())); break;
    case pkEnumeration: {
      Int64 x = 0;
      if (text) {
        const String s = VarToStr(v);
        if (!TryStrToInt64(s, x)) {
          x = -1;
          for (size_t i = 0; i < aPropInfo.EnumNames.size(); ++i)
            if (SameText(aPropInfo.EnumNames[i], s)) x = static_cast<Int64>(i);
          if (x < 0)
            ReportLanguageErrorFmt(u"%s.%s enumeration property does not have value %s", {aObjectName, aName, s}, aSourcePos);
        }
      } else if (!none) {
        x = v.AsInt64();
      }
      aPropInfo.Set(aObject, Variant(static_cast<long long>(clamp(x))));
      break;
    }
    case pkFloat:
    case pkDate: {
      double x = 0;
      if (text) {
        if (!TryStrToFloat(VarToStr(v), x, TFormatSettings::Invariant()))
          ReportLanguageErrorFmt(u"%s.%s cannot convert %s to float number", {aObjectName, aName, VarToStr(v)}, aSourcePos);
      } else if (!none) {
        x = v.AsDouble();
      }
      aPropInfo.Set(aObject, Variant(x));
      break;
    }
    case pkString: aPropInfo.Set(aObject, Variant(VarToStr(v))); break;
    case pkObject: ReportLanguageErrorFmt(u"%s.%s is not a writable property", {aObjectName, aName}, aSourcePos);
    case pkVariant: aPropInfo.Set(aObject, v); break;
    default: break;  // sets, 64-bit integers and the like are not written from scripts
  }
}

// ---- member ids ----

namespace {

IDispatch* DispatchOf(const Variant& V) { return dynamic_cast<IDispatch*>(V.Deref().IntfValue().get()); }

Integer ResolveMember(IDispatch* D, const String& Name, bool ForProperty, const TSourcePos& Pos) {
  Integer id = 0;
  const HRESULT code = D->GetIDsOfNames(Name, id);
  if (code < 0) {
    if (ForProperty && code == STG_E_REVERTED)
      ReportLanguageErrorFmt(u"Object being referenced for %s has been destroyed (%8x)", {Name, Integer(code)}, Pos);
    ReportLanguageErrorFmt(u"Error resolving %s (%8x)", {Name, Integer(code)}, Pos);
  }
  return id;
}

[[noreturn]] void RaiseDispatchFailure(HRESULT Code, const TExcepInfo& Info, bool AbortMarkers, const TSourcePos& Pos) {
  if (AbortMarkers && Code == DISP_E_EXCEPTION) {
    if (Info.pfnDeferredFillIn == &AbortMarker) throw EAbort(Info.bstrDescription);
    if (Info.pfnDeferredFillIn == &UserAbortMarker) throw EUserAbort(Info.bstrDescription);
  }
  DispatchError(Info.bstrDescription, Code, Pos);
}

}  // namespace

// ---- TPropertyExpression ----

TPropertyExpression::TPropertyExpression(TReportLanguage* Engine, TExpressionPtr AnObject, const String& AProperty,
                                         const TSourcePos& Pos)
    : TOperator(Engine, Pos), FObject(std::move(AnObject)), FProperty(AProperty) {
  SetDepth(FObject->Depth() + 1);
}

void TPropertyExpression::CheckArguments() {
  const TExpressionType t = FObject->ExpressionType();
  if (t != etDynamic && t != etObject && t != etCOMObject)
    ErrorFmt(u"Using property access on %s type", {ExpressionTypeToDesc(t)});
}

bool TPropertyExpression::WalkNodes(TWalkCallback Callback, void* Data) {
  return Callback(this, Data) || FObject->WalkNodes(Callback, Data);
}

namespace {

// Whether a node can be evaluated while its script is still being parsed: it reads storage
// or constants only. Calls are never run at parse time (a Function's body could loop or
// act before its script has even been accepted).
bool ReadsOnly(TExpression* Node) {
  if (dynamic_cast<TVariableExpression*>(Node) || dynamic_cast<TObjectExpression*>(Node) ||
      dynamic_cast<TConstantExpression*>(Node) || dynamic_cast<TArgumentExpression*>(Node))
    return true;
  return false;
}

}  // namespace

TExpressionType TPropertyExpression::ExpressionType() {
  const TExpressionType st = FObject->ExpressionType();
  if (st == etCOMObject || st == etSubStatement) return etDynamic;
  if (FEngine->FLexer && !ReadsOnly(FObject.get()) && !dynamic_cast<TPropertyExpression*>(FObject.get())) return etDynamic;
  const Variant o = FObject->GetValue();
  if ((o.VType() == varEmpty || o.VType() == varNull) && st == etDynamic) return etDynamic;
  if (o.VType() == varUnknown) {
    if (IExpObject* e = ExpObjectOf(o)) return e->GetMemberType(FProperty, FSourcePos);
    return etDynamic;
  }
  if (o.VType() == varDispatch) return etDynamic;
  Error(u"Bad type passed, expected variant interface");
}

Variant TPropertyExpression::GetVariant() {
  const Variant o = FObject->GetValue();
  if (IsNoObject(o)) {
    if (FEngine->FLexer) return Variant::Null();
    Error(u"Null or Empty expression used to access object");
  }
  if (o.VType() == varUnknown) {
    IExpObject* e = ExpObjectOf(o);
    if (!e) Error(u"Unknown variant interface");
    return e->GetMemberValue(FProperty, FSourcePos);
  }
  if (o.VType() != varDispatch) Error(u"Bad type passed, expected variant interface");
  if (auto* j = QueryInterface<ILedgoraJSONObject>(o)) return j->GetProperty(FProperty);
  IDispatch* d = DispatchOf(o);
  if (!d) Error(u"Bad type passed, expected variant interface");
  FDispID = ResolveMember(d, FProperty, true, FSourcePos);
  TDispParams params;
  Variant result;
  if (auto* l = dynamic_cast<ILedgoraDispatch*>(d)) {
    try {
      l->InvokeLedgora(FDispID, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &result);
    } catch (...) {
      RaiseAsLanguageError(FSourcePos);
    }
    return result;
  }
  TExcepInfo info;
  const HRESULT code = d->Invoke(FDispID, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &result, &info);
  if (code != S_OK && code < 0) RaiseDispatchFailure(code, info, true, FSourcePos);
  return result;
}

void TPropertyExpression::AssignValue(const Variant& V) {
  const Variant o = FObject->GetValue();
  if (IsNoObject(o)) Error(u"Null or Empty expression used to access object");
  if (o.VType() == varUnknown) {
    IExpObject* e = ExpObjectOf(o);
    if (!e) Error(u"Unknown variant interface");
    try {
      e->SetMemberValue(FProperty, V.Deref(), FSourcePos);
    } catch (const EReportLanguage&) {
      throw;
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& ex) {
      ErrorFmt(u"Error setting \"%s\" to property \"%s\": %s", {ValueToString(V), FProperty, ex.Message()});
    }
    return;
  }
  if (o.VType() != varDispatch) Error(u"Bad type passed, expected variant interface");
  if (auto* j = QueryInterface<ILedgoraJSONObject>(o)) {
    try {
      j->SetProperty(FProperty, V.Deref());
    } catch (...) {
      RaiseAsLanguageError(FSourcePos);
    }
    return;
  }
  IDispatch* d = DispatchOf(o);
  if (!d) Error(u"Bad type passed, expected variant interface");
  FDispID = ResolveMember(d, FProperty, true, FSourcePos);
  TDispParams params;
  params.rgvarg.push_back(V.Deref());
  params.rgdispidNamedArgs.push_back(DISPID_PROPERTYPUT);
  if (auto* l = dynamic_cast<ILedgoraDispatch*>(d)) {
    try {
      l->InvokeLedgora(FDispID, DISPATCH_PROPERTYPUT, params, nullptr);
    } catch (...) {
      RaiseAsLanguageError(FSourcePos);
    }
    return;
  }
  TExcepInfo info;
  const HRESULT code = d->Invoke(FDispID, DISPATCH_PROPERTYPUT, params, nullptr, &info);
  if (code < 0) RaiseDispatchFailure(code, info, false, FSourcePos);
}

// ---- TMethodExpression ----

TMethodExpression::TMethodExpression(TReportLanguage* Engine, TExpressionPtr AObject, const String& AName,
                                     const TSourcePos& Pos)
    : TExpression(Engine, Pos), FName(AName), FObject(std::move(AObject)) {
  SetDepth(FObject->Depth() + 1);
}

void TMethodExpression::SetArgCount(Integer Value) { FArguments.resize(static_cast<size_t>(std::max<Integer>(Value, 0))); }

void TMethodExpression::SetArgument(Integer Index, TExpressionPtr Value) {
  if (Value && Value->Depth() + 1 > Depth()) SetDepth(Value->Depth() + 1);
  FArguments.at(static_cast<size_t>(Index)) = std::move(Value);
}

void TMethodExpression::AssignValue(const Variant&) { ErrorFmt(u"Value cannot be assigned to in %s", {ClassName()}); }

bool TMethodExpression::WalkNodes(TWalkCallback Callback, void* Data) {
  if (Callback(this, Data) || FObject->WalkNodes(Callback, Data)) return true;
  for (const auto& a : FArguments)
    if (a->WalkNodes(Callback, Data)) return true;
  return false;
}

Variant TMethodExpression::GetVariant() {
  const Variant o = FObject->GetValue();
  if (IsNoObject(o)) {
    if (FEngine->FLexer) return Variant::Null();
    Error(u"Null or Empty expression used to access object");
  }
  IDispatch* d = o.VType() == varDispatch ? DispatchOf(o) : nullptr;
  if (!d) Error(u"Bad type passed, expected variant interface");
  FNoTypeInfo = true;
  FDispID = ResolveMember(d, FName, false, FSourcePos);
  FFlags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  FMethodArguments.clear();
  FMethodArgsOptional = 0;
  Integer count = 0;
  if (d->GetTypeInfoCount(count) >= 0 && count >= 1) {
    std::shared_ptr<ITypeInfo> info;
    const HRESULT code = d->GetTypeInfo(0, info);
    if (code < 0 || !info) DispatchError(u"Missing type information", code < 0 ? code : E_FAIL, FSourcePos);
    TFuncDesc desc;
    if (info->FindFuncDesc(FDispID, desc) >= 0) {
      FFlags = desc.invkind;
      FMethodArgsOptional = desc.cParamsOpt;
      for (size_t p = 0; p < desc.ParamFlags.size(); ++p) {
        TMethodArgument a;
        a.Flags = desc.ParamFlags[p];
        if ((a.Flags & PARAMFLAG_FHASDEFAULT) && p < desc.Defaults.size()) a.Default = desc.Defaults[p];
        FMethodArguments.push_back(a);
      }
      FNoTypeInfo = false;
    }
  }
  std::vector<Variant> values;
  if (QueryInterface<IDynamicObject>(o) || FNoTypeInfo) {
    for (const auto& a : FArguments) values.push_back(a->GetValue().Deref());
    FFlags = DISPATCH_METHOD;
  } else {
    const Integer n = static_cast<Integer>(FMethodArguments.size());
    Integer required = n - FMethodArgsOptional;
    while (required > 0 && (FMethodArguments[static_cast<size_t>(required - 1)].Flags & PARAMFLAG_FOPT)) --required;
    Integer minimum = n - FMethodArgsOptional;
    while (minimum > 0 && (FMethodArguments[static_cast<size_t>(minimum - 1)].Flags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT)))
      --minimum;
    for (Integer i = 0; i < n; ++i) {
      const TMethodArgument& m = FMethodArguments[static_cast<size_t>(i)];
      if (i < GetArgCount()) {
        values.push_back(FArguments[static_cast<size_t>(i)]->GetValue().Deref());
      } else if (m.Flags & PARAMFLAG_FHASDEFAULT) {
        values.push_back(m.Default);
      } else if (i >= required) {
        break;
      } else {
        ReportLanguageErrorFmt(u"Dispatch Error: %s [%s]",
                               {String(u"Invalid number of parameters"),
                                Format(FName + u" expected passed %d minimum %d maximum %d", {GetArgCount(), minimum, n})},
                               FSourcePos);
      }
    }
  }
  TDispParams params;
  params.rgvarg.assign(values.rbegin(), values.rend());
  Variant result;
  if (auto* l = dynamic_cast<ILedgoraDispatch*>(d)) {
    try {
      l->InvokeLedgora(FDispID, FFlags, params, &result);
    } catch (...) {
      RaiseAsLanguageError(FSourcePos);
    }
    return result;
  }
  TExcepInfo info;
  const HRESULT code = d->Invoke(FDispID, FFlags, params, &result, &info);
  if (code < 0) DispatchError(info.bstrDescription, code, FSourcePos);
  return result;
}

}  // namespace ledgora
