// The automation registry: registration, lookup, availability modes, the per-mode type
// descriptions and the two dispatch entry points. Type names, script literals and the
// argument fetch live in uAutoDispatch_Values.cpp.
#include "uAutoDispatch.h"

#include <atomic>
#include <map>
#include <mutex>

#include "SysUtils.h"
#include "uAutoMethod.h"
#include "uAutoProperty.h"
#include "uAutoPublishedProperty.h"
#include "uReportLang.h"

namespace ledgora {

TAutoType::~TAutoType() = default;

namespace {

// Numbers type-description names; wraps from 2147483647 to 0.
std::atomic<Integer> GTypeNameCounter{0};

bool IsProperty(const TAutoType* T) { return dynamic_cast<const TAutoProperty*>(T) != nullptr; }
const TAutoMethod* AsMethod(const TAutoType* T) { return dynamic_cast<const TAutoMethod*>(T); }

Integer TextTypeAsOle(Integer Type) { return (Type == varString || Type == varUString) ? varOleStr : Type; }

}  // namespace

// ---- construction and registration ----

TAutoDispatch::TAutoDispatch(bool SuppressProps) {
  if (SuppressProps) return;
  AddAutoType(new TAutoPropertyTypeFunction(u"PropertyType", this));
  AddAutoType(new TAutoGetPropertyValueFunction(u"GetPropertyValue", this));
  AddAutoType(new TAutoSetPropertyValueFunction(u"SetPropertyValue", this));
}

TAutoDispatch::~TAutoDispatch() {
  FUserProperties.clear();
  for (TAutoType* t : FAutoTypes) delete t;
  FAutoTypes.clear();
  if (!FTypeName.empty()) {
    for (TAutoTypeAvailability m : {ataNormal, ataPostLine}) {
      FTypeInfo[m].reset();
      TAutoTypeLibrary::ForMode(m).DeleteTypeInfo(FTypeName);
    }
  }
}

void TAutoDispatch::AddAutoType(TAutoType* AutoType) {
  std::unique_ptr<TAutoType> owned(AutoType);
  Assert(owned != nullptr);
  const String name = owned->GetName();
  Assert(!name.empty() && !owned->GetAutoTypeAvailability().Empty());
  for (TAutoType* t : FAutoTypes)
    if (SameText(t->GetName(), name) && t->GetAutoTypeAvailability().Overlaps(owned->GetAutoTypeAvailability()))
      throw Exception(u"Duplicated automated object \"%s\"", {name});
  owned->FOwner = this;
  FAutoTypes.push_back(owned.release());
}

void TAutoDispatch::AddUndocAutoType(TAutoType* AutoType) {
  if (AutoType) AutoType->SetNonDocumented(true);
  AddAutoType(AutoType);
}

void TAutoDispatch::ClearAutoTypes() {
  for (TAutoType* t : FAutoTypes) delete t;
  FAutoTypes.clear();
}

// ---- lookup ----

TAutoType* TAutoDispatch::FindAutoType(StringView Name) const {
  for (TAutoType* t : FAutoTypes)
    if (SameText(t->GetName(), Name)) return t;
  return nullptr;
}

TAutoType* TAutoDispatch::Find(StringView Name) const {
  const TAutoDispatch* current = this;
  StringView path = Name;
  for (size_t dot = path.find(u'.'); dot != StringView::npos; dot = path.find(u'.')) {
    auto* method = dynamic_cast<TAutoMethod*>(current->FindAutoType(path.substr(0, dot)));
    // Only members that hand out a plain object lead further; a form is not described here.
    if (!method || method->GetReturnType() != varDispatch || method->HandsOutForm()) return nullptr;
    current = method->GetAutoDispatch();
    if (!current) return nullptr;
    path = path.substr(dot + 1);
  }
  return current->FindAutoType(path);
}

TUserProperty* TAutoDispatch::FindUserProperty(StringView aName) const {
  for (const auto& p : FUserProperties)
    if (SameText(p->GetName(), aName)) return p.get();
  return nullptr;
}

void TAutoDispatch::SetUserProperty(const String& aName, const Variant& aValue) {
  TUserProperty* p = FindUserProperty(aName);
  if (!p) {
    FUserProperties.push_back(std::make_unique<TUserProperty>(aName));
    p = FUserProperties.back().get();
  }
  p->SetValue(aValue);
}

// ---- modes ----

TAutoTypeAvailability TAutoDispatch::GetAutoTypeMode() const {
  const TAutoDispatch* d = this;
  while (const TAutoDispatch* p = d->GetParent()) d = p;
  return d->FAutoTypeMode;
}

void TAutoDispatch::SetAutoTypeMode(TAutoTypeAvailability Value) {
  Assert(FAutoTypeModesAvailable.Contains(Value));
  FAutoTypeMode = Value;
}

// ---- enumeration ----

namespace {

bool IsEventProperty(const TAutoType* T) {
  return dynamic_cast<const TAutoBaseSubStatementProperty*>(T) != nullptr ||
         dynamic_cast<const TAutoScriptedEventProperty*>(T) != nullptr;
}

}  // namespace

void TAutoDispatch::EnumProperties(const TEnumObjectsCallBack& CallBack) {
  const TAutoTypeAvailability mode = GetAutoTypeMode();
  for (TAutoType* t : FAutoTypes) {
    if (t->GetNonDocumented() || !t->GetAutoTypeAvailability().Contains(mode)) continue;
    const TAutoMethod* m = AsMethod(t);
    if ((IsProperty(t) && !IsEventProperty(t)) || (m && m->ReadsLikeProperty())) CallBack(this, t->GetName());
  }
}

void TAutoDispatch::EnumMethods(const TEnumObjectsCallBack& CallBack) {
  const TAutoTypeAvailability mode = GetAutoTypeMode();
  for (TAutoType* t : FAutoTypes) {
    if (t->GetNonDocumented() || !t->GetAutoTypeAvailability().Contains(mode)) continue;
    const TAutoMethod* m = AsMethod(t);
    if (m && !m->ReadsLikeProperty()) CallBack(this, t->GetName());
  }
}

void TAutoDispatch::EnumEvents(const TEnumObjectsCallBack& CallBack) {
  const TAutoTypeAvailability mode = GetAutoTypeMode();
  for (TAutoType* t : FAutoTypes) {
    if (t->GetNonDocumented() || !t->GetAutoTypeAvailability().Contains(mode)) continue;
    if (IsEventProperty(t)) CallBack(this, t->GetName());
  }
}

// ---- type descriptions ----

Integer TAutoDispatch::TypeNameCounter() { return GTypeNameCounter.load(); }
void TAutoDispatch::SetTypeNameCounter(Integer Value) { GTypeNameCounter.store(Value); }

void TAutoDispatch::CheckOleResult(const String& Step, HRESULT Code) {
  if (Code >= 0) return;
  String text = HResultToText(Code);
  if (text.empty() || text.rfind(u"OLE error", 0) == 0) text = Format(u"OLE error %.8x", {Integer(Code)});
  throw EOleSysError(Step + u" " + text, Code);
}

void TAutoDispatch::BuildTypeInfo() {
  const TAutoTypeAvailability m = GetAutoTypeMode();
  if (FInitialised[m]) return;
  FInitialised[m] = true;  // before anything can fail: a failed build is never retried
  if (FAutoTypes.empty()) return;
  if (FTypeName.empty()) {
    Integer n = GTypeNameCounter.load();
    Integer next;
    do {
      next = n == 2147483647 ? 0 : n + 1;
    } while (!GTypeNameCounter.compare_exchange_weak(n, next));
    FTypeName = u"Internal" + IntToStr(next);
  }
  std::shared_ptr<TAutoTypeInfo> info = TAutoTypeLibrary::ForMode(m).CreateTypeInfo(FTypeName);
  Integer f = 0;
  for (size_t i = 0; i < FAutoTypes.size(); ++i) {
    TAutoType* t = FAutoTypes[i];
    if (!t->GetAutoTypeAvailability().Contains(m)) continue;
    const Integer position = static_cast<Integer>(i) + 1;
    if (const TAutoMethod* method = AsMethod(t)) {
      TAutoFuncEntry e;
      e.Desc.memid = t->ManualDispID() ? t->DispID() : position;
      e.Desc.invkind = DISPATCH_METHOD;
      const Integer rt = method->GetReturnType();
      e.ResultType = (rt == varString || rt == varUString) ? varOleStr : (rt & varArray) ? varVariant : rt;
      e.Names.push_back(method->GetName());
      for (const TAutoMethodArg& a : method->GetArgs()) {
        e.ParamTypes.push_back(TextTypeAsOle(a.ArgType & varTypeMask));
        e.Desc.ParamFlags.push_back(static_cast<Word>(PARAMFLAG_FIN | (a.Optional ? PARAMFLAG_FOPT : 0)));
        e.Desc.Defaults.emplace_back();
        if (a.Optional) ++e.Desc.cParamsOpt;
        e.Names.push_back(a.Name);
      }
      CheckOleResult(u"Adding function description", info->AddFuncDesc(f, e));
      CheckOleResult(u"Adding function/parameter names", info->SetFuncAndParamNames(f, e.Names));
      ++f;
    } else if (const auto* prop = dynamic_cast<const TAutoProperty*>(t)) {
      Assert(!t->ManualDispID());
      const Integer dt = prop->GetDataType();
      const Integer vt = TextTypeAsOle(dt & varTypeMask);
      TAutoFuncEntry get;
      get.Desc.memid = position;
      get.Desc.invkind = DISPATCH_PROPERTYGET;
      get.ResultType = vt;
      get.Names.push_back(prop->GetName());
      if (dt & varArray) {
        get.ParamTypes.push_back(varVariant);
        get.Desc.ParamFlags.push_back(PARAMFLAG_FIN);
        get.Desc.Defaults.emplace_back();
        get.Names.push_back(u"Index");
      }
      CheckOleResult(u"Adding property get descrption", info->AddFuncDesc(f, get));
      CheckOleResult(u"Adding property get name", info->SetFuncAndParamNames(f, get.Names));
      if (!prop->GetDeclaredReadOnly()) {
        TAutoFuncEntry put = get;
        put.Desc.invkind = DISPATCH_PROPERTYPUT;
        put.ResultType = 24;  // void
        put.ParamTypes.push_back(vt);
        put.Desc.ParamFlags.push_back(PARAMFLAG_FIN);
        put.Desc.Defaults.emplace_back();
        CheckOleResult(u"Adding property put descrption", info->AddFuncDesc(f + 1, put));
        CheckOleResult(u"Adding property put name", info->SetFuncAndParamNames(f + 1, get.Names));
        f += 2;
      } else {
        f += 1;
      }
    }
  }
  CheckOleResult(u"Accessing ITypeInfo", info ? S_OK : E_NOINTERFACE);
  FTypeInfo[m] = std::move(info);
}

std::shared_ptr<TAutoTypeInfo> TAutoDispatch::CurrentTypeInfo() {
  BuildTypeInfo();
  return FTypeInfo[GetAutoTypeMode()];
}

TAutoTypeInfo* TAutoDispatch::CurrentTypeInfoRef() {
  BuildTypeInfo();
  return FTypeInfo[GetAutoTypeMode()].get();
}

HRESULT TAutoDispatch::GetTypeInfoCount(Integer& Count) {
  Count = CurrentTypeInfo() ? 1 : 0;
  return S_OK;
}

HRESULT TAutoDispatch::GetTypeInfo(Integer, std::shared_ptr<ITypeInfo>& Info) {
  Info = CurrentTypeInfo();
  return Info ? S_OK : E_NOTIMPL;
}

HRESULT TAutoDispatch::GetIDsOfNames(const String& Name, Integer& DispID) {
  const TAutoTypeInfo* info = CurrentTypeInfoRef();
  if (!info) return E_NOTIMPL;
  return info->GetIDsOfNames(Name, DispID);
}

// ---- execution ----

TAutoType* TAutoDispatch::Resolve(Integer DispID) const {
  if (DispID > 0) return static_cast<size_t>(DispID) <= FAutoTypes.size() ? FAutoTypes[DispID - 1] : nullptr;
  // Only ids of 0 and below are searched; a manual id above 0 is never reached by number.
  for (TAutoType* t : FAutoTypes)
    if (t->ManualDispID() && t->DispID() == DispID) return t;
  return nullptr;
}

HRESULT TAutoDispatch::Execute(TAutoType* Member, Word Flags, TDispParams& Params, Variant* VarResult,
                               Cardinal& ArgErr, bool Convert) {
  if (!Member) return DISP_E_MEMBERNOTFOUND;
  if (!Member->GetAutoTypeAvailability().Contains(GetAutoTypeMode())) return E_ACCESSDENIED;
  if (auto* prop = dynamic_cast<TAutoProperty*>(Member)) {
    if (Flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
      if (VarResult) *VarResult = Convert ? ProgramToAutomationValue(prop->GetValue()) : prop->GetValue();
      return S_OK;
    }
    if (prop->GetReadOnly()) return E_ACCESSDENIED;
    if (Params.rgdispidNamedArgs.size() == 1 && Params.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT &&
        !Params.rgvarg.empty() && (Params.rgvarg[0].Deref().VType() & varTypeMask) == varNull) {
      prop->SetValue(Variant::Null());
      return S_OK;
    }
    Variant value;
    const TVarType dt = static_cast<TVarType>(TextTypeAsOle(prop->GetDataType() & varTypeMask));
    HRESULT code = DispGetParam(Params, DISPID_PROPERTYPUT, dt, value, &ArgErr);
    if (code == DISP_E_TYPEMISMATCH && prop->GetManualTypeConversion())
      code = DispGetParam(Params, DISPID_PROPERTYPUT, varVariant, value, &ArgErr);
    if (code < 0) return code;
    prop->SetValue(value);
    return S_OK;
  }
  auto* method = dynamic_cast<TAutoMethod*>(Member);
  if (!method) return DISP_E_MEMBERNOTFOUND;
  if (Flags & DISPATCH_PROPERTYPUT) return E_INVALIDARG;
  if (!Convert) return method->Invoke(Params, VarResult);
  Variant result;
  const HRESULT code = method->Invoke(Params, &result);
  if (VarResult) *VarResult = ProgramToAutomationValue(result);
  return code;
}

HRESULT TAutoDispatch::Invoke(Integer DispID, const TDispInterfaceID& IID, Integer, Word Flags, TDispParams& Params,
                              Variant* VarResult, TExcepInfo* ExcepInfo, Cardinal* ArgErr) {
  if (!CurrentTypeInfoRef()) return E_NOTIMPL;
  if (Flags > 7) return E_INVALIDARG;
  if (!IID.IsNull()) return DISP_E_UNKNOWNINTERFACE;
  Cardinal localArgErr = 0;
  if (!ArgErr) ArgErr = &localArgErr;
  try {
    return Execute(Resolve(DispID), Flags, Params, VarResult, *ArgErr, true);
  } catch (const Exception& e) {
    if (ExcepInfo) {
      *ExcepInfo = TExcepInfo();
      ExcepInfo->bstrSource = u"Ledgora";
      ExcepInfo->bstrDescription = e.Message();
      ExcepInfo->scode = DISP_E_EXCEPTION;
      if (dynamic_cast<const EAbort*>(&e)) ExcepInfo->pfnDeferredFillIn = &AbortMarker;
      else if (dynamic_cast<const EUserAbort*>(&e)) ExcepInfo->pfnDeferredFillIn = &UserAbortMarker;
    }
    return DISP_E_EXCEPTION;
  }
}

HRESULT TAutoDispatch::Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult,
                              TExcepInfo* ExcepInfo) {
  return Invoke(DispID, TDispInterfaceID(), 0, Flags, Params, VarResult, ExcepInfo, nullptr);
}

void TAutoDispatch::InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) {
  HRESULT code;
  if (!CurrentTypeInfoRef()) {
    code = E_NOTIMPL;
  } else if (Flags > 7) {
    code = E_INVALIDARG;
  } else {
    Cardinal argErr = 0;
    code = Execute(Resolve(DispID), Flags, Params, VarResult, argErr, false);
  }
  if (code < 0) throw EOleSysError(HResultToText(code), code);
}

// ---- our own type description ----

HRESULT TAutoTypeInfo::GetFuncDesc(Integer Index, TFuncDesc& Desc) {
  if (Index < 0 || static_cast<size_t>(Index) >= FFunctions.size()) return static_cast<HRESULT>(0x8002802Bu);
  Desc = FFunctions[Index].Desc;
  return S_OK;
}

HRESULT TAutoTypeInfo::FindFuncDesc(Integer MemId, TFuncDesc& Desc) {
  const auto it = FById.find(MemId);
  if (it == FById.end()) return static_cast<HRESULT>(0x8002802Bu);
  Desc = FFunctions[it->second].Desc;
  return S_OK;
}

HRESULT TAutoTypeInfo::GetIDsOfNames(const String& Name, Integer& DispID) const {
  const auto it = FByName.find(UpperCase(Name));
  if (it == FByName.end()) {
    DispID = -1;
    return DISP_E_UNKNOWNNAME;
  }
  DispID = FFunctions[it->second].Desc.memid;
  return S_OK;
}

void TAutoTypeInfo::Reindex() {
  FByName.clear();
  FById.clear();
  for (size_t i = 0; i < FFunctions.size(); ++i) {
    if (!FFunctions[i].Names.empty()) FByName.emplace(UpperCase(FFunctions[i].Names[0]), i);
    FById.emplace(FFunctions[i].Desc.memid, i);
  }
}

HRESULT TAutoTypeInfo::AddFuncDesc(Integer Index, const TAutoFuncEntry& Entry) {
  if (Index < 0 || static_cast<size_t>(Index) > FFunctions.size()) return E_INVALIDARG;
  FFunctions.insert(FFunctions.begin() + Index, Entry);
  Reindex();
  return S_OK;
}

HRESULT TAutoTypeInfo::SetFuncAndParamNames(Integer Index, const std::vector<String>& Names) {
  if (Index < 0 || static_cast<size_t>(Index) >= FFunctions.size() || Names.empty()) return E_INVALIDARG;
  FFunctions[Index].Names = Names;
  Reindex();
  return S_OK;
}

struct TAutoTypeLibrary::TImpl {
  mutable std::mutex Lock;
  std::map<String, std::shared_ptr<TAutoTypeInfo>> Infos;
};

TAutoTypeLibrary::TAutoTypeLibrary() : FImpl(std::make_unique<TImpl>()) {}
TAutoTypeLibrary::~TAutoTypeLibrary() = default;

TAutoTypeLibrary& TAutoTypeLibrary::ForMode(TAutoTypeAvailability Mode) {
  static TAutoTypeLibrary normal;
  static TAutoTypeLibrary postLine;
  return Mode == ataPostLine ? postLine : normal;
}

std::shared_ptr<TAutoTypeInfo> TAutoTypeLibrary::CreateTypeInfo(const String& TypeName) {
  auto info = std::make_shared<TAutoTypeInfo>();
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Infos[TypeName] = info;
  return info;
}

void TAutoTypeLibrary::DeleteTypeInfo(const String& TypeName) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Infos.erase(TypeName);
}

std::shared_ptr<TAutoTypeInfo> TAutoTypeLibrary::FindTypeInfo(const String& TypeName) const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  auto it = FImpl->Infos.find(TypeName);
  return it == FImpl->Infos.end() ? nullptr : it->second;
}

std::vector<String> TAutoTypeLibrary::TypeNames() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  std::vector<String> names;
  for (const auto& [name, info] : FImpl->Infos) names.push_back(name);
  return names;
}

}  // namespace ledgora
