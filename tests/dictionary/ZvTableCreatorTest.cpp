#include "ZvTableCreator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "File.h"
#include "SchemaBuilder.h"
#include "Strings.h"
#include "uChecksum.h"
#include "ZvCipher.h"
#include "ZvFieldDefs.h"
#include "ZvFileFormat.h"
#include "ZvIndexSchema.h"
#include "ZvUtils.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

using test::AddField;
using test::FieldSpec;

class TableCreator : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCipherSet(TCipherKeys::Defaults());
  }
  void TearDown() override {
    DoneCipherSet();
  }
  String Path(const char* Name) const { return UTF8ToString(FDir + "/" + Name); }
  static std::string Read(const String& Name) {
    std::ifstream in(StringToUTF8(Name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A small table: code, name, amount, count; a unique index on code and one on name+count.
  void Define(TzvFieldSchemaDefs& Fields, TzvIndexSchemaDefs& Indexes) {
    AddField(Fields, u"Code", zvString, FieldSpec().Size(8).Domain(u"Code").Attributes({faRequired, faLink}));
    AddField(Fields, u"Name", zvString, FieldSpec().Size(30));
    AddField(Fields, u"Amount", zvReal, FieldSpec().Domain(u"Amount").ExAttributes({zvaEncrypted}));
    AddField(Fields, u"Count", zvLong);
    auto* byCode = new TzvIndexSchemaDef(&Indexes, u"Code", u"Code", {ixPrimary, ixUnique}, {}, {});
    auto* byName = new TzvIndexSchemaDef(&Indexes, u"NameCount", u"Name;Count", {}, {}, {});
    byCode->UpdateIndexDesc();
    byName->UpdateIndexDesc();
  }

  test::TempFolder FTemp{"zvcreate"};

  std::string FDir = FTemp.Path();
};

TEST_F(TableCreator, EveryDataLevelReadsBack) {
  for (Integer level : {7, 8, 9, 10, 11, 12, 13}) {
    SCOPED_TRACE(level);
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    Define(fields, indexes);
    EXPECT_EQ(indexes.GetItem(1)->FIndexDesc.FKeySize, 34);
    TzvCreateOptions options;
    options.DataLevel = level;
    options.DbKey = 4242;
    options.AESKeyNo = level >= 11 ? 1 : 0;
    const String name = Path(("T" + std::to_string(level) + ".LDB").c_str());
    CreateTableFiles(name, fields, indexes, options);

    const std::string data = Read(name);
    const Byte* p = reinterpret_cast<const Byte*>(data.data());
    const TzvFileHead8 head = TzvFileHead8::Decode(p);
    EXPECT_EQ(DataLevelOfHead(head), level);
    TzvSchema schema;
    if (level == 7) {
      Word schemaSize = 0;
      const TzvDataHead8 dh = TzvDataHead8::Decode7(p + TzvDataHead8::kOffset7, schemaSize);
      EXPECT_EQ(dh, TzvDataHead8());
      const Byte* block = p + TzvDataHead8::kOffset7 + TzvDataHead8::kSize7;
      schema = DecodeSchema7(block, schemaSize);
      EXPECT_EQ(static_cast<Cardinal>(GetI32(block + schemaSize)), Pearson24(block, schemaSize));
      const size_t namesAt = TzvDataHead8::kOffset7 + TzvDataHead8::kSize7 + schemaSize + 4;
      EXPECT_EQ(namesAt + DecodeSchema7Names(p + namesAt, data.size() - namesAt, schema), data.size());
    } else {
      const size_t headAt = DataHeadOffset(head.SchemaVersion);
      EXPECT_EQ(TzvDataHead8::Decode(p + headAt), TzvDataHead8());
      std::string block = data.substr(headAt + TzvDataHead8::kSize, head.SchemaSize);
      EXPECT_EQ(headAt + TzvDataHead8::kSize + head.SchemaSize, data.size());  // no slots yet
      if (head.SchemaVersion >= 8) {
        AESDecryptBlock(reinterpret_cast<const Byte*>(block.data()), reinterpret_cast<Byte*>(block.data()),
                        block.size(), head.AESKeyNo);
        Byte sigBytes[8];
        DecryptBlock(p + TzvKeySig::kOffset, sigBytes, 8);
        const TzvKeySig sig = TzvKeySig::Decode(sigBytes);
        EXPECT_EQ(sig.DbKey, 4242);
        EXPECT_EQ(sig.SchemaCrc, head.SchemaCrc);
        EXPECT_EQ(sig.NameCrc, TableNameCrc(name));
      }
      std::string checked = block;
      if (head.SchemaVersion >= 3) checked.append(head.Signature.data(), 4);
      EXPECT_EQ(Crc16(checked.data(), checked.size(), 0x5A56), head.SchemaCrc);
      schema = DecodeSchema(reinterpret_cast<const Byte*>(block.data()), block.size(), head.SchemaVersion);
    }
    ASSERT_EQ(schema.Fields.size(), 4u);
    EXPECT_EQ(schema.Fields[2].FieldName, AnsiString("Amount"));
    EXPECT_EQ(schema.Fields[2].DataType, zvReal);
    EXPECT_EQ(schema.Fields[2].Domain, AnsiString("Amount"));
    if (level > 7) { EXPECT_EQ(schema.Fields[2].ExAttributes, 1 << zvaEncrypted); }
    ASSERT_EQ(schema.Indexes.size(), 2u);
    EXPECT_EQ(schema.Indexes[1].FieldNos, (std::vector<Word>{2, 4}));
    EXPECT_TRUE(schema.Indexes[0].Options & 2);

    const std::string index = Read(IndexFileName(name, u".IDX"));
    const Byte* q = reinterpret_cast<const Byte*>(index.data());
    const TzvKeyHead8 kh = level == 7 ? TzvKeyHead8::Decode7(q) : TzvKeyHead8::Decode(q);
    const Integer keyLevel = KeyLevelOfHead(kh);
    EXPECT_EQ(keyLevel, level <= 8 ? level : (level >= 11 ? 11 : 9));
    EXPECT_EQ(kh.NumTrees, 2);
    EXPECT_EQ(kh.LastNode, 0);
    EXPECT_EQ(index.size(), static_cast<size_t>(NewNodeSize(keyLevel)));
    const TzvTreeHead t2 = TzvTreeHead::Decode(q + TreeHeadOffset(keyLevel, 2));
    EXPECT_EQ(t2.KeySize, 34);
    EXPECT_EQ(t2.RootNode, 0);
    EXPECT_EQ(t2.Unique, 0);
    EXPECT_EQ(TzvTreeHead::Decode(q + TreeHeadOffset(keyLevel, 1)).Unique, 1);
  }
}

TEST_F(TableCreator, KeySignatureNamesTheTable) {
  EXPECT_EQ(TableNameCrc(u"/x/glacct.dat"), TableNameCrc(u"/y/GLACCT.IDX"));
  EXPECT_NE(TableNameCrc(u"/x/GLACCT.LDB"), TableNameCrc(u"/x/GLACCT.DAT"));
}

TEST_F(TableCreator, RefusesToOverwriteAndCleansUpFailures) {
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  Define(fields, indexes);
  const String name = Path("EXIST.DAT");
  CreateTableFiles(name, fields, indexes, TzvCreateOptions());
  const std::string before = Read(name);
  EXPECT_THROW(CreateTableFiles(name, fields, indexes, TzvCreateOptions()), Exception);
  EXPECT_EQ(Read(name), before);

  // A failing write leaves neither file behind.
  const String failed = Path("FAIL.DAT");
  for (Integer n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    FileFaultSet(ffWrite, n);
    EXPECT_THROW(CreateTableFiles(failed, fields, indexes, TzvCreateOptions()), Exception);
    FileFaultClear();
    String found;
    EXPECT_FALSE(FindExistingFile(failed, found));
    EXPECT_FALSE(FindExistingFile(IndexFileName(failed, u".IDX"), found));
  }
  EXPECT_THROW(CreateTableFiles(Path("missing/dir/T.DAT"), fields, indexes, TzvCreateOptions()), Exception);
}

TEST_F(TableCreator, RefusesWhatTheLevelCannotStore) {
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"Long", zvString, FieldSpec().Size(300));
  TzvCreateOptions level7;
  level7.DataLevel = 7;
  EXPECT_THROW(CreateTableFiles(Path("L7.DAT"), fields, indexes, level7), Exception);
  TzvCreateOptions badKey;
  badKey.AESKeyNo = 2;
  EXPECT_THROW(CreateTableFiles(Path("K.DAT"), fields, indexes, badKey), Exception);
  auto* huge = AddField(fields, u"Huge", zvString, FieldSpec().Size(2000));
  (void)huge;
  auto* ix = new TzvIndexSchemaDef(&indexes, u"Big", u"Huge", {}, {}, {});
  ix->UpdateIndexDesc();
  EXPECT_THROW(CreateTableFiles(Path("BIG.DAT"), fields, indexes, TzvCreateOptions()), Exception);
  String found;
  EXPECT_FALSE(FindExistingFile(Path("BIG.DAT"), found));
  auto* unknown = new TzvIndexSchemaDef(&indexes, u"Bad", u"Nope", {}, {}, {});
  EXPECT_THROW(unknown->UpdateIndexDesc(), EDatabaseError);
}

TEST_F(TableCreator, Level7ControlBlock) {
  TzvFieldSchemaDefs fields, ctrls;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"Code", zvString, FieldSpec().Size(6));
  AddField(ctrls, u"NextNo", zvLong);
  AddField(ctrls, u"Title", zvString, FieldSpec().Size(4));
  TzvCreateOptions options;
  options.DataLevel = 7;
  const String name = Path("CTRL.DAT");
  CreateTableFiles(name, fields, indexes, options, &ctrls);
  const std::string data = Read(name);
  EXPECT_EQ(data.substr(data.size() - 8), std::string("\0\0\0\0    ", 8));
  String found;
  EXPECT_FALSE(FindExistingFile(IndexFileName(name, u".IDX"), found));  // no indexes, no index file
}

}  // namespace
}  // namespace ledgora
