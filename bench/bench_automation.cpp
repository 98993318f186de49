// Late binding and filters beside Lua 5.4 (embedded), each case in both in the same process:
// a string list's Add, Count and Item 10^6 times each through member access, beside a Lua
// table whose methods come through an __index metamethod; a field read 10^6 times through
// member access on a dataset, beside the same through __index; and a three-term filter over
// 10^6 dataset rows (time per row), beside a Lua function over the same rows' values. The
// ratios (ours / Lua; target: within 2x) are printed after the runs.
#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <memory>

#include "AutoScriptHost.h"
#include "BenchRatioReporter.h"
#include "RowDataSet.h"
#include "nDateFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "uAutoFileObjects.h"
#include "uDataSetAutomation.h"
#include "uFilterLanguage.h"

using namespace ledgora;

namespace {

constexpr int Rows = 1000000;

const char* const ListVex =
    "For i = 1 To 1000000\n"
    "  L.Add(\"x\")\n"
    "Next\n"
    "For i = 0 To 999999\n"
    "  n = L.Count\n"
    "  s = L[i]\n"
    "Next\n";
const char* const ListLua =
    "local items, n = {}, 0\n"
    "local methods = {\n"
    "  Add = function(self, v) n = n + 1; items[n] = v; return n - 1 end,\n"
    "  Count = function(self) return n end,\n"
    "  Item = function(self, i) return items[i + 1] end }\n"
    "local L = setmetatable({}, { __index = function(t, k) return methods[k] end })\n"
    "for i = 1, 1000000 do L:Add(\"x\") end\n"
    "local c, s\n"
    "for i = 0, 999999 do c = L:Count(); s = L:Item(i) end\n";

const char* const FieldVex =
    "For i = 1 To 1000000\n"
    "  x = C.Qty\n"
    "Next\n";
const char* const FieldLua =
    "local row = { Qty = 7 }\n"
    "local C = setmetatable({}, { __index = function(t, k) return row[k] end })\n"
    "local x\n"
    "for i = 1, 1000000 do x = C.Qty end\n";

void RunLua(benchmark::State& State, const char* Script) {
  for (auto _ : State) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, Script) != LUA_OK) State.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
  }
}

void BM_StringList1e6_Vex(benchmark::State& State) {
  test::TAutoScriptHost host;
  for (auto _ : State) {
    host.SetObject(u"L", CreateUtilityObject(u"StringList"));
    const test::TScriptResult r = host.Run(ListVex);
    if (!r.Error.empty()) State.SkipWithError(r.Error.c_str());
  }
}
void BM_StringList1e6_Lua(benchmark::State& S) { RunLua(S, ListLua); }

// A dataset of Rows rows: Name (text 8), Amount (integer), Active (Boolean).
struct TRowsFixture {
  test::TRowDataSet ds;
  TnStringField* Name = ds.Add<TnStringField>(u"Name", 8);
  TnIntegerField* Amount = ds.Add<TnIntegerField>(u"Amount");
  TnBooleanField* Active = ds.Add<TnBooleanField>(u"Active");
  TnIntegerField* Qty = ds.Add<TnIntegerField>(u"Qty");
  TRowsFixture() {
    ds.SetRecordName(u"Row");
    ds.Open();
    // 700 rows through the dataset (the pattern's period), then their images copied.
    constexpr int Period = 700;
    for (int i = 0; i < Period; ++i)
      ds.AddRecord({u"Name", u"Amount", u"Active", u"Qty"},
                   TKeyValues{Variant(i % 7 == 0 ? u"X" : u"Row"), Variant(i % 100), Variant(i % 2 == 0), Variant(7)});
    ds.Rows.reserve(Rows);
    for (int i = Period; i < Rows; ++i) ds.Rows.push_back({ds.NextId++, ds.Rows[static_cast<size_t>(i % Period)].Image});
    ds.First();
  }
  static TRowsFixture& Get() {
    static TRowsFixture* f = new TRowsFixture();  // built once; lives to the end
    return *f;
  }
};

void BM_FieldRead1e6_Vex(benchmark::State& State) {
  TRowsFixture& f = TRowsFixture::Get();
  test::TAutoScriptHost host;
  host.SetObject(u"C", TDataSetAutomation::ScriptObject(&f.ds));
  for (auto _ : State) {
    const test::TScriptResult r = host.Run(FieldVex);
    if (!r.Error.empty()) State.SkipWithError(r.Error.c_str());
  }
}
void BM_FieldRead1e6_Lua(benchmark::State& S) { RunLua(S, FieldLua); }

// The loop and assignment alone, so that the member access's own share shows.
void BM_EmptyLoop1e6_Vex(benchmark::State& State) {
  test::TAutoScriptHost host;
  for (auto _ : State) {
    const test::TScriptResult r = host.Run("y = 7\nFor i = 1 To 1000000\n  x = y\nNext\n");
    if (!r.Error.empty()) State.SkipWithError(r.Error.c_str());
  }
}
void BM_EmptyLoop1e6_Lua(benchmark::State& S) { RunLua(S, "local y, x = 7\nfor i = 1, 1000000 do x = y end\n"); }

void BM_Filter3Terms_Vex(benchmark::State& State) {
  TRowsFixture& f = TRowsFixture::Get();
  TFilterLanguage language;
  TExpressionPtr e = language.CreateText(&f.ds, {}, u"Amount > 10 And Name <> 'X' And Active");
  int64_t passed = 0;
  for (auto _ : State) {
    passed = 0;
    for (f.ds.First(); !f.ds.Eof(); f.ds.Next())
      if (e->GetValue().AsBoolean()) ++passed;
  }
  benchmark::DoNotOptimize(passed);
  State.SetItemsProcessed(State.iterations() * Rows);
}

void BM_Filter3Terms_Lua(benchmark::State& State) {
  TRowsFixture& f = TRowsFixture::Get();
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, "function f(Name, Amount, Active) return Amount > 10 and Name ~= 'X' and Active end");
  int64_t passed = 0;
  for (auto _ : State) {
    passed = 0;
    for (f.ds.First(); !f.ds.Eof(); f.ds.Next()) {
      lua_getglobal(L, "f");
      const std::string name = StringToUTF8(f.Name->GetAsString());
      lua_pushlstring(L, name.data(), name.size());
      lua_pushinteger(L, f.Amount->GetAsInteger());
      lua_pushboolean(L, f.Active->GetAsBoolean());
      lua_call(L, 3, 1);
      if (lua_toboolean(L, -1)) ++passed;
      lua_pop(L, 1);
    }
  }
  lua_close(L);
  benchmark::DoNotOptimize(passed);
  State.SetItemsProcessed(State.iterations() * Rows);
}

}  // namespace

BENCHMARK(BM_StringList1e6_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringList1e6_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldRead1e6_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldRead1e6_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyLoop1e6_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyLoop1e6_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter3Terms_Vex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter3Terms_Lua)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* c : {"StringList1e6", "FieldRead1e6", "EmptyLoop1e6", "Filter3Terms"}) {
    const std::string n(c);
    std::printf("ratio %s ours/Lua: %.2f\n", c, reporter.Ratio("BM_" + n + "_Vex", "BM_" + n + "_Lua"));
  }
  std::printf("filter ns per row (ours): %.1f\n", reporter.Times["BM_Filter3Terms_Vex"] * 1e6 / Rows);
  return 0;
}
