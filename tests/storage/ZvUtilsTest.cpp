#include "ZvUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Exception.h"
#include "File.h"
#include "Strings.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

TKeyString K(std::initializer_list<int> Bytes) {
  TKeyString k;
  for (int b : Bytes) k.push_back(static_cast<char>(b));
  return k;
}

TEST(ZvUtils, NamesAndCodes) {
  EXPECT_TRUE(IsCustomName(u"Z_X"));
  EXPECT_TRUE(IsCustomName(u"Z_"));
  EXPECT_FALSE(IsCustomName(u"Z"));
  EXPECT_FALSE(IsCustomName(u"z_x"));
  EXPECT_TRUE(IsCustomDomain(u"Custom U"));
  EXPECT_FALSE(IsCustomDomain(u"Custom X"));
  EXPECT_TRUE(IsSubModuleCode(u"S.A"));
  EXPECT_FALSE(IsSubModuleCode(u"S."));
  EXPECT_EQ(TableModuleCode(u"GSTRATE"), u"CO");
  EXPECT_EQ(TableModuleCode(u"GLACCT"), u"GL");
  EXPECT_EQ(NormaliseFieldName(u"Record Sequence Number  "), u"Rec Sequ No");
  EXPECT_EQ(DomainKeyFieldName(u"Customer"), u"");
  SetDomainKeyFieldResolver([](const String& D) { return D == u"Customer" ? String(u"CustomerCode") : String(); });
  EXPECT_EQ(DomainKeyFieldName(u"Customer"), u"CustomerCode");
  SetDomainKeyFieldResolver(nullptr);
}

TEST(ZvUtils, RecordNumberOrder) {
  EXPECT_EQ(CompareRecNos(5, -2), -1);
  EXPECT_EQ(CompareRecNos(-2, -4), -1);
  EXPECT_EQ(CompareRecNos(-1, 7), 1);
  EXPECT_EQ(CompareRecNos(7, 7), 0);
  EXPECT_EQ(CompareRecNos(2147483647, static_cast<Integer>(0x80000000)), -1);
  EXPECT_EQ(CompareRecNos(static_cast<Integer>(0x80000000), -1), -1);
  EXPECT_EQ(SurrogateOrder(static_cast<Integer>(0x80000000)), 0x80000000ULL);  // no overflow
  EXPECT_EQ(TempNumber(1), -2);
  EXPECT_EQ(TempNumber(3), -4);
  EXPECT_TRUE(IsTempSurrogate(-2));
  EXPECT_FALSE(IsTempSurrogate(-1));
  EXPECT_TRUE(IsFreeMark(0));
  EXPECT_TRUE(IsFreeMark(static_cast<Integer>(0xFFFD0000)));
  EXPECT_FALSE(IsFreeMark(-1));
  EXPECT_TRUE(IsCorruptMark(static_cast<Integer>(0xFFFDFFFF)));
  EXPECT_TRUE(IsDamageMark(static_cast<Integer>(0xFFFD0001)));
  EXPECT_FALSE(IsDamageMark(-1));
}

TEST(ZvUtils, KeysAndRanges) {
  EXPECT_EQ(IncKeyString(K({0x41, 0xFF, 0xFF})), K({0x42, 0x00, 0x00}));
  EXPECT_EQ(DecKeyString(K({0x42, 0x00})), K({0x41, 0xFF}));
  EXPECT_EQ(IncKeyString(K({0xFF, 0xFF})), K({0xFF, 0xFF}));
  EXPECT_EQ(DecKeyString(K({0, 0})), K({0, 0}));
  EXPECT_EQ(IncKeyString(TKeyString()), TKeyString());
  TzvRange r{K({0x41, 0x42}), TKeyString()};
  EXPECT_TRUE(r.InRange(K({0x41, 0x42, 0x5A})));
  EXPECT_TRUE(r.InRange(K({0x41, 0x43})));
  EXPECT_FALSE(r.InRange(K({0x41, 0x41})));
  TzvRange e{TKeyString(), K({0x41, 0x42})};
  EXPECT_TRUE(e.InRange(K({0x41, 0x42, 0x5A})));
  EXPECT_FALSE(e.InRange(K({0x41, 0x43})));
  EXPECT_TRUE(TzvRange{}.InRange(K({1})));
  EXPECT_EQ(CalcNodeOrder(1018, 10), 57);
  EXPECT_THROW(CalcNodeOrder(1018, 0), EAssertionFailed);
  EXPECT_EQ(PadRightA("ab", 4, '.'), AnsiString("ab.."));
  EXPECT_EQ(PadRightA("abcdef", 4), AnsiString("abcdef"));
}

TEST(ZvUtils, DefaultValues) {
  Byte buf[32];
  StoreDefaultValue(0, 5, u"ab", buf);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "ab   ");
  StoreDefaultValue(4, 0, u" -12x", buf);
  EXPECT_EQ(static_cast<SmallInt>(GetU16(buf)), -12);
  StoreDefaultValue(5, 0, u"70000", buf);
  EXPECT_EQ(GetI32(buf), 70000);
  StoreDefaultValue(7, 0, u"y", buf);
  EXPECT_EQ(buf[0], 1);
  StoreDefaultValue(7, 0, u"yes", buf);
  EXPECT_EQ(buf[0], 0);
  StoreDefaultValue(6, 0, u"2.5", buf);
  double d;
  std::memcpy(&d, buf, 8);
  EXPECT_EQ(d, 2.5);
  StoreDefaultValue(12, 0, u"-3", buf);
  Int64 h;
  std::memcpy(&h, buf, 8);
  EXPECT_EQ(h, -3);
  StoreDefaultValue(16, 3, u"A", buf);
  EXPECT_EQ(GetU16(buf), u'A');
  EXPECT_EQ(GetU16(buf + 4), u' ');
  std::memset(buf, 0xAA, sizeof buf);
  StoreDefaultValue(19, 0, u"123", buf);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], 0);
  EXPECT_EQ(buf[8], 0xAA);
  EXPECT_EQ(SizeInKB(1025), 2);
}

TEST(ZvUtils, Base64Integers) {
  EXPECT_EQ(EncodeInt24(1), u"AQAA");
  EXPECT_EQ(DecodeInt24(u"AQAA"), 1);
  EXPECT_EQ(DecodeInt24(EncodeInt24(0xABCDEF)), 0xABCDEF);
  EXPECT_EQ(DecodeInt24(EncodeInt24(-1)), 0xFFFFFF);
  EXPECT_EQ(EncodeInt64(1).size(), 12u);
  EXPECT_THROW(DecodeInt24(u"A"), EConvertError);
}

TEST(ZvUtils, IndexFileNames) {
  EXPECT_EQ(IndexExtOf(u".LDB", u".IDX"), u".LNX");
  EXPECT_EQ(IndexExtOf(u".ldb", u".IDX"), u".lNX");
  EXPECT_EQ(IndexExtOf(u".DAT", u".IDX"), u".IDX");
  EXPECT_EQ(IndexFileName(u"/data/GLACCT.LDB", u".IDX"), u"/data/GLACCT.LNX");
  EXPECT_EQ(IndexFileName(u"/data/GLACCT.DAT", u".IDX"), u"/data/GLACCT.IDX");
  EXPECT_EQ(IndexFileName(u"/da.ta/GLACCT", u".IDX"), u"/da.ta/GLACCT.IDX");
}

TEST(ZvUtils, DataFileGeneration) {
  test::TempFolder temp("zvutils");
  const String dir = UTF8ToString(temp.Path());
  const String name = dir + u"/T.DAT";
  EXPECT_EQ(DataFileGeneration(name), 0);  // missing
  TzvFileHead8 head;
  head.Signature = "LDAT";
  head.Version = "080H";
  head.SchemaVersion = 8;
  head.Generation = 3;
  Byte buf[16];
  head.Encode(buf);
  THandle h = FileCreate(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_EQ(FileWriteAt(h, 0, buf, 16), 16);
  FileClose(h);
  EXPECT_EQ(DataFileGeneration(name), 8 * 256 + 3);
  head.SchemaVersion = 5;
  head.Encode(buf);
  h = FileCreate(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  FileWriteAt(h, 0, buf, 10);  // short file
  FileClose(h);
  EXPECT_EQ(DataFileGeneration(name), 0);
  FileDelete(name);
}

}  // namespace
}  // namespace ledgora
