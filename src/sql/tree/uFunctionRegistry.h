// The process's registry of scalar SQL functions: name, argument types, minimum argument
// count, result type, routine and an optional descriptor with its own checks and result sizes.
// Names compare without regard to letter case; the first registration of a name stays.
//
// Filled while the program initialises (the built-ins first, then other subsystems' own
// functions) and only read afterwards; it has no lock.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Types.h"
#include "uSqlFieldType.h"

namespace ledgora::sql {

class TExpression;

using TArgumentArray = std::vector<TFieldType>;
// One pointer per argument given, nil for NULL; dates arrive as date-time doubles. The routine
// writes the result at Result (ResultSize bytes reserved, never written beyond) in the engine
// layout of its return type, or sets Result to nil to return NULL.
using TFunctionImpl = void (*)(const std::vector<const void*>& Arguments, void*& Result, Integer ResultSize);
using TArgumentExpressions = std::vector<TExpression*>;

// Function-specific checks and result sizes.
class TInformationObject {
 public:
  explicit TInformationObject(const String& Name = String()) : FName(Name) {}
  virtual ~TInformationObject() = default;
  virtual Integer GetReturnDataSize(const TArgumentExpressions& Arguments) = 0;
  // Raises to reject a call; accepts everything here.
  virtual void ValidateArguments(const TArgumentExpressions&) {}
  const String& GetName() const { return FName; }

 protected:
  String FName;
};

class TFunctionDef {
 public:
  TFunctionDef(const String& Name, const TArgumentArray& Arguments, Integer MinimumArguments, TFieldType ReturnType,
               TFunctionImpl Function, std::unique_ptr<TInformationObject> InformationObject);

  const String& GetName() const { return FFunctionName; }
  TFieldType GetArgumentType(Integer Index) const;  // range error outside the declared types
  Integer GetArgumentCount() const { return static_cast<Integer>(FArgumentTypes.size()); }
  Integer GetMinimumArguments() const { return FMinimumArguments; }
  TFieldType GetReturnType() const { return FReturnType; }
  TFunctionImpl GetFunctionRoutine() const { return FFunctionRoutine; }
  TInformationObject* GetInformationObject() const { return FInformationObject.get(); }
  // The descriptor's size; else for text results the first argument's data size (-1 when the
  // function takes no arguments); else the fixed size of the return type.
  Integer GetReturnDataSize(const TArgumentExpressions& Arguments) const;
  void ValidateArguments(const TArgumentExpressions& Arguments) const;
  // "Routine not found for %s" when the function has no routine.
  void Execute(const std::vector<const void*>& Arguments, void*& Result, Integer ResultSize) const;

 private:
  String FFunctionName;
  TArgumentArray FArgumentTypes;
  Integer FMinimumArguments;
  TFieldType FReturnType;
  TFunctionImpl FFunctionRoutine;
  std::unique_ptr<TInformationObject> FInformationObject;
};

class TFunctionRegistry {
 public:
  // The process's registry, made on the first call.
  static TFunctionRegistry& GetRegistry();

  void RegisterFunction(const String& Name, const TArgumentArray& ArgumentTypes, Integer MinimumArguments,
                        TFieldType ReturnType, TFunctionImpl Function,
                        std::unique_ptr<TInformationObject> InformationObject = nullptr);
  bool Exists(const String& Name) const { return Find(Name) != nullptr; }
  const TFunctionDef* Find(const String& Name) const;
  // Neutral answers for names that are not registered: 0, 0, ftUnknown, ftUnknown, -1.
  Integer GetArgumentCount(const String& Name) const;
  Integer GetMinimumArguments(const String& Name) const;
  TFieldType GetFunctionArgumentType(const String& Name, Integer Index) const;
  TFieldType GetFunctionReturnType(const String& Name) const;
  Integer GetFunctionReturnDataSize(const String& Name, const TArgumentExpressions& Arguments) const;
  // "Unknown function: %s" for names that are not registered.
  void ValidateArguments(const String& Name, const TArgumentExpressions& Arguments) const;
  void Execute(const String& Name, const std::vector<const void*>& Arguments, void*& Result,
               Integer ResultSize) const;

 private:
  std::map<String, std::unique_ptr<TFunctionDef>> FList;  // keyed by the upper-cased name
};

}  // namespace ledgora::sql
