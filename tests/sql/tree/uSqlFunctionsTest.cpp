#include "uSqlFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Exception.h"
#include "Strings.h"
#include "uDateUtils.h"
#include "uExpressionEvaluator.h"
#include "uFunctionExpression.h"
#include "uFunctionRegistry.h"
#include "uQueryExceptions.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {
namespace {

class TStatement : public TSqlStatementBase {
 public:
  String ToString(Integer, const String&) const override { return String(); }
};

struct TArg {
  TExpression* E;
};
TArg W(const char16_t* S) {
  auto* e = new TExpression(ntLeaf, etValue, ftWideString);
  Integer size = static_cast<Integer>((std::char_traits<char16_t>::length(S) + 1) * 2);
  e->SetValueData(S, size);
  e->SetDataSize(size);
  return {e};
}
TArg S(const char* Text) {
  auto* e = new TExpression(ntLeaf, etValue, ftString);
  e->SetValueData(Text, static_cast<Integer>(std::strlen(Text) + 1));
  e->SetDataSize(static_cast<Integer>(std::strlen(Text) + 1));
  return {e};
}
TArg I(int32_t V) {
  auto* e = new TExpression(ntLeaf, etValue, ftInteger);
  e->SetValueData(&V, 4);
  e->SetDataSize(4);
  return {e};
}
TArg F(double V) {
  auto* e = new TExpression(ntLeaf, etValue, ftFloat);
  e->SetValueData(&V, 8);
  e->SetDataSize(8);
  return {e};
}
TArg D(Word Y, Word M, Word Day) {
  auto* e = new TExpression(ntLeaf, etValue, ftDate);
  int32_t n = DateToDayNumber(EncodeDate(Y, M, Day));
  e->SetValueData(&n, 4);
  e->SetDataSize(4);
  return {e};
}
TArg Null(TFieldType T) {
  auto* e = new TExpression(ntLeaf, etValue, T);
  e->SetDataSize(T == ftFloat ? 8 : 4);
  return {e};
}

// A call sized as the registry sizes it (at least 64 bytes for text whose size is open).
TExpression* Call(const char16_t* Name, std::initializer_list<TArg> Args) {
  auto& reg = TFunctionRegistry::GetRegistry();
  auto* call = new TFunctionExpression(Name);
  TArgumentExpressions list;
  for (const TArg& a : Args) {
    call->AddArgument(a.E);
    list.push_back(a.E);
  }
  call->SetDataType(reg.GetFunctionReturnType(Name));
  Integer size = reg.GetFunctionReturnDataSize(Name, list);
  call->SetDataSize(size > 0 ? size : 64);
  reg.ValidateArguments(Name, list);
  return call;
}

String Value(TExpression* E) {
  TExpressionEvaluator ev;
  const Byte* v = ev.Evaluate(E, nullptr);
  return v ? SqlValueToText(v, E->GetDataType()) : String(u"NULL");
}

class SqlFunctions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterBuiltInSqlFunctions(TFunctionRegistry::GetRegistry()); }
  TStatement St;
};

TEST_F(SqlFunctions, ResultsOverLiterals) {
  struct Row {
    const char* Name;
    TExpression* Call;
    const char16_t* Expected;
  };
  const Row rows[] = {
      {"substring from 2", Call(u"substring", {W(u"abc"), I(2)}), u"bc"},
      {"substring of length 0", Call(u"substring", {W(u"abc"), I(2), I(0)}), u""},
      {"substring beyond the end", Call(u"substring", {W(u"abc"), I(4)}), u"NULL"},
      {"substring NULL start", Call(u"substring", {W(u"abc"), Null(ftInteger)}), u"NULL"},
      {"position", Call(u"position", {W(u"b"), W(u"abc")}), u"2"},
      {"Instr", Call(u"Instr", {W(u"abc"), W(u"b")}), u"2"},
      {"InstrRev", Call(u"InstrRev", {W(u"abcabc"), W(u"bc")}), u"5"},
      {"InstrRev longer search", Call(u"InstrRev", {W(u"ab"), W(u"abc")}), u"0"},
      {"occurs overlapping", Call(u"occurs", {W(u"aa"), W(u"aaaa")}), u"3"},
      {"position of empty", Call(u"position", {W(u""), W(u"abc")}), u"0"},
      {"position NULL search", Call(u"position", {Null(ftWideString), W(u"abc")}), u"NULL"},
      {"replace grows", Call(u"replace", {W(u"a"), W(u"xy"), W(u"banana")}), u"bxynxynxy"},
      {"replace empty search", Call(u"replace", {W(u""), W(u"x"), W(u"abc")}), u"abc"},
      {"replace NULL replacement", Call(u"replace", {W(u"n"), Null(ftWideString), W(u"banana")}), u"baaa"},
      {"trim", Call(u"trim", {W(u"  a  ")}), u"a"},
      {"trim leading", Call(u"trim", {W(u"leading"), W(u"  a  ")}), u"a  "},
      {"trim TRAILING", Call(u"trim", {W(u"TRAILING"), W(u"  a  ")}), u"  a"},
      {"trim other mode", Call(u"trim", {W(u"x"), W(u"  a  ")}), u"a"},
      {"upper ASCII only", Call(u"upper", {W(u"stra\u00dfe")}), u"STRA\u00dfE"},
      {"lower", Call(u"lower", {W(u"AbC")}), u"abc"},
      {"Proper", Call(u"Proper", {W(u"hello wORLD 2nd")}), u"Hello World 2Nd"},
      {"Proper digits inside", Call(u"Proper", {W(u"abc2DEF")}), u"Abc2def"},
      {"Left beyond", Call(u"Left", {W(u"abc"), I(5)}), u"abc"},
      {"Right", Call(u"Right", {W(u"abc"), I(2)}), u"bc"},
      {"Mid from 0", Call(u"Mid", {W(u"abcdef"), I(0), I(2)}), u"ab"},
      {"LPad", Call(u"LPad", {W(u"42"), I(5), W(u"0")}), u"00042"},
      {"LPad cuts from the left", Call(u"LPad", {W(u"123456"), I(3)}), u"456"},
      {"RPad", Call(u"RPad", {W(u"ab"), I(4), W(u"*")}), u"ab**"},
      {"RPad cuts", Call(u"RPad", {W(u"abcdef"), I(3)}), u"abc"},
      {"PadAcctNo", Call(u"PadAcctNo", {S("12-3"), S("4.3")}), u"0012003"},
      {"PadAcctNo missing part", Call(u"PadAcctNo", {S("12"), S("4.3")}), u"0012000"},
      {"PadAcctNo extra part", Call(u"PadAcctNo", {S("12-3-9"), S("4.3")}), u"0012003"},
      {"PadAcctNo empty", Call(u"PadAcctNo", {S(""), S("4.3")}), u""},
      {"Chr", Call(u"Chr", {I(65)}), u"A"},
      {"Asc", Call(u"Asc", {W(u"A")}), u"65"},
      {"length", Call(u"length", {S("abcd")}), u"4"},
      {"MatchRegEx", Call(u"MatchRegEx", {W(u"ab12"), W(u"[0-9]+")}), u"True"},
      {"MatchRegEx NULL is false", Call(u"MatchRegEx", {Null(ftWideString), W(u"a")}), u"False"},
      {"ReplaceRegEx groups", Call(u"ReplaceRegEx", {W(u"2024-02-29"), W(u"(\\d+)-(\\d+)-(\\d+)"), W(u"$3/$2/$1")}),
       u"29/02/2024"},
      {"stringToInteger", Call(u"stringToInteger", {S("  42abc")}), u"42"},
      {"stringToInteger none", Call(u"stringToInteger", {S("abc")}), u"0"},
      {"round half up", Call(u"round", {F(2.5)}), u"3"},
      {"round half down", Call(u"round", {F(-2.5)}), u"-3"},
      {"round 1.005", Call(u"round", {F(1.005), I(2)}), u"1.01"},
      {"round to hundreds cuts", Call(u"round", {F(1299), I(-2)}), u"1200"},
      {"round negative to hundreds", Call(u"round", {F(-1299), I(-2)}), u"-1200"},
      {"Fix", Call(u"Fix", {F(-2.7)}), u"-2"},
      {"Floor", Call(u"Floor", {F(-2.3)}), u"-3"},
      {"Sgn", Call(u"Sgn", {F(0)}), u"0"},
      {"Margin", Call(u"Margin", {F(80), F(100)}), u"20"},
      {"Margin opposite signs", Call(u"Margin", {F(-80), F(100)}), u"0"},
      {"Markup", Call(u"Markup", {F(80), F(25)}), u"100"},
      {"Percent by zero", Call(u"Percent", {F(1), F(0)}), u"0"},
      {"Ratio", Call(u"Ratio", {F(3), F(4)}), u"0.75"},
      {"MaxNumber skips NULL", Call(u"MaxNumber", {Null(ftFloat), F(2), F(5)}), u"5"},
      {"MaxNumber all NULL", Call(u"MaxNumber", {Null(ftFloat), Null(ftFloat)}), u"NULL"},
      {"MinDate", Call(u"MinDate", {D(2024, 3, 1), D(2024, 2, 1)}), u"2024-02-01"},
      {"WeekNo 8 January", Call(u"WeekNo", {D(2024, 1, 8)}), u"2"},
      {"WeekNo 7 January", Call(u"WeekNo", {D(2024, 1, 7)}), u"1"},
      {"WeekNo before start", Call(u"WeekNo", {D(2024, 1, 1), D(2024, 1, 9)}), u"0"},
      {"AddMonths end of month", Call(u"AddMonths", {D(2024, 1, 31), I(1)}), u"2024-02-29"},
      {"AddMonths on a day", Call(u"AddMonths", {D(2024, 3, 15), I(1), I(31)}), u"2024-04-30"},
      {"year", Call(u"year", {D(2024, 2, 29)}), u"2024"},
      {"DayOfWeek", Call(u"DayOfWeek", {D(2024, 2, 29)}), u"5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(StringToUTF8(Value(r.Call)), StringToUTF8(r.Expected));
  }
}

TEST_F(SqlFunctions, Errors) {
  struct Row {
    const char* Name;
    std::function<TExpression*()> Make;
    const char16_t* Message;
  };
  const Row rows[] = {
      {"substring negative length", [] { return Call(u"substring", {W(u"abc"), I(1), I(-1)}); },
       u"Invalid length parameter passed to the substring function."},
      {"Asc of blank", [] { return Call(u"Asc", {W(u"")}); }, u"Argument to function Asc cannot be blank"},
      {"timezone_hour has no routine", [] { return Call(u"timezone_hour", {F(0)}); }, u"Routine not found for timezone_hour"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    try {
      Value(r.Make());
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(StringToUTF8(e.Message()), StringToUTF8(r.Message));
    }
  }
  // A literal start below 1 is refused while the call is checked, before any row.
  try {
    Call(u"substring", {W(u"abc"), I(0)});
    FAIL();
  } catch (const ZervaneSqlException& e) {
    EXPECT_EQ(e.Message(), u"Start pos for SubString function must be greater than 0.");
  }
  EXPECT_THROW(Value(Call(u"Chr", {I(70000)})), ZervaneSqlException);
  EXPECT_THROW(Value(Call(u"MatchRegEx", {W(u"a"), W(u"(")})), ZervaneSqlException);
}

TEST_F(SqlFunctions, RandomNumbersRepeatForASeed) {
  String first = Value(Call(u"Rnd", {I(-1)}));
  EXPECT_EQ(Value(Call(u"Rnd", {I(0)})), first);
  EXPECT_EQ(Value(Call(u"Rnd", {I(-1)})), first);
}

TEST_F(SqlFunctions, TextResultsNeverOverrunTheirBuffer) {
  // A call sized too small for its result (the text buffer is at least 64 bytes): the result
  // is cut to 31 characters and the zero, never written beyond.
  auto* call = Call(u"replace", {W(u"a"), W(u"xyz"), W(u"aaaaaaaaaaaaaaaaaaaa")});
  call->SetDataSize(8);
  String cut = Value(call);
  EXPECT_EQ(cut.size(), 31u);
  EXPECT_EQ(cut.substr(0, 6), u"xyzxyz");
}

}  // namespace
}  // namespace ledgora::sql
