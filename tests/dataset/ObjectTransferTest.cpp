#include "ObjectTransfer.h"

#include <gtest/gtest.h>

#include "RowDataSet.h"
#include "Stream.h"
#include "StringList.h"
#include "nBinaryFields.h"
#include "nDateFields.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

struct TLine {
  virtual ~TLine() = default;
  String Name;
  Integer Qty = 0;
  Integer Small = 0;
  bool Done = false;
  double Price = 0;
  double Total = 0;
  String ReadOnlyNote = u"note";
};

void RegisterLine() {
  if (FindClassInfo(typeid(TLine))) return;
  RegisterPublishedClass<TLine>(u"TLine")
      .Value<TLine>(u"Name", TypeInfoString(), [](const TLine& L) { return Variant(L.Name); },
                    [](TLine& L, const Variant& V) { L.Name = V.AsString(); })
      .Value<TLine>(u"Qty", TypeInfoInteger(), [](const TLine& L) { return Variant(L.Qty); },
                    [](TLine& L, const Variant& V) { L.Qty = V.AsInteger(); })
      .Value<TLine>(u"Small", TypeInfoInteger(), [](const TLine& L) { return Variant(L.Small); },
                    [](TLine& L, const Variant& V) { L.Small = V.AsInteger(); })
      .Value<TLine>(u"Done", TypeInfoBoolean(), [](const TLine& L) { return Variant(L.Done); },
                    [](TLine& L, const Variant& V) { L.Done = V.AsBoolean(); })
      .Value<TLine>(u"Price", TypeInfoDouble(), [](const TLine& L) { return Variant(L.Price); },
                    [](TLine& L, const Variant& V) { L.Price = V.AsDouble(); })
      .Value<TLine>(u"Total", TypeInfoDouble(), [](const TLine& L) { return Variant(L.Total); },
                    [](TLine& L, const Variant& V) { L.Total = V.AsDouble(); })
      .Value<TLine>(u"Note", TypeInfoString(), [](const TLine& L) { return Variant(L.ReadOnlyNote); });
}

struct Transfer : ::testing::Test {
  TRowDataSet ds;
  TnStringField* name = ds.Add<TnStringField>(u"Name", 4);
  TnIntegerField* qty = ds.Add<TnIntegerField>(u"Qty");
  TnSmallintField* small = ds.Add<TnSmallintField>(u"Small");
  TnBooleanField* done = ds.Add<TnBooleanField>(u"Done");
  TnFloatField* price = ds.Add<TnFloatField>(u"Price");
  TnCurrencyField* total = ds.Add<TnCurrencyField>(u"Total");
  TnStringField* note = ds.Add<TnStringField>(u"Note", 10);
  TnStringField* extra = ds.Add<TnStringField>(u"Extra", 5);  // no property of that name

  void SetUp() override {
    RegisterLine();
    ds.Open();
  }
  void ShowRow() {
    ds.Close();
    ds.Open();
  }
};

TEST_F(Transfer, ObjectToRecordAndBack) {
  TLine line;
  line.Name = u"Widgets";  // longer than the field: the first 4 characters are stored
  line.Qty = 70000;
  line.Small = -5;
  line.Done = true;
  line.Price = 2.5;
  line.Total = 1234.5678;
  Byte* row = ds.AddRawRow();
  CopyObjectToRecord(&ds, ds.Defs, ObjectRef(line), row);
  const TnFieldDef* d = ds.Defs.GetItem(done->GetFieldNo() - 1);
  int16_t stored;
  std::memcpy(&stored, row + d->GetOffset() + 1, 2);
  EXPECT_EQ(stored, -1);  // true is all bits set
  EXPECT_EQ(row[ds.Defs.GetItem(extra->GetFieldNo() - 1)->GetOffset()], 0);  // untouched, null

  ShowRow();
  ds.First();
  EXPECT_EQ(name->GetAsString(), u"Widg");
  EXPECT_EQ(qty->GetAsInteger(), 70000);
  EXPECT_EQ(small->GetAsInteger(), -5);
  EXPECT_TRUE(done->GetAsBoolean());
  EXPECT_EQ(price->GetAsFloat(), 2.5);
  // The money slot holds the double, so the value reads back as written.
  EXPECT_EQ(total->GetAsCurrency(), Currency(1234.5678));
  EXPECT_EQ(note->GetAsString(), u"note");
  EXPECT_TRUE(extra->GetIsNull());

  TLine back;
  CopyRecordToObject(&ds, ObjectRef(back));
  EXPECT_EQ(back.Name, u"Widg");
  EXPECT_EQ(back.Qty, 70000);
  EXPECT_EQ(back.Small, -5);
  EXPECT_TRUE(back.Done);
  EXPECT_EQ(back.Price, 2.5);
  EXPECT_EQ(back.Total, 1234.5678);
  EXPECT_EQ(back.ReadOnlyNote, u"note");  // no setter: skipped
}

TEST_F(Transfer, OutOfRangeOrdinalRaisesTheRangeError) {
  TLine line;
  line.Small = 70000;
  EXPECT_THROW(CopyObjectToRecord(&ds, ds.Defs, ObjectRef(line), ds.AddRawRow()), ERangeError);
}

TEST_F(Transfer, UnsupportedTypeIsRefusedByName) {
  TRowDataSet dates;
  dates.Add<TnDateField>(u"Name");
  dates.Open();
  TLine line;
  try {
    CopyObjectToRecord(&dates, dates.Defs, ObjectRef(line), dates.AddRawRow());
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'Name' is of an unsupported type");
  }
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

// A list of lines published as a string list.
struct TNoted {
  virtual ~TNoted() = default;
  TStringList Lines;
};

const TTypeInfo* TypeInfoStringList() {
  static const TTypeInfo info{u"TStringList", tkClass, typeid(TStringList)};
  return &info;
}

void RegisterNoted() {
  if (FindClassInfo(typeid(TNoted))) return;
  RegisterPublishedClass<TNoted>(u"TNoted")
      .Object<TNoted, TStringList>(u"Memo", TypeInfoStringList(),
                                   [](const TNoted& N) { return const_cast<TStringList*>(&N.Lines); },
                                   [](TNoted& N, TStringList* L) { N.Lines.SetText(L->GetText()); });
}

// The row stand-in with an in-record blob stream per blob field, as memory tables keep them.
class TMemoDataSet : public test::TRowDataSet {
 public:
  // Closed here, while the buffers still free their streams.
  ~TMemoDataSet() override { Close(); }

 protected:
  bool HasBufferStreams() override { return true; }
  void InternalOpen() override {
    test::TRowDataSet::InternalOpen();
    FRecBlobOfs = (FRecBufSize + 7) & ~7;  // the stream pointers are aligned
    FRecBufSize = FRecBlobOfs + 4 * static_cast<Integer>(sizeof(void*));
  }
  TRecordBuffer AllocRecordBuffer() override {
    TRecordBuffer b = test::TRowDataSet::AllocRecordBuffer();
    auto** slots = reinterpret_cast<TMemoryStream**>(b + FRecBlobOfs);
    for (Integer i = 0; i < GetBlobFieldCount(); ++i) slots[i] = new TMemoryStream();
    return b;
  }
};

TEST(TransferMemo, AMemoPassesThroughARecordIntact) {
  RegisterNoted();
  TMemoDataSet ds;
  ds.Add<TnStringField>(u"Code", 4);
  ds.Add<TnMemoField>(u"Memo");
  ds.Open();
  ds.Append();
  TNoted in;
  in.Lines.SetText(u"first line\r\nsecond \u0101 line\r\n");
  CopyObjectToRecord(&ds, ds.Defs, ObjectRef(in), ds.ActiveBuffer());
  TNoted out;
  CopyRecordToObject(&ds, ObjectRef(out), ds.ActiveBuffer());
  EXPECT_EQ(out.Lines.GetText(), in.Lines.GetText());
  EXPECT_EQ(out.Lines.Count(), 2);
  ds.Cancel();
}

}  // namespace
}  // namespace ledgora
