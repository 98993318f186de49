// The script language's value model, node base, error family, function registry, contexts
// and variables, and the language engine TReportLanguage with its functional subclass.
//
// An engine parses (ParseExpression, ParseStatements) into trees of TExpression nodes and
// statements, and runs them against its current context chain. Run state (contexts, root
// list, statement level, stack trace, Print settings) grows and shrinks with the nesting of
// statement lists and Sub calls and is back at its start after each run, normal or not.
//
// Process-wide state: the function and enumeration registries and the global-object and
// import hooks are filled at start and only read afterwards; the public variables are a
// locked list; the running engine (ActiveLanguage) is per thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "StringList.h"
#include "Variant.h"
#include "uException.h"
#include "uLex.h"

namespace ledgora {

class TReportLanguage;
class TSubContext;
class TBinaryExpression;
class TVariable;
class TStatement;
class TStatementList;
class TRootStatementList;
class TSubStatement;
class TTimeOutData;
class TFunction;

// ---- values ----

enum TExpressionType {
  etNone,
  etDynamic,
  etObject,
  etCOMObject,
  etArray,
  etNumber,
  etString,
  etDate,
  etBoolean,
  etSubStatement
};

enum TCompareType { ctBinary, ctText, ctDatabase };
enum TWindowType { wtUndefined, wtNormal, wtFloating };
enum TDimScope { dsDim, dsPublic, dsPrivate };

String ExpressionTypeToDesc(TExpressionType T);
// The run-time type of a value; "Unsupported variable type ($%x)" (a NoLogException) for
// kinds the language does not know.
TExpressionType VariantTypeToExpressionType(const Variant& V);
// The element kind of arrays of a type, and the type of an array's elements.
TVarType ArrayElementVarType(TExpressionType T);
TExpressionType ElementType(TVarType ElemType);
bool IsBooleanTrue(const Variant& V);
bool IsBooleanFalse(const Variant& V);
String ValueToString(const Variant& V);
String ValueToDisplayText(const Variant& V);
String HResultToText(Integer Code);

// ---- errors ----

// Every parse and run error of the language: the message with the position text, and after
// CR LF the script stack trace when the error-context hook gives one.
class EReportLanguage : public NoLogException {
 public:
  EReportLanguage(const String& Error, const TSourcePos& Pos);
  const String& Error() const { return FError; }
  const TSourcePos& SourcePos() const { return FSourcePos; }
  virtual String ClassName() const { return u"EReportLanguage"; }

 private:
  String FError;
  TSourcePos FSourcePos;
};

// A script's own Throw and Error.
class EUserException : public EReportLanguage {
 public:
  using EReportLanguage::EReportLanguage;
  String ClassName() const override { return u"EUserException"; }
};

// Raised by the script host to end a script; Try lets it through.
class ETerminateScript : public EReportLanguage {
 public:
  using EReportLanguage::EReportLanguage;
  String ClassName() const override { return u"ETerminateScript"; }
};

class EUserAbort : public NoLogException {
 public:
  using NoLogException::NoLogException;
};

class EReportPrintingCancelled : public NoLogException {
 public:
  using NoLogException::NoLogException;
};

// An HTTP outcome raised from inside the engine; the worker answers it with its status.
class THttpException : public NoLogException {
 public:
  THttpException(Integer StatusCode, const String& Msg) : NoLogException(Msg), FStatusCode(StatusCode) {}
  Integer StatusCode() const { return FStatusCode; }

 private:
  Integer FStatusCode;
};

// The run limit of a request has passed (408). Not a language error: Try does not catch it.
class THttpTimeOutException : public THttpException {
 public:
  explicit THttpTimeOutException(const String& Msg) : THttpException(408, Msg) {}
};

// The control transfers: silent aborts caught by the enclosing loop, Try or Sub call.
class EExitStatement : public EAbort {
 public:
  explicit EExitStatement(PSourcePos ExitPos) : EAbort(String()), FExitPos(ExitPos) {}
  PSourcePos ExitPos() const { return FExitPos; }
  virtual void Raise() const = 0;

 private:
  PSourcePos FExitPos;
};

#define LEDGORA_EXIT_CLASS(Name, Base)                              \
  class Name : public Base {                                        \
   public:                                                          \
    using Base::Base;                                               \
    void Raise() const override { throw Name(ExitPos()); }          \
  };
LEDGORA_EXIT_CLASS(EExitForStatement, EExitStatement)
LEDGORA_EXIT_CLASS(EExitDoStatement, EExitStatement)
LEDGORA_EXIT_CLASS(EExitTryStatement, EExitStatement)
LEDGORA_EXIT_CLASS(EExitSubStatement, EExitStatement)
LEDGORA_EXIT_CLASS(EExitPropertyStatement, EExitSubStatement)
#undef LEDGORA_EXIT_CLASS

class EReturnStatement : public EAbort {
 public:
  explicit EReturnStatement(PSourcePos ReturnPos) : EAbort(String()), FReturnPos(ReturnPos) {}
  EReturnStatement(const Variant& Value, PSourcePos ReturnPos) : EAbort(String()), FReturnPos(ReturnPos), FValue(Value) {}
  PSourcePos ReturnPos() const { return FReturnPos; }
  const Variant& Value() const { return FValue; }

 private:
  PSourcePos FReturnPos;
  Variant FValue;
};

[[noreturn]] void ReportLanguageError(const String& Error, const TSourcePos& Pos);
[[noreturn]] void ReportLanguageErrorFmt(const String& Fmt, std::initializer_list<TVarRec> Args, const TSourcePos& Pos);

// The hook that gives the running script's stack trace for error messages.
extern std::function<String()> ReportLanguageErrorContext;

// ---- nodes ----

class TExpression;
using TWalkCallback = bool (*)(TExpression* Node, void* Data);

class TExpression {
 public:
  TExpression(TReportLanguage* Engine, const TSourcePos& Pos);
  virtual ~TExpression();
  TExpression(const TExpression&) = delete;
  TExpression& operator=(const TExpression&) = delete;

  const TSourcePos& SourcePos() const { return FSourcePos; }
  TReportLanguage* Engine() const { return FEngine; }
  bool Bracketed() const { return FBracketed; }
  void SetBracketed(bool Value) { FBracketed = Value; }
  // Height of the node's tree; the parser refuses trees too deep to walk safely.
  Integer Depth() const { return FDepth; }

  // Evaluation with error positioning: program errors that are not language errors become
  // language errors at this node.
  Variant GetValue();
  Variant GetValueByRef();
  bool IsTrue();
  // Null and Empty are false; other values convert to a Boolean or fail at this node.
  bool IsConditionTrue(const Variant& V);
  Variant CheckValueType(const Variant& V, TExpressionType T);
  Variant CoerceIDispatch(const Variant& V, TExpressionType T);
  bool WalkTree(TWalkCallback Callback, void* Data);

  virtual Variant GetVariant() = 0;
  virtual Variant GetVariantByRef();
  virtual void AssignValue(const Variant& V);
  virtual bool WalkNodes(TWalkCallback Callback, void* Data);
  virtual TExpressionType ExpressionType() = 0;
  virtual String NumberDomain();
  virtual String ClassName() const = 0;
  // The node's value where it is stored (a constant, a variable), read without copying and
  // without any effect; nullptr when the node must be evaluated.
  virtual const Variant* PeekValue() { return nullptr; }
  // True when evaluating the node has no effect at all, so that a fast path may read its
  // parts and still leave the whole work to GetVariant.
  virtual bool IsSideEffectFree() { return false; }
  virtual TBinaryExpression* AsBinary() { return nullptr; }

 protected:
  [[noreturn]] void Error(const String& Msg) const;
  [[noreturn]] void ErrorFmt(const String& Fmt, std::initializer_list<TVarRec> Args) const;
  Variant Evaluate(bool ByRef);
  void SetDepth(Integer Value) { FDepth = Value; }

  TSourcePos FSourcePos;
  TReportLanguage* FEngine;
  bool FBracketed = false;
  Integer FDepth = 1;
};
using TExpressionPtr = std::unique_ptr<TExpression>;

class TOperator : public TExpression {
 public:
  using TExpression::TExpression;
  void AssignValue(const Variant& V) override;
  virtual void CheckArguments() = 0;
};

// ---- function registry ----

class TFunctionExpression;
using TFunctionClass = TFunctionExpression* (*)(TReportLanguage* Engine, TFunction* Func, const TSourcePos& Pos);
using TFunctionAvailableFunc = bool (*)();

template <class T>
TFunctionExpression* CreateFunctionNode(TReportLanguage* Engine, TFunction* Func, const TSourcePos& Pos) {
  return new T(Engine, Func, Pos);
}

class TFunction {
 public:
  TFunction(const String& Group, const String& SubGroup, const String& Name, const String& Desc, const String& Syntax,
            TFunctionClass FuncClass, TFunctionAvailableFunc AvailableFunc, bool Hidden);
  bool Available() const { return !FAvailableFunc || FAvailableFunc(); }
  const String& Desc() const { return FDesc; }
  TFunctionClass FuncClass() const { return FFuncClass; }
  const String& Group() const { return FGroup; }
  bool Hidden() const { return FHidden; }
  const String& Name() const { return FName; }
  const String& SubGroup() const { return FSubGroup; }
  void SetSubGroup(const String& Value) { FSubGroup = Value; }
  const String& Syntax() const { return FSyntax; }

 private:
  TFunctionAvailableFunc FAvailableFunc;
  String FDesc;
  TFunctionClass FFuncClass;
  String FGroup;
  String FSubGroup;
  bool FHidden;
  String FName;
  String FSyntax;
};

// Registration runs at program start, before any text is parsed.
TFunction* RegisterLanguageFunction(const String& Group, const String& SubGroup, const String& Name, const String& Desc,
                                    const String& Syntax, TFunctionClass FuncClass,
                                    TFunctionAvailableFunc AvailableFunc = nullptr, bool Hidden = false);
void ClearLanguageFunctions();
// An enumeration type: its value names in order.
void RegisterEnumeratedType(const String& Group, const std::vector<String>& ValueNames);
void ClearEnumeratedTypes();
const std::vector<std::unique_ptr<TFunction>>& LanguageFunctions();

// ---- contexts and variables ----

class TVariable {
 public:
  TVariable(const String& Name, TExpressionType AType);
  bool IsDeclared() const { return FIsDeclared; }
  const String& Name() const { return FName; }
  Variant& Value() { return FValue; }
  void SetValue(const Variant& V) { FValue = V; }
  TExpressionType VarType() const { return FVarType; }
  void SetVarType(TExpressionType T) { FVarType = T; }
  TExpressionType VarTypeForArray() const { return FVarTypeForArray; }
  void MarkAsDeclared() { FIsDeclared = true; }
  void InitValue();
  void InitArrayValue(Integer Low, Integer High, TExpressionType ElemType, bool Preserve);

 private:
  String FName;
  Variant FValue;
  TExpressionType FVarType;
  TExpressionType FVarTypeForArray = etNumber;
  bool FIsDeclared = false;
};

using ArrayArgs = std::vector<Variant>;

class TSubContext {
 public:
  explicit TSubContext(TReportLanguage* Language);
  virtual ~TSubContext();
  TSubContext(const TSubContext&) = delete;
  TSubContext& operator=(const TSubContext&) = delete;

  TVariable* FindVariable(StringView Name) const;
  void SetArgs(const String& ScriptName, const ArrayArgs& Args);
  ArrayArgs& Args() { return FArgs; }
  virtual void ClearVariables();
  virtual void InitVariables();
  TVariable* AddVariable(std::unique_ptr<TVariable> V);
  const std::vector<std::unique_ptr<TVariable>>& Variables() const { return FVariables; }

  TReportLanguage* FLanguage;
  TSubContext* FLastContext = nullptr;
  TSubStatement* FSubRoutine = nullptr;
  bool FDisableListAutoApply = false;
  Variant FResult;
  ArrayArgs FArgs;
  bool FHasVars = false;
  uint64_t FSerial;  // unique per context and variable-list reset; keys lookup caches

 private:
  std::vector<std::unique_ptr<TVariable>> FVariables;
};

class TGlobalContext : public TSubContext {
 public:
  TGlobalContext(TReportLanguage* Language, const ArrayArgs& ScriptArgs = {});
  bool FIgnoreDebug = false;
};

// ---- the engine ----

struct TStacktraceInfo {
  TSourcePos SourcePos;
  Integer Depth = 0;
  AnsiString Name;  // the first 30 characters of the trace text
};

using TPrintEvent = std::function<void(void* Sender, const Variant& Value)>;
using TOnExecuteStatement =
    std::function<void(TReportLanguage* aLanguage, const TSourcePos& SourcePos, TStatement* Statement, Cardinal StatementLevel)>;
using TObjectFoundEvent = std::function<void(TReportLanguage* aLanguage, const Variant& aObject, const String& aObjectName)>;
using TObjectPropertyFoundEvent =
    std::function<void(TReportLanguage* aLanguage, const Variant& aObject, TExpression* aPropertyExpression,
                       const String& aObjectName, const String& aPropertyName)>;
using TEnumFunctionsCallBack = std::function<void(void* Sender, TFunction* Func)>;
using TEnumObjectsCallBack = std::function<void(void* Sender, const String& ObjectName)>;
using TEnumVariableCallBack = std::function<void(void* Sender, const String& VariableName, TVariable* aVariable,
                                                 const Variant& aValue, bool IsPublic, Integer StatementLevel)>;

// A shared handle on a parsed Sub: it keeps the Subs of its script alive.
using ISubStatementPtr = std::shared_ptr<TSubStatement>;

class TReportLanguage {
 public:
  TReportLanguage();
  virtual ~TReportLanguage();
  TReportLanguage(const TReportLanguage&) = delete;
  TReportLanguage& operator=(const TReportLanguage&) = delete;

  // ---- parsing ----
  // The caller owns the tree. The scanner in use before is restored when aSaveLexerState.
  TExpressionPtr ParseExpression(const String& Location, const String& ExprStr, const String& aSelfName = String(),
                                 bool aSaveLexerState = false);
  bool IsArrayExpression(const String& ExprStr);
  // A new root list (nullptr for an empty stream), or the statements added to StatementList.
  std::unique_ptr<TRootStatementList> ParseStatements(const String& Location, TStream* Stream,
                                                      TRootStatementList* StatementList, const String& aSelfName,
                                                      const String& aScriptFileName);
  std::unique_ptr<TRootStatementList> ParseStatements(const String& Location, const String& StateStr,
                                                      const String& aSelfName = String(),
                                                      const String& aScriptFileName = String());

  // ---- lookups (subclasses add their own names and call these) ----
  virtual TExpression* ResolveIdentifier(const String& Name, const TSourcePos& Pos);
  virtual Variant FindConstant(const String& Name);
  virtual bool FindUserConst(const String& Name, Variant& Value);
  virtual void Breath();
  virtual void ClearGlobalVariables();
  virtual void CreateGlobalVariables();
  virtual void EnumFunctions(const TEnumFunctionsCallBack& Callback);
  virtual void EnumObjects(const TEnumObjectsCallBack& Callback);
  virtual void EnumGlobalVariables(const TEnumObjectsCallBack& Callback);
  virtual void EnumVariables(const TEnumVariableCallBack& Callback);
  virtual TFunction* FindFunction(const String& Name);
  virtual Variant FindObject(const String& Name);
  virtual TSubStatement* FindUserFunction(const String& Name, bool SetSub);
  virtual void Reset();

  TFunction* FindGroupFunction(const String& Group, const String& Name);
  bool FunctionExists(const String& Name);
  void EnumGroupFunctions(const String& Group, const TEnumFunctionsCallBack& Callback);
  void EnumSubGroupFunctions(const String& SubGroup, const TEnumFunctionsCallBack& Callback);
  Variant FindEnumConstant(const String& Group, const String& Name);
  static bool ValidVariableName(StringView Name);

  // ---- variables ----
  TVariable* LookupVariable(StringView Name, bool LocalOnly);
  TVariable* CreateVariableEx(const String& Name, TExpressionType AType, TDimScope Scope, bool& aVariableCreated,
                              bool& aVariableInGlobalContext, bool& aVariableIsPublic);
  TVariable* CreateVariable(const String& Name, TExpressionType AType, TDimScope Scope);
  TSubContext* ArgsContext();

  // ---- function stack and stack trace ----
  void PushOntoFunctionStack(const String& aTrace);
  String PopFromFunctionStack();
  void PushStacktrace(const String& aTrace, const TSourcePos& SourcePos, Integer Depth);
  String PopStacktrace();
  void DropStacktrace();  // PopStacktrace without handing back the text
  void ClearStackTrace();
  Integer GetStacktraceCount() const { return static_cast<Integer>(FStacktraceCount); }
  const TStacktraceInfo& GetStacktraceInfo(Integer Index) const;
  Integer GetMaxStacktraceDepth() const;

  // ---- running Subs ----
  Variant ExecuteSubStatement(TSubStatement* Sub, const ArrayArgs& Args, TRootStatementList* Code);
  void ExecuteSubStatement(TSubStatement* Sub, const Variant& Caller, TRootStatementList* Code);
  void ExecuteSubStatement(TSubStatement* Sub, const Variant& Caller, const ArrayArgs& Arguments, Variant& Arg1,
                           TRootStatementList* Code);

  void CheckTimeOut();
  void ForceBreath() { FForceBreath = true; }
  void ForceInteractiveSetting(bool Force, bool Value);
  void ClearPrintOutput() { FPrintOutput.Clear(); }
  static bool IsEncryptedScriptFile(const String& FileName);

  // ---- settings ----
  bool Interactive() const;
  void SetInteractive(bool Value);
  bool Debugging() const { return static_cast<bool>(FOnExecuteStatement); }
  bool IgnoreDebug() const;
  void SetIgnoreDebug(bool Value);
  bool DisableListAutoApply() const;
  void SetDisableListAutoApply(bool Value);
  TSubContext* Context() const { return FContext; }
  TRootStatementList* RootList() const { return FRootList; }
  TReportLexer* Lexer() const { return FLexer; }
  const TStringList& FunctionUsage() const { return FFunctionUsage; }
  const std::vector<String>& FunctionStack() const { return FFunctionStack; }
  const TStringList& PrintOutput() const { return FPrintOutput; }
  TStringList& PrintOutputList() { return FPrintOutput; }
  const TSourcePos& LastExecutedSource() const {
    SettleLastExecuted();
    return FLastExecutedSource;
  }
  // The statement lists record the last executed position as a pointer into the running
  // tree and copy it into FLastExecutedSource when the outermost list ends or it is read.
  void SettleLastExecuted() const {
    if (FLastExecutedPos) {
      FLastExecutedSource = *FLastExecutedPos;
      FLastExecutedPos = nullptr;
    }
  }
  const TSourcePos& LastExecutedPos() const { return FLastExecutedPos ? *FLastExecutedPos : FLastExecutedSource; }

  // Fields the statements and the host read and write (the engine's run state).
  bool FForceInteractiveSetting = false;
  bool FForcedInteractive = false;
  bool FAborted = false;
  bool FEncryptedSource = false;
  TCompareType FCompare = ctBinary;
  TWindowType FWindowType = wtUndefined;
  std::unique_ptr<TStringList> FConfig;
  TSubContext* FContext = nullptr;
  bool FCurrencyFormatting = false;
  bool FForceBreath = false;
  TPrintEvent FOnPrint;
  TPrintEvent FOnPrintReplace;
  TSubStatement* FParseContext = nullptr;
  TRootStatementList* FRootList = nullptr;
  String FPrintDelimiter;
  String FPrintSeparator = u"\r\n";
  Cardinal FStatementLevel = 0;
  bool FAllowInput = false;
  TOnExecuteStatement FOnExecuteStatement;
  std::vector<String> FFunctionStack;  // a plain stack: pushed and popped around every list
  std::vector<TStacktraceInfo> FStacktrace;  // the first FStacktraceCount entries are live
  size_t FStacktraceCount = 0;
  TStringList FPrintOutput;
  TStringList FFunctionUsage;
  TObjectFoundEvent FOnObjectFound;
  TObjectPropertyFoundEvent FOnObjectPropertyFound;
  TTimeOutData* FTimeOutData = nullptr;
  bool FPrintOutputToExcel = false;
  uint32_t FLastBreath = 0;
  TReportLexer* FLexer = nullptr;
  mutable TSourcePos FLastExecutedSource;
  mutable const TSourcePos* FLastExecutedPos = nullptr;  // newer than FLastExecutedSource while set
  Cardinal FListNesting = 0;  // statement lists running; the position is settled at 0

  // Guards against running out of stack: nesting of parse rules, and Sub activations
  // through all call sites.
  Integer FParseNesting = 0;
  Integer FCallDepth = 0;
  // Scanners of the files being parsed, outermost first (Imports refuses a file already on
  // this chain).
  std::vector<TReportLexer*> FImportChain;

 private:
  friend class TScriptParser;
  void DropStacktraceEntry();
};

class TFunctionalLanguage : public TReportLanguage {
 public:
  using TReportLanguage::TReportLanguage;
  void EnumFunctions(const TEnumFunctionsCallBack& Callback) override;
  TFunction* FindFunction(const String& Name) override;
  virtual bool MatchObject(const String& Name, const String& WantedName, const IInterfacePtr& Obj, Variant& Value);
};

// The engine whose statements run on this thread (nullptr when none).
TReportLanguage* ActiveLanguage();
void SetActiveLanguage(TReportLanguage* Language);

// Process-wide hooks, installed at start.
using TObjectProvider = std::function<Variant()>;
extern TObjectProvider CompanyObjectProvider;
extern TObjectProvider UserObjectProvider;
extern TObjectProvider SystemObjectProvider;
extern TObjectProvider SystemUserObjectProvider;
extern std::function<bool()> CompanyObjectsAvailable;
extern std::function<bool()> SystemObjectsAvailable;
extern String ImportSearchPath;
// A resource script by name; nullptr when there is none.
extern std::function<std::unique_ptr<TStream>(const String& Name)> ResourceScriptLoader;
extern std::function<bool()> EncryptedScriptsPermitted;
extern std::function<std::unique_ptr<TStream>(const String& FileName)> EncryptedScriptOpener;
// Deferred work of the layers above, run by Breath.
extern std::function<void()> ProcessPendingMemoChecksHook;
extern std::function<void()> ProcessEventsHook;

// Public variables, shared by every engine of the process (released by ClearPublicVariables
// at program end).
TVariable* FindPublicVariable(StringView Name);
TVariable* AddPublicVariable(std::unique_ptr<TVariable> V);
size_t PublicVariableCount();
void EnumPublicVariables(const std::function<void(TVariable*)>& Callback);
void ClearPublicVariables();

// Releases the process-wide tables (program end).
void FinalizeReportLanguage();

}  // namespace ledgora
