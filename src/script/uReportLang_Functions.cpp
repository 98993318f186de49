// The function and enumeration registries and the call-node base with its argument checks.
#include "Format.h"
#include "SysUtils.h"
#include "uReportLang_Internal.h"

namespace ledgora {

namespace {

std::vector<std::unique_ptr<TFunction>>& Functions() {
  static std::vector<std::unique_ptr<TFunction>> list;
  return list;
}

struct TEnumRegistration {
  String Group;
  std::vector<String> Names;
};

std::vector<TEnumRegistration>& Enums() {
  static std::vector<TEnumRegistration> list;
  return list;
}

}  // namespace

TFunction::TFunction(const String& Group, const String& SubGroup, const String& Name, const String& Desc,
                     const String& Syntax, TFunctionClass FuncClass, TFunctionAvailableFunc AvailableFunc, bool Hidden)
    : FAvailableFunc(AvailableFunc),
      FDesc(Desc),
      FFuncClass(FuncClass),
      FGroup(Group),
      FSubGroup(SubGroup),
      FHidden(Hidden),
      FName(Name),
      FSyntax(Syntax) {}

TFunction* RegisterLanguageFunction(const String& Group, const String& SubGroup, const String& Name, const String& Desc,
                                    const String& Syntax, TFunctionClass FuncClass, TFunctionAvailableFunc AvailableFunc,
                                    bool Hidden) {
  Assert(!Name.empty() && !SubGroup.empty() && FuncClass != nullptr);
  Functions().push_back(std::make_unique<TFunction>(Group, SubGroup, Name, Desc, Syntax, FuncClass, AvailableFunc, Hidden));
  return Functions().back().get();
}

void ClearLanguageFunctions() { Functions().clear(); }

const std::vector<std::unique_ptr<TFunction>>& LanguageFunctions() { return Functions(); }

void RegisterEnumeratedType(const String& Group, const std::vector<String>& ValueNames) {
  Enums().push_back({Group, ValueNames});
}

void ClearEnumeratedTypes() { Enums().clear(); }

Variant TReportLanguage::FindEnumConstant(const String& Group, const String& Name) {
  for (const TEnumRegistration& r : Enums()) {
    if (!SameName(r.Group, Group)) continue;
    for (size_t i = 0; i < r.Names.size(); ++i)
      if (SameName(r.Names[i], Name)) return Variant(static_cast<int>(i));
  }
  return Variant::Null();
}

TFunction* TReportLanguage::FindGroupFunction(const String& Group, const String& Name) {
  for (const auto& f : Functions())
    if (SameName(f->Group(), Group) && SameName(f->Name(), Name) && f->Available()) return f.get();
  return nullptr;
}

void TReportLanguage::EnumGroupFunctions(const String& Group, const TEnumFunctionsCallBack& Callback) {
  for (const auto& f : Functions())
    if (SameName(f->Group(), Group) && f->Available()) Callback(this, f.get());
}

void TReportLanguage::EnumSubGroupFunctions(const String& SubGroup, const TEnumFunctionsCallBack& Callback) {
  for (const auto& f : Functions())
    if (SameName(f->SubGroup(), SubGroup) && f->Available()) Callback(this, f.get());
}

// ---- call nodes ----

void TBaseFunctionExpression::SetArgCount(Integer Value) {
  FArguments.resize(static_cast<size_t>(std::max<Integer>(Value, 0)));
}

TExpression* TBaseFunctionExpression::GetArgument(Integer Index) const {
  if (Index < 0 || Index >= ArgCount()) throw ERangeError(u"Range check error");
  return FArguments[static_cast<size_t>(Index)].get();
}

void TBaseFunctionExpression::SetArgument(Integer Index, TExpressionPtr Node) {
  if (Index < 0 || Index >= ArgCount()) throw ERangeError(u"Range check error");
  if (Node && Node->Depth() + 1 > Depth()) SetDepth(Node->Depth() + 1);
  FArguments[static_cast<size_t>(Index)] = std::move(Node);
}

bool TBaseFunctionExpression::WalkNodes(TWalkCallback Callback, void* Data) {
  if (Callback(this, Data)) return true;
  for (const auto& a : FArguments)
    if (a && Callback(a.get(), Data)) return true;
  return false;
}

String TBaseFunctionExpression::NumberDomain() {
  if (ExpressionType() != etNumber) return String();
  for (const auto& a : FArguments) {
    if (!a) continue;
    const String d = a->NumberDomain();
    if (!d.empty()) return d;
  }
  return String();
}

String TBaseFunctionExpression::CountText(Integer Count) { return Count == 0 ? String(u"no") : IntToStr(Count); }

void TBaseFunctionExpression::ArgCountError(Integer Expected) const {
  ErrorFmt(u"%s passed %s parameters, expected %s", {ReadName(), CountText(ArgCount()), CountText(Expected)});
}

void TBaseFunctionExpression::ArgTypeError(Integer ArgNo, TExpressionType Passed, TExpressionType Expected) const {
  ErrorFmt(u"%s parameter %d passed %s expected %s",
           {ReadName(), ArgNo, ExpressionTypeToDesc(Passed), ExpressionTypeToDesc(Expected)});
}

void TBaseFunctionExpression::CheckArgType(Integer ArgNo, TExpressionType Expected) const {
  if (ArgCount() < ArgNo) return;
  const TExpressionType t = FArguments[static_cast<size_t>(ArgNo - 1)]->ExpressionType();
  if (t != etDynamic && t != Expected) ArgTypeError(ArgNo, t, Expected);
}

TFunctionExpression::TFunctionExpression(TReportLanguage* Engine, TFunction* Func, const TSourcePos& Pos)
    : TBaseFunctionExpression(Engine, Pos), FFunc(Func) {
  Assert(Func != nullptr);
}

String TFunctionExpression::ReadName() const { return FFunc->Name(); }

void TFunctionExpression::ModuleNotAvailableError(const String& ModuleName) const {
  ErrorFmt(u"%s not available", {ModuleName});
}

}  // namespace ledgora
