// Method descriptors: one callable member of a script object. Invoke receives the call's
// arguments in a dispatch parameter block (last argument first), fetches each documented
// argument by position with DispGetParam (DISP_E_PARAMNOTFOUND when missing,
// DISP_E_TYPEMISMATCH when it cannot be coerced; the bound operation is then not called),
// calls the bound operation and stores its result only when the caller wants one.
//
// Most classes differ only in the shape of their bound operation; they share TAutoFetchMethod,
// which fetches a fixed list of argument types and converts the result by the return type.
#pragma once

#include <functional>

#include "uAutoDispatch.h"

namespace ledgora {

struct TAutoMethodArg {
  String Name;
  Integer ArgType = 0;
  bool Optional = false;
};
using TAutoMethodArgs = std::vector<TAutoMethodArg>;

class TAutoMethod : public TAutoType {
 public:
  TAutoMethod(const String& Name, TAutoTypeAvailabilitySet AutoTypeAvail);

  String GetName() const override { return FName; }
  // "Name: Type, [Opt: Type]": the bracket opens before the first optional argument's
  // separator and closes after the last argument.
  virtual String ParamListText() const;
  // The registry describing the object this member hands out; an internal error unless
  // overridden.
  virtual TAutoDispatch* GetAutoDispatch();
  virtual Integer GetReturnType() const { return FReturnType; }
  // A member that hands out a form: dotted paths do not lead through it.
  virtual bool HandsOutForm() const { return false; }
  virtual HRESULT Invoke(TDispParams& Params, Variant* VarResult) = 0;

  String GetParamList() const { return ParamListText(); }
  Integer GetArgCount() const { return static_cast<Integer>(FArgs.size()); }
  const TAutoMethodArgs& GetArgs() const { return FArgs; }
  bool GetCanBeProperty() const { return FCanBeProperty; }
  void SetCanBeProperty(bool Value) { FCanBeProperty = Value; }
  bool GetAutoDocChild() const { return FAutoDocChild; }
  void SetAutoDocChild(bool Value) { FAutoDocChild = Value; }
  // Readable like a property: no arguments, a result, and FCanBeProperty.
  bool ReadsLikeProperty() const { return FArgs.empty() && GetReturnType() != 0 && FCanBeProperty; }

 protected:
  void AddArg(const String& Name, Integer ArgType, bool Optional = false) { FArgs.push_back({Name, ArgType, Optional}); }

  String FName;
  bool FAutoDocChild = true;
  bool FCanBeProperty = true;
  TAutoMethodArgs FArgs;
  Integer FReturnType = 0;
};

// The arguments given to a call, counted positional and named together.
inline Integer CallArgCount(const TDispParams& Params) { return static_cast<Integer>(Params.rgvarg.size()); }

// Stores a bound operation's result in VarResult by the member's return type: 11 boolean,
// 3 32-bit integer, 5 double, 8/256/258 text, 9 and 13 the object or Null, 12 as it is.
void StoreMethodResult(Integer ReturnType, const Variant& Value, Variant* VarResult);

// Fetches FFetchTypes by position and calls FCall with the fetched values.
class TAutoFetchMethod : public TAutoMethod {
 public:
  using TCall = std::function<Variant(std::vector<Variant>& Args)>;
  TAutoFetchMethod(const String& Name, TAutoTypeAvailabilitySet AutoTypeAvail, std::vector<TVarType> FetchTypes,
                   TCall Call, Integer ReturnType);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 protected:
  std::vector<TVarType> FFetchTypes;
  TCall FCall;
  bool FNoArguments = false;     // members without documented arguments refuse any
  bool FExactlyOne = false;      // value, object and text-to-object members
  bool FDefaultWhenNone = false; // the default-argument members
  Variant FDflt;
};

// ---- shapes of bound operations ----
using TObjectMethod = std::function<void()>;
using TObjectStringMethod = std::function<void(const String& Value)>;
using TObject2StringMethod = std::function<void(const String& Arg1, const String& Arg2)>;
using TObjectIntStringMethod = std::function<void(Integer Arg1, const String& Arg2)>;
using TObjectBooleanMethod = std::function<void(bool Value)>;
using TObjectIntegerMethod = std::function<void(Integer Value)>;
using TObjectDoubleMethod = std::function<void(double Value)>;
using TObjectDouble2Method = std::function<void(double Value1, double Value2)>;
using TObject2IntMethod = std::function<void(Integer Arg1, Integer Arg2)>;
using TObjectValueMethod = std::function<void(const Variant& Value)>;
using TObjectDispatchMethod = std::function<void(const Variant& Value)>;
using TObjectArrayMethod = std::function<void(const Variant& Args)>;
using TNotifyArgsEvent = std::function<void(const std::vector<Variant>& Args)>;
using TBooleanFunction = std::function<bool()>;
using TObjectStringFunction = std::function<bool(const String& Arg)>;
using TObject2StringFunction = std::function<bool(const String& Arg1, const String& Arg2)>;
using TObjectIntegerFunction = std::function<bool(Integer Arg)>;
using TObjectStringRetFunction = std::function<String()>;
using TObjectIntegerRetFunction = std::function<Integer()>;
using TObjectUnknownRetFunction = std::function<Variant()>;   // Empty for none
using TObjectDispatchRetFunction = std::function<Variant()>;  // Empty for none
using TMemoGetLineFunction = std::function<String(Integer Line)>;
using TMemoSetLineProc = std::function<void(Integer Line, const String& Value)>;
using TObjectStringParamStringRetMethod = std::function<String(const String& Value)>;
using TObjectStringParamIntRetMethod = std::function<Integer(const String& Value)>;
using TObjectStringParamFloatRetMethod = std::function<double(const String& Value)>;
using TObjectStringDispatchRetFunction = std::function<Variant(const String& Arg)>;  // Empty for none
using TObjectIntParamStringRetFunction = std::function<String(Integer Arg)>;
using TObjectOptionalStringDocParamIntRetMethod =
    std::function<Integer(const String& Value, double DocumentDate, Integer PeriodID)>;
using TObjectOptionalIntegerDocParamIntRetMethod =
    std::function<Integer(Integer Value, double DocumentDate, Integer PeriodID)>;

struct TAutoObjectMethod : TAutoFetchMethod {
  TAutoObjectMethod(const String& Name, TObjectMethod Method, TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
};
struct TAutoObjectStringMethod : TAutoFetchMethod {
  TAutoObjectStringMethod(const String& Name, TObjectStringMethod Method, const String& ArgName);
};
struct TAutoObjectDfltStringMethod : TAutoObjectStringMethod {
  TAutoObjectDfltStringMethod(const String& Name, TObjectStringMethod Method, const String& ArgName, const String& Dflt);
};
struct TAutoObject2StringMethod : TAutoFetchMethod {
  TAutoObject2StringMethod(const String& Name, TObject2StringMethod Method, const String& ArgName1,
                           const String& ArgName2);
};
struct TAutoObjectIntStringMethod : TAutoFetchMethod {
  TAutoObjectIntStringMethod(const String& Name, TObjectIntStringMethod Method, const String& ArgName1,
                             const String& ArgName2);
};
struct TAutoObjectBooleanMethod : TAutoFetchMethod {
  TAutoObjectBooleanMethod(const String& Name, TObjectBooleanMethod Method, const String& ArgName);
};
// Fetches its argument as text and converts the text to a boolean.
struct TAutoObjectDfltBooleanMethod : TAutoObjectBooleanMethod {
  TAutoObjectDfltBooleanMethod(const String& Name, TObjectBooleanMethod Method, const String& ArgName, bool Dflt);
};
struct TAutoObjectIntegerMethod : TAutoFetchMethod {
  TAutoObjectIntegerMethod(const String& Name, TObjectIntegerMethod Method, const String& ArgName);
};
struct TAutoObjectDfltIntegerMethod : TAutoObjectIntegerMethod {
  TAutoObjectDfltIntegerMethod(const String& Name, TObjectIntegerMethod Method, const String& ArgName, Integer Dflt);
};
struct TAutoObjectDoubleMethod : TAutoFetchMethod {
  TAutoObjectDoubleMethod(const String& Name, TObjectDoubleMethod Method, const String& ArgName);
};
struct TAutoObjectDouble2Method : TAutoFetchMethod {
  TAutoObjectDouble2Method(const String& Name, TObjectDouble2Method Method, const String& ArgName1,
                           const String& ArgName2);
};
struct TAutoObject2IntMethod : TAutoFetchMethod {
  TAutoObject2IntMethod(const String& Name, TObject2IntMethod Method, const String& ArgName1, const String& ArgName2);
};
struct TAutoBooleanFunction : TAutoFetchMethod {
  TAutoBooleanFunction(const String& Name, TBooleanFunction Func, bool CanBeProp,
                       TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
};
struct TAutoObjectFunction : TAutoBooleanFunction {
  TAutoObjectFunction(const String& Name, TBooleanFunction Func, TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
};
struct TAutoBooleanMethod : TAutoBooleanFunction {
  TAutoBooleanMethod(const String& Name, TBooleanFunction Func, TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
};
struct TAutoObjectStringFunction : TAutoFetchMethod {
  TAutoObjectStringFunction(const String& Name, TObjectStringFunction Func, const String& ArgName);
};
struct TAutoObject2StringFunction : TAutoFetchMethod {
  TAutoObject2StringFunction(const String& Name, TObject2StringFunction Func, const String& ArgName1,
                             const String& ArgName2);
};
struct TAutoObjectIntegerFunction : TAutoFetchMethod {
  TAutoObjectIntegerFunction(const String& Name, TObjectIntegerFunction Func, const String& ArgName);
};
struct TAutoObjectStringRetFunction : TAutoFetchMethod {
  TAutoObjectStringRetFunction(const String& Name, TObjectStringRetFunction Func,
                               TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly);
  // The bound function called directly, for callers outside the dispatcher.
  String EvaluateValue() const { return FFunc(); }

 private:
  TObjectStringRetFunction FFunc;
};
struct TAutoObjectIntegerRetFunction : TAutoFetchMethod {
  TAutoObjectIntegerRetFunction(const String& Name, TObjectIntegerRetFunction Func);
};
struct TAutoObjectUnknownRetFunction : TAutoFetchMethod {
  TAutoObjectUnknownRetFunction(const String& Name, TObjectUnknownRetFunction Func);
};
// Hands out an object; GetAutoDispatch names the registry describing it when one is given.
class TAutoObjectDispatchRetFunction : public TAutoFetchMethod {
 public:
  TAutoObjectDispatchRetFunction(const String& Name, TObjectDispatchRetFunction Func,
                                 TAutoTypeAvailabilitySet AutoTypeAvail = ataNormalOnly,
                                 std::function<TAutoDispatch*()> ChildDispatch = nullptr);
  TAutoDispatch* GetAutoDispatch() override;

 private:
  std::function<TAutoDispatch*()> FChildDispatch;
};
struct TAutoObjectApplicationRetFunction : TAutoObjectDispatchRetFunction {
  explicit TAutoObjectApplicationRetFunction(TObjectDispatchRetFunction Func);
};
struct TAutoMemoGetLineFunction : TAutoFetchMethod {
  TAutoMemoGetLineFunction(const String& Name, TMemoGetLineFunction Func);
};
struct TAutoMemoSetLineProc : TAutoFetchMethod {
  TAutoMemoSetLineProc(const String& Name, TMemoSetLineProc Proc);
};
struct TAutoObjectStringParamStringRetMethod : TAutoFetchMethod {
  TAutoObjectStringParamStringRetMethod(const String& Name, TObjectStringParamStringRetMethod Method,
                                        const String& ArgName);
};
struct TAutoObjectStringParamIntRetMethod : TAutoFetchMethod {
  TAutoObjectStringParamIntRetMethod(const String& Name, TObjectStringParamIntRetMethod Method, const String& ArgName);
};
// Positive infinity from the bound function is stored as Null.
struct TAutoObjectStringParamFloatRetMethod : TAutoFetchMethod {
  TAutoObjectStringParamFloatRetMethod(const String& Name, TObjectStringParamFloatRetMethod Method,
                                       const String& ArgName);
};
// Exactly one argument; an absent object is stored as an empty object reference.
struct TAutoObjectStringDispatchRetFunction : TAutoFetchMethod {
  TAutoObjectStringDispatchRetFunction(const String& Name, TObjectStringDispatchRetFunction Func,
                                       const String& ArgName);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  TAutoDispatch* GetAutoDispatch() override { return nullptr; }
};
struct TAutoObjectIntParamStringRetFunction : TAutoFetchMethod {
  TAutoObjectIntParamStringRetFunction(const String& Name, TObjectIntParamStringRetFunction Func,
                                       const String& ArgName);
};

// Members that take their argument as it comes.
class TAutoObjectValueMethod : public TAutoMethod {
 public:
  TAutoObjectValueMethod(const String& Name, TObjectValueMethod Method, const String& ArgName);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TObjectValueMethod FMethod;
};
class TAutoObjectDispatchMethod : public TAutoMethod {
 public:
  TAutoObjectDispatchMethod(const String& Name, TObjectDispatchMethod Method, const String& ArgName);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TObjectDispatchMethod FMethod;
};
class TAutoObjectArrayMethod : public TAutoMethod {
 public:
  TAutoObjectArrayMethod(const String& Name, TObjectArrayMethod Method, const String& ArgName);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TObjectArrayMethod FMethod;
};
class TAutoObjectArgsNotify : public TAutoMethod {
 public:
  TAutoObjectArgsNotify(const String& Name, TNotifyArgsEvent Notify);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TNotifyArgsEvent FNotify;
};

// The three property functions every registry offers, bound to that registry.
class TAutoPropertyTypeFunction : public TAutoMethod {
 public:
  TAutoPropertyTypeFunction(const String& Name, TAutoDispatch* Dispatch);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TAutoDispatch* FDispatch;
};
class TAutoGetPropertyValueFunction : public TAutoMethod {
 public:
  TAutoGetPropertyValueFunction(const String& Name, TAutoDispatch* Dispatch);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TAutoDispatch* FDispatch;
};
class TAutoSetPropertyValueFunction : public TAutoMethod {
 public:
  TAutoSetPropertyValueFunction(const String& Name, TAutoDispatch* Dispatch);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TAutoDispatch* FDispatch;
};

// Members with a leading argument and an optional document date and period. The call's
// arguments are kept in the descriptor between ReadArguments and CallMethod.
class TAutoObjectBaseOptionalDocParamIntRetMethod : public TAutoMethod {
 public:
  explicit TAutoObjectBaseOptionalDocParamIntRetMethod(const String& Name, Integer LeadingArgs = 0);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  virtual Integer LeadingArgCount() const { return 0; }
  virtual HRESULT ReadArguments(TDispParams& Params);
  virtual void CallMethod(Variant* VarResult) { (void)VarResult; }

 protected:
  double FDocumentDate = 0;
  Integer FPeriodID = 0;
};
class TAutoObjectOptionalStringDocParamIntRetMethod : public TAutoObjectBaseOptionalDocParamIntRetMethod {
 public:
  TAutoObjectOptionalStringDocParamIntRetMethod(const String& Name, TObjectOptionalStringDocParamIntRetMethod Method,
                                                const String& ArgName);
  Integer LeadingArgCount() const override { return 1; }
  HRESULT ReadArguments(TDispParams& Params) override;
  void CallMethod(Variant* VarResult) override;

 private:
  TObjectOptionalStringDocParamIntRetMethod FMethod;
  String FStringValue;
};
class TAutoObjectOptionalIntegerDocParamIntRetMethod : public TAutoObjectBaseOptionalDocParamIntRetMethod {
 public:
  TAutoObjectOptionalIntegerDocParamIntRetMethod(const String& Name, TObjectOptionalIntegerDocParamIntRetMethod Method,
                                                 const String& ArgName);
  Integer LeadingArgCount() const override { return 1; }
  HRESULT ReadArguments(TDispParams& Params) override;
  void CallMethod(Variant* VarResult) override;

 private:
  TObjectOptionalIntegerDocParamIntRetMethod FMethod;
  Integer FIntegerValue = 0;
};

// Not blank, a letter or underscore first, then letters, digits and underscores.
bool IsValidAutoPropertyName(StringView Name);

}  // namespace ledgora
