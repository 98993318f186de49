// The control log: committed row changes of a module control table are logged with the
// row's user, module, name, value and revision; a rollback logs nothing, nor does a change
// of a name the dictionary keeps out of the log, nor a table that is not a control table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TableFixture.h"
#include "ZvCommit.h"
#include "ZvMetaData.h"

namespace ledgora::test {
namespace {

void CreateControlTables(OpenCompany& Co, const String& Folder) {
  {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"UserCode", zvString, FieldSpec().Size(8));
    AddField(fields, u"Name", zvString, FieldSpec().Size(60));
    AddField(fields, u"Value", zvVariant, FieldSpec().Size(255));
    AddField(fields, u"RecordRevision", zvLong);
    AddIndex(indexes, u"UserName", u"UserCode;Name", {ixPrimary, ixUnique});
    CreateEditionTable(Folder + u"ZZCTRL.DAT", fields, indexes);
  }
  if (Co.Company->TableExists(u"COCTLOG")) return;
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"LogID", zvAutoInc);
  AddField(fields, u"UserCode", zvString, FieldSpec().Size(8));
  AddField(fields, u"ModuleCode", zvString, FieldSpec().Size(8));
  AddField(fields, u"Name", zvString, FieldSpec().Size(60));
  AddField(fields, u"Value", zvVariant, FieldSpec().Size(255));
  AddField(fields, u"ChangeType", zvString, FieldSpec().Size(1));
  AddField(fields, u"RecordRevision", zvLong);
  AddIndex(indexes, u"LogID", u"LogID", {ixPrimary, ixUnique});
  AddIndex(indexes, u"UserLog", u"UserCode;LogID");
  CreateEditionTable(Folder + u"COCTLOG.DAT", fields, indexes);
}

class ControlLog : public TableFixture {
 protected:
  // The log rows of user "ZU" as "type:module:name=value@revision" in log order.
  std::string Log() {
    auto l = Co().Table(u"UserLog", u"COCTLOG");
    l->SetRange(TKeyValues{Variant(String(u"ZU"))});
    std::string out;
    for (l->First(); !l->Eof(); l->Next())
      out += (out.empty() ? "" : " ") + StringToUTF8(l->FieldByName(u"ChangeType")->GetAsString()) + ":" +
             StringToUTF8(l->FieldByName(u"ModuleCode")->GetAsString()) + ":" +
             StringToUTF8(l->FieldByName(u"Name")->GetAsString()) + "=" +
             StringToUTF8(l->FieldByName(u"Value")->GetAsString()) + "@" +
             std::to_string(l->FieldByName(u"RecordRevision")->GetAsInteger());
    return out;
  }
  static void Set(TzvTable& T, const String& Name, const Variant& Value, Integer Revision) {
    if (T.FindKey({Variant(String(u"ZU")), Variant(Name)})) {
      T.Edit();
    } else {
      T.Append();
      T.FieldByName(u"UserCode")->SetAsString(u"ZU");
      T.FieldByName(u"Name")->SetAsString(Name);
    }
    T.FieldByName(u"Value")->SetAsVariant(Value);
    T.FieldByName(u"RecordRevision")->SetAsInteger(Revision);
    T.Post();
  }
};

TEST_F(ControlLog, CommittedControlRowChangesAreLogged) {
  auto& co = Co();
  CreateControlTables(co, CompanyPath());
  auto t = co.Table(u"UserName", u"ZZCTRL");
  co.Company->StartTrans();
  Set(*t, u"ZZ\\Colour", Variant(String(u"red")), 1);
  co.Company->RollbackTrans();
  EXPECT_EQ(Log(), "");

  MetaManager().CtNoLogList.push_back(u"ZZ\\Secret");
  struct Step {
    const char* Name;
    std::function<void()> Change;
    const char* Log;
  };
  const Step steps[] = {
      {"add", [&] { Set(*t, u"ZZ\\Colour", Variant(String(u"red")), 1); }, "A:ZZ:ZZ\\Colour=red@1"},
      {"change and a name kept out",
       [&] {
         Set(*t, u"ZZ\\Colour", Variant(String(u"blue")), 2);
         Set(*t, u"ZZ\\Secret", Variant(String(u"x")), 1);
       },
       "A:ZZ:ZZ\\Colour=red@1 U:ZZ:ZZ\\Colour=blue@2"},
      {"delete",
       [&] {
         ASSERT_TRUE(t->FindKey({Variant(String(u"ZU")), Variant(String(u"ZZ\\Colour"))}));
         t->Delete();
       },
       "A:ZZ:ZZ\\Colour=red@1 U:ZZ:ZZ\\Colour=blue@2 D:ZZ:ZZ\\Colour=blue@2"},
  };
  for (const Step& s : steps) {
    co.Company->StartTrans();
    s.Change();
    co.Company->CommitTrans();
    EXPECT_EQ(Log(), s.Log) << s.Name;
  }
  auto& nolog = MetaManager().CtNoLogList;
  nolog.erase(std::remove(nolog.begin(), nolog.end(), String(u"ZZ\\Secret")), nolog.end());
  // an ordinary table is not logged
  auto plain = co.Table();
  Add(*plain, u"K1", u"x", u"N", u"G", 1);
  EXPECT_EQ(Log(), "A:ZZ:ZZ\\Colour=red@1 U:ZZ:ZZ\\Colour=blue@2 D:ZZ:ZZ\\Colour=blue@2");
}

// A commit that fails after its writes began tells the revert-caches handler which control
// rows to take back: a new row as deleted, a changed one with its stored value.
TEST_F(ControlLog, AFailedCommitRevertsTheControlCaches) {
  auto& co = Co();
  CreateControlTables(co, CompanyPath());
  auto t = co.Table(u"UserName", u"ZZCTRL");
  Set(*t, u"ZZ\\Kept", Variant(String(u"old")), 1);
  std::vector<std::string> reverted;
  co.Company->FOnRevertCaches = [&](const String& User, const String& Name, const Variant& Value, Integer Revision,
                                    const String& ChangeType) {
    reverted.push_back(StringToUTF8(ChangeType) + ":" + StringToUTF8(User) + ":" + StringToUTF8(Name) + "=" +
                       StringToUTF8(VarToStr(Value)) + "@" + std::to_string(Revision));
  };
  co.Company->StartTrans();
  Set(*t, u"ZZ\\Kept", Variant(String(u"new")), 2);
  Set(*t, u"ZZ\\Added", Variant(String(u"x")), 1);
  SetCommitWriteHook([] { throw EDatabaseError(u"disk gone"); });
  EXPECT_EQ(ErrorText([&] { co.Company->CommitTrans(); }), "disk gone");
  SetCommitWriteHook(nullptr);
  if (co.Company->InTransaction()) co.Company->RollbackTrans();
  // the engine may tell a row more than once as it unwinds; what counts is which rows
  std::sort(reverted.begin(), reverted.end());
  reverted.erase(std::unique(reverted.begin(), reverted.end()), reverted.end());
  EXPECT_EQ(reverted, (std::vector<std::string>{"D:ZU:ZZ\\Added=x@1", "U:ZU:ZZ\\Kept=old@1"}));
  co.Company->FOnRevertCaches = nullptr;
}

}  // namespace
}  // namespace ledgora::test
