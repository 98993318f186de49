// Field values through the cursor: the dataset's value format for each stored type, empty
// tests, fixed and linked text, and packed dates outside their years.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZvCursor.h"
#include "ZvEngineFixture.h"
#include "uDateUtils.h"
#include "uException.h"

namespace ledgora::test {
namespace {

class CursorFields : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"Plain", zvString, FieldSpec().Size(6));
    AddField(fields, u"Fixed", zvString, FieldSpec().Size(6).Attributes({faFixed}));
    AddField(fields, u"Link", zvString, FieldSpec().Size(6).Attributes({faLink}));
    AddField(fields, u"Time", zvTime);
    AddField(fields, u"Flag", zvBool);
    AddField(fields, u"Packed", zvDosDate);
    AddField(fields, u"Count", zvLong);
    AddIndex(indexes, u"Plain", u"Plain");
    TzvCreateOptions o;
    o.DataLevel = 13;
    const String path = Path("fields.dat");
    CreateTableFiles(path, fields, indexes, o);
    FShared = Open(path);
    FShared->AddRef(nullptr);
    FCursor = std::make_unique<TzvCursor>(FShared.get());
    FCursor->InitCursor();
    FRec.assign(FShared->FDfltBuffer.begin(), FShared->FDfltBuffer.end());
    FRec.resize(FShared->FRecBufSize, 0);
  }
  void TearDown() override {
    FCursor.reset();
    FShared.reset();
    EngineFixture::TearDown();
  }
  Integer No(const char16_t* Name) {
    const TzvFieldDef* d = FShared->FFieldDefs->FieldByName(Name);
    for (Integer i = 0;; ++i)
      if (FShared->FFieldDefs->GetItem(i) == d) return i + 1;
  }
  std::string Stored(const char16_t* Name) {
    const TzvFieldDef* d = FShared->FFieldDefs->FieldByName(Name);
    return std::string(reinterpret_cast<const char*>(FRec.data() + d->FOffset), static_cast<size_t>(d->FDataSize));
  }
  std::string GetText(const char16_t* Name, bool* NotEmpty = nullptr) {
    char out[64] = {};
    const bool r = FCursor->GetField(FRec.data(), No(Name), out);
    if (NotEmpty) *NotEmpty = r;
    return out;
  }

  SharedPtr FShared;
  std::unique_ptr<TzvCursor> FCursor;
  std::vector<Byte> FRec;
};

TEST_F(CursorFields, TextIsStoredPaddedAlignedOrUpperCasedAndReadBackTrimmed) {
  struct Case {
    const char16_t* Field;
    bool Suppress;
    const char* Value;
    std::string Stored;
    const char* Read;
  };
  const Case cases[] = {
      {u"Plain", false, "ab", "ab    ", "ab"},  {u"Plain", false, " a b", " a b  ", " a b"},
      {u"Fixed", false, "ab", "    ab", "ab"},  {u"Link", false, "ab1", "AB1   ", "AB1"},
      {u"Link", true, "ab1", "ab1   ", "ab1"},  {u"Plain", false, "abcdefgh", "abcdef", "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Value) + (c.Suppress ? " suppressed" : ""));
    FCursor->FSuppressUpper = c.Suppress;
    FCursor->SetField(FRec.data(), No(c.Field), c.Value);
    EXPECT_EQ(Stored(c.Field), c.Stored);
    bool notEmpty = false;
    EXPECT_EQ(GetText(c.Field, &notEmpty), c.Read);
    EXPECT_TRUE(notEmpty);
    EXPECT_TRUE(FCursor->GetField(FRec.data(), No(c.Field), nullptr));
  }
  FCursor->SetField(FRec.data(), No(u"Plain"), nullptr);
  bool notEmpty = true;
  EXPECT_EQ(GetText(u"Plain", &notEmpty), "");
  EXPECT_FALSE(notEmpty);
  EXPECT_FALSE(FCursor->GetField(FRec.data(), No(u"Plain"), nullptr));
}

TEST_F(CursorFields, NumbersTimesAndBooleansInTheDatasetFormat) {
  const TzvFieldDef* time = FShared->FFieldDefs->FieldByName(u"Time");
  const TzvFieldDef* flag = FShared->FFieldDefs->FieldByName(u"Flag");
  Integer v = 0;
  PutI32(FRec.data() + time->FOffset, static_cast<Integer>(0x80000000));
  EXPECT_FALSE(FCursor->GetField(FRec.data(), No(u"Time"), &v));
  PutI32(FRec.data() + time->FOffset, 0);
  EXPECT_TRUE(FCursor->GetField(FRec.data(), No(u"Time"), &v));  // midnight is a time
  EXPECT_EQ(v, 0);

  struct BoolCase {
    Byte Stored;
    SmallInt Read;
  };
  for (const BoolCase& c : {BoolCase{0, 0}, BoolCase{1, -1}, BoolCase{7, -1}}) {
    SCOPED_TRACE(c.Stored);
    FRec[flag->FOffset] = c.Stored;
    SmallInt b = 5;
    EXPECT_TRUE(FCursor->GetField(FRec.data(), No(u"Flag"), &b));
    EXPECT_EQ(b, c.Read);
  }
  for (SmallInt in : {SmallInt(-1), SmallInt(2), SmallInt(0)}) {
    FCursor->SetField(FRec.data(), No(u"Flag"), &in);
    EXPECT_EQ(FRec[flag->FOffset], in != 0 ? 1 : 0);
  }
  const Integer count = -123456;
  FCursor->SetField(FRec.data(), No(u"Count"), &count);
  Integer back = 0;
  EXPECT_TRUE(FCursor->GetField(FRec.data(), No(u"Count"), &back));
  EXPECT_EQ(back, count);
}

TEST_F(CursorFields, PackedDatesKeepTheirYearsAndRefuseOthersUnchanged) {
  const Integer inside = YMDToDayNumber(2024, 2, 29);
  FCursor->SetField(FRec.data(), No(u"Packed"), &inside);
  Integer back = 0;
  EXPECT_TRUE(FCursor->GetField(FRec.data(), No(u"Packed"), &back));
  EXPECT_EQ(back, inside);
  const std::vector<Byte> before = FRec;
  for (Integer bad : {YMDToDayNumber(1979, 12, 31), YMDToDayNumber(2108, 1, 1)}) {
    SCOPED_TRACE(bad);
    try {
      FCursor->SetField(FRec.data(), No(u"Packed"), &bad);
      FAIL() << "no exception";
    } catch (const NoLogException& e) {
      const std::string m = StringToUTF8(e.Message());
      EXPECT_EQ(m.front(), '\'');
      EXPECT_NE(m.find("' is not a valid date"), std::string::npos) << m;
    }
    EXPECT_EQ(FRec, before);
  }
  const Integer none = 0;
  FCursor->SetField(FRec.data(), No(u"Packed"), &none);
  EXPECT_FALSE(FCursor->GetField(FRec.data(), No(u"Packed"), &back));
}

TEST_F(CursorFields, IndexDescriptionFollowsTheActiveIndex) {
  TnIndexDesc d;
  FCursor->GetIndexDesc(d);
  EXPECT_EQ(d.FKeySize, 0);
  FCursor->SwitchToIndex(u"Plain");
  FCursor->GetIndexDesc(d);
  EXPECT_EQ(d.FKeySize, 6);
  EXPECT_EQ(d.FFieldCount, 1);
}

}  // namespace
}  // namespace ledgora::test
