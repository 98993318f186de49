// Function definitions and the registry that finds them by name.
#include "uFunctionRegistry.h"

#include "Exception.h"
#include "SysUtils.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

TFunctionDef::TFunctionDef(const String& Name, const TArgumentArray& Arguments, Integer MinimumArguments,
                           TFieldType ReturnType, TFunctionImpl Function,
                           std::unique_ptr<TInformationObject> InformationObject)
    : FFunctionName(Name),
      FArgumentTypes(Arguments),
      FMinimumArguments(MinimumArguments),
      FReturnType(ReturnType),
      FFunctionRoutine(Function),
      FInformationObject(std::move(InformationObject)) {}

TFieldType TFunctionDef::GetArgumentType(Integer Index) const {
  if (Index < 0 || Index >= GetArgumentCount()) throw ERangeError();
  return FArgumentTypes[static_cast<size_t>(Index)];
}

Integer TFunctionDef::GetReturnDataSize(const TArgumentExpressions& Arguments) const {
  if (FInformationObject) return FInformationObject->GetReturnDataSize(Arguments);
  if (FReturnType == ftString || FReturnType == ftWideString) {
    if (FMinimumArguments == 0 || Arguments.empty() || !Arguments[0]) return -1;
    return Arguments[0]->GetDataSize();
  }
  return SqlDataTypeSize(FReturnType);
}

void TFunctionDef::ValidateArguments(const TArgumentExpressions& Arguments) const {
  if (FInformationObject) FInformationObject->ValidateArguments(Arguments);
}

void TFunctionDef::Execute(const std::vector<const void*>& Arguments, void*& Result, Integer ResultSize) const {
  if (!FFunctionRoutine) throw Exception(u"Routine not found for %s", {FFunctionName});
  FFunctionRoutine(Arguments, Result, ResultSize);
}

TFunctionRegistry& TFunctionRegistry::GetRegistry() {
  static TFunctionRegistry registry;
  return registry;
}

void TFunctionRegistry::RegisterFunction(const String& Name, const TArgumentArray& ArgumentTypes,
                                         Integer MinimumArguments, TFieldType ReturnType, TFunctionImpl Function,
                                         std::unique_ptr<TInformationObject> InformationObject) {
  String key = AnsiUpperCase(Name);
  if (FList.count(key)) return;  // the first registration stays
  FList.emplace(key, std::make_unique<TFunctionDef>(Name, ArgumentTypes, MinimumArguments, ReturnType, Function,
                                                    std::move(InformationObject)));
}

const TFunctionDef* TFunctionRegistry::Find(const String& Name) const {
  auto it = FList.find(AnsiUpperCase(Name));
  return it == FList.end() ? nullptr : it->second.get();
}

Integer TFunctionRegistry::GetArgumentCount(const String& Name) const {
  const TFunctionDef* d = Find(Name);
  return d ? d->GetArgumentCount() : 0;
}

Integer TFunctionRegistry::GetMinimumArguments(const String& Name) const {
  const TFunctionDef* d = Find(Name);
  return d ? d->GetMinimumArguments() : 0;
}

TFieldType TFunctionRegistry::GetFunctionArgumentType(const String& Name, Integer Index) const {
  const TFunctionDef* d = Find(Name);
  return d ? d->GetArgumentType(Index) : ftUnknown;
}

TFieldType TFunctionRegistry::GetFunctionReturnType(const String& Name) const {
  const TFunctionDef* d = Find(Name);
  return d ? d->GetReturnType() : ftUnknown;
}

Integer TFunctionRegistry::GetFunctionReturnDataSize(const String& Name, const TArgumentExpressions& Arguments) const {
  const TFunctionDef* d = Find(Name);
  return d ? d->GetReturnDataSize(Arguments) : -1;
}

void TFunctionRegistry::ValidateArguments(const String& Name, const TArgumentExpressions& Arguments) const {
  const TFunctionDef* d = Find(Name);
  if (!d) throw InvalidFunctionException(Name);
  d->ValidateArguments(Arguments);
}

void TFunctionRegistry::Execute(const String& Name, const std::vector<const void*>& Arguments, void*& Result,
                                Integer ResultSize) const {
  const TFunctionDef* d = Find(Name);
  if (!d) throw InvalidFunctionException(Name);
  d->Execute(Arguments, Result, ResultSize);
}

}  // namespace ledgora::sql
