// Automated objects, automated components, component proxies and watchers.
#include "uAutomatedObject.h"

#include "uAutoMethod.h"
#include "uException.h"
#include "uReportLang.h"

namespace ledgora {

Variant& ApplicationObject() {
  static Variant application;
  return application;
}

namespace {

void RegisterApplicationMember(TAutoDispatch* AutoDispatch, Variant* Application) {
  AutoDispatch->AddAutoType(new TAutoObjectApplicationRetFunction([Application] {
    if (Application->VType() == varEmpty && ApplicationObject().VType() != varEmpty) *Application = ApplicationObject();
    return *Application;
  }));
}

}  // namespace

// ---- TAutomatedObject ----

TAutomatedObject::TAutomatedObject() = default;

// The registry goes before the application reference: its members may read it.
TAutomatedObject::~TAutomatedObject() {
  FAutoDispatch.reset();
  FApplication.Clear();
}

TAutoDispatch* TAutomatedObject::GetAutoDispatch() {
  if (!FAutoDispatch) RecreateAutoDispatch();
  return FAutoDispatch.get();
}

void TAutomatedObject::RecreateAutoDispatch() {
  FAutoDispatch.reset();
  FAutoDispatch = std::make_unique<TAutoDispatch>(false);
  CreateAutomationTypes(FAutoDispatch.get());
}

void TAutomatedObject::CreateAutomationTypes(TAutoDispatch* AutoDispatch) {
  RegisterApplicationMember(AutoDispatch, &FApplication);
}

HRESULT TAutomatedObject::GetTypeInfoCount(Integer& Count) { return GetAutoDispatch()->GetTypeInfoCount(Count); }
HRESULT TAutomatedObject::GetTypeInfo(Integer Index, std::shared_ptr<ITypeInfo>& Info) {
  return GetAutoDispatch()->GetTypeInfo(Index, Info);
}
HRESULT TAutomatedObject::GetIDsOfNames(const String& Name, Integer& DispID) {
  return GetAutoDispatch()->GetIDsOfNames(Name, DispID);
}
HRESULT TAutomatedObject::Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult,
                                 TExcepInfo* ExcepInfo) {
  return GetAutoDispatch()->Invoke(DispID, Flags, Params, VarResult, ExcepInfo);
}
void TAutomatedObject::InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) {
  GetAutoDispatch()->InvokeLedgora(DispID, Flags, Params, VarResult);
}

Variant TAutomatedObject::AsVariant() {
  return Variant::FromInterface(std::static_pointer_cast<ILedgoraDispatch>(shared_from_this()), true);
}

// ---- TAutomatedComponent ----

TAutomatedComponent::TAutomatedComponent(TComponent* AOwner) : TComponent(AOwner) {}

TAutomatedComponent::~TAutomatedComponent() {
  Destroying();
  FAutoDispatch.reset();
}

TAutoDispatch* TAutomatedComponent::GetAutoDispatch() {
  if (!FAutoDispatch) {
    FAutoDispatch = std::make_unique<TAutoDispatch>(false);
    CreateAutomationTypes(FAutoDispatch.get());
  }
  return FAutoDispatch.get();
}

void TAutomatedComponent::CreateAutomationTypes(TAutoDispatch* AutoDispatch) {
  FApplication = ApplicationObject();
  RegisterApplicationMember(AutoDispatch, &FApplication);
}

HRESULT TAutomatedComponent::GetTypeInfoCount(Integer& Count) { return GetAutoDispatch()->GetTypeInfoCount(Count); }
HRESULT TAutomatedComponent::GetTypeInfo(Integer Index, std::shared_ptr<ITypeInfo>& Info) {
  return GetAutoDispatch()->GetTypeInfo(Index, Info);
}
HRESULT TAutomatedComponent::GetIDsOfNames(const String& Name, Integer& DispID) {
  return GetAutoDispatch()->GetIDsOfNames(Name, DispID);
}
HRESULT TAutomatedComponent::Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult,
                                    TExcepInfo* ExcepInfo) {
  return GetAutoDispatch()->Invoke(DispID, Flags, Params, VarResult, ExcepInfo);
}
void TAutomatedComponent::InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) {
  GetAutoDispatch()->InvokeLedgora(DispID, Flags, Params, VarResult);
}

Variant TAutomatedComponent::AsVariant() {
  // Aliasing with no control block: the owner, not the script, decides the lifetime.
  std::shared_ptr<IInterface> ref(std::shared_ptr<void>(), static_cast<ILedgoraDispatch*>(this));
  return Variant::FromInterface(ref, true);
}

// ---- TComponentProxy ----

TComponentProxy::TComponentProxy(TComponent* AComponent) : TComponent(nullptr), FComponent(AComponent) {
  if (FComponent) {
    SetName(FComponent->GetName());
    FreeNotification(FComponent);
    FLedgora = dynamic_cast<ILedgoraDispatch*>(FComponent);
    FAuto = dynamic_cast<IAutoDispatch*>(FComponent);
    FDispatch = dynamic_cast<IDispatch*>(FComponent);
  }
}

TComponentProxy::~TComponentProxy() {
  if (FOwnComponent && FComponent) {
    TComponent* c = FComponent;
    FComponent = nullptr;
    RemoveFreeNotification(c);
    delete c;
  }
}

Variant TComponentProxy::Create(TComponent* AComponent, bool OwnComponent) {
  if (!AComponent) return Variant::Null();
  auto proxy = std::make_shared<TComponentProxy>(AComponent);
  proxy->SetOwnComponent(OwnComponent);
  return Variant::FromInterface(std::static_pointer_cast<ILedgoraDispatch>(proxy), true);
}

void TComponentProxy::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FComponent) {
    FComponent = nullptr;
    FLedgora = nullptr;
    FAuto = nullptr;
    FDispatch = nullptr;
  }
}

TAutoDispatch* TComponentProxy::GetAutoDispatch() { return FAuto ? FAuto->GetAutoDispatch() : nullptr; }

bool TComponentProxy::HasAutoDispatch() { return FAuto && FAuto->HasAutoDispatch(); }

IDispatch* TComponentProxy::ComponentDispatch() const { return FDispatch; }

HRESULT TComponentProxy::GetTypeInfoCount(Integer& Count) {
  IDispatch* d = ComponentDispatch();
  return d ? d->GetTypeInfoCount(Count) : Unavailable();
}

HRESULT TComponentProxy::GetTypeInfo(Integer Index, std::shared_ptr<ITypeInfo>& Info) {
  IDispatch* d = ComponentDispatch();
  return d ? d->GetTypeInfo(Index, Info) : Unavailable();
}

HRESULT TComponentProxy::GetIDsOfNames(const String& Name, Integer& DispID) {
  IDispatch* d = ComponentDispatch();
  return d ? d->GetIDsOfNames(Name, DispID) : Unavailable();
}

HRESULT TComponentProxy::Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult,
                                TExcepInfo* ExcepInfo) {
  if (IDispatch* d = ComponentDispatch()) return d->Invoke(DispID, Flags, Params, VarResult, ExcepInfo);
  const HRESULT code = Unavailable();
  if (ExcepInfo) {
    *ExcepInfo = TExcepInfo();
    ExcepInfo->bstrSource = u"Ledgora";
    ExcepInfo->bstrDescription = u"Object unavailable";
    ExcepInfo->scode = code;
  }
  return code;
}

void TComponentProxy::InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) {
  if (FLedgora) return FLedgora->InvokeLedgora(DispID, Flags, Params, VarResult);
  if (FAuto) return FAuto->GetAutoDispatch()->InvokeLedgora(DispID, Flags, Params, VarResult);
  if (IDispatch* d = ComponentDispatch()) {
    // A failing answer is raised, never passed over as success.
    const HRESULT code = d->Invoke(DispID, Flags, Params, VarResult, nullptr);
    if (code < 0) throw EOleSysError(HResultToText(code), code);
    return;
  }
  throw NoLogException(u"Object unavailable");
}

// ---- TComponentWatcher ----

TComponentWatcher::TComponentWatcher(TComponent* AOwner, TComponent** AWatch) : TComponent(AOwner), FWatch(AWatch) {
  Assert(AWatch && *AWatch, u"Invalid Watch component specified");
  FreeNotification(*AWatch);
}

void TComponentWatcher::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && FWatch && *FWatch == AComponent) *FWatch = nullptr;
}

}  // namespace ledgora

namespace ledgora {

// ---- members handing out forms and data modules ----

TAutoObjectFormRetFunction::TAutoObjectFormRetFunction(const String& Name, TObjectFormRetFunction Func,
                                                       TAutoTypeAvailabilitySet AutoTypeAvail)
    : TAutoMethod(Name, AutoTypeAvail), FFunc(std::move(Func)) {
  Assert(static_cast<bool>(FFunc));
  FReturnType = varDispatch;
  FCanBeProperty = false;
  FAutoDocChild = false;
}

HRESULT TAutoObjectFormRetFunction::Invoke(TDispParams& Params, Variant* VarResult) {
  if (CallArgCount(Params) > 0) return DISP_E_BADPARAMCOUNT;
  TComponent* form = FFunc();
  if (VarResult) *VarResult = TComponentProxy::Create(form, false);
  return S_OK;
}

TAutoObjectStringParamFormRetFunction::TAutoObjectStringParamFormRetFunction(const String& Name,
                                                                             TObjectStringParamFormRetFunction Func,
                                                                             const String& ArgName)
    : TAutoMethod(Name, ataNormalOnly), FFunc(std::move(Func)) {
  Assert(static_cast<bool>(FFunc));
  AddArg(ArgName, varString, true);
  FReturnType = varDispatch;
  FCanBeProperty = false;
  FAutoDocChild = false;
}

HRESULT TAutoObjectStringParamFormRetFunction::Invoke(TDispParams& Params, Variant* VarResult) {
  if (CallArgCount(Params) >= 2) return DISP_E_BADPARAMCOUNT;
  Variant name{String()};
  if (CallArgCount(Params) == 1) {
    const HRESULT code = DispGetParam(Params, 0, varOleStr, name);
    if (code < 0) return code;
  }
  TComponent* form = FFunc(VarToStr(name));
  if (VarResult) *VarResult = TComponentProxy::Create(form, false);
  return S_OK;
}

TAutoObjectDataModuleRetFunction::TAutoObjectDataModuleRetFunction(const String& Name, TObjectDataModuleRetFunction Func)
    : TAutoMethod(Name, ataNormalOnly), FFunc(std::move(Func)) {
  Assert(static_cast<bool>(FFunc));
  FReturnType = varDispatch;
  FCanBeProperty = false;
  FAutoDocChild = false;
}

HRESULT TAutoObjectDataModuleRetFunction::Invoke(TDispParams& Params, Variant* VarResult) {
  if (CallArgCount(Params) > 0) return DISP_E_BADPARAMCOUNT;
  TComponent* module = FFunc();
  // The proxy owns the module from here on, also when no result is wanted.
  Variant proxy = TComponentProxy::Create(module, true);
  if (module)
    if (auto* holder = dynamic_cast<IOwnerProxyHolder*>(module))
      holder->SetOwnerProxy(dynamic_cast<TComponentProxy*>(proxy.IntfValue().get()));
  if (VarResult) *VarResult = proxy;
  return S_OK;
}

}  // namespace ledgora
