// The table row source over table files made by the dictionary's table creator in a built
// company: the planner's index list, ranges with cut text keys, single-record ranges on the
// primary key, field security and aliases, NULL reading and the creator's cache.
#include "ZervaneRowSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../database/TableFixture.h"
#include "ErrorText.h"
#include "ZvMetaData.h"
#include "nBits.h"
#include "uPermissions.h"
#include "uSqlValueAccess.h"

namespace ledgora::sql {
namespace {

using test::AddField;
using test::AddIndex;
using test::FieldSpec;

// "ZRS": Code (text 6, primary, not unique: see below), Name (text 20), Kind (text 1), Num (long), Cost (real),
// Flag (boolean), Day (date), Note (text 10); indexes Code, KindCode (Kind;Code), Z_CUSTOM
// (Name, a custom index) and NumIdx (Num).
void CreateRowSourceTable(const String& Folder) {
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"Code", zvString, FieldSpec().Size(6).Attributes({faRequired}));
  AddField(fields, u"Name", zvString, FieldSpec().Size(20));
  AddField(fields, u"Kind", zvString, FieldSpec().Size(1));
  AddField(fields, u"Num", zvLong);
  AddField(fields, u"Cost", zvReal);
  AddField(fields, u"Flag", zvBool);
  AddField(fields, u"Day", zvDate);
  AddField(fields, u"Note", zvString, FieldSpec().Size(10));
  AddIndex(indexes, u"Code", u"Code", {ixPrimary});
  AddIndex(indexes, u"KindCode", u"Kind;Code");
  AddIndex(indexes, u"Z_CUSTOM", u"Name");
  AddIndex(indexes, u"NumIdx", u"Num");
  TzvCreateOptions o;
  o.Version = ReleaseOfEdition(u'Q');
  CreateTableFiles(Folder + u"ZRS.DAT", fields, indexes, o);
}

// Releases a row source's reference when it goes.
struct Held {
  explicit Held(TRowSource* Source) : S(static_cast<TZervaneRowSource*>(Source)) {}
  ~Held() {
    if (S) S->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  TZervaneRowSource* operator->() const { return S; }
  TZervaneRowSource* S;
};

class RowSources : public test::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    CreateRowSourceTable(CompanyPath());
    FCreator.SetDatabase(Co().Company.get());
  }
  void TearDown() override {
    FCreator.SetDatabase(nullptr);
    TableFixture::TearDown();
  }

  // Appends one record; an empty Day leaves the date empty.
  void AddRow(const String& Code, const String& Name = String(), Integer Num = 0, TDateTime Day = 0) {
    auto t = Co().Table(u"Code", u"ZRS");
    t->Append();
    t->FieldByName(u"Code")->SetAsString(Code);
    t->FieldByName(u"Name")->SetAsString(Name);
    t->FieldByName(u"Num")->SetAsInteger(Num);
    if (Day != 0) t->FieldByName(u"Day")->SetAsDateTime(Day);
    t->Post();
  }

  Held OpenSource() { return Held(FCreator.Open(nullptr, u"ZRS", u"ZRS")); }

  // The codes of the rows a scan from First returns, joined by blanks.
  static std::string Scan(TZervaneRowSource* S) {
    TField* code = S->GetFieldByName(u"Code");
    std::string out;
    char buf[8] = {};
    S->First();
    for (S->Next(); !S->Eof(); S->Next()) {
      std::memset(buf, 0, sizeof buf);
      S->GetFieldData(code, buf);
      out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
  }

  // A range on the Code index: a null pointer leaves that end open.
  static std::string Range(TZervaneRowSource* S, const char* Start, const char* End, bool StartExcl = false,
                           bool EndExcl = false) {
    S->SetIndexName(u"Code");
    S->SetIndexFilter({Start}, {End}, Start ? 1 : 0, End ? 1 : 0, StartExcl, EndExcl);
    S->ApplyRange();
    return Scan(S);
  }

  static std::string Names(TIndexDefs* Defs) {
    std::string s;
    for (Integer i = 0; i < Defs->Count(); ++i) s += (s.empty() ? "" : " ") + StringToUTF8(Defs->GetItem(i)->Name);
    return s;
  }

  TZervaneRowSourceCreator FCreator;
};

// The planner sees the forced index alone when the table has it, else every index less the
// excluded ones, and custom "Z_" indexes only with the table-designer module.
TEST_F(RowSources, IndexListFollowsHintsAndTheTableDesignerModule) {
  struct Case {
    const char16_t* Forced;
    std::vector<String> Excluded;
    bool Designer;
    const char* Expect;
  };
  const Case cases[] = {
      {u"", {}, true, "Code KindCode Z_CUSTOM NumIdx"},
      {u"", {}, false, "Code KindCode NumIdx"},
      {u"kindcode", {}, false, "KindCode"},
      {u"Z_CUSTOM", {}, false, "Z_CUSTOM"},
      {u"Missing", {u"NumIdx"}, true, "Code KindCode Z_CUSTOM"},
      {u"Missing", {u"z_custom", u"CODE"}, true, "KindCode NumIdx"},
      {u"", {u"*"}, true, ""},
  };
  for (const Case& c : cases) {
    Co().Session->SetModuleSwitch(u"TD", !c.Designer);
    ASSERT_EQ(Co().Company->Available(u"TD"), c.Designer);
    Held s = OpenSource();
    s->ForcedIndex = c.Forced;
    for (const String& e : c.Excluded) s->AddExcludedIndex(e);
    EXPECT_EQ(Names(s->GetIndexDefs()), c.Expect) << StringToUTF8(c.Forced) << " designer " << c.Designer;
    // the list is built once: later hints do not change it
    s->AddExcludedIndex(u"*");
    EXPECT_EQ(Names(s->GetIndexDefs()), c.Expect);
  }
  Co().Session->SetModuleSwitch(u"TD", false);  // switched on
  Held s = OpenSource();
  ASSERT_NE(s->FindIndex(u"Kind"), nullptr);
  EXPECT_EQ(s->FindIndex(u"kind;code")->Name, u"KindCode");
  EXPECT_EQ(s->FindIndex(u"Code;Kind"), nullptr);
  EXPECT_EQ(s->GetIndexSize(s->FindIndex(u"Code")), 6);
  EXPECT_FALSE(s->GetIndexExcludesNull(s->FindIndex(u"Code")));
  Co().Session->SetModuleSwitch(u"TD", true);  // switched off
  Held t = OpenSource();  // the cached row source keeps the list it built
  EXPECT_EQ(t.S, s.S);
  EXPECT_NE(t->FindIndex(u"Name"), nullptr);
}

// Text range values longer than the key field: a cut start begins after every key equal to
// the cut value, a cut exclusive end keeps those keys.
TEST_F(RowSources, RangesWithCutTextKeys) {
  for (const char16_t* code : {u"ABCDE", u"ABCDEE", u"ABCDEF", u"ABCDEG", u"ABCDEH", u"ABCDE\u00ff", u"B"}) AddRow(code);
  Held s = OpenSource();
  struct Case {
    const char* Start;
    const char* End;
    bool StartExcl, EndExcl;
    const char* Expect;
  };
  const Case cases[] = {
      {"ABCDEFGH", nullptr, false, false, "ABCDEG ABCDEH ABCDE\xff B"},
      {"ABCDEFGH", nullptr, true, false, "ABCDEG ABCDEH ABCDE\xff B"},  // the raised key is already past the value
      {"ABCDEEZ", "ABCDEH", true, false, "ABCDEF ABCDEG ABCDEH"},
      {nullptr, "ABCDEFGH", false, true, "ABCDE ABCDEE ABCDEF"},
      {nullptr, "ABCDEFGH", false, false, "ABCDE ABCDEE ABCDEF"},
      {"ABCDEF  ", "ABCDEG  ", false, false, "ABCDEF ABCDEG"},  // only blanks cut: the value itself
      {nullptr, "ABCDEF", false, true, "ABCDE ABCDEE"},
      {"ABCDEE", "ABCDEH", true, true, "ABCDEF ABCDEG"},
      {"ABCDE\xffZ", nullptr, false, false, "B"},  // the highest code cannot be raised
      {"ABCDEEZ", "ABCDEGZ", false, true, "ABCDEF ABCDEG"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Range(s.S, c.Start, c.End, c.StartExcl, c.EndExcl), c.Expect)
        << (c.Start ? c.Start : "-") << " .. " << (c.End ? c.End : "-");
}

// A range pinning the whole primary key stops after its record without the table reading on;
// the decision is made for each range and dropped with the index, so wider scans that follow
// read every row.
TEST_F(RowSources, SingleRecordRangesEndAfterOneRecordOnlyForThatRange) {
  // a second "A2" (this primary index allows it) shows that the scan does not read on
  for (const char16_t* code : {u"A1", u"A2", u"A2", u"A3", u"B1"}) AddRow(code);
  Held s = OpenSource();
  EXPECT_EQ(Range(s.S, "A2", "A2"), "A2");
  EXPECT_TRUE(s->GetIsOptimisable());
  // the table still stands on the first record: the scan ended without reading past it
  EXPECT_FALSE(s->GetTable()->Eof());
  EXPECT_EQ(s->GetTable()->GetRecNo(), 2);
  EXPECT_EQ(StringToUTF8(s->GetTable()->FieldByName(u"Code")->GetAsString()), "A2");

  EXPECT_EQ(Range(s.S, "A", "Z"), "A1 A2 A2 A3 B1");
  EXPECT_FALSE(s->GetIsOptimisable());
  EXPECT_EQ(Range(s.S, "A3", "A3"), "A3");
  EXPECT_EQ(Range(s.S, "A1", "A3"), "A1 A2 A2 A3");
  // equal ends of differing length are not one key
  EXPECT_EQ(Range(s.S, "A2", "A2 "), "A2 A2");
  EXPECT_FALSE(s->GetIsOptimisable());
  // a key that is not there: nothing, and nothing wrong after it
  EXPECT_EQ(Range(s.S, "A9", "A9"), "");
  EXPECT_EQ(Range(s.S, nullptr, "A2"), "A1 A2 A2");

  // another index forgets the last decision
  EXPECT_EQ(Range(s.S, "B1", "B1"), "B1");
  s->SetIndexName(u"NumIdx");
  EXPECT_FALSE(s->GetIsOptimisable());
  EXPECT_FALSE(s->GetCached());
  EXPECT_EQ(Scan(s.S), "A1 A2 A2 A3 B1");
  // a single-record range on an index that is not primary does not stop early
  s->SetIndexName(u"KindCode");
  s->SetIndexFilter({""}, {""}, 1, 1, false, false);
  s->ApplyRange();
  EXPECT_FALSE(s->GetIsOptimisable());
  EXPECT_EQ(Scan(s.S), "A1 A2 A2 A3 B1");
  s->SetIndexName(String());
  EXPECT_TRUE(s->GetCached());
  EXPECT_EQ(Scan(s.S), "A1 A2 A2 A3 B1");
}

// Fields hidden by field security do not exist for statements unless the dictionary has an
// alias of that name for the table.
TEST_F(RowSources, FieldSecurityHidesFieldsThatHaveNoAlias) {
  Co();  // the session's open loads the dictionary
  TzvMetaManager& meta = MetaManager();
  if (!meta.Idents.Find(u"ZRS")) meta.Idents.Add(u"SY", u"ZRS", u"Row source test", itDataFile);
  if (!meta.FieldAlias.FindByAliasName(u"ZRS", u"Remark")) {
    meta.FieldAlias.Add(u"ZRS", u"Note", u"Remark");
    meta.FieldAlias.Add(u"ZRS", u"Cost", u"Cost");
  }
  TzvSecurityAccessList& access = meta.SecurityAccess;
  if (!access.Find(u"ZRS", u"Note")) {
    access.Add(u"ZRS", u"Note", u"ZrsSecret", String());
    access.Add(u"ZRS", u"Cost", u"ZrsSecret", String());
  }
  TPermissionHooks hooks;
  hooks.Level = [](const String&) { return 0; };
  hooks.Permitted = [](const String&, Integer) { return false; };
  hooks.IsBoolean = [](const String&) { return false; };
  SetCompanyPermissionHooks(hooks);
  struct Case {
    const char16_t* Name;
    bool Field, Exists;
  };
  const Case cases[] = {
      {u"Code", true, true},     {u"name", true, true},  {u"Note", false, false},  // hidden, no alias
      {u"Remark", false, true},  // an alias of a hidden field
      {u"Cost", false, true},    // hidden, but an alias of that name
      {u"Missing", false, false},
  };
  {
    Held s = OpenSource();
    for (const Case& c : cases) {
      EXPECT_EQ(s->GetFieldByName(c.Name) != nullptr, c.Field) << StringToUTF8(c.Name);
      EXPECT_EQ(s->FieldExists(c.Name), c.Exists) << StringToUTF8(c.Name);
    }
    EXPECT_NE(s->FindFieldDef(u"Note"), nullptr);
    EXPECT_EQ(s->FindFieldDef(u"Remark"), nullptr);
  }
  SetCompanyPermissionHooks(TPermissionHooks());
}

// Values come as engine values; an empty text or a zero date reads as NULL, numbers and
// Booleans always hold a value.
TEST_F(RowSources, EmptyTextAndZeroDatesReadAsNull) {
  AddRow(u"FULL", u"Widget", 42, EncodeDate(2024, 2, 29));
  AddRow(u"NONE");
  Held s = OpenSource();
  EXPECT_EQ(s->GetCardinality(), 2);
  AddRow(u"LATE");
  EXPECT_EQ(s->GetCardinality(), 2);  // read once
  EXPECT_GT(s->GetRecordSize(), 0);
  struct Case {
    const char* Code;
    const char16_t* Field;
    bool Holds;
    std::string Value;  // text, or the number's decimal
  };
  const Case cases[] = {
      {"FULL", u"Name", true, "Widget"}, {"FULL", u"Num", true, "42"}, {"FULL", u"Day", true, "738945"},
      {"NONE", u"Name", false, ""},      {"NONE", u"Num", true, "0"},  {"NONE", u"Day", false, "0"},
      {"NONE", u"Flag", true, "0"},
  };
  for (const Case& c : cases) {
    s->SetIndexName(u"Code");
    s->SetIndexFilter({c.Code}, {c.Code}, 1, 1, false, false);
    s->ApplyRange();
    s->First();
    s->Next();
    ASSERT_FALSE(s->Eof()) << c.Code;
    TField* f = s->GetFieldByName(c.Field);
    ASSERT_NE(f, nullptr);
    alignas(8) Byte buf[32] = {};
    EXPECT_EQ(s->GetFieldData(f, nullptr), c.Holds) << c.Code << " " << StringToUTF8(c.Field);
    EXPECT_EQ(s->GetFieldData(f, buf), c.Holds) << c.Code << " " << StringToUTF8(c.Field);
    std::string value;
    switch (f->GetDataType()) {
      case ftString: value = reinterpret_cast<const char*>(buf); break;
      case ftFloat: value = std::to_string(static_cast<long long>(sqlvalue::Load<double>(buf))); break;
      case ftBoolean: value = std::to_string(sqlvalue::Load<SmallInt>(buf)); break;
      default: value = std::to_string(sqlvalue::Load<Integer>(buf));
    }
    EXPECT_EQ(value, c.Value) << c.Code << " " << StringToUTF8(c.Field);
  }
}

// One row source per table file: a second open shares it with another reference; the last
// release frees it; a creator without a database refuses.
TEST_F(RowSources, CreatorSharesOneRowSourcePerFile) {
  AddRow(u"A1");
  TRowSource* a = FCreator.Open(nullptr, u"ZRS", u"ZRS");
  TRowSource* b = FCreator.Open(nullptr, u"zrs", u"ZRS");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetRef(), 2);
  EXPECT_EQ(FCreator.Count(), 1);
  EXPECT_EQ(a->GetRowSourceID(), TableFilePath(Co().Session.get(), Co().Company.get(), u"ZRS"));
  EXPECT_EQ(Scan(static_cast<TZervaneRowSource*>(a)), "A1");
  EXPECT_TRUE(a->Locate(u"Code", Variant(String(u"A1")), 0));
  EXPECT_FALSE(a->Locate(u"Code", Variant(String(u"a")), 0));
  EXPECT_TRUE(a->Locate(u"Code", Variant(String(u"a")), 3));  // case-insensitive, partial
  // a second open of a source ranged on a single record starts over in record order
  static_cast<TZervaneRowSource*>(a)->SetIndexName(u"Code");
  a->SetIndexFilter({"A1"}, {"A1"}, 1, 1, false, false);
  EXPECT_TRUE(static_cast<TZervaneRowSource*>(a)->GetIsOptimisable());
  TRowSource* c = FCreator.Open(nullptr, u"ZRS", u"ZRS");
  EXPECT_EQ(c->GetIndexName(), u"");
  EXPECT_FALSE(static_cast<TZervaneRowSource*>(c)->GetIsOptimisable());
  c->Release();
  b->Release();
  EXPECT_EQ(FCreator.Count(), 1);
  a->Release();
  EXPECT_EQ(FCreator.Count(), 0);
  // a table that is not there: the table layer's error, and nothing left behind
  EXPECT_NE(test::ErrorText([&] { FCreator.Open(nullptr, u"NOTABLE", u"NOTABLE"); }), "");
  EXPECT_EQ(FCreator.Count(), 0);

  // the opening component may go before the row source
  {
    auto owner = std::make_unique<TComponent>(nullptr);
    TRowSource* owned = FCreator.Open(owner.get(), u"ZRS", u"ZRS");
    owner.reset();
    EXPECT_EQ(Scan(static_cast<TZervaneRowSource*>(owned)), "A1");
    owned->Release();
  }

  TZervaneRowSourceCreator bare;
  EXPECT_EQ(test::ErrorText([&] { bare.Open(nullptr, u"ZRS", u"ZRS"); }).rfind("Ledgora database must be set (", 0), 0u);

  DoneRowSourceRegistry();
  TZervaneRowSourceCreator* registered = RegisterZervaneRowSourceCreator();
  EXPECT_EQ(RowSourceRegistry()->ActiveRowSourceCreator(), registered);
  DoneRowSourceRegistry();
}

// A range whose bounds cover the whole key of a unique primary index includes the entries equal
// to its start and its end.
TEST_F(RowSources, WholeKeyRangeOnAUniquePrimaryIndex) {
  auto t = Co().Table(u"Code", u"ZTEST");
  for (const char16_t* code : {u"A1", u"A2", u"A3"}) Add(*t, code, u"n", u"K", u"G", 1);
  Held s(FCreator.Open(nullptr, u"ZTEST", u"ZTEST"));
  EXPECT_EQ(Range(s.S, "A2", "A2"), "A2");
  EXPECT_EQ(Range(s.S, "A1", "A3"), "A1 A2 A3");
}

// Record bits of a range restrict later scans of the table.
TEST_F(RowSources, RangeBitsRestrictScans) {
  for (const char16_t* code : {u"A1", u"A2", u"B1", u"B2"}) AddRow(code);
  Held s = OpenSource();
  s->SetIndexName(u"Code");
  s->SetIndexFilter({"B"}, {"C"}, 1, 1, false, true);
  s->ApplyRange();
  TnBits bits;
  s->CollectBits(bits);
  EXPECT_EQ(bits.CountBits(), 2);
  s->SetIndexName(String());
  s->SetIncludeBits(&bits);
  EXPECT_EQ(Scan(s.S), "B1 B2");
  s->SetIncludeBits(nullptr);
  EXPECT_EQ(Scan(s.S), "A1 A2 B1 B2");
  // the range read through a list of its record numbers
  s->SetIndexName(u"Code");
  s->SetIndexFilter({"A2"}, {"B1"}, 1, 1, false, false);
  s->ApplyRange();
  s->SetRangeList();
  EXPECT_EQ(Scan(s.S), "A2 B1");
}

}  // namespace
}  // namespace ledgora::sql
