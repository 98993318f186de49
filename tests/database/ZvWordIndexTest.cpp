// The word index of a table: committed inserts, changes and deletes count the words of the
// table's word fields per record code in the word table (a word once per record, ignored
// words and words below the shortest length left out); a rollback leaves it as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "TableFixture.h"
#include "ZvMetaData.h"
#include "ZvWordManager.h"

namespace ledgora::test {
namespace {

// The word table "ZTWORD": Code (text 8), Word (text 30), Count (long), ordered by code and word.
void CreateWordTable(const String& Folder) {
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"Code", zvString, FieldSpec().Size(8));
  AddField(fields, u"Word", zvString, FieldSpec().Size(30));
  AddField(fields, u"Count", zvLong);
  AddIndex(indexes, u"CodeWord", u"Code;Word", {ixPrimary, ixUnique});
  CreateEditionTable(Folder + u"ZTWORD.DAT", fields, indexes);
}

class WordIndex : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    CreateWordTable(CompanyPath());
    Co();  // loads the dictionary
    TzvMetaManager& m = MetaManager();
    for (const char16_t* ident : {u"ZTEST", u"ZTWORD"})
      if (!m.Idents.Find(ident)) m.Idents.Add(m.Modules.SortedItem(0)->FModuleCode, ident, u"Test", itRawFile);
    m.Idents.Reindex();
    if (!m.WordTables.Find(u"ZTWORD")) m.WordTables.Add(u"ZTWORD", String(), u"Word");
    m.Idents.Reindex();
    m.WordTables.Reindex();
    m.WordSources.Add(u"ZTWORD", u"ZTEST", String(), String());
    m.WordSources.Reindex();
    TzvWordManager::SetSettingsHook([](TzvWordManager& M) {
      M.FieldNames = {u"Name", u"Grp"};
      M.IgnoreWords.Add("the");
      M.MinLength = 2;
    });
  }
  void TearDown() override {
    // other tests write the same table without a word index
    if (TzvWordSourceItem* s = MetaManager().WordSources.FindItem(u"ZTEST")) s->FDests.clear();
    TzvWordManager::SetSettingsHook(nullptr);
    TableFixture::TearDown();
  }
  // The word table as "code:word=count" in its order.
  std::string Words() {
    auto w = Co().Table(u"CodeWord", u"ZTWORD");
    std::string out;
    for (w->First(); !w->Eof(); w->Next())
      out += (out.empty() ? "" : " ") + StringToUTF8(w->FieldByName(u"Code")->GetAsString()) + ":" +
             StringToUTF8(w->FieldByName(u"Word")->GetAsString()) + "=" +
             std::to_string(w->FieldByName(u"Count")->GetAsInteger());
    return out;
  }
};

TEST_F(WordIndex, CommittedChangesCountWordsAndARollbackLeavesThem) {
  auto& co = Co();
  auto t = co.Table();
  co.Company->StartTrans();
  Add(*t, u"K1", u"Red apple", u"N", u"G1", 1);
  co.Company->RollbackTrans();
  EXPECT_EQ(Words(), "");

  struct Step {
    const char* Name;
    std::function<void()> Change;
    const char* Words;
  };
  const Step steps[] = {
      {"insert", [&] { Add(*t, u"K1", u"Red apple-the RED ox", u"N", u"AB", 1); },
       "K1:ab=1 K1:apple=1 K1:ox=1 K1:red=1"},
      {"second record", [&] { Add(*t, u"K2", u"green a apple", u"N", u"", 2); },
       "K1:ab=1 K1:apple=1 K1:ox=1 K1:red=1 K2:apple=1 K2:green=1"},
      {"change",
       [&] {
         ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"K1")), {}));
         t->Edit();
         t->FieldByName(u"Name")->SetAsString(u"red pear");
         t->Post();
       },
       "K1:ab=1 K1:pear=1 K1:red=1 K2:apple=1 K2:green=1"},
      {"new code",
       [&] {
         t->Edit();
         t->FieldByName(u"Code")->SetAsString(u"K3");
         t->Post();
       },
       "K2:apple=1 K2:green=1 K3:ab=1 K3:pear=1 K3:red=1"},
      {"delete",
       [&] {
         ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"K2")), {}));
         t->Delete();
       },
       "K3:ab=1 K3:pear=1 K3:red=1"},
  };
  for (const Step& s : steps) {
    co.Company->StartTrans();
    s.Change();
    co.Company->CommitTrans();
    EXPECT_EQ(Words(), s.Words) << s.Name;
  }
  // a rolled back change and delete leave the index as the last commit wrote it
  co.Company->StartTrans();
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"K3")), {}));
  t->Edit();
  t->FieldByName(u"Name")->SetAsString(u"blue");
  t->Post();
  t->Delete();
  co.Company->RollbackTrans();
  EXPECT_EQ(Words(), "K3:ab=1 K3:pear=1 K3:red=1");
}

// The table's own word upkeep: WordUndo takes the record's counted words back, WordAdd
// counts them again; a table without a destination for a manager answers nil.
TEST_F(WordIndex, TableTakesBackAndAddsItsRecordsWords) {
  auto& co = Co();
  auto t = co.Table();
  co.Company->StartTrans();
  Add(*t, u"K1", u"one two", u"N", u"", 1);
  co.Company->CommitTrans();
  ASSERT_EQ(Words(), "K1:one=1 K1:two=1");
  TzvWordManager* m = co.Company->GetWordManager(u"ZTWORD");
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"K1")), {}));
  TzvWordDest* dest = t->WordDest(m);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(dest->FWordCodeField->FFieldName, u"Code");
  co.Company->StartTrans();
  m->Start();
  t->WordUndo(m);
  m->Finish();
  co.Company->CommitTrans();
  EXPECT_EQ(Words(), "");
  co.Company->StartTrans();
  m->Start();
  t->WordAdd(dest);
  t->WordAdd(dest);
  m->Finish();
  co.Company->CommitTrans();
  EXPECT_EQ(Words(), "K1:one=2 K1:two=2");
  // a word table the table does not feed
  auto w = co.Table(u"CodeWord", u"ZTWORD");
  w->First();
  EXPECT_EQ(w->WordDest(m), nullptr);
}

TEST_F(WordIndex, AWordTableWithoutItsFieldsIsRefused) {
  EXPECT_EQ(ErrorText([&] { Co().Company->GetWordManager(u"ZTEST"); }), "Word table ZTEST lacks Word");
}

}  // namespace
}  // namespace ledgora::test
