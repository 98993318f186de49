// The company's custom tables reach the loaded dictionary: every ".LDB" data file of the
// company folder is declared once as a custom file of the designer's module.
#include <gtest/gtest.h>

#include <fstream>

#include "TableFixture.h"
#include "Strings.h"
#include "ZvMetaData.h"

namespace ledgora::test {
namespace {

using CustomDictionary = TableFixture;

TEST_F(CustomDictionary, CustomTableFilesAreDeclaredOnceInNameOrder) {
  TzvDatabase& co = *Co().Company;
  const std::string folder = StringToUTF8(CompanyPath());
  for (const char* file : {"ZSTOCK.LDB", "zpets.ldb", "ZNOTES.LDX", "ZEMPTY.ZDB", ".LDB"})
    std::ofstream(folder + file) << "x";
  TzvIdentList& idents = MetaManager().Idents;
  const Integer before = idents.Count();
  co.RefreshCustomDataDictionary();
  const Integer after = idents.Count();
  co.RefreshCustomDataDictionary();  // a second refresh declares nothing twice
  EXPECT_EQ(idents.Count(), after);

  struct Case {
    const char16_t* code;
    bool declared;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"ZSTOCK.LDB", true, u"ZSTOCK"},
      {u"zpets.ldb", true, u"ZPETS"},  // names ignore case
      {u"ZNOTES.LDX", false, u""},     // index files and other tables are not custom tables
      {u"ZEMPTY.ZDB", false, u""},
      {u".LDB", false, u""},           // no name before the extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.code));
    TzvIdentItem* ident = idents.Find(c.code);
    ASSERT_EQ(ident != nullptr, c.declared);
    if (!ident) continue;
    EXPECT_EQ(ident->FIdentType, itCustomFile);
    EXPECT_EQ(ident->ModuleCode(), u"TD");
    EXPECT_EQ(ident->FRecordName, c.name);  // records are named after the file
  }
  // declared in name order, whatever order the folder lists them in (the dictionary is the
  // process's, so only a first run in the process adds them)
  if (after != before + 2) return;
  EXPECT_EQ(idents.GetItem(before)->FIdentCode, u"ZPETS.LDB");
  EXPECT_EQ(idents.GetItem(before + 1)->FIdentCode, u"ZSTOCK.LDB");
}

}  // namespace
}  // namespace ledgora::test
