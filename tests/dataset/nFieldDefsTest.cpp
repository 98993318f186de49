#include "nFieldDefs.h"

#include <gtest/gtest.h>

#include "DBTypes.h"
#include "Exception.h"
#include "RowDataSet.h"

namespace ledgora {
namespace {

TEST(TnFieldDefs, SlotsFollowDefinitionOrderAndCloseGapsWhenFreed) {
  TnFieldDefs defs(false);
  defs.Add(u"A", ftInteger, 0, {}, 0);
  defs.Add(u"B", ftString, 10, {}, 0);
  defs.Add(u"C", ftFloat, 0, {}, 2);
  EXPECT_EQ(defs.GetItem(0)->GetOffset(), 0);
  EXPECT_EQ(defs.GetItem(1)->GetOffset(), 5);
  EXPECT_EQ(defs.GetItem(2)->GetOffset(), 17);
  EXPECT_EQ(defs.Size(), 26);

  defs.Delete(1);
  ASSERT_EQ(defs.Count(), 2);
  EXPECT_EQ(defs.GetItem(0)->GetOffset(), 0);
  EXPECT_EQ(defs.GetItem(1)->GetOffset(), 5);
  EXPECT_EQ(defs.GetItem(1)->GetFieldNo(), 3);  // numbers are not renumbered
  EXPECT_EQ(defs.Size(), 14);
}

TEST(TnFieldDefs, RefusalsLeaveTheListUnchanged) {
  TnFieldDefs defs(false);
  defs.Add(u"Code", ftString, 8, {}, 0);
  const Integer size = defs.Size();
  struct Case {
    const char* Name;
    String FieldName;
    TFieldType Type;
    const char16_t* Message;
  } cases[] = {
      {"duplicate in other case", u"CODE", ftInteger, u"Duplicate field name 'CODE'"},
      {"unsupported type", u"Pic", ftADT, u"Field 'Pic' is of an unsupported type"},
      {"blob without AllowBlobs", u"Notes", ftMemo, u"Field 'Notes' is of an unsupported type"},
      {"empty name", u"", ftInteger, u"Field name missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      defs.Add(c.FieldName, c.Type, 0, {}, 0);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), String(c.Message));
    }
    EXPECT_EQ(defs.Count(), 1);
    EXPECT_EQ(defs.Size(), size);
  }
}

TEST(TnFieldDefs, SizesByTypeAndLimits) {
  struct Case {
    TFieldType Type;
    Integer Size;
    Integer DataSize;
  } cases[] = {{ftString, 10, 11},   {ftSmallint, 0, 2}, {ftWord, 0, 2},      {ftBoolean, 0, 2},
               {ftInteger, 0, 4},    {ftDate, 0, 4},     {ftTime, 0, 4},      {ftAutoInc, 0, 4},
               {ftFloat, 0, 8},      {ftCurrency, 0, 8}, {ftDateTime, 0, 8},  {ftLargeint, 0, 8},
               {ftBCD, 0, 34},       {ftBytes, 16, 16},  {ftVarBytes, 16, 18}, {ftWideString, 10, 22},
               {ftVariant, 8, 12},   {ftShortint, 0, 1}, {ftByte, 0, 1},      {ftMemo, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Type));
    EXPECT_EQ(TnFieldDef::DataSizeFor(c.Type, c.Size, true), c.DataSize);
  }
  EXPECT_THROW(TnFieldDef::DataSizeFor(ftString, 65535, false), ERangeError);
  EXPECT_THROW(TnFieldDef::DataSizeFor(ftWideString, 32767, false), ERangeError);
  EXPECT_THROW(TnFieldDef::DataSizeFor(ftVariant, 65532, false), ERangeError);
  EXPECT_EQ(TnFieldDef::DataSizeFor(ftMemo, 0, false), -1);

  TnFieldDefs blobs(true);
  EXPECT_EQ(blobs.Add(u"Notes", ftMemo, 0, {}, 0)->GetDataSize(), 0);
}

TEST(TnFieldDefs, NewRowsTakeTheDefaultImages) {
  TnFieldDefs defs(false);
  TnFieldDef* a = defs.Add(u"A", ftInteger, 0, {}, 0);
  defs.Add(u"B", ftString, 3, {}, 0);
  std::vector<Byte> row(static_cast<size_t>(defs.Size()), 0xEE);
  defs.InitRow(row.data());
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[5], 0);
  const Byte dflt[5] = {1, 7, 0, 0, 0};
  a->SetDefault(dflt);
  defs.InitRow(row.data());
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(row[1], 7);
  EXPECT_EQ(defs.IndexOf(u"b"), 1);
  EXPECT_THROW(defs.Find(u"Z"), EDatabaseError);
}

TEST(TnDataSource, DisableControlsIsCountedAndAutoEditIsOff) {
  test::TRowDataSet ds;
  ds.Add<TnField>(u"X", -1, fkCalculated);
  TnDataSource src;
  EXPECT_FALSE(src.GetAutoEdit());
  EXPECT_TRUE(src.GetAutoConnect());
  src.SetDataSet(&ds);
  src.DisableControls();
  src.DisableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  src.EnableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  src.EnableControls();
  EXPECT_FALSE(ds.ControlsDisabled());
  src.EnableControls();  // an extra one does nothing
  EXPECT_EQ(src.GetDisableCount(), 0);
  src.DisableControls();
  EXPECT_THROW(src.SetDataSet(nullptr), EAssertionFailed);
  src.EnableControls();
}

class TRoot : public TComponent {
 public:
  using TComponent::TComponent;
  bool IsRootContainer() const override { return true; }
};

TEST(TnDataSource, WhileLoadingBindsOnlyToADataSetOfTheSameRoot) {
  TRoot formA, formB;
  auto* inA = new test::TRowDataSet(&formA);
  auto* inB = new test::TRowDataSet(&formB);
  auto* src = new TnDataSource(&formA);
  src->BeginLoading();
  src->SetDataSet(inB);
  EXPECT_EQ(src->GetDataSet(), nullptr);
  src->SetDataSet(inA);
  EXPECT_EQ(src->GetDataSet(), inA);
  src->Loaded();
  src->SetDataSet(inB);  // after loading any dataset is taken
  EXPECT_EQ(src->GetDataSet(), inB);
}

}  // namespace
}  // namespace ledgora
