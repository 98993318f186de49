// The statement tree of a parsed script. A TRootStatementList runs its statements in order
// and keeps the script's Subs, Functions and Properties, which run only when called. Each
// statement owns its expression trees and, for compound statements, its bodies.
//
// Subs of one script live in one shared set that the root list holds; handles handed to
// hosts (ISubStatementPtr) share that set, so a Sub outlives its root list safely, and call
// nodes inside the script hold plain pointers (no reference cycles).
#pragma once

#include <memory>
#include <vector>

#include "uReportLangNodes.h"

namespace ledgora {

class TStatement {
 public:
  explicit TStatement(TReportLanguage* Language);
  virtual ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  virtual String GetTraceText();
  virtual void Execute();
  const TSourcePos& SourcePos() const { return FSourcePos; }

  TReportLanguage* FLanguage;
  TSourcePos FSourcePos;
};
using TStatementPtr = std::unique_ptr<TStatement>;

class TConstStatement;

class TStatementList : public TStatement {
 public:
  explicit TStatementList(TReportLanguage* Language);
  void Execute() override;
  void AddStatement(TStatementPtr Statement);
  bool FindUserConst(StringView Name, Variant& Value) const;
  Integer Count() const { return static_cast<Integer>(FStatements.size()); }
  TStatement* Statement(Integer Index) const { return FStatements[static_cast<size_t>(Index)].get(); }

  bool FInteractive = true;
  bool FIncStatementLevel = true;
  std::vector<TStatementPtr> FStatements;

 private:
  std::vector<TConstStatement*> FConsts;  // the Const statements among FStatements, in order
};
using TStatementListPtr = std::unique_ptr<TStatementList>;

struct TSubRoutineSet;

class TRootStatementList : public TStatementList {
 public:
  explicit TRootStatementList(TReportLanguage* Language);
  ~TRootStatementList() override;
  void Execute() override;
  TSubStatement* FindFunction(StringView Name, bool SetSub) const;
  void EnumUserFunctions(TStringList& List) const;
  void EnumUserFunctions(std::vector<ISubStatementPtr>& List) const;
  void EnumUserEventSubs(TStringList& List, const std::vector<TExpressionType>& ArgTypes, Integer MinArgs) const;
  // A counted handle on a Sub of this script.
  ISubStatementPtr SubHandle(TSubStatement* Sub) const;
  const std::vector<std::unique_ptr<TSubStatement>>& SubRoutines() const;
  void AddSubRoutine(std::unique_ptr<TSubStatement> Sub);
  void RemoveSubRoutine(TSubStatement* Sub);

 private:
  std::shared_ptr<TSubRoutineSet> FSubRoutines;
};

class TAssignStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExpressionPtr FLValue;
  TExpressionPtr FExpression;
  bool FMethodCall = false;
  bool FPropertyAssign = false;
  TSubStatement* FSubSet = nullptr;

 private:
  // s = s & a & b ... with operands that only read: the texts are appended to s in place
  // (decided at the first run; only an optimisation)
  bool TryAppend();
  int8_t FAppendForm = -1;  // -1 not decided, 0 no, 1 yes
  std::vector<TExpression*> FAppendTail;
};

class TCallStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExpressionPtr FExpression;
};

class TErrorStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExpressionPtr FExpression;
};

struct TIfRecord {
  TExpressionPtr FCondition;
  TStatementListPtr FThen;
};

class TIfStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  std::vector<TIfRecord> FIfs;
  TStatementListPtr FElse;
};

struct TCaseRecord {
  std::vector<TExpressionPtr> FConditions;
  TStatementListPtr FCase;
};

class TSelectCaseStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExpressionPtr FExpression;
  std::vector<TCaseRecord> FCases;
  TStatementListPtr FElse;

 private:
  Variant ValueMember(const Variant& V, bool& Ok);
};

class TPrintStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExpressionPtr FExpression;

 protected:
  void Run(bool Replace);
};

class TPrintReplaceStatement : public TPrintStatement {
 public:
  using TPrintStatement::TPrintStatement;
  void Execute() override;
};

class TForStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  String FCounterName;
  TExpressionPtr FEnd;
  TExpressionPtr FListObject;
  TExpressionPtr FStart;
  TStatementListPtr FStatements;
  TExpressionPtr FStep;

 private:
  void ExecuteCounted();
  void ExecuteEach();
};

enum TExitClass { ecFor, ecDo, ecTry, ecSub, ecProperty };

class TExitStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExitClass FExitClass = ecFor;
};

class TDoStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExpressionPtr FCondition;
  TStatementListPtr FStatements;
  bool FStartCondition = false;
  bool FWhile = false;
};

class TDimStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  virtual void CreateVariable(TReportLanguage* Language, bool ParseTime);
  String FName;
  TExpressionPtr FLBound;
  TExpressionPtr FUBound;
  TDimScope FScope = dsDim;
  TExpressionType FType = etDynamic;
  bool FArrayDefn = false;

 protected:
  void Bounds(Integer& Low, Integer& High);
};

class TRedimStatement : public TDimStatement {
 public:
  using TDimStatement::TDimStatement;
  void CreateVariable(TReportLanguage* Language, bool ParseTime) override;
  bool FPreserve = false;
};

class TOptionStatement : public TStatement {
 public:
  using TStatement::TStatement;
};

class TOptionPrintStatement : public TOptionStatement {
 public:
  using TOptionStatement::TOptionStatement;
  void Execute() override;
  TExpressionPtr FSepExpression;
  TExpressionPtr FDelimExpression;
};

class TOptionWindowStatement : public TOptionStatement {
 public:
  using TOptionStatement::TOptionStatement;
  ~TOptionWindowStatement() override;
  void Execute() override;
  TWindowType FSavedWindowType = wtUndefined;
  TWindowType FWindowType = wtUndefined;
};

class TOptionCompareStatement : public TOptionStatement {
 public:
  using TOptionStatement::TOptionStatement;
  void Execute() override;
  TCompareType FCompare = ctBinary;
};

class TOptionFormatStatement : public TOptionStatement {
 public:
  using TOptionStatement::TOptionStatement;
  void Execute() override;
  bool FCurrency = false;
};

class TOptionDisableDebugStatement : public TOptionStatement {
 public:
  using TOptionStatement::TOptionStatement;
  void Execute() override;
};

class TOptionDisableAutoDelayStatement : public TOptionStatement {
 public:
  using TOptionStatement::TOptionStatement;
  void Execute() override;
  bool FDisableAutoDelay = false;
};

class TTryStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TStatementListPtr FCatch;
  String FExceptionName;
  TStatementListPtr FFinally;
  TStatementListPtr FStatements;

 private:
  void Handle(const Variant& ExceptionObject);
  // Inside a handler: gives the caught error to the Catch block; what must still leave the
  // Try afterwards (the error itself without a Catch block, or one the Catch raised).
  std::exception_ptr CatchWith(std::shared_ptr<class TExceptionObject> Object);
};

class TThrowStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExpressionPtr FExpression;
};

class TEraseStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  std::vector<String> FVariable;
};

class TReturnStatement : public TStatement {
 public:
  using TStatement::TStatement;
  void Execute() override;
  TExpressionType FReturnType = etDynamic;
  TExpressionPtr FExpression;
};

class TConstStatement : public TStatement {
 public:
  using TStatement::TStatement;
  String FConstName;
  Variant FConstValue;
};

enum TPropertyType { ptNone, ptGet, ptSet };

struct TSubArgument {
  String Name;
  TExpressionType ArgType = etDynamic;
  bool ByRef = false;
  TSourcePos SourcePos;
};

class TSubStatement : public TStatement, public virtual IInterface {
 public:
  using TStatement::TStatement;
  String GetTraceText() override;
  bool FindUserConst(StringView Name, Variant& Value) const;
  // -1 for the Sub's own name (when IncludeSubName), the argument's index, or -2.
  Integer FindArgument(StringView ArgName, bool IncludeSubName) const;
  const String& Name() const { return FName; }

  std::vector<TSubArgument> FArgs;
  bool FFunction = false;
  TExpressionType FFunctionType = etDynamic;
  String FName;
  TPropertyType FPropertyType = ptNone;
  TRootStatementList* FRootStatementList = nullptr;
  TDimScope FScope = dsPrivate;
  TStatementListPtr FStatements;
};

}  // namespace ledgora
