#include "uReportLang.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DateTime.h"
#include "VarForEx.h"
#include "ScriptHost.h"
#include "uReportLangRunTime.h"
#include "uReportLangStatements.h"

namespace ledgora {
namespace {

std::string Msg(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& e) {
    return StringToUTF8(e.Message());
  }
  return "<no error>";
}

class TWithFunctions : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterTestFunctions(); }
};

TEST_F(TWithFunctions, ExpressionsEvaluateWithoutAScript) {
  TReportLanguage e;
  const struct {
    const char* Text;
    Variant Expected;
  } cases[] = {
      {"1 + 2 * 3 ^ 2", Variant(19.0)},
      {"2147483647 * 2", Variant(4294967294LL)},
      {"&HFF", Variant(255)},
      {"1.5", Variant(1.5)},
      {"#A0B0C0", Variant(u"#A0B0C0")},
      {"7 \\ 2", Variant(3)},
      {"\"a\" & 1 + 2", Variant(u"a3")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TExpressionPtr x = e.ParseExpression(u"Filter", UTF8ToString(c.Text));
    const Variant v = x->GetValue();
    EXPECT_EQ(VarType(v), VarType(c.Expected));
    EXPECT_TRUE(VarSameValue(v, c.Expected));
  }
  EXPECT_EQ(VarType(e.ParseExpression(u"", u"2147483648")->GetValue()), varInt64);
  EXPECT_EQ(VarType(e.ParseExpression(u"", u"##")->GetValue()), varNull);
  EXPECT_EQ(e.FLexer, nullptr);
}

TEST_F(TWithFunctions, ExpressionErrors) {
  TReportLanguage e;
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"Filter", u"a b"); }), "Unexpected token 'a' (In: Filter Char: 1)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"Filter", u"Len(\"a\") b"); }), "Unexpected token 'b' (In: Filter Char: 10)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"Filter", u""); }), "Unexpected end of input (In: Filter Char: 0)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"Len(,1)"); }), "Missing expression in function call (Char: 5)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"Len(1,)"); }), "Missing expression in function call (Char: 7)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"Len(\"a\" \"b\")"); }), "Len passed 2 parameters, expected 1 (Char: 1)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"Len()"); }), "Len passed no parameters, expected 1 (Char: 1)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"Len(1)"); }), "Len parameter 1 passed number expected string (Char: 1)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"1 = \"a\""); }), "Mismatched arguments to equality (=) (Char: 3)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"1 + True"); }), "Bad argument type boolean used with add (+) operator (Char: 3)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"5 / 0")->GetValue(); }), "Division by zero error (Char: 3)");
  EXPECT_EQ(Msg([&] { e.ParseExpression(u"", u"1 + (2 * \"x\")"); }),
            "Bad argument type string used with multiply (*) operator (Char: 8)");
  EXPECT_FALSE(e.IsArrayExpression(u"1 +"));
  EXPECT_FALSE(e.IsArrayExpression(u"1"));
}

TEST_F(TWithFunctions, LanguageErrorsCarryTheErrorContext) {
  TReportLanguage e;
  ReportLanguageErrorContext = [] { return String(u"stack here"); };
  const std::string m = Msg([&] { e.ParseExpression(u"", u"1 / 0")->GetValue(); });
  ReportLanguageErrorContext = nullptr;
  EXPECT_EQ(m, "Division by zero error (Char: 3)\r\nstack here");
}

class TUpperFunction : public TFunctionExpression {
 public:
  using TFunctionExpression::TFunctionExpression;
  Variant GetVariant() override { return Variant(u"group " + FFunc->Group()); }
  TExpressionType ExpressionType() override { return etString; }
  void CheckArguments() override {}
};

bool NeverAvailable() { return false; }

TEST(RegistryTest, GroupsAvailabilityAndOrder) {
  TFunctionalLanguage e;
  RegisterLanguageFunction(u"", u"T", u"RegA", u"", u"", CreateFunctionNode<TUpperFunction>);
  RegisterLanguageFunction(u"FUNC", u"T", u"RegA", u"", u"", CreateFunctionNode<TUpperFunction>);
  RegisterLanguageFunction(u"", u"T", u"RegB", u"", u"", CreateFunctionNode<TUpperFunction>, &NeverAvailable);
  TFunction* second = RegisterLanguageFunction(u"", u"T", u"RegB", u"", u"", CreateFunctionNode<TUpperFunction>);
  EXPECT_EQ(e.FindFunction(u"rega")->Group(), u"FUNC");
  EXPECT_EQ(e.TReportLanguage::FindFunction(u"REGA")->Group(), u"");
  EXPECT_EQ(e.FindFunction(u"RegB"), second);
  std::vector<String> names;
  e.EnumFunctions([&](void*, TFunction* f) {
    if (f->SubGroup() == u"T") names.push_back(f->Name() + u"/" + f->Group());
  });
  EXPECT_EQ(names, (std::vector<String>{u"RegA/", u"RegB/", u"RegA/FUNC"}));
  RegisterEnumeratedType(u"", {u"alpha", u"beta", u"gamma"});
  EXPECT_TRUE(VarSameValue(e.FindEnumConstant(u"", u"GAMMA"), Variant(2)));
  EXPECT_TRUE(VarIsNull(e.FindEnumConstant(u"", u"delta")));
  EXPECT_EQ(StringToUTF8(e.ParseExpression(u"", u"beta + 1")->GetValue().AsString()), "2");
}

TEST(EngineTest, DefaultsLookupsAndStackTrace) {
  TReportLanguage e;
  EXPECT_EQ(e.FPrintSeparator, u"\r\n");
  EXPECT_EQ(e.FWindowType, wtUndefined);
  EXPECT_TRUE(e.Interactive());
  EXPECT_FALSE(e.Debugging());
  EXPECT_FALSE(e.IgnoreDebug());
  e.SetInteractive(false);
  EXPECT_TRUE(e.FForceInteractiveSetting);
  e.PushStacktrace(u"0123456789012345678901234567890123456789", TSourcePos(), 3);
  EXPECT_EQ(e.GetStacktraceInfo(0).Name.size(), 30u);
  EXPECT_EQ(e.GetMaxStacktraceDepth(), 3);
  EXPECT_EQ(e.PopStacktrace().size(), 40u);
  EXPECT_EQ(e.PopStacktrace(), u"");
  EXPECT_EQ(e.GetStacktraceCount(), 0);
  EXPECT_THROW(e.GetStacktraceInfo(0), ERangeError);
  EXPECT_FALSE(TReportLanguage::ValidVariableName(u""));
  EXPECT_FALSE(TReportLanguage::ValidVariableName(u"  "));
  EXPECT_FALSE(TReportLanguage::ValidVariableName(u"1a"));
  EXPECT_FALSE(TReportLanguage::ValidVariableName(u"a-b"));
  EXPECT_TRUE(TReportLanguage::ValidVariableName(u"_a1"));
  EXPECT_TRUE(TReportLanguage::ValidVariableName(u"next"));
  EXPECT_TRUE(TReportLanguage::IsEncryptedScriptFile(u"x.ZVZ"));
  EXPECT_FALSE(TReportLanguage::IsEncryptedScriptFile(u"x.zvz.txt"));
}

TEST(EngineTest, NewNamesNeedAContext) {
  TReportLanguage e;
  EXPECT_EQ(Msg([&] { e.ParseStatements(u"S", u"x = 1"); }), "Internal Error - No context assigned");
  EXPECT_EQ(e.FRootList, nullptr);
  EXPECT_EQ(e.FLexer, nullptr);
}

TEST(EngineTest, PublicVariablesAreSharedByEngines) {
  TReportLanguage a, b;
  TGlobalContext ca(&a), cb(&b);
  TVariable* v = a.CreateVariable(u"SharedPublicOne", etNumber, dsPublic);
  EXPECT_EQ(b.CreateVariable(u"sharedpublicone", etNumber, dsPublic), v);
  EXPECT_EQ(b.LookupVariable(u"SharedPublicOne", false), v);
  EXPECT_EQ(b.LookupVariable(u"SharedPublicOne", true), nullptr);
}

TEST(EngineTest, FindObjectAndEvents) {
  test::TScriptHost::InstallObjects();
  SystemObjectProvider = [] { return Variant::FromInterface(std::make_shared<test::TTestDispatch>(), true); };
  TReportLanguage e;
  EXPECT_EQ(VarType(e.FindObject(u"system")), varDispatch);
  EXPECT_EQ(VarType(e.FindObject(u"User")), varEmpty);
  int objects = 0;
  e.EnumObjects([&](void*, const String&) { ++objects; });
  EXPECT_EQ(objects, 0);
  SystemObjectProvider = nullptr;
  int found = 0, props = 0;
  e.FOnObjectFound = [&](TReportLanguage*, const Variant&, const String& n) {
    EXPECT_EQ(n, u"Company");
    ++found;
  };
  e.FOnObjectPropertyFound = [&](TReportLanguage*, const Variant& o, TExpression*, const String& on, const String&) {
    EXPECT_EQ(VarType(o), varDispatch);
    EXPECT_EQ(on, u"Company");
    ++props;
  };
  e.ParseExpression(u"", u"Company.Name.Length");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(props, 2);
}

TEST_F(TWithFunctions, ExecuteSubStatementForms) {
  TFunctionalLanguage e;
  TGlobalContext g(&e);
  auto root = e.ParseStatements(u"S",
                                u"Sub OnEvent(Sender, a, b)\r\n  b = b & \"+\" & a\r\nEnd Sub\r\n"
                                u"Sub Quit(x)\r\n  Exit Sub\r\nEnd Sub\r\n"
                                u"Sub Bad(x)\r\n  y = 1 / 0\r\nEnd Sub\r\n");
  ASSERT_TRUE(root);
  TSubStatement* ev = root->FindFunction(u"OnEvent", false);
  Variant arg1(u"start");
  e.ExecuteSubStatement(ev, Variant(), ArrayArgs{Variant(u"x")}, arg1, root.get());
  EXPECT_EQ(arg1.AsString(), u"start+x");
  EXPECT_NO_THROW(e.ExecuteSubStatement(root->FindFunction(u"Quit", false), ArrayArgs{Variant(1)}, root.get()));
  EXPECT_EQ(Msg([&] { e.ExecuteSubStatement(root->FindFunction(u"bad", false), ArrayArgs{}, root.get()); }),
            "Division by zero error (In: S Line: 8 Char: 9)");
  EXPECT_EQ(e.FContext, &g);
  EXPECT_EQ(e.FStatementLevel, 0u);
  EXPECT_EQ(ActiveLanguage(), nullptr);
  // a handle keeps the Subs alive after their script is gone
  ISubStatementPtr handle = root->SubHandle(ev);
  root.reset();
  Variant again(u"s");
  e.ExecuteSubStatement(handle.get(), Variant(), ArrayArgs{Variant(u"y")}, again, nullptr);
  EXPECT_EQ(again.AsString(), u"s+y");
  TStringList list;
  auto root2 = e.ParseStatements(u"S2", u"Sub A0\r\nEnd Sub\r\nSub B1(o As Object)\r\nEnd Sub\r\nSub C1(n As Number)\r\nEnd Sub\r\n"
                                        u"Function F0\r\nEnd Function\r\nSub A1(o As Object)\r\nEnd Sub\r\n");
  root2->EnumUserEventSubs(list, {etCOMObject}, 0);
  EXPECT_EQ(StringToUTF8(list.GetCommaText()), "A1,B1,A0");
}

TEST_F(TWithFunctions, ImportsRefuseCycles) {
  const auto dir = std::filesystem::temp_directory_path() / ("ledgora_imports_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "ping.vxi") << "Imports \"pong.vxi\"\n";
  std::ofstream(dir / "pong.vxi") << "Imports \"ping.vxi\"\n";
  std::ofstream(dir / "self.vxi") << "Imports \"self.vxi\"\n";
  ImportSearchPath = UTF8ToString(dir.string());
  test::TScriptHost host;
  const auto pong = (dir / "pong.vxi").string();
  EXPECT_EQ(host.Run("Imports \"ping.vxi\"\n").Error.find("Imported file " + (dir / "ping.vxi").string() + " is importing itself"), 0u);
  EXPECT_EQ(host.Run("Imports \"self.vxi\"\n").Error.find("Imported file " + (dir / "self.vxi").string() + " is importing itself"), 0u);
  // an enciphered file without an opener is an error naming the file, never an empty import
  std::ofstream(dir / "secret.zvz") << "Print 1\n";
  EXPECT_EQ(host.Run("Imports \"secret.zvz\"\n").Error.find("Imported file " + (dir / "secret.zvz").string() + " not found"), 0u);
  EncryptedScriptsPermitted = [] { return false; };
  EXPECT_EQ(host.Run("Imports \"secret.zvz\"\n").Error.find("Encrypted scripts are not permitted"), 0u);
  EncryptedScriptsPermitted = nullptr;
  EncryptedScriptOpener = [](const String&) -> std::unique_ptr<TStream> {
    return std::make_unique<TScriptStringStream>("\xEF\xBB\xBFPrint \"deciphered\"\n", ttAnsi);
  };
  EXPECT_EQ(host.Run("Imports \"secret.zvz\"\n").Output, "deciphered\n");
  EncryptedScriptOpener = nullptr;
  EXPECT_EQ(host.Run("$Imports \"x\"\n").Error.find("Resource script loader is not hooked"), 0u);
  ResourceScriptLoader = [](const String&) -> std::unique_ptr<TStream> { return nullptr; };
  EXPECT_EQ(host.Run("$Imports \"x\"\n").Error.find("Imported file \"x\" not found"), 0u);
  ResourceScriptLoader = nullptr;
  ImportSearchPath.clear();
  std::filesystem::remove_all(dir);
}

TEST(PrintStreamTest, SeparatorsDelimitersAndReplace) {
  TReportLanguage e;
  TMemoryStream out;
  {
    TPrintStream p(&out);
    p.SetLanguage(&e);
    p.Print(Variant(u"a"));
    p.Print(Variant(u"b"));
    p.Print(Variant(u"\r\nc"));
    e.FPrintDelimiter = u"'";
    p.Print(Variant(u"d"));
    p.Print(Variant(u"e\nf"));
    p.Print(Variant(3));
    p.Print(Variant(true));
    p.Print(Variant::FromDate(0));
    p.Print(Variant::Null());
  }
  EXPECT_EQ(out.Bytes(), "a\r\nb\r\nc\r\n'd'\r\ne\nf\r\n3\r\nTrue\r\n" + StringToUTF8(TimeToStr(0)) + "\r\n\r\n");

  TMemoryStream out2;
  {
    TPrintStream p(&out2);
    p.SetLanguage(&e);
    e.FPrintDelimiter.clear();
    p.PrintReplace(Variant(u"start"));
    p.Print(Variant(u"long value"));
    p.PrintReplace(Variant(u"x"));
    p.Flush();
    // the replacement cuts the output after it
    EXPECT_EQ(out2.Bytes(), "start\r\nx");
    e.FPrintSeparator = u";";
  }
  EXPECT_EQ(out2.Bytes(), "start\r\nx");
  EXPECT_EQ(TPrintStream::VariantToString(Variant::CreateArray(1, 2, varVariant)), u"<array>");
}

TEST(RunTimeTest, ExceptionObjectsBreakPointsAndTimeOut) {
  TSourcePos pos;
  pos.Location = u"Script";
  pos.Line = 3;
  pos.Char = 4;
  TExceptionObject lang(EReportLanguage(u"bad", pos));
  EXPECT_EQ(lang.Message(), u"bad");
  EXPECT_EQ(lang.GetSourcePos(), u"Script Line: 3 Char: 4.");
  TExceptionObject other(Exception(u"plain"));
  EXPECT_EQ(other.GetSourcePos(), u"Internal Application Error");
  EXPECT_EQ(VarToStr(other.GetMemberValue(u"ClassName", pos)), u"Exception");
  EXPECT_EQ(Msg([&] { other.SetMemberValue(u"ClassName", Variant(1), pos); }),
            "Exception.ClassName is not a writable property (In: Script Line: 3 Char: 4)");
  EXPECT_EQ(Msg([&] { other.GetMemberValue(u"Nope", pos); }), "Exception does not have property Nope (In: Script Line: 3 Char: 4)");

  TBreakPoint bp(u"/a/b/Test.vxs", u"c:\\x\\Loc", 10);
  TSourcePos at;
  at.FileName = u"/other/TEST.VXS";
  at.Location = u"LOC";
  at.Line = 10;
  at.Char = 99;
  EXPECT_TRUE(bp.IsEqualTo(at));
  at.Line = 11;
  EXPECT_FALSE(bp.IsEqualTo(at));
  EXPECT_THROW(bp.SetLineNo(-1), ERangeError);

  TTimeOutData t;
  t.SetTimeOut(0);
  t.SetDoTimeout(false);
  t.Start();
  EXPECT_FALSE(t.TimedOut(1));
  t.SetTimeOut(INT32_MAX);
  t.SetDoTimeout(true);
  EXPECT_THROW(t.TimedOut(2), EIntOverflow);
  t.SetRequestUrl(u"/odata/x");
  TTimeOutData copy;
  t.CopyTo(&copy);
  t.CopyTo(nullptr);
  EXPECT_EQ(copy.RequestUrl(), u"/odata/x");
  EXPECT_TRUE(copy.DoTimeout());
}

// A script object with published properties of several kinds.
class TProbe : public TExpObject {
 public:
  Int64 Byte = 0;
  Int64 Kind = 0;
  double F = 0;
  String ObjectName() const override { return u"Probe"; }
  const std::vector<TPublishedProperty>& PublishedProperties() const override {
    static const std::vector<TPublishedProperty> props = [] {
      std::vector<TPublishedProperty> p(4);
      p[0].Name = u"Byte";
      p[0].Kind = pkInteger;
      p[0].MinValue = 0;
      p[0].MaxValue = 255;
      p[0].Get = [](TRTTIInterfacedObject* o) { return Variant(static_cast<long long>(static_cast<TProbe*>(o)->Byte)); };
      p[0].Set = [](TRTTIInterfacedObject* o, const Variant& v) { static_cast<TProbe*>(o)->Byte = v.AsInt64(); };
      p[1].Name = u"Kind";
      p[1].Kind = pkEnumeration;
      p[1].MinValue = 0;
      p[1].MaxValue = 3;
      p[1].EnumNames = {u"kA", u"kB", u"kC", u"kD"};
      p[1].Get = [](TRTTIInterfacedObject* o) { return Variant(static_cast<long long>(static_cast<TProbe*>(o)->Kind)); };
      p[1].Set = [](TRTTIInterfacedObject* o, const Variant& v) { static_cast<TProbe*>(o)->Kind = v.AsInt64(); };
      p[2].Name = u"WriteOnly";
      p[2].Kind = pkInteger;
      p[2].Set = [](TRTTIInterfacedObject*, const Variant&) {};
      p[3].Name = u"Big";
      p[3].Kind = pkInt64;
      p[3].Get = [](TRTTIInterfacedObject*) { return Variant(1); };
      p[3].Set = [](TRTTIInterfacedObject*, const Variant&) { ADD_FAILURE() << "64-bit properties are not written"; };
      return p;
    }();
    return props;
  }
};

TEST(ScriptObjectTest, PublishedPropertiesFromScripts) {
  auto probe = std::make_shared<TProbe>();
  TSourcePos pos;
  probe->SetMemberValue(u"Byte", Variant(300), pos);
  EXPECT_EQ(probe->Byte, 255);
  EXPECT_EQ(Msg([&] { probe->SetMemberValue(u"Byte", Variant(u"12x"), pos); }), "Probe.Byte cannot convert 12x to integer number (Char: 0)");
  probe->SetMemberValue(u"Kind", Variant(u"3"), pos);
  EXPECT_EQ(probe->Kind, 3);
  probe->SetMemberValue(u"Kind", Variant(u"kb"), pos);
  EXPECT_EQ(probe->Kind, 1);
  EXPECT_EQ(Msg([&] { probe->SetMemberValue(u"Kind", Variant(u"kZ"), pos); }),
            "Probe.Kind enumeration property does not have value kZ (Char: 0)");
  EXPECT_NO_THROW(probe->SetMemberValue(u"Big", Variant(5), pos));
  EXPECT_EQ(Msg([&] { probe->GetMemberValue(u"WriteOnly", pos); }), "Probe.WriteOnly is not a readable property (Char: 0)");
  EXPECT_EQ(VarType(probe->GetMemberValue(u"Byte", pos)), varInt64);
  EXPECT_EQ(probe->GetMemberType(u"Kind", pos), etNumber);
  // through a script: member reads and writes with a global object holding the probe
  test::RegisterTestFunctions();
  TFunctionalLanguage e;
  TGlobalContext g(&e);
  e.CreateVariable(u"P", etDynamic, dsDim)->Value() = Variant::FromInterface(probe);
  auto root = e.ParseStatements(u"S", u"P.Byte = 7\r\nx = P.Byte + 1\r\nP.ClassName = 1\r\n");
  EXPECT_EQ(Msg([&] { root->Execute(); }), "Probe.ClassName is not a writable property (In: S Line: 3 Char: 3)");
  EXPECT_EQ(e.LookupVariable(u"x", false)->Value().AsInteger(), 8);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

TEST(EngineTest, DebuggerHookTraceTextsAndVariablesInView) {
  test::RegisterTestFunctions();
  TFunctionalLanguage e;
  TGlobalContext g(&e);
  std::vector<std::string> seen;
  std::vector<std::string> vars;
  e.FOnExecuteStatement = [&](TReportLanguage* L, const TSourcePos& P, TStatement*, Cardinal Level) {
    seen.push_back(std::to_string(P.Line) + "@" + std::to_string(Level));
    if (P.Line == 3) {
      seen.push_back(StringToUTF8(L->FunctionStack().back()));
      L->EnumVariables([&](void*, const String& Name, TVariable*, const Variant& V, bool IsPublic, Integer Level2) {
        if (!IsPublic) vars.push_back(StringToUTF8(Name) + "=" + StringToUTF8(VarToStr(V)) + std::to_string(Level2));
      });
    }
  };
  auto root = e.ParseStatements(u"S", u"Dim top As Number\r\nSub Post(Amount, Note)\r\n  local = 1\r\nEnd Sub\r\nPost(12.5, Null)\r\n");
  ASSERT_TRUE(root);
  e.FForceBreath = true;
  root->Execute();
  // a Dim line is a list of its own declarations, one level down
  EXPECT_EQ(seen, (std::vector<std::string>{"1@1", "1@2", "5@1", "3@2", "Post(12.5,Null)"}));
  EXPECT_EQ(vars, (std::vector<std::string>{"Post.Amount=12.52", "Post.Note=2", "top=01"}));
  // Reset puts declared variables back to their initial values
  e.LookupVariable(u"top", false)->Value() = Variant(5);
  e.Reset();
  EXPECT_TRUE(VarSameValue(e.LookupVariable(u"top", false)->Value(), Variant(0)));
}

TEST(EngineTest, BreathRunsTheDeferredWorkHooks) {
  int memo = 0, events = 0;
  ProcessPendingMemoChecksHook = [&] { ++memo; };
  ProcessEventsHook = [&] { ++events; };
  test::TScriptHost host;
  host.Run("a = 1\nb = 2\n");
  ProcessPendingMemoChecksHook = nullptr;
  ProcessEventsHook = nullptr;
  EXPECT_EQ(memo, 2);
  EXPECT_EQ(events, 2);
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

TEST(EngineTest, TreeWalkOffersCallArgumentsWithoutDescending) {
  test::RegisterTestFunctions();
  TReportLanguage e;
  TExpressionPtr x = e.ParseExpression(u"", u"1 + Len(\"a\" & \"b\") * -2");
  std::vector<std::string> names;
  x->WalkTree(
      [](TExpression* N, void* D) {
        static_cast<std::vector<std::string>*>(D)->push_back(StringToUTF8(N->ClassName()));
        return false;
      },
      &names);
  EXPECT_EQ(names, (std::vector<std::string>{"TBinaryExpression", "TConstantExpression", "TBinaryExpression",
                                             "TFunctionExpression", "TBinaryExpression", "TUnaryExpression",
                                             "TConstantExpression"}));
  int count = 0;
  EXPECT_TRUE(x->WalkTree([](TExpression*, void* D) { return ++*static_cast<int*>(D) == 3; }, &count));
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(e.ParseExpression(u"", u"1 < 2")->IsTrue());
  EXPECT_FALSE(e.ParseExpression(u"", u"Null")->IsTrue());
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

TEST(EngineTest, NullAgainstMoneyUnderOptionCompareDatabase) {
  InitVarForEx();
  test::TScriptHost host;
  TGlobalContext g(host.Engine.get());
  host.Engine->CreateVariable(u"m", etDynamic, dsDim)->Value() = VarFXCreate(5, u"NZD", u"A");
  host.Engine->CreateVariable(u"z", etDynamic, dsDim)->Value() = VarFXCreate(0, u"NZD", u"A");
  auto root = host.Engine->ParseStatements(u"S", u"Option Compare Database\r\na = Null < m\r\nb = Null = z\r\n"
                                                 u"Option Compare Binary\r\nc = Null = z\r\n");
  root->Execute();
  EXPECT_TRUE(IsBooleanTrue(host.Engine->LookupVariable(u"a", false)->Value()));
  EXPECT_TRUE(IsBooleanTrue(host.Engine->LookupVariable(u"b", false)->Value()));
  EXPECT_TRUE(VarIsNull(host.Engine->LookupVariable(u"c", false)->Value()));
}

}  // namespace
}  // namespace ledgora
