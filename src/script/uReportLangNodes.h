// The expression nodes of the language: constants, operators, function and Sub calls,
// variables, array elements, objects, member access and a Sub's arguments; and the script
// objects (IExpObject) that member access reads and writes.
#pragma once

#include <vector>

#include "uAutomation.h"
#include "uReportLang.h"

namespace ledgora {

enum TUnaryOperator { uoNegate, uoNot };
enum TBinaryOperator {
  boAdd,
  boSubtract,
  boMultiply,
  boDivide,
  boIntDivide,
  boMod,
  boConcat,
  boAnd,
  boOr,
  boXor,
  boEqv,
  boImp,
  boEqual,
  boNotEqual,
  boLessThan,
  boGreatThan,
  boLessEqual,
  boGreatEqual,
  boExp,
  boLike
};

String UnaryOperatorName(TUnaryOperator Op);
String BinaryOperatorName(TBinaryOperator Op);

class TConstantExpression : public TExpression {
 public:
  TConstantExpression(TReportLanguage* Engine, const Variant& Value, const TSourcePos& Pos);
  Variant GetVariant() override { return FValue; }
  void AssignValue(const Variant& V) override;
  TExpressionType ExpressionType() override;
  String ClassName() const override { return u"TConstantExpression"; }
  const Variant* PeekValue() override { return &FValue; }
  bool IsSideEffectFree() override { return PeekValue() != nullptr; }
  const Variant& Value() const { return FValue; }

 private:
  Variant FValue;
};

// AddressOf a Sub: a constant whose value is the Sub's reference. It holds the Sub weakly:
// the Sub's own body may hold this node, and a counted reference there would keep the
// script's Subs alive forever.
class TSubReferenceExpression : public TConstantExpression {
 public:
  TSubReferenceExpression(TReportLanguage* Engine, std::weak_ptr<IInterface> Sub, const TSourcePos& Pos);
  Variant GetVariant() override;
  const Variant* PeekValue() override { return nullptr; }
  TExpressionType ExpressionType() override { return etSubStatement; }

 private:
  std::weak_ptr<IInterface> FSub;
};

class TUnaryExpression : public TOperator {
 public:
  TUnaryExpression(TReportLanguage* Engine, TUnaryOperator Op, TExpressionPtr Arg, const TSourcePos& Pos);
  Variant GetVariant() override;
  bool WalkNodes(TWalkCallback Callback, void* Data) override;
  TExpressionType ExpressionType() override;
  String NumberDomain() override { return FArg->NumberDomain(); }
  void CheckArguments() override;
  String ClassName() const override { return u"TUnaryExpression"; }

 private:
  TExpressionPtr FArg;
  TUnaryOperator FOperator;
};

class TBinaryExpression : public TOperator {
 public:
  TBinaryExpression(TReportLanguage* Engine, TBinaryOperator Op, TExpressionPtr Arg1, TExpressionPtr Arg2,
                    const TSourcePos& Pos);
  ~TBinaryExpression() override;
  Variant GetVariant() override;
  bool WalkNodes(TWalkCallback Callback, void* Data) override;
  TExpressionType ExpressionType() override;
  String NumberDomain() override;
  void CheckArguments() override;
  String ClassName() const override { return u"TBinaryExpression"; }
  TBinaryOperator Operator() const { return FOperator; }
  TExpression* Arg1() const { return FArg1.get(); }
  TExpression* Arg2() const { return FArg2.get(); }
  // over constants, variables, a Sub's arguments, and such binary expressions
  bool IsSideEffectFree() override { return FPeekOperands; }
  TBinaryExpression* AsBinary() override { return this; }

 private:
  Variant Apply(Variant& L, Variant& R);
  Variant Compare(Variant& L, Variant& R);
  bool IntegerFastPath(Variant& Result);
  bool PeekInteger(Integer& Out);
  static bool OperandInteger(TExpression* N, TBinaryExpression* Nested, Integer& Out);
  TExpressionPtr FArg1;
  TExpressionPtr FArg2;
  TBinaryOperator FOperator;
  // both operands are constants, variables or such binary expressions: side-effect free,
  // so the fast path may read them and still leave the whole work to the general path
  bool FPeekOperands = false;
  TBinaryExpression* FNested1 = nullptr;  // FArg1 when it is such a binary expression
  TBinaryExpression* FNested2 = nullptr;  // FArg2 likewise
};

// A call node with its argument list.
class TBaseFunctionExpression : public TOperator {
 public:
  using TOperator::TOperator;
  Integer ArgCount() const { return static_cast<Integer>(FArguments.size()); }
  void SetArgCount(Integer Value);
  TExpression* GetArgument(Integer Index) const;
  void SetArgument(Integer Index, TExpressionPtr Node);
  bool WalkNodes(TWalkCallback Callback, void* Data) override;
  String NumberDomain() override;
  virtual String ReadName() const = 0;
  String Name() const { return ReadName(); }

  [[noreturn]] void ArgCountError(Integer Expected) const;
  [[noreturn]] void ArgTypeError(Integer ArgNo, TExpressionType Passed, TExpressionType Expected) const;
  void CheckArgType(Integer ArgNo, TExpressionType Expected) const;
  static String CountText(Integer Count);

 protected:
  std::vector<TExpressionPtr> FArguments;
};

// The base of every registered function's node; function classes add no constructor.
class TFunctionExpression : public TBaseFunctionExpression {
 public:
  TFunctionExpression(TReportLanguage* Engine, TFunction* Func, const TSourcePos& Pos);
  String ReadName() const override;
  String ClassName() const override { return u"TFunctionExpression"; }
  [[noreturn]] void ModuleNotAvailableError(const String& ModuleName) const;
  TFunction* Func() const { return FFunc; }

 protected:
  TFunction* FFunc;
};

class TVariableExpression : public TExpression {
 public:
  TVariableExpression(TReportLanguage* Engine, TVariable* Variable, const TSourcePos& Pos, bool AutoCreate);
  Variant GetVariant() override;
  Variant GetVariantByRef() override;
  void AssignValue(const Variant& V) override;
  TExpressionType ExpressionType() override { return FVarType; }
  String ClassName() const override { return u"TVariableExpression"; }
  const Variant* PeekValue() override;
  bool IsSideEffectFree() override { return true; }
  const String& VarName() const { return FVarName; }
  // The variable in the running context (nullptr when none).
  TVariable* Find();

 private:
  bool FAutoCreate;
  String FVarName;
  TExpressionType FVarType;
  // lookup cache: valid while the current context and both variable counts are unchanged
  uint64_t FCacheSerial = 0;
  size_t FCacheLocalCount = 0;
  size_t FCachePublicCount = 0;
  TVariable* FCacheVar = nullptr;
};

class TObjectExpression : public TExpression {
 public:
  TObjectExpression(TReportLanguage* Engine, const Variant& AObject, const TSourcePos& Pos);
  Variant GetVariant() override { return FObject; }
  TExpressionType ExpressionType() override;
  String ClassName() const override { return u"TObjectExpression"; }

 private:
  Variant FObject;
};

class TArrayExpression : public TOperator {
 public:
  TArrayExpression(TReportLanguage* Engine, TExpressionPtr AnArray, TExpressionPtr Index, const TSourcePos& Pos);
  Variant GetVariant() override;
  void AssignValue(const Variant& V) override;
  bool WalkNodes(TWalkCallback Callback, void* Data) override;
  TExpressionType ExpressionType() override;
  void CheckArguments() override;
  String ClassName() const override { return u"TArrayExpression"; }

 private:
  Variant ReadElement(const Variant& A);
  TExpressionPtr FArray;
  TExpressionPtr FIndex;
  // the array is a variable and the index has no side effects: reads may look at the
  // variable in place, as nothing can change it while the index is evaluated
  bool FReadInPlace = false;
};

class TSubExpression : public TBaseFunctionExpression {
 public:
  using TBaseFunctionExpression::TBaseFunctionExpression;
};

// A call of a script's own Sub or Function. The Sub is held without a count: Subs of one
// script keep each other alive through their shared set, and a count here would make a
// cycle of every pair of Subs that call each other.
class TRecursiveSubExpression : public TSubExpression {
 public:
  TRecursiveSubExpression(TReportLanguage* Engine, TSubStatement* SubRoutine, const TSourcePos& Pos);
  Variant GetVariant() override;
  TExpressionType ExpressionType() override;
  void CheckArguments() override;
  String ReadName() const override;
  String ClassName() const override { return u"TRecursiveSubExpression"; }
  TSubStatement* SubRoutine() const { return FSubRoutine; }

 protected:
  Integer FRecursionCount = 0;
  TSubStatement* FSubRoutine;
};

class TStandardSubExpression : public TRecursiveSubExpression {
 public:
  using TRecursiveSubExpression::TRecursiveSubExpression;
  String ClassName() const override { return u"TStandardSubExpression"; }
};

// A Sub body's parameter (FArgNumber >= 0) or its Function result (-1).
class TArgumentExpression : public TExpression {
 public:
  TArgumentExpression(TReportLanguage* Engine, Integer ArgNumber, const TSourcePos& Pos);
  Variant GetVariant() override;
  const Variant* PeekValue() override;
  bool IsSideEffectFree() override { return true; }
  Variant GetVariantByRef() override;
  void AssignValue(const Variant& V) override;
  TExpressionType ExpressionType() override;
  String ClassName() const override { return u"TArgumentExpression"; }

 private:
  TSubStatement* FSubStatement;
  Integer FArgNumber;
};

// ---- script objects ----

using TEnumMembersCallback = std::function<void(IInterface* Obj, const String& MemberName)>;

class IExpObject : public virtual IInterface {
 public:
  virtual IExpObject* GetExpObject() = 0;
  virtual void EnumMembers(const TEnumMembersCallback& Callback) = 0;
  virtual TExpressionType GetMemberType(const String& Name, const TSourcePos& Pos) = 0;
  virtual Variant GetMemberValue(const String& Name, const TSourcePos& Pos) = 0;
  virtual void SetMemberValue(const String& Name, const Variant& Value, const TSourcePos& Pos) = 0;
};

// A published property of a script object, described by hand in place of run-time type
// information: its kind, its range, and its accessors (a missing one means no access).
enum TPublishedKind { pkInteger, pkChar, pkEnumeration, pkBoolean, pkFloat, pkDate, pkString, pkObject, pkVariant, pkInt64, pkSet };

class TRTTIInterfacedObject;

struct TPublishedProperty {
  String Name;
  TPublishedKind Kind = pkVariant;
  Int64 MinValue = INT32_MIN;
  Int64 MaxValue = INT32_MAX;
  std::vector<String> EnumNames;  // value names of an enumeration
  std::function<Variant(TRTTIInterfacedObject*)> Get;
  std::function<void(TRTTIInterfacedObject*, const Variant&)> Set;
};

class TRTTIInterfacedObject : public IExpObject, public std::enable_shared_from_this<TRTTIInterfacedObject> {
 public:
  IExpObject* GetExpObject() override { return this; }
  virtual String ObjectName() const = 0;
  virtual const std::vector<TPublishedProperty>& PublishedProperties() const;
  const TPublishedProperty* FindProperty(StringView Name) const;
  void EnumMembers(const TEnumMembersCallback& Callback) override;
  bool GetPropertyValue(const String& Name, const TSourcePos& Pos, Variant& Value);
  bool GetPropertyType(const String& Name, const TSourcePos& Pos, TExpressionType& Type);
};

class TExpObject : public TRTTIInterfacedObject, public IDynamicObject {
 public:
  void EnumMembers(const TEnumMembersCallback& Callback) override;
  TExpressionType GetMemberType(const String& Name, const TSourcePos& Pos) override;
  Variant GetMemberValue(const String& Name, const TSourcePos& Pos) override;
  void SetMemberValue(const String& Name, const Variant& Value, const TSourcePos& Pos) override;
  static void SetObjectProperty(TRTTIInterfacedObject* aObject, const TPublishedProperty& aPropInfo,
                                const String& aName, const String& aObjectName, const Variant& aValue,
                                const TSourcePos& aSourcePos);
};

class TPropertyExpression : public TOperator {
 public:
  TPropertyExpression(TReportLanguage* Engine, TExpressionPtr AnObject, const String& AProperty, const TSourcePos& Pos);
  Variant GetVariant() override;
  void AssignValue(const Variant& V) override;
  bool WalkNodes(TWalkCallback Callback, void* Data) override;
  TExpressionType ExpressionType() override;
  void CheckArguments() override;
  String ClassName() const override { return u"TPropertyExpression"; }

 private:
  Integer FDispID = 0;
  TExpressionPtr FObject;
  String FProperty;
};

struct TMethodArgument {
  Word Flags = 0;
  Variant Default;
};

class TMethodExpression : public TExpression {
 public:
  TMethodExpression(TReportLanguage* Engine, TExpressionPtr AObject, const String& AName, const TSourcePos& Pos);
  Integer GetArgCount() const { return static_cast<Integer>(FArguments.size()); }
  TExpression* GetArgument(Integer Index) const { return FArguments.at(static_cast<size_t>(Index)).get(); }
  void SetArgCount(Integer Value);
  void SetArgument(Integer Index, TExpressionPtr Value);
  Variant GetVariant() override;
  void AssignValue(const Variant& V) override;
  bool WalkNodes(TWalkCallback Callback, void* Data) override;
  TExpressionType ExpressionType() override { return etDynamic; }
  String ClassName() const override { return u"TMethodExpression"; }

 private:
  std::vector<TExpressionPtr> FArguments;
  Integer FDispID = 0;
  Word FFlags = 3;
  std::vector<TMethodArgument> FMethodArguments;
  Integer FMethodArgsOptional = 0;
  String FName;
  TExpressionPtr FObject;
  bool FNoTypeInfo = true;
};

// "Dispatch Error: %s [%s]" at Pos.
[[noreturn]] void DispatchError(const String& Description, HRESULT Code, const TSourcePos& Pos);

}  // namespace ledgora
