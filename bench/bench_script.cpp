// The script engine beside Lua 5.4 (embedded) on the same five programs, each run in both
// in the same process: a 10^7-pass For with Mod and If, recursive Fib(25), building a text
// of 10^5 characters one at a time, filling and summing a 10^6-element array, and parsing
// 10,000 lines. The engine runs with Breath active (after every statement, as in service).
#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>

#include "ScriptHost.h"

using namespace ledgora;

namespace {

const char* const ForVex =
    "c = 0\n"
    "For i = 1 To 10000000\n"
    "  If i Mod 3 = 0 Then c = c + 1\n"
    "Next\n";
const char* const ForLua =
    "local c = 0\n"
    "for i = 1, 10000000 do\n"
    "  if i % 3 == 0 then c = c + 1 end\n"
    "end\n";

const char* const FibVex =
    "Function Fib(n)\n"
    "  If n < 2 Then\n"
    "    Fib = n\n"
    "  Else\n"
    "    Fib = Fib(n - 1) + Fib(n - 2)\n"
    "  End If\n"
    "End Function\n"
    "x = Fib(25)\n";
const char* const FibLua =
    "local function fib(n)\n"
    "  if n < 2 then return n end\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "end\n"
    "local x = fib(25)\n";

const char* const ConcatVex =
    "s = \"\"\n"
    "For i = 1 To 100000\n"
    "  s = s & \"x\"\n"
    "Next\n";
const char* const ConcatLua =
    "local s = \"\"\n"
    "for i = 1, 100000 do\n"
    "  s = s .. \"x\"\n"
    "end\n";

const char* const ArrayVex =
    "Dim a[1 To 1000000]\n"
    "For i = 1 To 1000000\n"
    "  a[i] = i\n"
    "Next\n"
    "t = 0\n"
    "For i = 1 To 1000000\n"
    "  t = t + a[i]\n"
    "Next\n";
const char* const ArrayLua =
    "local a = {}\n"
    "for i = 1, 1000000 do\n"
    "  a[i] = i\n"
    "end\n"
    "local t = 0\n"
    "for i = 1, 1000000 do\n"
    "  t = t + a[i]\n"
    "end\n";

std::string ManyLines(bool Lua) {
  std::string s = Lua ? "local x = 0\nlocal y = 0\n" : "x = 0\ny = 0\n";
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    if (Lua) s += "if x < " + n + " then x = x + " + n + " * 2 else y = (y - 1) .. \"a\" end\n";
    else s += "If x < " + n + " Then x = x + " + n + " * 2 Else y = (y - 1) & \"a\"\n";
  }
  return s;
}

void RunVex(benchmark::State& State, const char* Script) {
  test::TScriptHost host;
  for (auto _ : State) {
    const test::TScriptResult r = host.Run(Script);
    if (!r.Error.empty()) State.SkipWithError(r.Error.c_str());
  }
}

void RunLua(benchmark::State& State, const char* Script) {
  for (auto _ : State) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, Script) != LUA_OK) State.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
  }
}

void BM_ForModIf_Vex(benchmark::State& S) { RunVex(S, ForVex); }
void BM_ForModIf_Lua(benchmark::State& S) { RunLua(S, ForLua); }
void BM_Fib25_Vex(benchmark::State& S) { RunVex(S, FibVex); }
void BM_Fib25_Lua(benchmark::State& S) { RunLua(S, FibLua); }
void BM_Concat1e5_Vex(benchmark::State& S) { RunVex(S, ConcatVex); }
void BM_Concat1e5_Lua(benchmark::State& S) { RunLua(S, ConcatLua); }
void BM_ArrayFillSum1e6_Vex(benchmark::State& S) { RunVex(S, ArrayVex); }
void BM_ArrayFillSum1e6_Lua(benchmark::State& S) { RunLua(S, ArrayLua); }

void BM_Parse10000Lines_Vex(benchmark::State& State) {
  test::TScriptHost host;
  const String text = UTF8ToString(ManyLines(false));
  for (auto _ : State) {
    TGlobalContext context(host.Engine.get());
    auto root = host.Engine->ParseStatements(u"Bench", text);
    benchmark::DoNotOptimize(root);
  }
}

void BM_Parse10000Lines_Lua(benchmark::State& State) {
  const std::string text = ManyLines(true);
  for (auto _ : State) {
    lua_State* L = luaL_newstate();
    if (luaL_loadstring(L, text.c_str()) != LUA_OK) State.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
  }
}

}  // namespace

BENCHMARK(BM_ForModIf_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForModIf_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib25_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib25_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Concat1e5_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Concat1e5_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillSum1e6_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillSum1e6_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse10000Lines_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse10000Lines_Lua)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
