// The three ways a program object comes to answer scripts late-bound:
// - TAutomatedObject: made for scripts and shared by its references (a shared_ptr); builds its
//   registry on first use and answers every dispatch call through it.
// - TAutomatedComponent: a component with an owner; script references do not keep it alive.
// - TComponentProxy: a shared representative of any other component (form, data module,
//   control). States: alive (component present) -> orphaned (component freed; every call
//   answers "Object unavailable"). When it owns its component it frees it at its own end.
// TComponentWatcher clears a variable holding a component when that component is freed.
#pragma once

#include <memory>

#include "Component.h"
#include "uAutoDispatch.h"
#include "uAutoMethod.h"

namespace ledgora {

// Access to an object's registry.
class IAutoDispatch : public virtual IInterface {
 public:
  virtual TAutoDispatch* GetAutoDispatch() = 0;
  virtual bool HasAutoDispatch() = 0;
};

// Access to the program object behind an interface.
class INativeObject : public virtual IInterface {
 public:
  virtual TComponent* GetNativeObject() = 0;
};

constexpr HRESULT DISP_E_BADCALLEE = static_cast<HRESULT>(0x80020010u);

// The application's automated object; never filled in the worker, so Application answers none.
Variant& ApplicationObject();

class TAutomatedObject : public ILedgoraDispatch,
                         public IAutoDispatch,
                         public IDynamicObject,
                         public std::enable_shared_from_this<TAutomatedObject> {
 public:
  TAutomatedObject();
  ~TAutomatedObject() override;

  TAutoDispatch* GetAutoDispatch() override;
  bool HasAutoDispatch() override { return FAutoDispatch != nullptr; }
  // Frees the registry (members and user properties) and builds a new one.
  void RecreateAutoDispatch();

  HRESULT GetTypeInfoCount(Integer& Count) override;
  HRESULT GetTypeInfo(Integer Index, std::shared_ptr<ITypeInfo>& Info) override;
  HRESULT GetIDsOfNames(const String& Name, Integer& DispID) override;
  HRESULT Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult, TExcepInfo* ExcepInfo) override;
  void InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) override;

  // The object as a script value (a dispatch reference that shares ownership).
  Variant AsVariant();

 protected:
  // Overrides call the inherited operation first, then register their own members.
  virtual void CreateAutomationTypes(TAutoDispatch* AutoDispatch);

 private:
  Variant FApplication;
  std::unique_ptr<TAutoDispatch> FAutoDispatch;
};

// Made with an owner; the owner's lifetime rules, script references do not count.
class TAutomatedComponent : public TComponent, public ILedgoraDispatch, public IDynamicObject {
 public:
  explicit TAutomatedComponent(TComponent* AOwner);
  ~TAutomatedComponent() override;

  TAutoDispatch* GetAutoDispatch();
  bool AutoDispatchBuilt() const { return FAutoDispatch != nullptr; }

  HRESULT GetTypeInfoCount(Integer& Count) override;
  HRESULT GetTypeInfo(Integer Index, std::shared_ptr<ITypeInfo>& Info) override;
  HRESULT GetIDsOfNames(const String& Name, Integer& DispID) override;
  HRESULT Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult, TExcepInfo* ExcepInfo) override;
  void InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) override;

  // A dispatch reference that does not keep the component alive.
  Variant AsVariant();

 protected:
  virtual void CreateAutomationTypes(TAutoDispatch* AutoDispatch);

 private:
  Variant FApplication;
  std::unique_ptr<TAutoDispatch> FAutoDispatch;
};

class TComponentProxy : public TComponent,
                        public INativeObject,
                        public IAutoDispatch,
                        public ILedgoraDispatch,
                        public IDynamicObject {
 public:
  explicit TComponentProxy(TComponent* AComponent);
  ~TComponentProxy() override;
  // A new proxy for AComponent as a script value; Null for no component.
  static Variant Create(TComponent* AComponent, bool OwnComponent = false);

  bool GetOwnComponent() const { return FOwnComponent; }
  void SetOwnComponent(bool Value) { FOwnComponent = Value; }
  TComponent* GetNativeObject() override { return FComponent; }
  TAutoDispatch* GetAutoDispatch() override;
  bool HasAutoDispatch() override;

  HRESULT GetTypeInfoCount(Integer& Count) override;
  HRESULT GetTypeInfo(Integer Index, std::shared_ptr<ITypeInfo>& Info) override;
  HRESULT GetIDsOfNames(const String& Name, Integer& DispID) override;
  HRESULT Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult, TExcepInfo* ExcepInfo) override;
  void InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) override;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  IDispatch* ComponentDispatch() const;
  HRESULT Unavailable() const { return FComponent ? DISP_E_EXCEPTION : DISP_E_BADCALLEE; }

  TComponent* FComponent;      // owned only with FOwnComponent; empty once freed
  bool FOwnComponent = false;
  // The component's interfaces, looked up once; cleared with FComponent.
  ILedgoraDispatch* FLedgora = nullptr;
  IAutoDispatch* FAuto = nullptr;
  IDispatch* FDispatch = nullptr;
};

class TComponentWatcher : public TComponent {
 public:
  // AWatch must hold a component: "Invalid Watch component specified" otherwise.
  TComponentWatcher(TComponent* AOwner, TComponent** AWatch);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent** FWatch;  // the creator's variable
};

}  // namespace ledgora

namespace ledgora {

// Members that hand out forms and data modules through component proxies. A form stays with
// whoever created it (the proxy follows its freeing); a data module handed out belongs to its
// proxy from then on.
using TObjectFormRetFunction = std::function<TComponent*()>;
using TObjectStringParamFormRetFunction = std::function<TComponent*(const String& ArgName)>;
using TObjectDataModuleRetFunction = std::function<TComponent*()>;

class TAutoObjectFormRetFunction : public TAutoMethod {
 public:
  TAutoObjectFormRetFunction(const String& Name, TObjectFormRetFunction Func,
                             TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  bool HandsOutForm() const override { return true; }

 private:
  TObjectFormRetFunction FFunc;
};

class TAutoObjectStringParamFormRetFunction : public TAutoMethod {
 public:
  TAutoObjectStringParamFormRetFunction(const String& Name, TObjectStringParamFormRetFunction Func,
                                        const String& ArgName);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  bool HandsOutForm() const override { return true; }

 private:
  TObjectStringParamFormRetFunction FFunc;
};

// A data module that keeps its proxy (so that a view taking it over can clear OwnComponent).
class IOwnerProxyHolder : public virtual IInterface {
 public:
  virtual void SetOwnerProxy(TComponentProxy* Proxy) = 0;
};

class TAutoObjectDataModuleRetFunction : public TAutoMethod {
 public:
  TAutoObjectDataModuleRetFunction(const String& Name, TObjectDataModuleRetFunction Func);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TObjectDataModuleRetFunction FFunc;
};

}  // namespace ledgora
