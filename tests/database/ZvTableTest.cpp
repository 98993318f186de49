#include <gtest/gtest.h>

#include <functional>

#include "ErrorText.h"
#include "MemTableFixture.h"
#include "TableFixture.h"
#include "ZvCursor.h"
#include "ZvFileFormat.h"
#include "nBits.h"
#include "ZvFieldDefs.h"
#include "ZvFiltSort_Object.h"
#include "ZvIndexDef.h"
#include "ZvMemTable.h"
#include "ZvMetaData.h"
#include "uPermissions.h"
#include "nDateFields.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora::test {
namespace {

using Tables = TableFixture;

// Five records: codes A1..A5 with names, kinds, groups and numbers that order differently.
void AddFive(TzvTable& T) {
  struct Row {
    const char16_t* Code;
    const char16_t* Name;
    const char16_t* Kind;
    const char16_t* Grp;
    Integer Num;
  };
  const Row rows[] = {{u"A3", u"cherry", u"N", u"G2", 30}, {u"A1", u"Apple", u"N", u"G1", 50},
                      {u"A5", u"elder", u"X", u"G1", 10}, {u"A2", u"banana", u"X", u"G2", 20},
                      {u"A4", u"Date", u"N", u"G1", 40}};
  for (const Row& r : rows) TableFixture::Add(T, r.Code, r.Name, r.Kind, r.Grp, r.Num, r.Num / 4.0);
}

TEST_F(Tables, OpensByNameWithFieldsOfTheTableAndRefusesWhatItCannot) {
  auto& co = Co();
  // a table the database does not have
  {
    TzvTable t;
    t.SetDatabase(co.Company.get());
    t.SetTableName(u"NOSUCH");
    EXPECT_EQ(ErrorText([&] { t.Open(); }), "Table 'NOSUCH' not found in database 'Company'");
    EXPECT_FALSE(t.GetActive());
  }
  auto t = co.Table();
  // the fields follow the file's definitions, each of the framework's class for its type
  ASSERT_EQ(t->GetFieldCount(), 8);
  EXPECT_NE(dynamic_cast<TnStringField*>(t->FieldByName(u"Code")), nullptr);
  EXPECT_EQ(t->FieldByName(u"Code")->GetSize(), 8);
  EXPECT_TRUE(t->FieldByName(u"Code")->GetRequired());
  EXPECT_NE(dynamic_cast<TnIntegerField*>(t->FieldByName(u"Num")), nullptr);
  EXPECT_NE(dynamic_cast<TnFloatField*>(t->FieldByName(u"Amount")), nullptr);
  EXPECT_NE(dynamic_cast<TnBooleanField*>(t->FieldByName(u"Flag")), nullptr);
  EXPECT_NE(dynamic_cast<TnDateField*>(t->FieldByName(u"Day")), nullptr);
  EXPECT_EQ(t->GetFieldDefs().Count(), 8);
  EXPECT_EQ(t->GetIndexDefs().GetCount(), 5);
  EXPECT_EQ(t->IndexDefs().Find(u"NumDown")->Fields, u"Num;Code");
  // names stay fixed while the table is open
  for (auto set : {+[](TzvTable& x) { x.SetTableName(u"OTHER"); }, +[](TzvTable& x) { x.SetDatabaseName(u"System"); },
                   +[](TzvTable& x) { x.SetSessionName(u"Other"); }})
    EXPECT_EQ(ErrorText([&] { set(*t); }), "Cannot perform this operation on an open database");
  EXPECT_EQ(t->GetTableName(), u"ZTEST");
}

TEST_F(Tables, ValuesRoundTripThroughTheFileInEveryIndexOrder) {
  auto& co = Co();
  {
    auto t = co.Table();
    AddFive(*t);
    ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"A5")), {}));
    t->Edit();
    t->FieldByName(u"Flag")->SetAsBoolean(true);
    t->FieldByName(u"Day")->SetAsDateTime(EncodeDate(2026, 12, 18));
    t->Post();
    EXPECT_EQ(t->GetRecordCount(), 5);
  }
  auto t = co.Table();  // a fresh open reads what the file holds
  struct Order {
    const char16_t* Index;
    const char* Codes;
  };
  const Order orders[] = {{u"Code", "A1 A2 A3 A4 A5"},     {u"KindCode", "A1 A3 A4 A2 A5"},
                          {u"GrpNum", "A5 A4 A1 A2 A3"},   {u"NumDown", "A1 A4 A3 A2 A5"},
                          {u"Name", "A1 A2 A3 A4 A5"},     {u"", "A3 A1 A5 A2 A4"}};
  for (const Order& o : orders) {
    t->SetIndexName(o.Index);
    EXPECT_EQ(Codes(*t), o.Codes) << StringToUTF8(o.Index);
  }
  t->SetIndexName(u"Code");
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"A5")), {}));
  EXPECT_EQ(t->FieldByName(u"Name")->GetAsString(), u"elder");
  EXPECT_EQ(t->FieldByName(u"Num")->GetAsInteger(), 10);
  EXPECT_DOUBLE_EQ(t->FieldByName(u"Amount")->GetAsFloat(), 2.5);
  EXPECT_TRUE(t->FieldByName(u"Flag")->GetAsBoolean());
  EXPECT_EQ(t->FieldByName(u"Day")->GetAsDateTime(), EncodeDate(2026, 12, 18));
  EXPECT_EQ(t->RawFieldByName(u"Num").AsInteger(), 10);
  EXPECT_EQ(ErrorText([&] { t->RawFieldByName(u"Nope"); }), "Field 'Nope' not found");
  // record numbers are the file's slots, in the order the records were added
  EXPECT_EQ(t->GetRecNo(), 3);
  t->First();
  t->SetRecNo(4);
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A2");
  // a bookmark comes back to its record in another index order
  const TBookmark b = t->GetBookmark();
  t->SetIndexName(u"NumDown");
  t->First();
  t->GotoBookmark(b);
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A2");
  t->Next();
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A5");
}

// The key search family on a stored table: what moves, what stays, what is raised.
TEST_F(Tables, KeySearchEdgeCases) {
  auto t = Co().Table();
  AddFive(*t);
  Integer scrolls = 0;
  t->AfterScroll = [&](TDataSet*) { ++scrolls; };

  // Exists leaves the dataset where it stood and fires no scroll event
  t->SetRecNo(5);
  for (const char16_t* code : {u"A2", u"ZZ"}) {
    scrolls = 0;
    t->Exists(u"Code", {Variant(String(code))});
    EXPECT_EQ(t->GetRecNo(), 5);
    EXPECT_EQ(scrolls, 0);
  }
  // by key on the active index, by a non-key field (scan), case-insensitive and partial
  struct Search {
    const char16_t* Fields;
    TKeyValues Values;
    TLocateOptions Options;
    const char16_t* Found;  // nullptr: not found, the position kept
  };
  const Search searches[] = {
      {u"Code", {Variant(String(u"A4"))}, {}, u"A4"},
      {u"Code", {Variant(String(u"A"))}, {}, nullptr},
      {u"Code", {Variant(String(u"a"))}, {loPartialKey, loCaseInsensitive}, u"A1"},
      {u"Code", {Variant(String(u"A"))}, {loPartialKey}, u"A1"},
      {u"Name", {Variant(String(u"DATE"))}, {}, nullptr},
      {u"Name", {Variant(String(u"DATE"))}, {loCaseInsensitive}, u"A4"},
      {u"Name", {Variant(String(u"ch"))}, {loPartialKey}, u"A3"},
      {u"Grp;Num", {Variant(String(u"G1")), Variant(40)}, {}, u"A4"},
      {u"Num", {Variant(20)}, {}, u"A2"},
      {u"Num", {Variant(21)}, {}, nullptr},
  };
  for (const Search& s : searches) {
    t->SetRecNo(3);
    const bool found = t->Locate(s.Fields, s.Values, s.Options);
    EXPECT_EQ(found, s.Found != nullptr) << StringToUTF8(s.Fields);
    EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), s.Found ? String(s.Found) : String(u"A5"))
        << StringToUTF8(s.Fields);
  }
  // FindKey and FindNearest on a two-field index, with a partial key
  t->SetIndexName(u"GrpNum");
  EXPECT_TRUE(t->FindKey({Variant(String(u"G2")), Variant(30)}));
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A3");
  EXPECT_TRUE(t->FindKey({Variant(String(u"G2"))}));
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A2");
  EXPECT_FALSE(t->FindKey({Variant(String(u"G3"))}));
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A2");
  t->FindNearest({Variant(String(u"G1")), Variant(45)});
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A1");
  // past the last key: the last record
  t->FindNearest({Variant(String(u"G9"))});
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A3");
  // Lookup reads without moving
  t->SetIndexName(u"Code");
  t->First();
  EXPECT_EQ(t->Lookup(u"Code", Variant(String(u"A3")), u"Name").AsString(), u"cherry");
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A1");

  // Probe on an existing key changes nothing; Ensure finds or starts a record
  EXPECT_FALSE(t->Probe(u"Code", {Variant(String(u"A2"))}));
  EXPECT_EQ(t->GetRecordCount(), 5);
  EXPECT_FALSE(t->Ensure(u"Code", {Variant(String(u"A2"))}));
  EXPECT_EQ(t->GetState(), dsEdit);
  EXPECT_EQ(t->FieldByName(u"Name")->GetAsString(), u"banana");
  t->Cancel();
  EXPECT_TRUE(t->Ensure(u"Code", {Variant(String(u"B1"))}));
  EXPECT_EQ(t->GetState(), dsInsert);
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"B1");
  EXPECT_TRUE(t->FieldByName(u"Name")->GetIsNull());
  t->Cancel();
  EXPECT_TRUE(t->Probe(u"Code", {Variant(String(u"B1"))}));
  EXPECT_EQ(t->GetRecordCount(), 6);

  // the not-found errors: a one-letter code is left out of the key text; an empty key
  const String name = t->GetRecordName();
  EXPECT_EQ(ErrorText([&] { t->CheckLocate(u"Kind;Num", {Variant(String(u"N")), Variant(99)}); }),
            StringToUTF8(name) + " '99' not found");
  EXPECT_EQ(ErrorText([&] { t->CheckLocate(u"Code", {Variant(String())}); }), StringToUTF8(name) + "  not found");
  // AddRecordOpt skips a name that is no field
  t->AddRecordOpt({u"Code", u"Nothing", u"Num"}, {Variant(String(u"C1")), Variant(1), Variant(7)});
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"C1")), {}));
  EXPECT_EQ(t->FieldByName(u"Num")->GetAsInteger(), 7);
  // a bookmark of a deleted record lands on a neighbour
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"A3")), {}));
  const TBookmark gone = t->GetBookmark();
  t->Delete();
  t->First();
  t->BookmarkNearest(gone);
  const String at = t->FieldByName(u"Code")->GetAsString();
  EXPECT_TRUE(at == u"A2" || at == u"A4") << StringToUTF8(at);
}

TEST_F(Tables, ChangesLocksAndTransactions) {
  auto& co = Co();
  auto t = co.Table();
  AddFive(*t);
  // a repeated unique key is refused and the record stays in insert
  t->Append();
  t->FieldByName(u"Code")->SetAsString(u"A1");
  EXPECT_THROW(t->Post(), Exception);
  EXPECT_EQ(t->GetState(), dsInsert);
  t->Cancel();
  // an edit changes the record in place; its index order follows
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"A5")), {}));
  t->Edit();
  t->FieldByName(u"Num")->SetAsInteger(99);
  t->Post();
  t->SetIndexName(u"NumDown");
  t->First();
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"A5");
  // a second dataset of the table sees the lock the first holds
  auto other = co.Table();
  ASSERT_TRUE(other->Locate(u"Code", Variant(String(u"A5")), {}));
  t->Edit();
  EXPECT_FALSE(other->TryLock());
  t->Cancel();
  EXPECT_TRUE(other->TryLock());
  other->Unlock();
  // a rollback takes back what the transaction added and changed; a commit keeps it
  co.Company->StartTrans();
  Add(*t, u"T1", u"trans", u"N", u"G9", 1);
  t->SetIndexName(u"Code");
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"A1")), {}));
  t->Delete();
  EXPECT_EQ(Codes(*t), "A2 A3 A4 A5 T1");
  co.Company->RollbackTrans();
  t->Refresh();
  EXPECT_EQ(Codes(*t), "A1 A2 A3 A4 A5");
  co.Company->StartTrans();
  Add(*t, u"T2", u"kept", u"N", u"G9", 2);
  co.Company->CommitTrans();
  // the record added in the transaction carries its committed number
  const Integer recNo = t->GetRecNo();
  EXPECT_GT(recNo, 0);
  t->First();
  t->SetRecNo(recNo);
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"T2");
  other->RefreshTable();
  EXPECT_EQ(Codes(*other), "A1 A2 A3 A4 A5 T2");
  // EmptyTable removes every record
  other.reset();
  t->EmptyTable();
  EXPECT_TRUE(t->IsEmpty());
  EXPECT_EQ(t->GetRecordCount(), 0);
}

TEST_F(Tables, RecordAutoReservesNumbersUpToTheLimit) {
  auto t = Co().Table();
  EXPECT_EQ(t->RecordAuto(0), 0);
  EXPECT_EQ(t->RecordAuto(5), 5);
  EXPECT_EQ(t->RecordAuto(1), 6);
  EXPECT_EQ(t->RecordAuto(0), 6);
  // near the top the counter refuses rather than wrap
  const auto unchanged = static_cast<Integer>(0x80000000);
  TzvDataHead8 head{unchanged, unchanged, unchanged, 2147483640, unchanged, unchanged};
  t->GetCursor()->Resize(head);
  EXPECT_EQ(t->RecordAuto(6), 2147483646);
  EXPECT_EQ(ErrorText([&] { t->RecordAuto(1); }), "Table 'ZTEST' at AutoInc limit 2147483646");
  EXPECT_EQ(t->RecordAuto(0), 2147483646);
}

TEST_F(Tables, StampsAndRevisionOfTheRecordBeingEdited) {
  {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8));
    AddField(fields, u"ModifiedUserCode", zvString, FieldSpec().Size(8));
    AddField(fields, u"ModifiedDate", zvDate);
    AddField(fields, u"CreatedUserCode", zvString, FieldSpec().Size(8));
    AddField(fields, u"RecordRevision", zvLong);
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    CreateEditionTable(CompanyPath() + u"ZSTAMP.DAT", fields, indexes);
  }
  auto& co = Co();
  co.Company->SetStampUser(u"ADMIN");  // the fixture's one user
  auto t = co.Table(u"Code", u"ZSTAMP");
  EXPECT_EQ(ErrorText([&] { t->StampModified(); }), "Dataset not in edit or insert mode");
  TField* rev = t->FieldByName(u"RecordRevision");
  // the revision ticks once per edit, and the highest revision wraps to 1
  t->Append();
  t->FieldByName(u"Code")->SetAsString(u"S1");
  rev->SetAsInteger(2147483647);
  t->TickRevision();
  EXPECT_EQ(rev->GetAsInteger(), 1);
  t->TickRevision();
  EXPECT_EQ(rev->GetAsInteger(), 1);
  t->StampModified();
  t->StampCreated();
  EXPECT_EQ(t->FieldByName(u"ModifiedUserCode")->GetAsString(), u"ADMIN");
  EXPECT_EQ(t->FieldByName(u"CreatedUserCode")->GetAsString(), u"ADMIN");
  EXPECT_EQ(t->FieldByName(u"ModifiedDate")->GetAsDateTime(), Date());
  t->Post();
  const Integer stored = rev->GetAsInteger();
  t->Edit();
  t->TickRevision();
  EXPECT_EQ(rev->GetAsInteger(), stored + 1);
  t->TickRevision();
  EXPECT_EQ(rev->GetAsInteger(), stored + 1);
  t->Post();
  EXPECT_EQ(rev->GetAsInteger(), stored + 1);
  // PostEdit writes the record and stays in edit on it
  t->Edit();
  t->FieldByName(u"Code")->SetAsString(u"S2");
  t->PostEdit();
  EXPECT_EQ(t->GetState(), dsEdit);
  t->Cancel();
  EXPECT_EQ(t->FieldByName(u"Code")->GetAsString(), u"S2");
  EXPECT_EQ(t->GetRecordCount(), 1);
}

TEST_F(Tables, SubTypeAndBitSetsNarrowTheView) {
  auto t = Co().Table(u"KindCode");
  AddFive(*t);
  t->SetSubType(u"N");
  EXPECT_EQ(Codes(*t), "A1 A3 A4");
  EXPECT_EQ(t->GetRecordCount(), 3);
  t->SetSubType(u"X");
  EXPECT_EQ(Codes(*t), "A2 A5");
  t->SetSubType(String());
  EXPECT_EQ(Codes(*t), "A1 A3 A4 A2 A5");
  // record numbers 1, 2 and 4 (A3, A1, A2) in a bit set
  TnBits bits;
  bits.SetSize(8);
  for (Integer r : {1, 2, 4}) bits.SetBit(r);
  t->SetIncludeBits(bits);
  EXPECT_EQ(Codes(*t), "A1 A3 A2");
  t->SetExcludeBits(bits);
  t->SetIncludeBits(TnBits());
  t->CancelBits();
  t->SetExcludeBits(bits);
  EXPECT_EQ(Codes(*t), "A4 A5");
  t->CancelBits();
  EXPECT_EQ(t->GetRecordCount(), 5);
}

TEST_F(Tables, ClonesShareTheFileAndFollowTheSource) {
  auto t = Co().Table(u"NumDown");
  AddFive(*t);
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"A3")), {}));
  TzvTable clone;
  clone.CloneCursor(t.get(), true);
  EXPECT_EQ(clone.GetCloneTable(), t.get());
  EXPECT_EQ(clone.GetIndexName(), u"NumDown");
  EXPECT_EQ(clone.FieldByName(u"Code")->GetAsString(), u"A3");
  clone.Next();
  EXPECT_EQ(clone.FieldByName(u"Code")->GetAsString(), u"A2");
  clone.Edit();
  clone.FieldByName(u"Name")->SetAsString(u"changed");
  clone.Post();
  t->Refresh();
  ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"A2")), {}));
  EXPECT_EQ(t->FieldByName(u"Name")->GetAsString(), u"changed");
  clone.Close();
  EXPECT_EQ(clone.GetCloneTable(), nullptr);
  EXPECT_EQ(Codes(*t), "A1 A4 A3 A2 A5");
}

TEST_F(Tables, FieldAccessFollowsTheUsersPermissions) {
  // a table of its own: the dictionary's security entries are process-wide
  {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Code", zvString, FieldSpec().Size(8));
    AddField(fields, u"Cost", zvReal);
    AddField(fields, u"CostBs", zvReal);
    AddField(fields, u"Note", zvString, FieldSpec().Size(20));
    AddField(fields, u"Open", zvString, FieldSpec().Size(20));
    AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
    CreateEditionTable(CompanyPath() + u"ZSEC.DAT", fields, indexes);
    CreateEditionTable(CompanyPath() + u"ZSECBAD.DAT", fields, indexes);
  }
  TzvSecurityAccessList& access = MetaManager().SecurityAccess;
  if (!access.Find(u"ZSEC", u"Cost")) {
    access.Add(u"ZSEC", u"Cost", u"SecretCosts", String());      // no read: hidden, twin too
    access.Add(u"ZSEC", u"Note", u"ViewNotes", String());        // read, no write
    access.Add(u"ZSECBAD", u"Ghost", u"ViewNotes", String());    // no such field
  }
  TPermissionHooks hooks;
  hooks.Level = [](const String& Token) { return Token == u"ViewNotes" ? 1 : 0; };
  hooks.Permitted = [](const String& Token, Integer Level) { return Token == u"ViewNotes" ? Level <= 1 : false; };
  hooks.IsBoolean = [](const String&) { return false; };
  SetCompanyPermissionHooks(hooks);
  struct Expect {
    const char16_t* Field;
    bool Visible, ReadOnly;
  };
  const Expect expect[] = {{u"Cost", false, true}, {u"CostBs", false, true}, {u"Note", true, true},
                           {u"Open", true, false}, {u"Code", true, false}};
  auto t = Co().Table(u"Code", u"ZSEC");
  t->CheckFieldAccess();
  for (const Expect& e : expect) {
    EXPECT_EQ(t->FieldByName(e.Field)->GetVisible(), e.Visible) << StringToUTF8(e.Field);
    EXPECT_EQ(t->FieldByName(e.Field)->GetReadOnly(), e.ReadOnly) << StringToUTF8(e.Field);
  }
  auto bad = Co().Table(u"Code", u"ZSECBAD");
  EXPECT_EQ(ErrorText([&] { bad->CheckFieldAccess(); }), "Unknown field Ghost in table ZSECBAD security access definition");

  // A memory table that carries the layout: the rules of the fields it declares; a rule for a
  // field it lacks is skipped. Without a table name nothing applies.
  if (!access.Find(u"ZSECBAD", u"Cost")) access.Add(u"ZSECBAD", u"Cost", u"SecretCosts", String());
  for (const char16_t* name : {u"ZSECBAD", u""}) {
    TzvMemTable mem(nullptr);
    AddMemField<TnFloatField>(mem, u"Cost");
    AddMemField<TnStringField>(mem, u"Open", 20);
    mem.SetTableName(name);
    mem.Open();
    mem.CheckFieldAccess();
    const bool named = *name != 0;
    EXPECT_EQ(mem.FieldByName(u"Cost")->GetVisible(), !named);
    EXPECT_EQ(mem.FieldByName(u"Cost")->GetReadOnly(), named);
    EXPECT_FALSE(mem.FieldByName(u"Open")->GetReadOnly());
  }
  SetCompanyPermissionHooks(TPermissionHooks());
}

// The delta rows as "type:code" and the field rows as "field:old>new", each list in delta
// order; the field rows' deltas must be rows of the delta table.
std::string Deltas(OpenCompany& Co, std::string* FieldRows) {
  auto d = Co.Table(u"DeltaID", u"ZTDELTA");
  auto f = Co.Table(u"DeltaField", u"ZTDTFLD");
  std::string deltas;
  if (FieldRows) FieldRows->clear();
  for (d->First(); !d->Eof(); d->Next()) {
    deltas += (deltas.empty() ? "" : " ") + StringToUTF8(d->FieldByName(u"ChangeType")->GetAsString()) + ":" +
              StringToUTF8(d->FieldByName(u"AccountCode")->GetAsString());
    EXPECT_EQ(d->FieldByName(u"AccountFile")->GetAsString(), u"ZTEST");
    if (!FieldRows) continue;
    f->SetRange({d->FieldByName(u"DeltaID")->GetAsVariant()}, {d->FieldByName(u"DeltaID")->GetAsVariant()});
    for (f->First(); !f->Eof(); f->Next())
      *FieldRows += (FieldRows->empty() ? "" : " ") + StringToUTF8(f->FieldByName(u"FieldName")->GetAsString()) +
                    ":" + StringToUTF8(f->FieldByName(u"OldValue")->GetAsString()) + ">" +
                    StringToUTF8(f->FieldByName(u"NewValue")->GetAsString());
  }
  return deltas;
}

TEST_F(Tables, ChangeTrackingWritesDeltaAndFieldRowsWithTheCommit) {
  CreateChangeTables(CompanyPath(), u"ZT");
  auto& co = Co();
  co.Company->SetTableTracking(u"ZTEST", 1, u"ZT", u"Name;Num");
  auto t = co.Table();
  std::string fields;
  // a rollback writes none
  co.Company->StartTrans();
  Add(*t, u"K1", u"first", u"N", u"G1", 5);
  co.Company->RollbackTrans();
  EXPECT_EQ(Deltas(co, &fields), "");
  // one step at a time: what each commit adds
  struct Step {
    const char* Name;
    std::function<void()> Change;
    const char* Deltas;
    const char* Fields;
  };
  const Step steps[] = {
      {"add", [&] { Add(*t, u"K1", u"first", u"N", u"G1", 5); }, "A:K1", "Name:>first Num:>5"},
      {"update",
       [&] {
         ASSERT_TRUE(t->Locate(u"Code", Variant(String(u"K1")), {}));
         t->Edit();
         t->FieldByName(u"Name")->SetAsString(u"second");
         t->FieldByName(u"Grp")->SetAsString(u"G7");  // not tracked
         t->Post();
       },
       "A:K1 U:K1", "Name:>first Num:>5 Name:first>second"},
      {"new code",
       [&] {
         t->Edit();
         t->FieldByName(u"Code")->SetAsString(u"K2");
         t->Post();
       },
       "A:K1 U:K1 D:K1 A:K2", "Name:>first Num:>5 Name:first>second Name:second> Num:5> Name:>second Num:>5"},
      {"delete", [&] { t->Delete(); }, "A:K1 U:K1 D:K1 A:K2 D:K2",
       "Name:>first Num:>5 Name:first>second Name:second> Num:5> Name:>second Num:>5 Name:second> Num:5>"},
  };
  for (const Step& s : steps) {
    co.Company->StartTrans();
    s.Change();
    co.Company->CommitTrans();
    EXPECT_EQ(Deltas(co, &fields), s.Deltas) << s.Name;
    EXPECT_EQ(fields, s.Fields) << s.Name;
  }
  // outside a transaction the rows are written with the change
  Add(*t, u"K3", u"third", u"N", u"G1", 0);
  EXPECT_EQ(Deltas(co, nullptr), "A:K1 U:K1 D:K1 A:K2 D:K2 A:K3");
}

}  // namespace
}  // namespace ledgora::test

namespace ledgora::test {
namespace {

// The table's filter and sort object takes a field's alias in a sort and keeps the field's
// own name; other names stay as given.
TEST_F(Tables, SortsResolveTheDictionarysFieldAliases) {
  auto& co = Co();  // the session's open loads the dictionary of its edition
  TzvFieldAliasList& aliases = MetaManager().FieldAlias;
  ASSERT_GT(aliases.Count(), 0);
  // an alias of a table the fixture company has
  const TzvFieldAliasItem* alias = nullptr;
  for (Integer i = 0; i < aliases.Count() && !alias; ++i) {
    const TzvFieldAliasItem* a = aliases.SortedItem(i);
    if (co.Company->TableExists(a->FTableName)) alias = a;
  }
  ASSERT_NE(alias, nullptr);
  auto t = co.Table(String(), alias->FTableName);
  TBaseFiltSort* fs = t->GetFiltSort();
  ASSERT_NE(dynamic_cast<TzvFiltSort*>(fs), nullptr);
  fs->SetSort(alias->FAliasName + u";-NotAnAlias");
  ASSERT_EQ(fs->Sorts().Count(), 2);
  EXPECT_EQ(fs->Sorts()[0].FieldName, alias->FFieldName);
  EXPECT_EQ(fs->Sorts()[1].FieldName, u"NotAnAlias");
  EXPECT_TRUE(fs->Sorts()[1].Descending);
  // a clone is a table object with the same items
  std::unique_ptr<TBaseFiltSort> copy(fs->Clone(nullptr));
  ASSERT_NE(dynamic_cast<TzvFiltSort*>(copy.get()), nullptr);
  EXPECT_EQ(copy->Sorts()[0].FieldName, alias->FFieldName);
}

}  // namespace
}  // namespace ledgora::test
