#include "nField.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "Strings.h"

#include "DateTime.h"
#include "RowDataSet.h"
#include "Stream.h"
#include "StringList.h"
#include "nBinaryFields.h"
#include "nDatasetServices.h"
#include "nFieldDefs.h"
#include "nDateFields.h"
#include "nStringFields.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

TEST(TnField, LayoutCustomNamesAndOneLetterCodes) {
  TRowDataSet ds;
  auto* code = ds.Add<TnStringField>(u"Code", 5);
  auto* z = ds.Add<TnStringField>(u"Z_Extra", 5);
  auto* lower = ds.Add<TnStringField>(u"z_extra2", 5);
  code->SetLabelWidth(25);
  code->SetRow(3);
  EXPECT_EQ(code->GetRow(), 3);
  EXPECT_EQ(code->GetLabelWidth(), 25);
  code->SetRow(100);
  code->SetRow(-1);
  EXPECT_EQ(code->GetRow(), 3);
  EXPECT_TRUE(z->GetCustomField());
  EXPECT_FALSE(lower->GetCustomField());
  ds.Open();
  ds.Append();
  EXPECT_EQ(code->GetAsChar(), WideChar(0));
  code->SetAsChar(u'A');
  EXPECT_EQ(code->GetAsString(), u"A");
  code->Graph = true;
  code->SetUnViewable(true);
  EXPECT_FALSE(code->GetVisible());
  EXPECT_FALSE(code->Graph);
  EXPECT_FALSE(code->GetReadAccess());
  code->SetUnViewable(false);
  EXPECT_FALSE(code->GetVisible());  // showing it again leaves it invisible
  ds.Cancel();
}

class TAvoidNulls : public TnIntegerField {
 public:
  using TnIntegerField::TnIntegerField;
  bool GetAvoidNullsInChangeEvents() const override { return true; }
};

TEST(TnField, ChangeValueRunsTheEventsAroundTheWrite) {
  TRowDataSet ds;
  auto* f = ds.Add<TAvoidNulls>(u"N");
  ds.Open();
  ds.Append();
  f->SetAsInteger(4);
  Variant seen, old;
  f->BeforeChange = [&](TField*, Variant& V) { seen = V; };
  f->AfterChange = [&](TField*, const Variant& V) { old = V; };
  f->ChangeValue(Variant::Null());
  EXPECT_EQ(VarType(seen), varInteger);
  EXPECT_EQ(f->GetAsInteger(), 0);
  EXPECT_FALSE(f->GetIsNull());
  EXPECT_EQ(old.AsInteger(), 4);
  f->BeforeChange = [](TField*, Variant& V) { V = Variant(9); };
  f->ChangeValue(Variant(1));
  EXPECT_EQ(f->GetAsInteger(), 9);
  ds.Cancel();
}

TEST(TnField, RequiredCheckAndRelatedFields) {
  TRowDataSet ds;
  auto* a = ds.Add<TnIntegerField>(u"A");
  auto* calc = ds.Add<TnIntegerField>(u"C", -1, fkCalculated);
  auto* rel = new TnStringField(&ds);
  rel->SetFieldName(u"Rel");
  a->SetRelatedField(rel);
  calc->SetRelatedField(rel);
  EXPECT_EQ(rel->AssocFields().size(), 2u);
  ds.Open();
  ds.Append();
  EXPECT_THROW(a->CheckRequired(), FieldException);
  a->SetReadOnly(true);
  EXPECT_NO_THROW(a->CheckRequired());
  EXPECT_NO_THROW(calc->CheckRequired());
  ds.Cancel();
  ds.Close();
  delete rel;
  EXPECT_EQ(a->GetRelatedField(), nullptr);
  EXPECT_EQ(calc->GetRelatedField(), nullptr);
}

TEST(TnStringField, TrimmingTruncationAndConversions) {
  TRowDataSet ds;
  auto* s = ds.Add<TnStringField>(u"S", 20);
  auto* w = ds.Add<TnWideStringField>(u"W", 4);
  ds.Open();
  ds.Append();
  struct Case {
    const char16_t* In;
    bool Null;
    const char16_t* Out;
  } cases[] = {{u"AB  ", false, u"AB"},
               {u"   ", true, u""},
               {u"AB\t", false, u"AB\t"},
               {u"123456789012345678901234567890", false, u"12345678901234567890"}};
  for (const Case& c : cases) {
    s->SetAsString(c.In);
    EXPECT_EQ(s->GetIsNull(), c.Null);
    EXPECT_EQ(s->GetAsString(), String(c.Out));
  }
  s->SetAsString(u"yes");
  EXPECT_TRUE(s->GetAsBoolean());
  s->SetAsString(u"True");
  EXPECT_FALSE(s->GetAsBoolean());
  s->SetAsString(u"caf\u00E9");
  EXPECT_EQ(VarType(s->GetAsVariant()), varString);
  EXPECT_EQ(s->GetAsString(), u"caf\u00E9");
  w->SetAsString(u"\u0101bcdef");
  EXPECT_EQ(w->GetAsString(), u"\u0101bcd");
  EXPECT_EQ(VarType(w->GetAsVariant()), varUString);
  EXPECT_THROW(s->SetSize(0), EDatabaseError);
  ds.Cancel();
}

TEST(TnStringField, StrictCharactersOfADomain) {
  TDatasetServices& services = DatasetServices();
  services.DomainHasValidCharsHook = [](StringView D) { return D == u"IC Lot No"; };
  services.DomainValidCharsHook = [](StringView) { return String(u"- "); };
  TRowDataSet ds;
  auto* plain = ds.Add<TnStringField>(u"Lot", 10);
  auto* upper = ds.Add<TnUpperField>(u"LotU", 10);
  for (TnStringField* f : {plain, static_cast<TnStringField*>(upper)}) {
    f->SetDomainName(u"IC Lot No");
    f->SetStrictValidation(true);
  }
  ds.Open();
  ds.Append();
  plain->SetAsString(u"A-1");
  try {
    plain->SetAsString(u"a-1");
    FAIL();
  } catch (const ETrackingFieldException& e) {
    EXPECT_EQ(e.Message(), u"The Value \"a-1\" contains characters not valid for Lot");
  }
  upper->SetAsString(u"a-1");
  EXPECT_EQ(upper->GetAsString(), u"A-1");
  // A blank converts to null for a plain field and never joins its strict set.
  EXPECT_FALSE(plain->IsValidValue(u"A 1"));
  EXPECT_TRUE(upper->IsValidValue(u"A 1"));
  ds.Cancel();
  services.DomainHasValidCharsHook = nullptr;
  services.DomainValidCharsHook = nullptr;
}

TEST(BooleanAndDateFields, TextsStorageAndNull) {
  TRowDataSet ds;
  auto* b = ds.Add<TnBooleanField>(u"B");
  auto* bs = ds.Add<TnBoolStrField>(u"BS");
  auto* dt = ds.Add<TnDateTimeField>(u"DT");
  auto* d = ds.Add<TnDateField>(u"D");
  auto* t = ds.Add<TnTimeField>(u"T");
  ds.Open();
  ds.Append();
  struct Case {
    const char16_t* Text;
    int Expected;  // 0 false, 1 true, -1 null
  } cases[] = {{u"N", 0}, {u"no", 0}, {u"F", 0}, {u"fal", 0}, {u"Y", 1}, {u"ye", 1}, {u"t", 1}, {u"", -1}, {u"maybe", -1}};
  for (const Case& c : cases) {
    b->SetAsString(c.Text);
    EXPECT_EQ(b->GetIsNull() ? -1 : int(b->GetAsBoolean()), c.Expected) << StringToUTF8(c.Text);
  }
  b->SetDisplayValues(u"Ja;Nein");
  b->SetAsString(u"Nein");
  EXPECT_FALSE(b->GetAsBoolean());
  EXPECT_EQ(b->GetAsString(), u"Nein");
  b->SetDisplayValues(u"On");
  b->SetAsString(u"");
  EXPECT_FALSE(b->GetIsNull());
  EXPECT_FALSE(b->GetAsBoolean());
  bs->SetAsBoolean(true);
  EXPECT_EQ(ds.ActiveBuffer()[4], 'Y');
  ds.ActiveBuffer()[4] = 'X';
  EXPECT_FALSE(bs->GetAsBoolean());
  EXPECT_FALSE(bs->GetIsNull());

  dt->SetAsDateTime(0);
  EXPECT_TRUE(dt->GetIsNull());
  t->SetAsDateTime(0);
  EXPECT_FALSE(t->GetIsNull());
  t->UseSeconds = false;
  t->SetAsDateTime(EncodeTime(10, 15, 42, 0));
  EXPECT_EQ(t->GetAsDateTime(), EncodeTime(10, 15, 0, 0));
  const TDateTime day = EncodeDate(2024, 2, 29);
  d->SetAsDateTime(day);
  Integer stored;
  std::memcpy(&stored, ds.ActiveBuffer() + 16, 4);
  EXPECT_EQ(stored, 693594 + static_cast<Integer>(day));  // day number, 0001-01-01 = 1
  EXPECT_EQ(d->GetAsDateTime(), day);
  dt->SetAsDateTime(day + 0.5);
  double ms;
  std::memcpy(&ms, ds.ActiveBuffer() + 7, 8);
  EXPECT_EQ(ms, (693594.0 + 45351) * 86400000.0 + 43200000.0);
  EXPECT_EQ(dt->GetAsDateTime(), day + 0.5);
  ds.Cancel();
}

TEST(BinaryFields, BytesBcdAndBlobs) {
  TRowDataSet ds;
  auto* bytes = ds.Add<TnBytesField>(u"Bytes", 16);
  auto* bcd = ds.Add<TnBCDField>(u"Bcd");
  auto* memo = ds.Add<TnMemoField>(u"Memo");
  ds.Open();
  ds.Append();
  bytes->SetAsString(u"abcd");
  const Byte* slot = ds.ActiveBuffer() + 1;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot), 4), std::string("a\0b\0", 4));
  EXPECT_EQ(slot[4], 0);
  bcd->SetAsFloat(1.23456);
  EXPECT_EQ(bcd->GetAsCurrency().Raw(), 12346);
  bcd->SetAsFloat(12.5);
  EXPECT_EQ(bcd->GetDisplayText(), u"12.5");
  bcd->SetCurrency(true);
  EXPECT_EQ(bcd->GetDisplayText(), u"$12.50");
  bcd->SetAsFloat(-0.0001);
  EXPECT_EQ(bcd->GetAsCurrency().Raw(), -1);
  memo->SetAsString(u"abc");
  EXPECT_EQ(memo->GetBlobSize(), 6);
  EXPECT_EQ(memo->GetAsString(), u"abc");
  ds.Post();
  EXPECT_EQ(memo->GetAsString(), u"abc");
  ds.Append();
  ds.Post();
  // Modified belongs to the record it was set on: a grid's ring shows the move.
  TnDataSource src;
  src.SetDataSet(&ds);
  TDataLink grid;
  grid.SetBufferCount(5);
  grid.SetDataSource(&src);
  ds.First();
  memo->SetModified(true);
  EXPECT_TRUE(memo->GetModified());
  ds.Next();
  EXPECT_FALSE(memo->GetModified());
  grid.SetDataSource(nullptr);
  // Files go through the blob stream whole.
  char dir[] = "/tmp/blobfieldXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const String file = UTF8ToString(std::string(dir) + "/memo.bin");
  ds.First();
  memo->SaveToFile(file);
  ds.Next();
  ds.Edit();
  memo->LoadFromFile(file);
  EXPECT_EQ(memo->GetAsString(), u"abc");
  ds.Cancel();
  std::remove((std::string(dir) + "/memo.bin").c_str());
  rmdir(dir);
}


// A dataset of the business layer that stores everything with its forms, or no origins.
class TStoringDataSet : public TRowDataSet {
 public:
  bool Bypass = false;
  bool Origins = true;
  bool GetBypassStored() const override { return Bypass; }
  bool IsFieldOriginStored() const override { return Origins; }
};

TEST(TnField, LabelsAndOriginsAreStoredOnlyWhereNothingElseGivesThem) {
  TStoringDataSet ds;
  auto* code = ds.Add<TnStringField>(u"Code", 5);
  auto* calc = ds.Add<TnStringField>(u"Calc", 5, fkCalculated);
  // the label: not when the field name or the dictionary's caption already gives it
  EXPECT_FALSE(code->IsDisplayLabelStored());
  code->SetDisplayLabel(u"Code");
  EXPECT_FALSE(code->IsDisplayLabelStored());
  code->SetDisplayLabel(u"Item code");
  EXPECT_TRUE(code->IsDisplayLabelStored());
  code->MetaDisplayLabel = u"Item code";
  EXPECT_FALSE(code->IsDisplayLabelStored());
  ds.Bypass = true;
  EXPECT_TRUE(code->IsDisplayLabelStored());
  // the origin: asked of the dataset for data fields only
  EXPECT_TRUE(code->IsOriginStored());
  ds.Origins = false;
  EXPECT_FALSE(code->IsOriginStored());
  EXPECT_TRUE(calc->IsOriginStored());
  TnStringField loose(nullptr);
  EXPECT_TRUE(loose.IsOriginStored());
  loose.SetFieldName(u"Loose");
  EXPECT_FALSE(loose.IsDisplayLabelStored());
}

TEST(TnStringField, DisplayTextGoesThroughTheEditMask) {
  TRowDataSet ds;
  auto* phone = ds.Add<TnStringField>(u"Phone", 8);
  auto* wide = ds.Add<TnWideStringField>(u"Part", 6);
  phone->SetEditMask(u"000-0000;0;_");
  wide->SetEditMask(u">LL-00;1;_");
  ds.Open();
  ds.Append();
  phone->SetAsString(u"5551234");
  wide->SetAsString(u"ab-12");
  EXPECT_EQ(phone->GetDisplayText(), u"555-1234");
  EXPECT_EQ(phone->GetText(), u"5551234");  // editing text is the stored value
  EXPECT_EQ(phone->GetAsString(), u"5551234");
  EXPECT_EQ(wide->GetDisplayText(), u"AB-12");
  ds.Cancel();
}

TEST(BinaryFields, BlobsAssignFromFieldsAndStringLists) {
  TRowDataSet ds;
  auto* memo = ds.Add<TnMemoField>(u"Memo");
  auto* copy = ds.Add<TnMemoField>(u"Copy");
  auto* qty = ds.Add<TnIntegerField>(u"Qty");
  ds.Open();
  ds.Append();
  TStringList lines;
  lines.Add(u"first");
  lines.Add(u"");
  lines.Add(u"th\u00e9rd");
  memo->Assign(lines);
  TStringList back;
  back.Add(u"stale");
  memo->AssignTo(back);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back[0], u"first");
  EXPECT_EQ(back[1], u"");
  EXPECT_EQ(back[2], u"th\u00e9rd");
  copy->Assign(memo);
  EXPECT_EQ(copy->GetAsString(), memo->GetAsString());
  qty->SetAsInteger(42);
  copy->Assign(qty);
  EXPECT_EQ(copy->GetAsString(), u"42");
  copy->Assign(static_cast<TField*>(nullptr));
  EXPECT_EQ(copy->GetBlobSize(), 0);
  TStringList empty;
  memo->Assign(empty);
  memo->AssignTo(back);
  EXPECT_EQ(back.Count(), 0);
  ds.Cancel();
}

}  // namespace
}  // namespace ledgora
