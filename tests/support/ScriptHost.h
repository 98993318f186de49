// A stand-in host for the script engine in tests and benchmarks: it parses and runs script
// text under a fresh global context, routes Print and PrintReplace into a TPrintStream
// over memory, installs stand-in global objects, and registers a few test-only functions
// (the language has none of its own).
//
// Test-only functions: Len(s), UBound(a), LBound(a), Sleep(ms) (spins, for the run limit),
// RaiseError(text) (a program error that is not a language error), Str(v).
// Stand-in objects: Company (a dispatch object with the members Name, Count, Items(i),
// Add(a, b) and an enumerator of 1, 2, 3) when InstallObjects is called.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "Format.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uReportLangRunTime.h"
#include "uReportLangStatements.h"

namespace ledgora::test {

// ---- test-only functions ----

class TLenFunction : public TFunctionExpression {
 public:
  using TFunctionExpression::TFunctionExpression;
  Variant GetVariant() override { return Variant(static_cast<int>(ValueToString(GetArgument(0)->GetValue()).size())); }
  TExpressionType ExpressionType() override { return etNumber; }
  void CheckArguments() override {
    if (ArgCount() != 1) ArgCountError(1);
    CheckArgType(1, etString);
  }
};

class TBoundFunction : public TFunctionExpression {
 public:
  using TFunctionExpression::TFunctionExpression;
  Variant GetVariant() override {
    const Variant a = CheckValueType(GetArgument(0)->GetValue(), etArray);
    return Variant(FFunc->Name() == u"UBound" ? VarArrayHighBound(a) : VarArrayLowBound(a));
  }
  TExpressionType ExpressionType() override { return etNumber; }
  void CheckArguments() override {
    if (ArgCount() != 1) ArgCountError(1);
  }
};

class TSleepFunction : public TFunctionExpression {
 public:
  using TFunctionExpression::TFunctionExpression;
  Variant GetVariant() override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GetArgument(0)->GetValue().AsInteger());
    while (std::chrono::steady_clock::now() < until) {
    }
    return Variant();
  }
  TExpressionType ExpressionType() override { return etDynamic; }
  void CheckArguments() override {
    if (ArgCount() != 1) ArgCountError(1);
  }
};

class TRaiseErrorFunction : public TFunctionExpression {
 public:
  using TFunctionExpression::TFunctionExpression;
  Variant GetVariant() override { throw Exception(ValueToString(GetArgument(0)->GetValue())); }
  TExpressionType ExpressionType() override { return etDynamic; }
  void CheckArguments() override {
    if (ArgCount() != 1) ArgCountError(1);
  }
};

class TStrFunction : public TFunctionExpression {
 public:
  using TFunctionExpression::TFunctionExpression;
  Variant GetVariant() override { return Variant(ValueToString(GetArgument(0)->GetValue())); }
  TExpressionType ExpressionType() override { return etString; }
  void CheckArguments() override {
    if (ArgCount() != 1) ArgCountError(1);
  }
};

inline void RegisterTestFunctions() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterLanguageFunction(u"", u"Test", u"Len", u"Length of a text", u"Len(Text)", CreateFunctionNode<TLenFunction>);
    RegisterLanguageFunction(u"", u"Test", u"UBound", u"Upper bound", u"", CreateFunctionNode<TBoundFunction>);
    RegisterLanguageFunction(u"", u"Test", u"LBound", u"Lower bound", u"", CreateFunctionNode<TBoundFunction>);
    RegisterLanguageFunction(u"FUNC", u"Test", u"Sleep", u"Busy wait", u"", CreateFunctionNode<TSleepFunction>);
    RegisterLanguageFunction(u"FUNC", u"Test", u"RaiseError", u"Program error", u"", CreateFunctionNode<TRaiseErrorFunction>);
    RegisterLanguageFunction(u"FUNC", u"Test", u"Str", u"Text of a value", u"", CreateFunctionNode<TStrFunction>);
  });
}

// ---- a small dispatch object ----

class TEnumItems : public IEnumVariant {
 public:
  explicit TEnumItems(int Count) : FCount(Count) {}
  HRESULT Next(Variant& Item) override {
    if (FNext > FCount) return S_FALSE;
    Item = Variant(FNext++);
    return S_OK;
  }
  HRESULT Skip(Cardinal Count) override {
    FNext += static_cast<int>(Count);
    return S_OK;
  }
  HRESULT Reset() override {
    FNext = 1;
    return S_OK;
  }
  HRESULT Clone(std::shared_ptr<IEnumVariant>& Enum) override {
    Enum = std::make_shared<TEnumItems>(FCount);
    return S_OK;
  }

 private:
  int FCount;
  int FNext = 1;
};

// Members: 0 Value (default: Name), 1 Name (read/write), 2 Count, 3 Items(i), 4 Add(a, b
// optional), 5 Fail (a program error), -4 the enumerator.
class TTestDispatch : public ILedgoraDispatch {
 public:
  String Name = u"Acme Ltd";
  int Count = 3;

  HRESULT GetTypeInfoCount(Integer& C) override {
    C = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(Integer, std::shared_ptr<ITypeInfo>&) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const String& N, Integer& Id) override {
    static const char16_t* names[] = {u"Value", u"Name", u"Count", u"Items", u"Add", u"Fail"};
    for (int i = 0; i < 6; ++i) {
      if (SameText(N, names[i])) {
        Id = i;
        return S_OK;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(Integer Id, Word Flags, TDispParams& P, Variant* R, TExcepInfo* Info) override {
    try {
      InvokeLedgora(Id, Flags, P, R);
      return S_OK;
    } catch (const EAbort& e) {
      if (Info) Info->bstrDescription = e.Message(), Info->pfnDeferredFillIn = &AbortMarker;
      return DISP_E_EXCEPTION;
    } catch (const Exception& e) {
      if (Info) Info->bstrDescription = e.Message();
      return DISP_E_EXCEPTION;
    }
  }
  void InvokeLedgora(Integer Id, Word Flags, TDispParams& P, Variant* R) override {
    switch (Id) {
      case 0:
      case 1:
        if (Flags & DISPATCH_PROPERTYPUT) Name = VarToStr(P.rgvarg.at(0));
        else if (R) *R = Variant(Name);
        return;
      case 2:
        if (R) *R = Variant(Count);
        return;
      case 3:
        if (R) *R = Variant(u"item" + IntToStr(P.rgvarg.at(0).AsInteger()));
        return;
      case 4: {
        // arguments arrive last first
        Int64 sum = 0;
        for (const Variant& v : P.rgvarg) sum += v.AsInt64();
        if (R) *R = Variant(static_cast<long long>(sum));
        return;
      }
      case 5: throw Exception(u"Member failed");
      case DISPID_NEWENUM:
        if (R) *R = Variant::FromInterface(std::make_shared<TEnumItems>(Count));
        return;
      default: throw Exception(u"Member not found");
    }
  }
};

// ---- the host ----

struct TScriptResult {
  std::string Output;  // Print output, UTF-8, line breaks as "\n"
  std::string Error;   // the error's message (empty when the script ran through)
  bool TimedOut = false;
};

class TScriptHost {
 public:
  TScriptHost() {
    RegisterTestFunctions();
    Engine = std::make_unique<TFunctionalLanguage>();
  }

  static void InstallObjects() {
    static std::shared_ptr<TTestDispatch> company = std::make_shared<TTestDispatch>();
    CompanyObjectProvider = [] { return Variant::FromInterface(company, true); };
  }

  // Parses and runs Text as one script; Location names it in messages.
  TScriptResult Run(const std::string& Text, const String& Location = u"Test") {
    TScriptResult result;
    TMemoryStream out;
    {
      TPrintStream print(&out, &TEncoding::UTF8(), false);
      print.SetLanguage(Engine.get());
      Engine->FOnPrint = [&](void*, const Variant& V) { print.Print(V); };
      Engine->FOnPrintReplace = [&](void*, const Variant& V) { print.PrintReplace(V); };
      Engine->ClearPrintOutput();
      // Option settings outlast a run on the engine; each script starts from the defaults
      Engine->FPrintSeparator = u"\r\n";
      Engine->FPrintDelimiter.clear();
      Engine->FCurrencyFormatting = false;
      TGlobalContext context(Engine.get());
      try {
        std::unique_ptr<TRootStatementList> root = Engine->ParseStatements(Location, UTF8ToString(Text));
        if (root) root->Execute();
      } catch (const THttpTimeOutException& e) {
        result.Error = StringToUTF8(e.Message());
        result.TimedOut = true;
      } catch (const Exception& e) {
        result.Error = StringToUTF8(e.Message());
      }
      Engine->FOnPrint = nullptr;
      Engine->FOnPrintReplace = nullptr;
      print.Flush();
    }
    std::string s = out.Bytes();
    std::string norm;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
      norm += s[i];
    }
    result.Output = norm;
    return result;
  }

  std::unique_ptr<TFunctionalLanguage> Engine;
};

}  // namespace ledgora::test
