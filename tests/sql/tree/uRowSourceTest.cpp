#include "uRowSource.h"

#include <gtest/gtest.h>

namespace ledgora::sql {
namespace {

// A row source with no table behind it: it only records its closing and its end.
class TStubRowSource : public TRowSource {
 public:
  TStubRowSource(TRowSourceCreator* Creator, const String& Id, int* Closed, int* Freed)
      : TRowSource(Creator, nullptr, Id), FClosed(Closed), FFreed(Freed) {}
  ~TStubRowSource() override { ++*FFreed; }
  Integer GetCardinality() override { return 0; }
  Integer GetRecordSize() override { return 0; }
  TField* GetField(Integer) override { return nullptr; }
  TField* GetFieldByName(const String&) override { return nullptr; }
  Integer GetFieldCount() override { return 0; }
  String GetIndexName() override { return String(); }
  bool GetCached() override { return false; }
  void SetIndexName(const String&) override {}
  void SetCached(bool) override {}
  TFieldDefs* GetFieldDefs() override { return nullptr; }
  TIndexDefs* GetIndexDefs() override { return nullptr; }
  Integer GetIndexSize(TIndexDef*) override { return 0; }
  Integer GetIndexBlockSize() override { return 0; }
  bool FieldExists(const String&) override { return false; }
  TFieldDef* FindFieldDef(const String&) override { return nullptr; }
  bool GetIndexExcludesNull(TIndexDef*) override { return false; }
  void Open(const String& Table) override { OpenedOn = Table; }
  void Close() override { ++*FClosed; }
  void First() override {}
  void Next() override {}
  bool Locate(const String&, const Variant&, TRowSourceLocateOptions) override { return false; }
  TIndexDef* FindIndex(const String&) override { return nullptr; }
  void ApplyRange() override {}
  void SetIndexFilter(const std::vector<const void*>&, const std::vector<const void*>&, Integer, Integer, bool,
                      bool) override {}
  void CollectBits(TnBits&) override {}
  void SetIncludeBits(TnBits*) override {}
  void SetRangeList() override {}
  bool Eof() override { return true; }
  bool GetFieldData(TField*, void*) override { return false; }
  String OpenedOn;

 private:
  int* FClosed;
  int* FFreed;
};

class TStubCreator : public TRowSourceCreator {
 public:
  TRowSource* Open(TComponent*, const String& TableName, const String& Id) override {
    TRowSource* source = Find(Id);
    if (!source) source = new TStubRowSource(this, Id, &Closed, &Freed);
    source->AddRef();
    source->Open(TableName);
    return source;
  }
  int Closed = 0;
  int Freed = 0;
};

TEST(RowSource, SameIdSharesOneSourceUntilTheLastRelease) {
  TStubCreator creator;
  TRowSource* a = creator.Open(nullptr, u"DEBTORS", u"s1");
  TRowSource* b = creator.Open(nullptr, u"DEBTORS", u"s1");
  ASSERT_EQ(a, b);
  EXPECT_EQ(a->GetRef(), 2);
  EXPECT_EQ(creator.Count(), 1);
  a->Release();
  EXPECT_EQ(creator.Freed, 0);
  EXPECT_EQ(creator.Count(), 1);
  b->Release();
  EXPECT_EQ(creator.Closed, 1);
  EXPECT_EQ(creator.Freed, 1);
  EXPECT_EQ(creator.Count(), 0);
}

TEST(RowSource, DatabaseChangeEmptiesTheCacheButReleaseStillFrees) {
  TStubCreator creator;
  auto* db1 = reinterpret_cast<TzvDatabase*>(0x1000);
  auto* db2 = reinterpret_cast<TzvDatabase*>(0x2000);
  creator.SetDatabase(db1);
  TRowSource* a = creator.Open(nullptr, u"T", u"x");
  creator.SetDatabase(db1);
  EXPECT_EQ(creator.Count(), 1);
  creator.SetDatabase(db2);
  EXPECT_EQ(creator.Count(), 0);
  // A new open under the same id makes a second source; the old one's release must not
  // take the new one out of the cache.
  TRowSource* b = creator.Open(nullptr, u"T", u"x");
  EXPECT_NE(a, b);
  a->Release();
  EXPECT_EQ(creator.Freed, 1);
  EXPECT_EQ(creator.Find(u"x"), b);
  b->Release();
  EXPECT_EQ(creator.Freed, 2);
}

TEST(RowSource, IndexExclusionsAndForcedIndex) {
  TStubCreator creator;
  TRowSource* s = creator.Open(nullptr, u"T", u"x");
  EXPECT_FALSE(s->IsIndexExcluded(u"ByCode"));
  s->AddExcludedIndex(u"ByCode");
  s->AddExcludedIndex(u"BYCODE");
  EXPECT_EQ(s->GetIndexExclusions().Count(), 1);
  EXPECT_TRUE(s->IsIndexExcluded(u"bycode"));
  EXPECT_FALSE(s->IsIndexExcluded(u"ByName"));
  s->AddExcludedIndex(u"*");
  EXPECT_TRUE(s->IsIndexExcluded(u"ByName"));
  EXPECT_FALSE(s->HasForcedIndex());
  s->ForcedIndex = u"ByName";
  EXPECT_TRUE(s->HasForcedIndex());
  s->Release();
}

TEST(RowSource, SourcesOutliveTheirCreatorAndTheRegistryOwnsCreators) {
  int closed = 0, freed = 0;
  TRowSource* orphan;
  {
    TStubCreator creator;
    orphan = new TStubRowSource(&creator, u"o", &closed, &freed);
    orphan->AddRef();
  }
  orphan->Release();
  EXPECT_EQ(freed, 1);

  InitRowSourceRegistry();
  EXPECT_EQ(RowSourceRegistry()->ActiveRowSourceCreator(), nullptr);
  auto first = std::make_unique<TStubCreator>();
  TRowSourceCreator* active = first.get();
  RowSourceRegistry()->RegisterRowSourceCreator(u"Zervane", std::move(first));
  RowSourceRegistry()->RegisterRowSourceCreator(u"Other", std::make_unique<TStubCreator>());
  EXPECT_EQ(RowSourceRegistry()->ActiveRowSourceCreator(), active);
  DoneRowSourceRegistry();
  EXPECT_EQ(RowSourceRegistry(), nullptr);
}

}  // namespace
}  // namespace ledgora::sql
