#include "LVDataset_Copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "DomainFields.h"
#include "ErrorText.h"
#include "LVDataset.h"
#include "RowDataSet.h"
#include "TempFolder.h"
#include "nDateFields.h"
#include "nVariantField.h"
#include "VarForEx.h"
#include "nBinaryFields.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::ErrorText;
using test::TRowDataSet;

struct Enforcement : ::testing::Test {
  bool savedEnabled = ForceDomainsEnabled;
  Byte savedMode = DomainErrorMode;
  void SetUp() override {
    InitVarForEx();
    ForceDomainsEnabled = true;
    DomainErrorMode = demRaise;
  }
  void TearDown() override {
    ForceDomainsEnabled = savedEnabled;
    DomainErrorMode = savedMode;
    ClearDomainSynonyms();
  }
};

// ---- CopyFieldValue ----

struct CopyCase {
  const char* name;
  std::function<TField*(TRowDataSet&)> source;
  std::function<TField*(TRowDataSet&)> dest;
  Variant value;  // written to the source; Null leaves it null
  bool force;
  bool userErrors;
  std::string error;   // empty: the copy succeeds
  Variant expected;    // the destination's value after a successful copy
};

template <class T>
std::function<TField*(TRowDataSet&)> Make(const char16_t* Name, Integer Size = -1,
                                          const char16_t* Domain = nullptr) {
  return [=](TRowDataSet& D) -> TField* {
    T* f = D.template Add<T>(Name, Size);
    if (Domain) f->SetDomainName(Domain);
    return f;
  };
}

TEST_F(Enforcement, CopyFieldValueAcrossKindsAndSizes) {
  RegisterDomainSynonym(u"CO User Code", u"User Code");
  const String accented = u"Cr\u00e8me br\u00fbl\u00e9e";
  const CopyCase cases[] = {
      {"string into wide of the same character size", Make<TnStringField>(u"S", 20), Make<TnWideStringField>(u"W", 20),
       Variant(accented), false, false, "", Variant(accented)},
      {"wide into string of the same character size", Make<TnWideStringField>(u"W", 20), Make<TnStringField>(u"S", 20),
       Variant(accented), false, false, "", Variant(accented)},
      {"string into a wider wide field", Make<TnStringField>(u"S", 20), Make<TnWideStringField>(u"W", 30),
       Variant(u"x"), false, false, "Field types do not match - copying Src.S (String) to Dst.W (WideString)",
       Variant()},
      {"strings of different sizes", Make<TnStringField>(u"S", 10), Make<TnStringField>(u"T", 20), Variant(u"abc"),
       false, false, "Field sizes do not match - copying Src.S (10 chars) to Dst.T (20 chars)", Variant()},
      {"strings of different sizes, user errors name plain fields", Make<TnStringField>(u"S", 10),
       Make<TnStringField>(u"T", 20), Variant(u"abc"), false, true,
       "Field sizes do not match - copying S (10 chars) to T (20 chars)", Variant()},
      {"strings of different sizes, forced", Make<TnStringField>(u"S", 10), Make<TnStringField>(u"T", 20),
       Variant(u"abc"), true, false, "", Variant(u"abc")},
      {"forced into a shorter string is cut at its size", Make<TnStringField>(u"S", 20), Make<TnStringField>(u"T", 10),
       Variant(u"ABCDEFGHIJKLMNOPQRS"), true, false, "", Variant(u"ABCDEFGHIJ")},
      {"forced into a shorter wide string is cut at its size", Make<TnWideStringField>(u"S", 20),
       Make<TnWideStringField>(u"T", 4), Variant(u"ABCDEFG"), true, false, "", Variant(u"ABCD")},
      {"integer into string, even forced", Make<TnIntegerField>(u"I"), Make<TnStringField>(u"S", 3), Variant(7), true,
       false, "Field types do not match - copying Src.I (Integer) to Dst.S (String)", Variant()},
      {"integer into string, user errors still qualified", Make<TnIntegerField>(u"I"), Make<TnStringField>(u"S", 3),
       Variant(7), true, true, "Field types do not match - copying Src.I (Integer) to Dst.S (String)", Variant()},
      {"date into date-time", Make<TnDateField>(u"D"), Make<TnDateTimeField>(u"T"), Variant::FromDate(45000), false,
       false, "Field types do not match - copying Src.D (Date) to Dst.T (DateTime)", Variant()},
      {"variant into integer", Make<TnVariantField>(u"V", 20), Make<TnIntegerField>(u"I"), Variant(5), true, false,
       "Field types do not match - copying Src.V (Variant) to Dst.I (Integer)", Variant()},
      {"amount into quantity", Make<TnAmountField>(u"Amount"), Make<TnQuantityField>(u"Qty"), Variant(2.5), false,
       false, "Field types do not match - copying Src.Amount (Amount) to Dst.Qty (Quantity)", Variant()},
      {"amount into quantity, forced", Make<TnAmountField>(u"Amount"), Make<TnQuantityField>(u"Qty"), Variant(2.5),
       true, false, "", Variant(2.5)},
      {"same domain in another case", Make<TnStringField>(u"U", 8, u"User Code"),
       Make<TnStringField>(u"V", 8, u"user code"), Variant(u"ADMIN"), false, false, "", Variant(u"ADMIN")},
      {"synonym domains", Make<TnStringField>(u"U", 8, u"CO User Code"), Make<TnStringField>(u"V", 8, u"User Code"),
       Variant(u"ADMIN"), false, false, "", Variant(u"ADMIN")},
      {"unrelated text domains", Make<TnStringField>(u"U", 8, u"CO User Code"),
       Make<TnStringField>(u"V", 8, u"Reference"), Variant(u"ADMIN"), false, false,
       "Field types do not match - copying Src.U (CO User Code) to Dst.V (Reference)", Variant()},
      {"integers skip the domain check", Make<TnIntegerField>(u"I", -1, u"Count"), Make<TnIntegerField>(u"J", -1, u"Age"),
       Variant(42), false, false, "", Variant(42)},
      {"float into money of the same size", Make<TnFloatField>(u"F"), Make<TnCurrencyField>(u"C"), Variant(1.25), false,
       false, "", Variant(1.25)},
      {"null source clears", Make<TnStringField>(u"S", 10), Make<TnStringField>(u"T", 10), Variant::Null(), false,
       false, "", Variant::Null()},
      {"null source still checked", Make<TnStringField>(u"S", 10), Make<TnStringField>(u"T", 12), Variant::Null(), false,
       false, "Field sizes do not match - copying Src.S (10 chars) to Dst.T (12 chars)", Variant()},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRowDataSet src, dst;
    src.SetName(u"Src");
    dst.SetName(u"Dst");
    TField* s = c.source(src);
    TField* d = c.dest(dst);
    src.Open();
    dst.Open();
    src.Append();
    if (!VarIsNull(c.value)) s->SetAsVariant(c.value);
    src.Post();
    dst.Append();
    d->SetAsVariant(d->GetDataType() == ftInteger ? Variant(-1) : (IsTextFieldType(d->GetDataType()) ? Variant(u"old")
                                                                                                       : Variant(-1.0)));
    const String before = d->GetAsString();
    bool noLog = false;
    const std::string message = ErrorText([&] {
      try {
        CopyFieldValue(s, d, c.userErrors, c.force);
      } catch (const NoLogException&) {
        noLog = true;
        throw;
      }
    });
    EXPECT_EQ(message, c.error);
    if (c.error.empty()) {
      if (VarIsNull(c.expected)) EXPECT_TRUE(d->GetIsNull());
      else EXPECT_EQ(d->GetAsString(), VarToStr(c.expected));
    } else {
      EXPECT_EQ(d->GetAsString(), before);  // nothing written
      const bool domainError = message.find("(Amount)") != std::string::npos ||
                               message.find("(CO User Code)") != std::string::npos;
      if (!domainError) {
        EXPECT_EQ(noLog, c.userErrors);
      }
    }
    dst.Cancel();
  }
  EXPECT_EQ(FieldBufferDepth(), 0);
}

TEST_F(Enforcement, DomainMismatchesRaiseOnlyWhileEnforced) {
  TRowDataSet src, dst;
  auto* amount = src.Add<TnAmountField>(u"Amount");
  auto* qty = dst.Add<TnQuantityField>(u"Qty");
  src.Open();
  dst.Open();
  src.Append();
  amount->SetAsFloat(3);
  dst.Append();
  EXPECT_THROW(CopyFieldValue(amount, qty), EDomainException);
  {
    ForceDomainsSuspender off;
    CopyFieldValue(amount, qty);
  }
  EXPECT_DOUBLE_EQ(qty->GetAsFloat(), 3);
  dst.SetDisableDomains(true);
  amount->SetAsFloat(4);
  CopyFieldValue(amount, qty);
  EXPECT_DOUBLE_EQ(qty->GetAsFloat(), 4);
  dst.SetDisableDomains(false);
  dst.SetForceDomains(false);
  amount->SetAsFloat(5);
  CopyFieldValue(amount, qty);
  EXPECT_DOUBLE_EQ(qty->GetAsFloat(), 5);
  dst.Cancel();
  src.Cancel();
}

TEST_F(Enforcement, FileModeLogsTheMismatchAndCopies) {
  test::TempFolder dir("copy-domains");
  InitDomainEnforcement({u"-FORCEDOMAINSFILE"}, UTF8ToString(dir.Path() + "/worker"));
  TRowDataSet src, dst;
  src.SetName(u"Src");
  dst.SetName(u"Dst");
  auto* amount = src.Add<TnAmountField>(u"Amount");
  auto* qty = dst.Add<TnQuantityField>(u"Qty");
  src.Open();
  dst.Open();
  src.Append();
  amount->SetAsFloat(7);
  dst.Append();
  CopyFieldValue(amount, qty);
  EXPECT_DOUBLE_EQ(qty->GetAsFloat(), 7);
  dst.Cancel();
  src.Cancel();
  DoneDomainEnforcement();
  std::ifstream log(dir.Path() + "/worker.domain");
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_EQ(line, "Field types do not match - copying Src.Amount (Amount) to Dst.Qty (Quantity)");
}

TEST_F(Enforcement, ForcedCopiesLeaveNoStaleBytes) {
  TRowDataSet src, dst;
  auto* wide = src.Add<TnBytesField>(u"Wide", 8);
  auto* narrow = src.Add<TnBytesField>(u"Narrow", 4);
  auto* dest = dst.Add<TnBytesField>(u"Dest", 8);
  src.Open();
  dst.Open();
  src.Append();
  const Byte full[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  const Byte part[4] = {0x11, 0x22, 0x33, 0x44};
  wide->SetData(full);
  narrow->SetData(part);
  dst.Append();
  CopyFieldValue(wide, dest, false, true);  // leaves its bytes in the scratch buffer
  CopyFieldValue(narrow, dest, false, true);
  Byte raw[8];
  ASSERT_TRUE(dest->GetData(raw));
  const Byte expected[8] = {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(raw[i], expected[i]) << "byte " << i;
  dst.Cancel();
  src.Cancel();
}

TEST(CopyByName, BlanksAndCalculatedFields) {
  TRowDataSet src, dst;
  auto* code = src.Add<TnStringField>(u"CustomerCode", 8);
  auto* name = src.Add<TnStringField>(u"Name", 8);
  auto* destCode = dst.Add<TnStringField>(u"Customer Code", 8);
  auto* destName = dst.Add<TnStringField>(u"Name", 8, fkCalculated);
  Integer calculations = 0;
  dst.OnCalcFields = [&](TDataSet*) { ++calculations; };
  src.Open();
  dst.Open();
  src.Append();
  code->SetAsString(u"C1");
  name->SetAsString(u"Acme");
  src.Post();
  dst.Append();
  CopyFieldByName(code, &dst, false, false);
  EXPECT_TRUE(destCode->GetIsNull());  // no blank-free match without user errors
  CopyFieldByName(code, &dst, true, false);
  EXPECT_EQ(destCode->GetAsString(), u"C1");
  CopyFieldsByName(&src, &dst, true, false);
  EXPECT_TRUE(destName->GetIsNull());  // calculated: only while calculating
  dst.Cancel();
  (void)calculations;
}

TEST(SetIfChanged, OnlyDifferentValuesAreWritten) {
  ResetDomainSettings();
  TRowDataSet ds;
  auto* rounded = ds.Add<TnQuantityField>(u"Rounded");  // two places
  auto* text = ds.Add<TnStringField>(u"Text", 5);
  Integer changes = 0;
  ds.Open();
  ds.Append();
  rounded->SetAsFloat(1.0);
  text->SetAsString(u"abc");
  for (TField* f : {static_cast<TField*>(rounded), static_cast<TField*>(text)})
    f->OnChange = [&changes](TField*) { ++changes; };
  SetFloatIfChanged(rounded, 1.004);  // equal at two places
  SetStringIfChanged(text, u"abc");
  SetIntegerIfChanged(rounded, 1);
  EXPECT_EQ(changes, 0);
  SetStringIfChanged(text, u"ABC");
  SetFloatIfChanged(rounded, 1.01);
  EXPECT_EQ(changes, 2);
  ds.Cancel();
}

// ---- maps and dataset copies ----

TEST(FieldMaps, PairsByNameInSourceOrder) {
  TRowDataSet src, dst;
  src.Add<TnStringField>(u"A", 4);
  src.Add<TnStringField>(u"B", 4);
  src.Add<TnIntegerField>(u"C");
  dst.Add<TnIntegerField>(u"c");
  dst.Add<TnStringField>(u"b", 4);
  dst.Add<TnStringField>(u"D", 4);
  auto* lookup = dst.Add<TnStringField>(u"A", 4, fkLookup);
  TFieldArray s, d;
  InitFieldMaps(&src, &dst, s, d);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]->GetFieldName(), u"B");
  EXPECT_EQ(d[0]->GetFieldName(), u"b");
  EXPECT_EQ(s[1]->GetFieldName(), u"C");
  EXPECT_TRUE(std::find(d.begin(), d.end(), lookup) == d.end());
  TFieldArray before = s;
  InitFieldMaps(&dst, &src, s, d);  // built maps are left alone
  EXPECT_EQ(s, before);
  ClearFieldArrays(s, d);
  InitFieldMaps(&src, &dst, s, d, [](TField* F) { return F->GetFieldName() != u"C"; });
  EXPECT_EQ(s.size(), 1u);
}

TEST(FieldMaps, CustomFieldsPairOnlyWithTheSameOrigin) {
  struct Case {
    const char16_t* sourceOrigin;
    const char16_t* destOrigin;
    bool paired;
  };
  const Case cases[] = {{u"ARCUST.Z_Region", u"APSUPP.Z_Region", false},
                        {u"ARCUST.Z_Region", u"ARCUST.Z_Region", true},
                        {u"", u"APSUPP.Z_Region", true},
                        {u"ARCUST.Z_Region", u"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.sourceOrigin) + " / " + StringToUTF8(c.destOrigin));
    TRowDataSet src, dst;
    src.Add<TnStringField>(u"Z_Region", 4)->SetOrigin(c.sourceOrigin);
    auto* d = dst.Add<TnStringField>(u"Z_Region", 4);
    d->SetOrigin(c.destOrigin);
    TFieldArray sf, df;
    InitFieldMaps(&src, &dst, sf, df);
    EXPECT_EQ(sf.size(), c.paired ? 1u : 0u);
    if (c.paired && String(c.destOrigin).empty()) {
      EXPECT_EQ(d->GetOrigin(), String(c.sourceOrigin));
    }
  }
}

TEST(FieldMaps, MismatchedMapsCopyNothing) {
  TRowDataSet src, dst;
  auto* a = src.Add<TnStringField>(u"A", 4);
  auto* b = src.Add<TnStringField>(u"B", 4);
  auto* c = src.Add<TnStringField>(u"C", 4);
  auto* x = dst.Add<TnStringField>(u"X", 4);
  auto* y = dst.Add<TnStringField>(u"Y", 8);
  src.Open();
  dst.Open();
  src.Append();
  a->SetAsString(u"a");
  b->SetAsString(u"b");
  c->SetAsString(u"c");
  dst.Append();
  EXPECT_EQ(ErrorText([&] { CopyFieldMap({a, b, c}, {x, y}); }), "Field map extent mismatch: source = 3 destination = 2");
  EXPECT_TRUE(x->GetIsNull());
  // Named source fields skip the size check; the others keep it.
  CopyFieldMapExcept({a, b}, {x, y}, {u"b"});
  EXPECT_EQ(y->GetAsString(), u"b");
  EXPECT_THROW(CopyFieldMapExcept({a, b}, {x, y}, {u"a"}), Exception);
  dst.Cancel();
  src.Cancel();
}

TEST(FieldMaps, ConvertedCopies) {
  TRowDataSet src, dst;
  auto* text = src.Add<TnStringField>(u"Text", 8);
  auto* count = src.Add<TnIntegerField>(u"Count");
  auto* price = src.Add<TnFloatField>(u"Price");
  auto* big = dst.Add<TnLargeintField>(u"Big");
  auto* flag = dst.Add<TnBooleanField>(u"Flag");
  auto* amount = dst.Add<TnFloatField>(u"Amount");
  auto* label = dst.Add<TnStringField>(u"Label", 8);
  src.Open();
  dst.Open();
  src.Append();
  text->SetAsString(u"12");
  count->SetAsInteger(5);
  price->SetAsFloat(2.5);
  dst.Append();
  CopyFieldMapConverted({text, count, price, count}, {big, flag, amount, label});
  EXPECT_EQ(big->GetAsLargeInt(), 12);
  EXPECT_TRUE(flag->GetAsBoolean());
  EXPECT_DOUBLE_EQ(amount->GetAsFloat(), 2.5);
  EXPECT_EQ(label->GetAsString(), u"5");
  text->Clear();
  CopyFieldConverted(text, big);
  EXPECT_TRUE(big->GetIsNull());
  dst.Cancel();
  src.Cancel();
}

// Rows of every common kind from a fixed seed.
void FillRandom(TRowDataSet& Src, Integer Rows, unsigned Seed) {
  std::mt19937 random(Seed);
  std::uniform_int_distribution<int> pick(0, 1000);
  for (Integer r = 0; r < Rows; ++r) {
    Src.Append();
    for (TField* f : Src.Fields()) {
      if (pick(random) < 150) continue;  // some nulls
      const int v = pick(random);
      switch (f->GetDataType()) {
        case ftString:
        case ftWideString: f->SetAsString(u"T" + IntToStr(v)); break;
        case ftInteger: f->SetAsInteger(v - 500); break;
        case ftLargeint: f->SetAsLargeInt(static_cast<Int64>(v) * 100000000LL); break;
        case ftFloat:
        case ftCurrency: f->SetAsFloat((v - 500) / 8.0); break;
        case ftDate: f->SetAsDateTime(44000 + v); break;
        case ftBoolean: f->SetAsBoolean(v % 2 == 0); break;
        default: break;
      }
    }
    Src.Post();
  }
}

std::vector<std::string> Dump(TRowDataSet& Ds) {
  std::vector<std::string> rows;
  for (Ds.First(); !Ds.Eof(); Ds.Next()) {
    std::string row;
    for (TField* f : Ds.Fields())
      row += StringToUTF8(f->GetFieldName()) + "=" + (f->GetIsNull() ? "null" : StringToUTF8(f->GetAsString())) + ";";
    rows.push_back(row);
  }
  return rows;
}

struct CopyTarget {
  TRowDataSet ds;
  explicit CopyTarget() {
    ds.Add<TnIntegerField>(u"Count");
    ds.Add<TnStringField>(u"Code", 8);
    ds.Add<TnWideStringField>(u"Name", 12);
    ds.Add<TnLargeintField>(u"Big");
    ds.Add<TnFloatField>(u"Ratio");
    ds.Add<TnAmountField>(u"Amount");
    ds.Add<TnDateField>(u"When");
    ds.Add<TnBooleanField>(u"Flag");
    ds.Add<TnStringField>(u"Extra", 4);  // no source partner: stays null
  }
};

TEST(DatasetCopy, CopyRecordsThroughAMapEqualsAFieldByFieldCopy) {
  const unsigned seed = 20261218;
  std::printf("seed %u\n", seed);
  TRowDataSet src;
  src.Add<TnStringField>(u"Code", 8);
  src.Add<TnWideStringField>(u"Name", 12);
  src.Add<TnIntegerField>(u"Count");
  src.Add<TnLargeintField>(u"Big");
  src.Add<TnFloatField>(u"Ratio");
  src.Add<TnAmountField>(u"Amount");
  src.Add<TnDateField>(u"When");
  src.Add<TnBooleanField>(u"Flag");
  src.Add<TnStringField>(u"Unmapped", 4);
  src.Open();
  FillRandom(src, 200, seed);
  src.SetRecNo(57);
  const Integer startId = src.GetRecNo();

  CopyTarget byMap, byField;
  TFieldArray sf, df;
  InitFieldMaps(&src, &byMap.ds, sf, df);
  EXPECT_EQ(sf.size(), 8u);
  Integer progress = 0;
  CopyRecords(&src, &byMap.ds, sf, df, false, [&](TComponent* Sender, bool DidWork) {
    EXPECT_EQ(Sender, &src);
    EXPECT_TRUE(DidWork);
    ++progress;
  });
  EXPECT_EQ(progress, 200);
  EXPECT_EQ(src.GetRecNo(), startId);  // back where it started

  byField.ds.Open();
  for (src.First(); !src.Eof(); src.Next()) {
    byField.ds.Append();
    for (TField* f : src.Fields())
      if (TField* d = byField.ds.FindField(f->GetFieldName())) CopyFieldValue(f, d);
    byField.ds.Post();
  }
  EXPECT_EQ(Dump(byMap.ds), Dump(byField.ds));
  ASSERT_EQ(byMap.ds.Rows.size(), 200u);
  EXPECT_EQ(FieldBufferDepth(), 0);
}

TEST(DatasetCopy, AFailingPairLeavesEarlierRecordsAndRestoresTheSource) {
  TRowDataSet src, dst;
  auto* code = src.Add<TnStringField>(u"Code", 8);
  dst.Add<TnStringField>(u"Code", 4);
  src.Open();
  for (const char16_t* c : {u"A", u"B"}) {
    src.Append();
    code->SetAsString(c);
    src.Post();
  }
  src.SetRecNo(2);
  const TFieldArray sf{code}, df{dst.FieldByName(u"Code")};
  EXPECT_THROW(CopyRecords(&src, &dst, sf, df), Exception);
  EXPECT_EQ(src.GetRecNo(), 2);
  EXPECT_EQ(dst.GetState(), dsInsert);  // the record being appended is the caller's to cancel
  dst.Cancel();
  EXPECT_EQ(dst.Rows.size(), 0u);
  EXPECT_THROW(CopyRecords(&src, &src, sf, sf), EAssertionFailed);
}

TEST(FieldArrays, EditingArrays) {
  TRowDataSet ds;
  ds.Add<TnStringField>(u"A", 4);
  ds.Add<TnIntegerField>(u"B");
  ds.Add<TnFloatField>(u"C");
  ds.Add<TnDateField>(u"D");
  TFieldArray fields;
  AddFieldsToArray(&ds, {u"A", u"B", u"C", u"D"}, fields);
  RemoveFieldFromArray(&ds, u"X", fields, false);
  EXPECT_EQ(fields.size(), 4u);
  EXPECT_EQ(ErrorText([&] { RemoveFieldFromArray(&ds, u"X", fields, true); }), "Field 'X' not found");
  RemoveFieldFromArray(&ds, u"b", fields, true);
  EXPECT_EQ(fields.size(), 3u);
  RemoveNumericFieldsFromArray(&ds, {ds.FieldByName(u"A"), ds.FieldByName(u"C"), ds.FieldByName(u"D")}, fields, true);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->GetFieldName(), u"A");
  TFieldArray typed;
  InitFieldArrayOfTypes(&ds, TFieldTypes{ftInteger, ftFloat}, typed, u"gl");
  ASSERT_EQ(typed.size(), 2u);
  EXPECT_EQ(typed[0]->GetOrigin(), u"GL.B");
  TFieldArray named;
  EXPECT_THROW(InitFieldArray(&ds, {u"A", u"Nope"}, named), Exception);
  EXPECT_TRUE(named.empty());
}

// Answers its record count, as memory tables do.
class TCounted : public TRowDataSet {
 public:
  using TRowDataSet::TRowDataSet;
  Integer GetRecordCount() override { return static_cast<Integer>(Rows.size()); }
};

TEST(FieldArrays, MappingAFieldPositionsItsTwin) {
  TCounted a, b, c;
  auto* av = a.Add<TnIntegerField>(u"V");
  auto* bv = b.Add<TnIntegerField>(u"V");
  c.Add<TnIntegerField>(u"V");
  for (TCounted* ds : {&a, &b, &c}) {
    ds->Open();
    for (Integer i = 1; i <= (ds == &c ? 2 : 3); ++i) ds->AddRecord({u"V"}, TKeyValues{Variant(i)});
  }
  a.SetRecNo(2);
  TField* ref = av;
  EXPECT_TRUE(MapFieldByName(ref, &a, &b, true));
  EXPECT_EQ(ref, bv);
  EXPECT_EQ(bv->GetAsInteger(), 2);
  ref = av;
  EXPECT_FALSE(MapFieldByArray(ref, {bv}, {av}, false));
  EXPECT_TRUE(MapFieldByArray(ref, {av}, {bv}, false));
  ref = av;
  EXPECT_THROW(MapFieldByName(ref, &a, &c, true), EAssertionFailed);  // record counts differ
}

// ---- values over arrays ----

TEST(FieldValues, AccumulateCompareAndZero) {
  InitVarForEx();
  ResetDomainSettings();
  TRowDataSet ds;
  auto* qty = ds.Add<TnIntegerField>(u"Qty");
  auto* total = ds.Add<TnIntegerField>(u"Total");
  auto* when = ds.Add<TnDateField>(u"When");
  auto* latest = ds.Add<TnDateField>(u"Latest");
  auto* a = ds.Add<TnQuantityField>(u"A");  // two places
  auto* b = ds.Add<TnQuantityField>(u"B");
  auto* amount = ds.Add<TnAmountField>(u"Amount");
  ds.Open();
  ds.Append();
  AccumulateField(qty, total);  // null source: nothing
  EXPECT_TRUE(total->GetIsNull());
  qty->SetAsInteger(3);
  AccumulateFieldMap({qty, qty}, {total, total});
  EXPECT_EQ(total->GetAsInteger(), 6);
  total->SetAsInteger(2147483647);
  EXPECT_THROW(AccumulateField(qty, total), EIntOverflow);
  when->SetAsDateTime(45000);
  AccumulateField(when, latest);
  EXPECT_EQ(latest->GetAsDateTime(), 45000);
  when->SetAsDateTime(44000);
  AccumulateField(when, latest);  // the later date stays
  EXPECT_EQ(latest->GetAsDateTime(), 45000);

  a->SetAsFloatNoRound(1.004);
  b->SetAsFloat(1.0);
  EXPECT_TRUE(FieldValuesEqual(a, b));
  a->SetAsFloatNoRound(1.006);
  EXPECT_FALSE(FieldValuesEqual(a, b));
  qty->Clear();
  total->SetAsInteger(0);
  EXPECT_TRUE(FieldValuesEqual(qty, total));
  EXPECT_FALSE(VariantsEqual(qty->GetAsVariant(), total->GetAsVariant()));
  EXPECT_FALSE(VariantsEqual(Variant(), Variant()));
  EXPECT_TRUE(VariantsEqual(Variant::Null(), Variant::Null()));

  amount->SetAsFloat(5);
  ZeroField(amount, true);
  EXPECT_DOUBLE_EQ(amount->GetAsFloat(), 5);
  amount->Clear();
  ZeroField(amount, true);
  EXPECT_FALSE(amount->GetIsNull());
  when->Clear();
  ZeroField(when, true);
  EXPECT_TRUE(when->GetIsNull());
  EXPECT_TRUE(IsFieldEmpty(amount));
  EXPECT_TRUE(AllFieldsEmpty({amount, when}));

  total->SetAsInteger(7);
  EXPECT_TRUE(FieldArrayEqualsVariant({total}, Variant(7)));
  Variant pair = Variant::CreateArray(0, 1, varVariant);
  FieldArrayToVarArray({total, amount}, pair);
  EXPECT_TRUE(FieldArrayEqualsVariant({total, amount}, pair));
  VarArrayPut(pair, 0, Variant(8));
  EXPECT_FALSE(FieldArrayEqualsVariant({total, amount}, pair));
  VarArrayToFieldArray({total, amount}, pair);
  EXPECT_EQ(total->GetAsInteger(), 8);
  ds.Cancel();
}

// ---- cloning ----

// A stand-in whose row layout follows its field objects, as a memory table builds it.
class TLayoutFromFields : public TRowDataSet {
 public:
  using TRowDataSet::TRowDataSet;

 protected:
  void InternalOpen() override {
    Defs.Clear();
    FieldDefs().Clear();
    for (TField* f : Fields()) {
      if (f->GetFieldKind() != fkData) continue;
      Defs.Add(f->GetFieldName(), f->GetDataType(), f->GetSize(), TFieldAttributes(), 0);
      FieldDefs().Add(f->GetFieldName(), f->GetDataType(), f->GetSize());
    }
    TRowDataSet::InternalOpen();
  }
};

TEST(Cloning, ClonesTakeTheClassAndSettings) {
  TRowDataSet src;
  auto* amount = src.Add<TnAmountField>(u"Amount");
  amount->SetDisplayLabel(u"Total amount");
  amount->SetOrigin(u"ARTRAN.Amount");
  auto* calc = src.Add<TnIntegerField>(u"Twice", -1, fkCalculated);
  calc->SetTransient(true);
  TField* copy = CloneField(amount, &src);
  EXPECT_EQ(copy->GetFieldName(), u"CopyOfAmount");
  EXPECT_NE(dynamic_cast<TnAmountField*>(copy), nullptr);
  EXPECT_EQ(copy->GetDisplayLabel(), u"Total amount");

  TLayoutFromFields dst;
  TField* twice = CloneField(calc, &dst);
  EXPECT_EQ(twice->GetFieldName(), u"Twice");
  EXPECT_EQ(twice->GetFieldKind(), fkData);  // a stored column of the destination
  EXPECT_FALSE(IsTransientField(twice));
}

TEST(Cloning, CopyDataSetIntoATableWithoutFields) {
  TRowDataSet src;
  auto* code = src.Add<TnStringField>(u"Code", 6);
  auto* amount = src.Add<TnAmountField>(u"Amount");
  src.Open();
  for (Integer i = 1; i <= 5; ++i) {
    src.Append();
    code->SetAsString(u"C" + IntToStr(i));
    amount->SetAsFloat(i * 1.5);
    src.Post();
  }
  src.SetRecNo(3);
  TLayoutFromFields dst;
  CopyDataSet(&src, &dst);
  EXPECT_EQ(src.GetRecNo(), 3);
  ASSERT_EQ(dst.GetFieldCount(), 2);
  EXPECT_EQ(Dump(dst).size(), 5u);
  dst.Last();
  EXPECT_EQ(dst.FieldByName(u"Code")->GetAsString(), u"C5");
  EXPECT_DOUBLE_EQ(dst.FieldByName(u"Amount")->GetAsFloat(), 7.5);
}

TEST(Cloning, CloneAllFieldsAddsOnlyMissingDataFields) {
  TRowDataSet src;
  src.Add<TnStringField>(u"Code", 6)->SetOrigin(u"ARCUST.Code");
  src.Add<TnStringField>(u"Name", 20)->SetOrigin(u"ARCUST.Name");
  src.Add<TnStringField>(u"Label", 20, fkCalculated);
  TLayoutFromFields dst;
  auto* existing = dst.Add<TnStringField>(u"Code", 6);
  CloneAllFields(&src, &dst);
  ASSERT_EQ(dst.GetFieldCount(), 2);
  EXPECT_EQ(existing->GetOrigin(), u"ARCUST.Code");
  TField* name = dst.FieldByName(u"Name");
  EXPECT_FALSE(name->GetVisible());
  EXPECT_FALSE(name->GetRequired());
  EXPECT_EQ(dst.FindField(u"Label"), nullptr);
}

// A query stand-in: the SQL layer's lookup query.
class TLookupQuery : public TRowDataSet, public ISqlFieldSource {
 public:
  using TRowDataSet::TRowDataSet;
  void UpdateFieldDefs() override {}
  bool IsLookupQuery() const override { return true; }
};

TEST(Cloning, AddedLookupFieldsTakePrefixesAndSkipExclusions) {
  TRowDataSet customers;
  customers.Add<TnStringField>(u"Code", 6);
  customers.Add<TnStringField>(u"Name", 20)->SetDisplayLabel(u"Name");
  customers.Add<TnStringField>(u"Z_Region", 4);
  TRowDataSet notAQuery;
  EXPECT_EQ(ErrorText([&] { AddFieldsLookups(&notAQuery, &customers, false, u"", u"", u"", u"", u""); }),
            "Can only Add Fields Lookups to a query");
  TLookupQuery query;
  query.SetName(u"Q");
  AddFieldsLookups(&query, &customers, false, u"CustomerCode", u"Code", u"", u"Code; Code", u"Cust");
  ASSERT_EQ(query.GetFieldCount(), 1);  // Code excluded once, Z_Region custom
  TField* name = query.Fields()[0];
  EXPECT_EQ(name->GetFieldName(), u"CustName");
  EXPECT_EQ(name->GetName(), u"QCustName");
  EXPECT_EQ(name->GetDisplayLabel(), u"Cust Name");
  EXPECT_EQ(name->LookupResultField, u"Name");
  EXPECT_EQ(name->LookupDataSet, &customers);
  EXPECT_FALSE(name->GetVisible());
  TFieldArray sf, cf;
  EXPECT_EQ(ErrorText([&] { AddFieldsCalcs(&customers, &query, sf, cf, false, u"", u""); }),
            "Can only Add Fields Calcs to Physical Table");
}

}  // namespace
}  // namespace ledgora
