#include "ZvFileFormat.h"
#include "HexText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace ledgora {
namespace {

using test::Hex;

const Byte* B(const std::string& S) { return reinterpret_cast<const Byte*>(S.data()); }

TzvSchema SampleSchema() {
  TzvSchema s;
  TzvSchemaField code;
  code.FieldName = "CODE";
  code.DisplayName = "Code";
  code.DataType = 0;
  code.Domain = "Code";
  code.Size = 8;
  code.Attributes = 1 << 2;
  TzvSchemaField amount;
  amount.FieldName = "AMOUNT";
  amount.DisplayName = "AMOUNT";
  amount.DataType = 6;
  amount.Domain = "Amount";
  amount.Related = "CURRENCY";
  amount.Size = 8;
  amount.ExAttributes = kzvaDefaultBit | kzvaEncryptedBit;
  amount.Heat = 3;
  amount.Default = std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);  // 1.0
  s.Fields = {code, amount};
  TzvSchemaIndex byCode;
  byCode.Name = "BYCODE";
  byCode.Options = 1 | 2;
  byCode.FieldNos = {1};
  s.Indexes = {byCode};
  return s;
}

TEST(ZvFileFormat, FileHeadGoldenBytes) {
  TzvFileHead8 h;
  h.Signature = "LDAT";
  h.Version = "080H";
  h.SchemaVersion = 8;
  h.SchemaSize = 0x1234;
  h.SchemaCrc = 0xBEEF;
  h.Generation = 2;
  h.AESKeyNo = 1;
  Byte buf[16];
  h.Encode(buf);
  EXPECT_EQ(Hex(buf, 16), "4c44415430383048083412efbe020100");
  const TzvFileHead8 back = TzvFileHead8::Decode(buf);
  EXPECT_EQ(back.Signature, AnsiString("LDAT"));
  EXPECT_EQ(back.SchemaSize, 0x1234);
  EXPECT_EQ(back.AESKeyNo, 1);
  EXPECT_EQ(DataLevelOfHead(back), 13);
  EXPECT_EQ(DataHeadOffset(8), 24u);
  EXPECT_EQ(DataHeadOffset(7), 16u);
}

TEST(ZvFileFormat, HeadsRoundTripAndGolden) {
  TzvKeySig sig{-2, 0x1122, 0x3344};
  Byte buf[32];
  sig.Encode(buf);
  EXPECT_EQ(Hex(buf, 8), "feffffff22114433");
  EXPECT_EQ(TzvKeySig::Decode(buf), sig);

  TzvDataHead8 d{5, 9, 7, 100, 1, 2};
  std::memset(buf, 0xAA, sizeof buf);
  d.Encode(buf);
  EXPECT_EQ(Hex(buf, 32), "05000000090000000700000064000000010000000200000000000000" "00000000");
  EXPECT_EQ(TzvDataHead8::Decode(buf), d);

  Word schemaSize = 0;
  d.Encode7(buf, 77);
  const TzvDataHead8 d7 = TzvDataHead8::Decode7(buf, schemaSize);
  EXPECT_EQ(schemaSize, 77);
  EXPECT_EQ(d7.NumRecs, 5);
  EXPECT_EQ(d7.AutoRec, 0);

  TzvKeyHead8 k;
  k.Signature = "LKEY";
  k.SchemaVersion = 2;
  k.NumTrees = 3;
  k.LastNode = 40;
  k.FreeNode = 12;
  k.NodeSize = 1024;
  k.Encode(buf);
  EXPECT_EQ(Hex(buf, 17), "4c4b455902030028000000" "0c0000000004");
  EXPECT_EQ(TzvKeyHead8::Decode(buf), k);
  EXPECT_EQ(KeyLevelOfHead(k), 11);

  TzvTreeHead t{17, 12, 60, 1, 0, 99};
  t.Encode(buf);
  EXPECT_EQ(Hex(buf, 14), "110000000c003c000100" "63000000");
  EXPECT_EQ(TzvTreeHead::Decode(buf), t);
  EXPECT_EQ(TreeHeadOffset(11, 1), 17u);
  EXPECT_EQ(TreeHeadOffset(7, 3), 14u + 28u);
}

TEST(ZvFileFormat, SchemaRoundTripAtEveryVersion) {
  const TzvSchema s = SampleSchema();
  for (int version = 2; version <= 8; ++version) {
    SCOPED_TRACE(version);
    const std::string block = EncodeSchema(s, version);
    TzvSchema back = DecodeSchema(B(block), block.size(), version);
    ASSERT_EQ(back.Fields.size(), 2u);
    EXPECT_EQ(back.Fields[0].FieldName, AnsiString("Code"));  // one stored text serves both names
    EXPECT_EQ(back.Fields[1].Related, version >= 4 ? AnsiString("CURRENCY") : AnsiString());
    EXPECT_EQ(back.Fields[1].Heat, version >= 5 ? 3 : 0);
    EXPECT_EQ(back.Fields[1].Default, version >= 6 ? s.Fields[1].Default : std::string());
    EXPECT_EQ(back.Indexes, s.Indexes);
  }
  // Version 3 entry: no related field, one-byte extended set, no heat.
  EXPECT_EQ(EncodeSchema(s, 3).size(), 2u + 2 * (40 + 1 + 40 + 2 + 1 + 1) + 2 + (40 + 1 + 1 + 12 + 1 + 30));
  // Version 6 with the default bit carries the stored default behind the heat byte.
  const std::string v6 = EncodeSchema(s, 6);
  const size_t second = 2 + (40 + 1 + 40 + 40 + 2 + 1 + 4 + 1);
  EXPECT_EQ(v6.substr(second + 40 + 1 + 40 + 40 + 2 + 1 + 4 + 1, 8), s.Fields[1].Default);
}

TEST(ZvFileFormat, IndexFieldSlots) {
  TzvSchema s;
  for (int i = 0; i < 15; ++i) {
    TzvSchemaField f;
    f.FieldName = AnsiString("F") + AnsiString(std::to_string(i).c_str());
    f.DataType = 2;
    f.Size = 1;
    s.Fields.push_back(f);
  }
  TzvSchemaIndex ten, eleven;
  ten.Name = "TEN";
  eleven.Name = "ELEVEN";
  for (Word k = 1; k <= 10; ++k) ten.FieldNos.push_back(k);
  for (Word k = 1; k <= 11; ++k) eleven.FieldNos.push_back(static_cast<Word>(16 - k));
  s.Indexes = {ten, eleven};
  const std::string block = EncodeSchema(s, 8);
  const size_t fieldsEnd = 2 + 15 * (40 + 1 + 40 + 40 + 2 + 1 + 4 + 1) + 2;
  const size_t slots = 40 + 1 + 4 + 12 + 1;
  // Ten fields: 3-byte slots; eleven: 2-byte slots; both 30 bytes.
  EXPECT_EQ(GetU16(B(block) + fieldsEnd + slots + 3 * 9), 10);
  const size_t second = fieldsEnd + slots + 30;
  EXPECT_EQ(GetU16(B(block) + second + slots + 2 * 10), 5);
  EXPECT_EQ(DecodeSchema(B(block), block.size(), 8).Indexes, s.Indexes);
}

TEST(ZvFileFormat, DamagedSchemasAreRefused) {
  const std::string good = EncodeSchema(SampleSchema(), 8);
  // Every truncation is refused cleanly.
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(DecodeSchema(B(good), n, 8), EzvFormatError);
  }
  struct Case {
    const char* name;
    size_t offset;
    std::string bytes;
  };
  const size_t f2 = 2 + (40 + 1 + 40 + 40 + 2 + 1 + 4 + 1);
  const size_t ix = 2 + f2 - 2 + (40 + 1 + 40 + 40 + 2 + 1 + 4 + 1 + 8) + 2;
  const Case cases[] = {
      {"field count beyond the block", 0, std::string("\xFF\xFF", 2)},
      {"unknown field type", 2 + 40, std::string("\x17", 1)},
      {"negative extended attributes", 2 + 40 + 1 + 40 + 40 + 2 + 1, std::string("\x00\x00\x00\x80", 4)},
      {"index field count zero", ix + 40 + 1 + 4 + 12, std::string("\x00", 1)},
      {"index field count sixteen", ix + 40 + 1 + 4 + 12, std::string("\x10", 1)},
      {"index field number zero", ix + 40 + 1 + 4 + 12 + 1, std::string("\x00\x00", 2)},
      {"index field number too high", ix + 40 + 1 + 4 + 12 + 1, std::string("\x03\x00", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = good;
    bad.replace(c.offset, c.bytes.size(), c.bytes);
    EXPECT_THROW(DecodeSchema(B(bad), bad.size(), 8), EzvFormatError);
  }
  std::mt19937 rng(7);
  std::printf("random damage seed 7\n");
  for (int round = 0; round < 2000; ++round) {
    std::string bad = good;
    bad[rng() % bad.size()] = static_cast<char>(rng());
    try {
      DecodeSchema(B(bad), bad.size(), 8);
    } catch (const EzvFormatError&) {
    }
  }
}

TEST(ZvFileFormat, Level7Schema) {
  TzvSchema s;
  TzvSchemaField ctrl, code, price, post;
  ctrl.FieldName = ctrl.DisplayName = "NextNo";
  ctrl.DataType = 5;
  ctrl.Size = 0;
  code.DisplayName = "Account Code";
  code.FieldName = "AccountCode";
  code.DataType = 0;
  code.Size = 10;
  code.Attributes = (1 << 2) | (1 << 5);
  code.ExAttributes = kzvaHiddenBit;
  price.DisplayName = price.FieldName = "Price";
  price.DataType = 6;
  price.Size = 0;
  price.Domain = "Price";
  post.DisplayName = post.FieldName = "PostCode";
  post.DataType = 0;
  post.Size = 6;
  s.Ctrls = {ctrl};
  s.Fields = {code, price, post};
  TzvSchemaIndex ix;
  ix.Name = "RecordNumber";
  ix.Options = 2;
  ix.FieldNos = {1, 2};
  s.Indexes = {ix};
  const std::string block = EncodeSchema7(s);
  EXPECT_EQ(block.size(), 3u + 4 * 4 + 2 + 2);
  TzvSchema back = DecodeSchema7(B(block), block.size());
  const std::string names = EncodeSchema7Names(s);
  EXPECT_EQ(names.size(), Schema7NamesSize(back));
  EXPECT_EQ(DecodeSchema7Names(B(names), names.size(), back), names.size());
  EXPECT_EQ(back.Ctrls[0].FieldName, AnsiString("NextNo"));
  EXPECT_EQ(back.Fields[0].FieldName, AnsiString("AccountCode"));
  EXPECT_EQ(back.Fields[0].Domain, AnsiString("Code"));  // ends in CODE: a code with a link
  EXPECT_EQ(back.Fields[0].Attributes, (1 << 2) | (1 << 3) | (1 << 5));
  EXPECT_EQ(back.Fields[0].ExAttributes, kzvaHiddenBit);
  EXPECT_EQ(back.Fields[1].Domain, AnsiString("Price"));
  EXPECT_EQ(back.Fields[2].Domain, AnsiString());  // POSTCODE is not a code
  EXPECT_EQ(back.Indexes[0].Name, AnsiString("RecNo"));
  EXPECT_EQ(back.Indexes[0].Options, 2);
  EXPECT_EQ(back.Indexes[0].FieldNos, (std::vector<Word>{1, 2}));
  EXPECT_THROW(DecodeSchema7Names(B(names), names.size() - 1, back), EzvFormatError);
  std::string bad = block;
  bad[3 + 16 + 2] = 9;  // field number beyond the three fields
  EXPECT_THROW(DecodeSchema7(B(bad), bad.size()), EzvFormatError);
}

TEST(ZvFileFormat, StoredValueSizes) {
  const struct {
    Byte type;
    Word size;
    size_t stored;
  } rows[] = {{0, 30, 30}, {1, 0, 2}, {6, 0, 8}, {12, 0, 8}, {13, 10, 14}, {16, 10, 20},
              {17, 5, 5},  {18, 5, 7}, {19, 0, 8}, {21, 4, 8}, {22, 0, 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.type));
    EXPECT_EQ(StoredValueSize(r.type, r.size), r.stored);
  }
  EXPECT_THROW(StoredValueSize(23, 0), EzvFormatError);
}

TEST(ZvFileFormat, NodesAndNames) {
  Byte n7[512], n8[kzvNode7MemSize], again[512];
  for (int i = 0; i < 512; ++i) n7[i] = static_cast<Byte>(i * 3);
  n7[0] = 4;
  n7[1] = 9;
  Node7ToNode8(n7, n8);
  EXPECT_EQ(GetU16(n8), 0);
  EXPECT_EQ(n8[2], 4);
  EXPECT_EQ(n8[3], 0);
  EXPECT_EQ(GetU16(n8 + 4), 9);
  Node8ToNode7(n8, again);
  EXPECT_EQ(std::memcmp(n7, again, 512), 0);

  Byte freeNode[8];
  EncodeFreeNode(freeNode, 33);
  EXPECT_TRUE(IsFreeNode(freeNode));
  EXPECT_EQ(FreeNodeNext(freeNode), 33);

  EXPECT_EQ(NewNodeSize(7), 512);
  EXPECT_EQ(NewNodeSize(8), 4096);
  EXPECT_EQ(NewNodeSize(11), 1024);

  TzvFileHead8 h;
  h.Signature = "XDAT";
  EXPECT_EQ(DataLevelOfHead(h), 0);
  h.Signature = "MDAT";
  EXPECT_EQ(DataLevelOfHead(h), 7);
  TzvKeyHead8 k;
  k.Signature = "LKEY";
  k.SchemaVersion = 3;
  EXPECT_EQ(KeyLevelOfHead(k), 0);
}

}  // namespace
}  // namespace ledgora
