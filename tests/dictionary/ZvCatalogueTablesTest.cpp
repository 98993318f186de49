// Every catalogue table of both editions made into files, opened through the engine and read
// back; the table builder's definitions from the catalogue and from the file agree.
#include "ZvTableBuilder.h"

#include <gtest/gtest.h>

#include "ZvCatalogue.h"
#include "ZvEngineFixture.h"
#include "ZvCalcs.h"
#include "ZvField.h"
#include "ZvIndexDef.h"

namespace ledgora {
namespace {

using test::ErrorOf;

class CatalogueTables : public test::EngineFixture {};

std::vector<String> KeyNames(const TnIndexDesc& Desc, const TzvFieldSchemaDefs& Fields) {
  std::vector<String> out;
  for (Word no : Desc.FFieldMap) out.push_back(Fields.GetItem(no - 1)->FFieldName);
  return out;
}

std::vector<String> Split(const String& Keys) {
  std::vector<String> out;
  size_t at = 0;
  for (;;) {
    const size_t semi = Keys.find(u';', at);
    out.push_back(Keys.substr(at, semi == String::npos ? String::npos : semi - at));
    if (semi == String::npos) return out;
    at = semi + 1;
  }
}

TEST_F(CatalogueTables, EveryTableOfBothEditionsOpensWithTheDefinitionsOfItsEntry) {
  const TzvCatalogue& c = TzvCatalogue::Default();
  for (const WideChar product : {u'H', u'Q'}) {
    const std::string folder = std::string("ed") + static_cast<char>(product);
    std::filesystem::create_directory(PathA(folder));
    for (const TzvCatalogueTable* t : c.Tables(product)) {
      SCOPED_TRACE(StringToUTF8(t->Name) + " " + static_cast<char>(product));
      const String file = CreateCatalogueTable(Path(folder), *t, product);
      test::SharedPtr s = Open(file);
      EXPECT_EQ(s->FFileHead.Version, ReleaseOfEdition(product));
      std::vector<const TzvCatalogueField*> expected;
      for (const TzvCatalogueField& f : t->Fields)
        if (f.InEdition(product)) expected.push_back(&f);
      ASSERT_EQ(s->FNumFields, static_cast<Integer>(expected.size()));
      for (Integer i = 0; i < s->FNumFields; ++i) {
        const TzvFieldDef* d = s->FFieldDefs->GetItem(i);
        const TzvCatalogueField& f = *expected[static_cast<size_t>(i)];
        SCOPED_TRACE(StringToUTF8(f.Name));
        EXPECT_EQ(d->FFieldName, f.Name);
        EXPECT_EQ(d->FDataType, f.DataType);
        EXPECT_EQ(d->FSize, f.Size);
        EXPECT_EQ(d->FDomainName, f.Domain);
        EXPECT_EQ(d->FRelatedField, f.Related);
        EXPECT_EQ(d->FAttributes, f.Attributes);
        EXPECT_EQ(d->FExAttributes, f.ExAttributes);
        EXPECT_EQ(d->FFieldKind, zvData);
      }
      ASSERT_EQ(s->FNumIndexs, static_cast<Integer>(t->Indexes.size()));
      for (Integer i = 0; i < s->FNumIndexs; ++i) {
        const TzvIndexDef* d = s->FIndexDefs->GetItem(i);
        const TzvCatalogueIndex& x = t->Indexes[static_cast<size_t>(i)];
        EXPECT_EQ(d->FName, x.Name);
        EXPECT_EQ(KeyNames(d->FIndexDesc, *s->FFieldDefs), Split(x.Fields));
        EXPECT_EQ(d->FIndexDesc.FOptions, x.Options);
        EXPECT_EQ(d->FZvOptions, x.ZvOptions);
      }
      // the engine's own calculated fields follow the stored ones
      for (Integer i = s->FNumFields; i < s->FFieldDefs->Count(); ++i)
        EXPECT_NE(s->FFieldDefs->GetItem(i)->FFieldKind, zvData);
    }
  }
}

// Two definition lists as comparable text.
std::string Describe(const TzvFieldSchemaDefs& F, const TzvIndexSchemaDefs& X) {
  std::string out;
  for (Integer i = 0; i < F.Count(); ++i) {
    const TzvFieldSchemaDef* d = F.GetItem(i);
    out += StringToUTF8(d->FFieldName) + ":" + std::to_string(d->FDataType) + ":" + std::to_string(d->FSize) + ":" +
           StringToUTF8(d->FDomainName) + ":" + std::to_string(SetToByte(d->FAttributes)) + ":" +
           std::to_string(SetToByte(d->FExAttributes)) + ":" + std::to_string(d->FDataSize) + "\n";
  }
  for (Integer i = 0; i < X.GetCount(); ++i) {
    const TzvIndexSchemaDef* d = X.GetItem(i);
    out += StringToUTF8(d->FName) + "(";
    for (Word no : d->FIndexDesc.FFieldMap) out += std::to_string(no) + ",";
    out += ")" + std::to_string(SetToByte(d->FIndexDesc.FOptions)) + ":" + std::to_string(d->FIndexDesc.FKeySize) + "\n";
  }
  return out;
}

TEST_F(CatalogueTables, BuilderAgreesFromFileAndFromDescription) {
  for (const char16_t* table : {u"ARCUST", u"ICQTY", u"GLCTRL", u"COMEMO", u"SYUSER", u"ICLINK"}) {
    SCOPED_TRACE(StringToUTF8(table));
    const String file = CatalogueFileName(Path(""), table);
    TzvTableBuilder builder(file, u'H');
    ASSERT_FALSE(builder.HasFile());
    TzvFieldSchemaDefs fromEntry;
    TzvIndexSchemaDefs entryIndexes(&fromEntry);
    builder.LoadDefs(fromEntry, entryIndexes);
    builder.Create();
    ASSERT_TRUE(builder.HasFile());
    TzvFieldSchemaDefs fromFile;
    TzvIndexSchemaDefs fileIndexes(&fromFile);
    builder.LoadDefs(fromFile, fileIndexes);
    EXPECT_EQ(Describe(fromFile, fileIndexes), Describe(fromEntry, entryIndexes));
    EXPECT_GT(fromFile.Count(), 0);
  }
}

TEST_F(CatalogueTables, BuilderRefusesWhatItCannotDefine) {
  struct Case {
    const char* Name;
    const char16_t* Table;
    WideChar Product;
    bool Custom;
    const char* Expected;
  };
  const Case cases[] = {
      {"unknown table", u"NOSUCH", u'Q', false,
       "No definition of table 'NOSUCH': no table file and no catalogue entry"},
      {"table of the other edition", u"ICQTY", u'Q', false,
       "No definition of table 'ICQTY': no table file and no catalogue entry"},
      {"custom table without a file", u"ARCUST", u'Q', true,
       "No definition of table 'ARCUST': no table file and no catalogue entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TzvTableBuilder builder(CatalogueFileName(Path(""), c.Table), c.Product);
    builder.FCustomTable = c.Custom;
    TzvFieldSchemaDefs f;
    TzvIndexSchemaDefs x(&f);
    EXPECT_EQ(ErrorOf([&] { builder.LoadDefs(f, x); }), c.Expected);
  }
  TzvTableBuilder unknown(CatalogueFileName(Path(""), u"NOSUCH"), u'Q');
  EXPECT_EQ(ErrorOf([&] { unknown.Create(); }), "Table 'NOSUCH' is not in the catalogue");
  TzvTableBuilder other(CatalogueFileName(Path(""), u"ICTFER"), u'Q');
  EXPECT_EQ(ErrorOf([&] { other.Create(); }), "Table 'ICTFER' is not part of edition Q");
  // a custom table with a file reads it
  TzvTableBuilder plain(CatalogueFileName(Path(""), u"ARCUST"), u'Q');
  plain.Create();
  TzvTableBuilder custom(CatalogueFileName(Path(""), u"ARCUST"), u'Q');
  custom.FCustomTable = true;
  TzvFieldSchemaDefs f;
  TzvIndexSchemaDefs x(&f);
  custom.LoadDefs(f, x);
  EXPECT_NE(f.Find(u"CustomerCode"), nullptr);
  EXPECT_EQ(ErrorOf([&] { plain.Create(); }).substr(0, 13), "Create failed");
}

// Defaults written from their text form land in the new-record image of the opened table.
TEST_F(CatalogueTables, DefaultsReachTheNewRecord) {
  const TzvCatalogue c = TzvCatalogue::Parse({{"domains.json", R"({"domains": []})"},
                                              {"XX.json", R"({"module": "XX", "tables": [{"name": "XXDFLT", "fields": [
    {"name": "Code", "type": "String", "size": 6, "default": "ABC"},
    {"name": "Rate", "type": "Real", "default": "1.5"},
    {"name": "Count", "type": "Long", "default": "42"},
    {"name": "Flag", "type": "Bool", "default": "True"},
    {"name": "Plain", "type": "Long"}]}]})"}});
  const String file = CreateCatalogueTable(Path(""), c.Table(u"XXDFLT"), u'Q');
  test::SharedPtr s = Open(file);
  std::vector<Byte> b(s->FRecBufSize, 0);
  std::copy(s->FDfltBuffer.begin(), s->FDfltBuffer.end(), b.begin());
  TzvField f;
  f.Using(b.data());
  EXPECT_EQ(f.Using(s->FFieldDefs->FieldByName(u"Code")).GetAsString(), u"ABC");
  EXPECT_EQ(f.Using(s->FFieldDefs->FieldByName(u"Rate")).GetAsFloat(), 1.5);
  EXPECT_EQ(f.Using(s->FFieldDefs->FieldByName(u"Count")).GetAsInteger(), 42);
  EXPECT_TRUE(f.Using(s->FFieldDefs->FieldByName(u"Flag")).GetAsBoolean());
  EXPECT_EQ(f.Using(s->FFieldDefs->FieldByName(u"Plain")).GetAsInteger(), 0);
  EXPECT_FALSE(s->FFieldDefs->FieldByName(u"Plain")->FExAttributes.Contains(zvaDefault));
}

// A calculated field registered for a table binds to the catalogue's source fields when the
// table opens, and computes from them.
TEST_F(CatalogueTables, CalculatedFieldsBindToTheCatalogueSources) {
  TzvCalcList calcs;
  calcs.AddCalc(u"BalanceTotalExclFuture", u"Total Excl Future Balance", zvReal, 0, u"Amount",
                CalcClassOf<TzvTotal3210Calc>(u"TzvTotal3210Calc"), u"ARCUST;APCRED");
  SetCalcRegistry([&](const String& Release, const String& Table) {
    return Release == u"080Q" ? calcs.Find(Table) : nullptr;
  });
  struct Unset {
    ~Unset() { SetCalcRegistry(nullptr); }
  } unset;  // whatever the assertions do
  for (const char16_t* table : {u"ARCUST", u"APCRED"}) {
    SCOPED_TRACE(StringToUTF8(table));
    const String file = CreateCatalogueTable(Path(""), TzvCatalogue::Default().Table(table), u'Q');
    test::SharedPtr s = Open(file);
    TzvFieldDef* total = s->FFieldDefs->FindField(u"BalanceTotalExclFuture");
    ASSERT_NE(total, nullptr);
    EXPECT_NE(total->FFieldKind, zvData);
    std::vector<Byte> b(s->FRecBufSize, 0);
    std::copy(s->FDfltBuffer.begin(), s->FDfltBuffer.end(), b.begin());
    TzvField f;
    f.Using(b.data());
    double v = 1;
    for (const char16_t* n : {u"Balance3", u"Balance2", u"Balance1", u"BalanceCurrent"})
      f.Using(s->FFieldDefs->FieldByName(n)).SetAsFloat(v++);
    s->CalcRec(b.data());
    EXPECT_EQ(f.Using(total).GetAsFloat(), 10.0);
  }
}

// The usual change of a live table: its definitions from the file, one field more, restructured.
TEST_F(CatalogueTables, BuilderRestructuresFromTheFileDefinitions) {
  const String file = CatalogueFileName(Path(""), u"GLACCT");
  TzvTableBuilder builder(file, u'Q');
  builder.Create();
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  builder.LoadDefs(fields, indexes);
  new TzvFieldSchemaDef(&fields, u"Z_Colour", zvString, String(), 12, 0, {}, {}, String(), "");
  (new TzvIndexSchemaDef(&indexes, u"Z_Colour", u"Z_Colour;AccountCode", {}, {}, {}))->UpdateIndexDesc();
  builder.Restructure(fields, indexes);
  TzvFieldSchemaDefs after;
  TzvIndexSchemaDefs afterIndexes(&after);
  builder.LoadDefs(after, afterIndexes);
  EXPECT_EQ(Describe(after, afterIndexes), Describe(fields, indexes));
  EXPECT_EQ(Open(file)->FFileHead.Version, "080Q");
}

}  // namespace
}  // namespace ledgora
