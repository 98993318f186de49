// The late-bound dispatch model through which scripts reach objects: name lookup to member
// ids, Invoke with flags and a parameter block, result codes, the exception record with the
// abort markers, type descriptions of methods and the variant enumerator. The program's own
// objects answer ILedgoraDispatch and are called in process through InvokeLedgora, which
// lets program errors pass as exceptions; Invoke answers them as DISP_E_EXCEPTION.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Types.h"
#include "Variant.h"

namespace ledgora {

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);

constexpr Integer DISPID_VALUE = 0;
constexpr Integer DISPID_PROPERTYPUT = -3;
constexpr Integer DISPID_NEWENUM = -4;

constexpr Word DISPATCH_METHOD = 1;
constexpr Word DISPATCH_PROPERTYGET = 2;
constexpr Word DISPATCH_PROPERTYPUT = 4;
constexpr Word DISPATCH_PROPERTYPUTREF = 8;

constexpr Word PARAMFLAG_FOPT = 0x10;
constexpr Word PARAMFLAG_FHASDEFAULT = 0x20;

struct TExcepInfo;
using TDeferredFillIn = HRESULT (*)(TExcepInfo*);

struct TExcepInfo {
  Word wCode = 0;
  String bstrSource;
  String bstrDescription;
  TDeferredFillIn pfnDeferredFillIn = nullptr;  // carries AbortMarker / UserAbortMarker
  HRESULT scode = 0;
};

// Sentinels stored in pfnDeferredFillIn when a silent abort or a user abort left a member
// through Invoke; the caller raises the abort again instead of a dispatch error.
HRESULT AbortMarker(TExcepInfo*);
HRESULT UserAbortMarker(TExcepInfo*);

// Arguments in reverse order (the last parameter first); named arguments by id (the put
// value is named DISPID_PROPERTYPUT).
struct TDispParams {
  std::vector<Variant> rgvarg;
  std::vector<Integer> rgdispidNamedArgs;
};

struct TFuncDesc {
  Integer memid = 0;
  Word invkind = DISPATCH_METHOD;
  Integer cParamsOpt = 0;
  std::vector<Word> ParamFlags;    // per declared parameter
  std::vector<Variant> Defaults;   // per declared parameter; Empty without a default
};

class ITypeInfo : public virtual IInterface {
 public:
  // The function description at Index (0 upwards); a failing code past the last one.
  virtual HRESULT GetFuncDesc(Integer Index, TFuncDesc& Desc) = 0;
  // The first function description with member id MemId; a failing code when none. The base
  // walks GetFuncDesc; descriptions with an index answer directly.
  virtual HRESULT FindFuncDesc(Integer MemId, TFuncDesc& Desc) {
    HRESULT code;
    for (Integer i = 0; (code = GetFuncDesc(i, Desc)) >= 0; ++i)
      if (Desc.memid == MemId) return code;
    return code;
  }
};

class IDispatch : public virtual IInterface {
 public:
  virtual HRESULT GetTypeInfoCount(Integer& Count) = 0;
  virtual HRESULT GetTypeInfo(Integer Index, std::shared_ptr<ITypeInfo>& Info) = 0;
  // Case-insensitive; DISP_E_UNKNOWNNAME for an unknown name.
  virtual HRESULT GetIDsOfNames(const String& Name, Integer& DispID) = 0;
  virtual HRESULT Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult,
                         TExcepInfo* ExcepInfo) = 0;
};

// The program's own objects: called in process, errors pass as exceptions.
class ILedgoraDispatch : public IDispatch {
 public:
  virtual void InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) = 0;
};

// Marker: methods of such an object are called without type information.
class IDynamicObject : public virtual IInterface {};

// JSON values of the script host.
class ILedgoraJSONObject : public virtual IInterface {
 public:
  virtual void SetProperty(const String& Name, const Variant& Value) = 0;
  virtual Variant GetProperty(const String& Name) = 0;
};

// The standard variant enumerator.
class IEnumVariant : public virtual IInterface {
 public:
  // S_OK with one item in Item, S_FALSE at the end.
  virtual HRESULT Next(Variant& Item) = 0;
  virtual HRESULT Skip(Cardinal Count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(std::shared_ptr<IEnumVariant>& Enum) = 0;
};

template <class I>
I* QueryInterface(const Variant& V) {
  return dynamic_cast<I*>(V.Deref().IntfValue().get());
}

}  // namespace ledgora
