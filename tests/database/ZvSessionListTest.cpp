// The live-session list with each session's hold on a lock group, as the "who holds this
// lock" question reads it: a filtered memory table that shows only the holders.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "DbFixture.h"
#include "FilterLanguageStandIn.h"
#include "MemTableFixture.h"
#include "ZvSession.h"
#include "nMemTable.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora::test {
namespace {

using SessionList = DbFixture;

// The table's filter event runs through the filter layer, which wants a language present.
struct LanguageScope {
  TEqualsLanguage language;
  LanguageScope() { RegisterFilterLanguage(&language); }
  ~LanguageScope() { RegisterFilterLanguage(nullptr); }
};

struct SessionTable {
  LanguageScope scope;
  TnMemTable mem{nullptr};
  bool holdersOnly = false;
  SessionTable() {
    AddMemField<TnIntegerField>(mem, u"ID");
    AddMemField<TnSmallintField>(mem, u"State");
    AddMemField<TnStringField>(mem, u"Session", 10);
    AddMemField<TnStringField>(mem, u"UserCode", 10);
    AddMemField<TnStringField>(mem, u"Description", 40);
    AddMemField<TnIntegerField>(mem, u"CompanyID");
    mem.SetOnFilterRecord([this](TDataSet* D, bool& Accept) {
      Accept = !holdersOnly || D->FieldByName(u"State")->GetAsInteger() > 0;
    });
    mem.SetFiltered(true);
    mem.Open();
  }
  // ID -> (State, UserCode) of the visible rows, in row order.
  std::vector<std::tuple<Integer, Integer, String>> Rows() {
    std::vector<std::tuple<Integer, Integer, String>> out;
    for (mem.First(); !mem.Eof(); mem.Next())
      out.emplace_back(mem.FieldByName(u"ID")->GetAsInteger(), mem.FieldByName(u"State")->GetAsInteger(),
                       mem.FieldByName(u"UserCode")->GetAsString());
    return out;
  }
};

TEST_F(SessionList, ListsEveryLiveSessionWithItsHoldFromTheScan) {
  Build();
  WriteConfig("GROUPSIZE=16\nGROUPMAX=6\n");
  TzvSession s(u"Default");
  s.SetSysPath(SysPath());
  s.Open();
  s.SetSessionDesc(u"main worker");
  TzvTokenContext* a = s.OpenToken(u"tok-a");
  a->Acquire(u"BOB", u"Bob", 1, false);
  TzvTokenContext* b = s.OpenToken(u"tok-b");
  b->Acquire(u"EVE", u"Eve", 1, false);
  const Integer me = s.SessionID(), ia = a->SessionID(), ib = b->SessionID();

  SessionTable t;
  t.mem.Append();  // a stale row goes with the refill
  t.mem.FieldByName(u"ID")->SetAsInteger(99);
  t.mem.Post();

  struct Case {
    const char* name;
    TLockOpArray ops;
    std::vector<Integer> held;  // the sessions whose State is above 0
  };
  TLockOpArray excl(7, loNone), share(7, loNone), failed(7, loNone);
  excl[0] = loShare;
  excl[static_cast<size_t>(ib)] = loExcl;
  share[0] = loShare;
  share[static_cast<size_t>(ia)] = loShare;
  share[static_cast<size_t>(me)] = loProbe;
  const Case cases[] = {
      {"one exclusive holder", excl, {ib}},
      {"share and probe holders", share, {me, ia}},
      {"nobody holds", failed, {}},
      {"a scan shorter than the slots", TLockOpArray{loShare, loNone}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.holdersOnly = false;
    s.UpdateSessions(t.mem, c.ops, 0);
    const auto all = t.Rows();
    ASSERT_EQ(all.size(), 3u);  // every live session, the stale row gone
    for (const auto& [id, state, user] : all) {
      ASSERT_TRUE(id == me || id == ia || id == ib) << id;
      const size_t i = static_cast<size_t>(id);
      EXPECT_EQ(state, i < c.ops.size() ? static_cast<Integer>(c.ops[i]) : 0);
      EXPECT_EQ(user, id == ia ? u"BOB" : id == ib ? u"EVE" : u"");
    }
    t.holdersOnly = true;
    t.mem.Refresh();
    std::vector<Integer> held;
    for (const auto& r : t.Rows()) held.push_back(std::get<0>(r));
    std::sort(held.begin(), held.end());
    std::vector<Integer> want = c.held;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(held, want);
  }
  // the slot's own record reaches the row: its display code and description
  t.holdersOnly = false;
  s.UpdateSessions(t.mem, excl, 0);
  ASSERT_TRUE(t.mem.Locate(u"ID", Variant(me), {}));
  EXPECT_EQ(t.mem.FieldByName(u"Description")->GetAsString(), u"main worker");
  EXPECT_EQ(t.mem.FieldByName(u"Session")->GetAsString(), s.GetSessionCode());
  s.Close();
}

}  // namespace
}  // namespace ledgora::test
