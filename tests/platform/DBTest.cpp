#include "DB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SysUtils.h"

namespace ledgora {
namespace {

// An integer field: 4 bytes in native format.
class TIntField : public TField {
 public:
  explicit TIntField(TComponent* AOwner) : TField(AOwner) {}
  Integer DataSizeOf() const override { return 4; }

 protected:
  Integer GetAsIntegerV() override {
    Integer v = 0;
    GetData(&v);
    return v;
  }
  void SetAsIntegerV(Integer Value) override { SetData(&Value); }
  Variant GetAsVariantV() override {
    Integer v;
    return GetData(&v) ? Variant(v) : Variant::Null();
  }
  void SetVarValue(const Variant& V) override { SetAsIntegerV(V.AsInteger()); }
  String GetAsStringV() override { return GetIsNull() ? String() : IntToStr(GetAsIntegerV()); }
};

// Rows of one integer; buffer: [flag][value 4][bookmark flag][calc area][id 4].
class TIntDataSet : public TDataSet {
 public:
  explicit TIntDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) {
    FieldDefs().Add(u"N", ftInteger);
    Field = new TIntField(this);
    Field->SetFieldName(u"N");
    Field->SetDataSet(this);
  }
  ~TIntDataSet() override {
    Destroying();
    if (GetActive()) Close();
  }
  TIntField* Field;
  std::vector<std::pair<Integer, Integer>> Rows;  // id, value
  Integer Cursor = -1, NextId = 1;
  void Fill(std::initializer_list<Integer> Values) {
    for (Integer v : Values) Rows.push_back({NextId++, v});
  }

 protected:
  static constexpr Integer kInfo = 5;
  Integer BookmarkOfs() { return kInfo + 1 + GetCalcFieldsSize(); }
  TRecordBuffer AllocRecordBuffer() override { return new Byte[static_cast<size_t>(BookmarkOfs() + 4)](); }
  void FreeRecordBuffer(TRecordBuffer& B) override {
    delete[] B;
    B = nullptr;
  }
  Integer GetRecordSize() override { return kInfo; }
  Integer GetCalcFieldsOffset() override { return kInfo + 1; }
  TGetResult GetRecord(TRecordBuffer B, TGetMode Mode, bool) override {
    const Integer n = static_cast<Integer>(Rows.size());
    if (Mode == gmNext && ++Cursor >= n) return Cursor = n, grEOF;
    if (Mode == gmPrior && --Cursor < 0) return Cursor = -1, grBOF;
    if (Cursor < 0 || Cursor >= n) return grError;
    B[0] = 1;
    std::memcpy(B + 1, &Rows[static_cast<size_t>(Cursor)].second, 4);
    B[kInfo] = bfCurrent;
    std::memcpy(B + BookmarkOfs(), &Rows[static_cast<size_t>(Cursor)].first, 4);
    return grOK;
  }
  void InternalOpen() override {
    BindFields(true);
    FBookmarkSize = 4;
    FOpen = true;
    Cursor = -1;
  }
  void InternalClose() override { FOpen = false; }
  bool IsCursorOpen() override { return FOpen; }
  void InternalFirst() override { Cursor = -1; }
  void InternalLast() override { Cursor = static_cast<Integer>(Rows.size()); }
  void InternalInitRecord(TRecordBuffer B) override { std::memset(B, 0, kInfo); }
  Integer Find(const Byte* Bookmark) {
    Integer id;
    std::memcpy(&id, Bookmark, 4);
    for (size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].first == id) return static_cast<Integer>(i);
    return -1;
  }
  void InternalSetToRecord(TRecordBuffer B) override { Cursor = Find(B + BookmarkOfs()); }
  void InternalGotoBookmark(const Byte* Bookmark) override { Cursor = Find(Bookmark); }
  void GetBookmarkData(TRecordBuffer B, Byte* Data) override { std::memcpy(Data, B + BookmarkOfs(), 4); }
  void SetBookmarkData(TRecordBuffer B, const Byte* Data) override { std::memcpy(B + BookmarkOfs(), Data, 4); }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer B) override { return static_cast<TBookmarkFlag>(B[kInfo]); }
  void SetBookmarkFlag(TRecordBuffer B, TBookmarkFlag F) override { B[kInfo] = static_cast<Byte>(F); }
  void InternalPost() override {
    TRecordBuffer b = ActiveBuffer();
    Integer v;
    std::memcpy(&v, b + 1, 4);
    if (GetState() == dsEdit) {
      Cursor = Find(b + BookmarkOfs());
      Rows[static_cast<size_t>(Cursor)].second = v;
      return;
    }
    Integer at = GetBookmarkFlag(b) == bfInserted ? Find(b + BookmarkOfs()) : -1;
    if (GetBookmarkFlag(b) == bfBOF) at = 0;
    if (at < 0) at = static_cast<Integer>(Rows.size());
    Rows.insert(Rows.begin() + at, {NextId++, v});
    Cursor = at;
  }
  void InternalDelete() override { Rows.erase(Rows.begin() + Cursor); }
  void InternalAddRecord(const Byte*, bool) override {}
  bool GetFieldData(TField* F, void* Buffer, bool) override {
    TRecordBuffer b = GetState() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    if (!b || (GetState() == dsBrowse && GetBufferRecordCount() == 0)) return false;
    const Byte* slot = F->GetFieldNo() > 0 ? b : b + kInfo + 1 + F->GetOffset();
    if (!slot[0]) return false;
    if (Buffer) std::memcpy(Buffer, slot + 1, 4);
    return true;
  }
  void SetFieldData(TField* F, const void* Buffer, bool) override {
    TRecordBuffer b = GetState() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    Byte* slot = F->GetFieldNo() > 0 ? b : b + kInfo + 1 + F->GetOffset();
    slot[0] = Buffer ? 1 : 0;
    if (Buffer) std::memcpy(slot + 1, Buffer, 4);
    if (GetState() != dsCalcFields) DataEvent(deFieldChange, reinterpret_cast<intptr_t>(F));
  }

 private:
  bool FOpen = false;
};

std::vector<Integer> Values(TIntDataSet& Ds) {
  std::vector<Integer> r;
  for (auto& row : Ds.Rows) r.push_back(row.second);
  return r;
}

TEST(TDataSet, StatesOfEditingAndTheirEvents) {
  TIntDataSet ds;
  ds.Fill({1, 2, 3});
  std::vector<std::string> log;
  ds.AfterScroll = [&](TDataSet*) { log.push_back("scroll"); };
  ds.BeforeCancel = [&](TDataSet*) { log.push_back("cancel"); };
  EXPECT_THROW(ds.First(), EDatabaseError);
  ds.Open();
  EXPECT_EQ(ds.GetState(), dsBrowse);
  EXPECT_EQ(ds.Field->GetAsInteger(), 1);
  ds.Edit();
  EXPECT_EQ(ds.GetState(), dsEdit);
  ds.Field->SetAsInteger(10);
  EXPECT_TRUE(ds.GetModified());
  ds.Next();  // moving posts the change first
  EXPECT_EQ(Values(ds), (std::vector<Integer>{10, 2, 3}));
  EXPECT_EQ(ds.Field->GetAsInteger(), 2);
  log.clear();
  ds.Insert();
  ds.Cancel();  // cancelling an insert scrolls back
  EXPECT_EQ(log, (std::vector<std::string>{"scroll", "cancel", "scroll"}));
  EXPECT_EQ(ds.Field->GetAsInteger(), 2);
  ds.Edit();
  ds.Cancel();  // nothing changed: no scroll
  EXPECT_EQ(log.back(), "cancel");
  ds.Close();
  EXPECT_EQ(ds.GetState(), dsInactive);
}

TEST(TDataSet, ResyncModes) {
  TIntDataSet ds;
  ds.Fill({1, 2, 3, 4, 5, 6, 7});
  TDataSource src;
  src.SetDataSet(&ds);
  TDataLink grid;
  grid.SetBufferCount(5);
  grid.SetDataSource(&src);
  ds.Open();
  ds.MoveBy(3);
  EXPECT_EQ(ds.GetActiveRecord(), 3);
  // Resync reads where the storage cursor stands; callers put it on the active record first.
  ds.UpdateCursorPos();
  ds.Resync(TResyncMode{rmExact, rmCenter});
  EXPECT_EQ(ds.GetActiveRecord(), 2);  // (5 - 1) div 2
  EXPECT_EQ(ds.Field->GetAsInteger(), 4);
  ds.UpdateCursorPos();
  ds.Resync(TResyncMode{});
  EXPECT_EQ(ds.GetActiveRecord(), 2);
  EXPECT_EQ(ds.Field->GetAsInteger(), 4);
  // The record under the cursor has gone: rmExact refuses, a plain resync takes what
  // stands at its place.
  ds.Rows.erase(ds.Rows.begin() + 3);
  ds.Cursor = 99;
  EXPECT_THROW(ds.Resync(TResyncMode{rmExact}), EDatabaseError);
  ds.Cursor = 3;
  ds.Resync(TResyncMode{});
  EXPECT_EQ(ds.Field->GetAsInteger(), 5);
  EXPECT_FALSE(ds.Eof());
  // Only a prior record is left: rmEOF stays on it with Eof set, a plain resync does not.
  ds.Last();
  ds.Rows.pop_back();
  ds.Cursor = static_cast<Integer>(ds.Rows.size());
  ds.Resync(TResyncMode{});
  EXPECT_EQ(ds.Field->GetAsInteger(), 6);
  EXPECT_FALSE(ds.Eof());
  ds.Cursor = static_cast<Integer>(ds.Rows.size());
  ds.Resync(TResyncMode{rmEOF});
  EXPECT_EQ(ds.Field->GetAsInteger(), 6);
  EXPECT_TRUE(ds.Eof());
  grid.SetDataSource(nullptr);
}

TEST(TDataSet, CalculatedFieldsAreComputedForEachFetchedRecord) {
  TIntDataSet ds;
  auto* twice = new TIntField(&ds);
  twice->SetFieldName(u"Twice");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(&ds);
  int calcs = 0;
  ds.OnCalcFields = [&](TDataSet*) {
    ++calcs;
    twice->SetAsInteger(ds.Field->GetAsInteger() * 2);
  };
  ds.Fill({4, 5});
  ds.Open();
  EXPECT_EQ(twice->GetAsInteger(), 8);
  ds.Next();
  EXPECT_EQ(twice->GetAsInteger(), 10);
  const int before = calcs;
  ds.Edit();
  ds.Field->SetAsInteger(7);  // AutoCalcFields: recalculated on the change
  EXPECT_EQ(twice->GetAsInteger(), 14);
  ds.SetAutoCalcFields(false);
  ds.Field->SetAsInteger(8);
  EXPECT_EQ(twice->GetAsInteger(), 14);
  EXPECT_GT(calcs, before);
  ds.Cancel();
}

TEST(TDataSet, MasterLinkFollowsTheMasterRecord) {
  TIntDataSet master, detail;
  master.Fill({1, 2});
  TDataSource src;
  src.SetDataSet(&master);
  TMasterDataLink link(&detail);
  std::vector<Integer> seen;
  int disabled = 0;
  link.OnMasterChange = [&](TMasterDataLink* L) { seen.push_back(L->GetFields()[0]->GetAsInteger()); };
  link.OnMasterDisable = [&](TMasterDataLink*) { ++disabled; };
  link.SetFieldNames(u"N");
  link.SetDataSource(&src);
  master.Open();
  master.Next();
  EXPECT_EQ(seen, (std::vector<Integer>{1, 2}));
  master.Close();
  EXPECT_EQ(disabled, 2);  // when the names were set before activation, and at close
}

TEST(TFieldDefsAndIndexDefs, FindByNameAndByLeadingFields) {
  TFieldDefs defs;
  defs.Add(u"Code", ftString, 8);
  EXPECT_THROW(defs.Add(u"CODE", ftInteger), EDatabaseError);
  EXPECT_EQ(defs.Find(u"code")->FieldNo, 1);
  TIndexDefs indexes;
  indexes.Add(u"ByCode", u"Code;Date", TIndexOptions{ixPrimary});
  indexes.Add(u"ByName", u"Name", TIndexOptions{ixCaseInsensitive});
  EXPECT_EQ(indexes.GetIndexForFields(u"code", false)->Name, u"ByCode");
  EXPECT_EQ(indexes.GetIndexForFields(u"Name", true)->Name, u"ByName");
  EXPECT_EQ(indexes.GetIndexForFields(u"Name", false), nullptr);
  EXPECT_THROW(indexes.Find(u"None"), EDatabaseError);
  EXPECT_EQ(SplitFieldNames(u" A ; B;;C "), (std::vector<String>{u"A", u"B", u"C"}));
}

class TForm : public TComponent {
 public:
  using TComponent::TComponent;
  bool IsRootContainer() const override { return true; }
};

TEST(TComponentState, RootWalkTagAndClassReferences) {
  TComponent app;
  auto* form = new TForm(&app);
  auto* panel = new TComponent(form);
  auto* edit = new TComponent(panel);
  EXPECT_EQ(edit->GetRoot(), form);
  EXPECT_EQ(app.GetRoot(), &app);
  edit->SetTag(7);
  EXPECT_EQ(edit->GetTag(), 7);
  TComponentClass cls = &CreateComponentOf<TForm>;
  TComponent* made = cls(&app);
  EXPECT_TRUE(made->IsRootContainer());
  made->BeginLoading();
  EXPECT_TRUE(made->IsLoading());
  made->Loaded();
  EXPECT_FALSE(made->IsLoading());
}

}  // namespace
}  // namespace ledgora
