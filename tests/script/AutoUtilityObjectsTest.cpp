#include "uAutoFileObjects.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AutoScriptHost.h"
#include "TempFolder.h"
#include "uAutoCollection.h"
#include "uScriptFolder.h"

namespace ledgora {
namespace {

std::string ReadBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class TUtilityObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    Host.SetObject(u"TF", CreateUtilityObject(u"TextFile"));
    Host.SetObject(u"Dir", CreateUtilityObject(u"Directory"));
    Host.SetObject(u"SL", CreateUtilityObject(u"StringList"));
  }
  test::TScriptResult Run(const std::string& Text) {
    TScriptFolderScope scope(UTF8ToString(Folder.Path()));
    return Host.Run(Text);
  }
  test::TempFolder Folder{"autoutil"};
  test::TAutoScriptHost Host;
};

TEST_F(TUtilityObjects, TextFileEncodingsMarksAndAppend) {
  const struct {
    const char* Name;
    int Type;
    std::string Expected;
  } rows[] = {
      {"ansi", 0, "h\xE9\r\n"},
      {"default is ansi", -1, "h\xE9\r\n"},
      {"utf-16 le with its mark", 1, std::string("\xFF\xFEh\0\xE9\0\r\0\n\0", 10)},
      {"utf-16 be with its mark", 2, std::string("\xFE\xFF\0h\0\xE9\0\r\0\n", 10)},
      {"utf-8 without a mark", 3, "h\xC3\xA9\r\n"},
      {"utf-8 with a mark", 4, "\xEF\xBB\xBFh\xC3\xA9\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    const std::string file = std::string(r.Name) + ".txt";
    std::string script = r.Type < 0 ? "TF.CreateFile(\"" + file + "\")\n" : "TF.CreateFile(\"" + file + "\", " + std::to_string(r.Type) + ")\n";
    script += "TF.WriteLn(\"h\xC3\xA9\")\nTF.Close\n";
    ASSERT_EQ(Run(script).Error, "");
    EXPECT_EQ(ReadBytes(Folder / file), r.Expected);
    // Reading back detects the encoding from the mark (or takes 8-bit text).
    auto back = Run("TF.OpenFile(\"" + file + "\")\nPrint TF.ReadLn\nPrint TF.EOF\nTF.Close\n");
    EXPECT_EQ(back.Error, "");
    EXPECT_EQ(back.Output, "h\xC3\xA9\nTrue\n");
  }
  // Append positions at the end: Position equals Size and EOF holds.
  auto r = Run("TF.OpenFile(\"ansi.txt\", True)\nPrint TF.Position = TF.Size\nPrint TF.EOF\nTF.Write(\"x\")\n"
               "TF.Write(Null)\nTF.WriteLn(Null)\nTF.Close\nTF.Close\n");
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Output, "True\nTrue\n");
  EXPECT_EQ(ReadBytes(Folder / "ansi.txt"), "h\xE9\r\nx\r\n");
}

TEST_F(TUtilityObjects, TextFileErrors) {
  const struct {
    const char* Name;
    std::string Script;
    std::string Error;
  } rows[] = {
      {"unknown type leaves the file open", "TF.CreateFile(\"a.txt\", 7)", "Unknown Text Type 7"},
      {"second create while open", "TF.CreateFile(\"b.txt\")", "File is already open"},
      {"close then create works", "TF.Close\nTF.CreateFile(\"b.txt\")\nTF.Close", ""},
      {"no file open", "Print TF.Size", "No file open"},
      {"missing file", "TF.OpenFile(\"missing.txt\")", "missing.txt"},
      {"write needs exactly one argument", "TF.CreateFile(\"c.txt\")\nTF.WriteLn()", "Invalid number of parameters"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    const auto result = Run(r.Script);
    if (r.Error.empty()) EXPECT_EQ(result.Error, "");
    else EXPECT_NE(result.Error.find(r.Error), std::string::npos) << result.Error;
  }
}

TEST_F(TUtilityObjects, DirectoryAttributesRenameAndWorkingFolder) {
  std::ofstream(Folder / "a.txt") << "abc";
  std::ofstream(Folder / ".hidden") << "h";
  std::filesystem::create_directory(Folder / "sub");
  std::ofstream(Folder / "b.txt") << "b";
  auto r = Run("Print Dir.FileName & \"|\" & Dir.Size & \"|\" & Dir.Attributes\n"
               "L = Dir.GetFileList(\"*\")\nL.Sort\nPrint L.CommaText\n"
               "Dir.FindAttributes = 16 + 2\nL = Dir.GetFileList(\"*\")\nL.Sort\nPrint L.CommaText\n"
               "Print Dir.FindFirst(\"a*.txt\") & Dir.FileName\nPrint Dir.GetFileList(\"*.none\").Count\nPrint Dir.FindNext\n");
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Output, "|0|0\na.txt,b.txt\n.,..,.hidden,a.txt,b.txt,sub\nTruea.txt\n0\nFalse\n");
  // RenameFile refuses an existing target and leaves both files alone.
  r = Run("Print Dir.RenameFile(\"a.txt\", \"b.txt\")\nPrint Dir.RenameFile(\"a.txt\", \"c.txt\")\n"
          "Print Dir.DeleteFile(\"nope\")\nPrint Dir.MakeDirectory(\"sub/deeper\") & Dir.DirectoryExists(\"sub/deeper\")\n");
  EXPECT_EQ(r.Output, "False\nTrue\nFalse\nTrueTrue\n");
  EXPECT_EQ(ReadBytes(Folder / "b.txt"), "b");
  EXPECT_EQ(ReadBytes(Folder / "c.txt"), "abc");
  // The run's folder moves; the process's does not.
  const auto before = std::filesystem::current_path();
  r = Run("Dir.Directory = \"sub\"\nTF.CreateFile(\"in-sub.txt\")\nTF.Close\nDir.Directory = \"no-such\"\n"
          "Print Len(Dir.Directory) > 4\n");
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Output, "True\n");
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_TRUE(std::filesystem::exists(Folder / "sub/in-sub.txt"));
}

TEST_F(TUtilityObjects, StringListDelimitedTextAndForEach) {
  const struct {
    const char* Name;
    std::string Script;
    std::string Output;
  } rows[] = {
      {"one empty string", "SL.Clear\nSL.Add(\"\")\nPrint SL.CommaText", "\"\"\n"},
      {"empty list", "SL.Clear\nPrint \"[\" & SL.CommaText & \"]\"", "[]\n"},
      {"spaces are data", "SL.Delimiter = \";\"\nSL.DelimitedText = \"a ;b\"\nPrint SL.Count & \"[\" & SL[0] & \"]\"\nPrint SL.DelimitedText",
       "2[a ]\na ;b\n"},
      {"quotes inside", "SL.Clear\nSL.Add(\"say \"\"x\"\"\")\nSL.Add(\"a,b\")\nPrint SL.CommaText", "\"say \"\"x\"\"\",\"a,b\"\n"},
      {"trailing delimiter adds an empty string", "SL.CommaText = \"a,\"\nPrint SL.Count", "2\n"},
      {"comma text ignores the delimiter", "SL.Delimiter = \"|\"\nSL.CommaText = \"a|b,c\"\nPrint SL.Count & SL.Delimiter", "2|\n"},
      {"names and values", "SL.Clear\nSL.AddPair(\"k\", \"v\")\nPrint SL.Name(0) & SL.Value(0) & SL.IndexOfName(\"K\")", "kv0\n"},
      {"for each sees appended strings", "SL.CommaText = \"a,b\"\nFor Each s In SL\n  If s = \"a\" Then SL.Add(\"c\")\n  Print s\nNext", "a\nb\nc\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    const auto result = Run(r.Script);
    EXPECT_EQ(result.Error, "");
    EXPECT_EQ(result.Output, r.Output);
  }
  const struct {
    const char* Name;
    std::string Script;
    std::string Error;
  } errors[] = {
      {"empty delimiter", "SL.Delimiter = \"\"", "Delimiter must be a single character"},
      {"two-character delimiter", "SL.Delimiter = \"ab\"", "Delimiter must be a single character"},
      {"item of an empty list", "SL.Clear\nPrint SL[0]", "Invalid fields collection index 0, must be between 0 and -1"},
      {"bad index in Delete", "SL.Clear\nSL.Delete(3)", "List index out of bounds (3)"},
      {"AddStrings of a text file", "SL.AddStrings(TF)", "Parameter 1 must be a StringList"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.Name);
    const auto result = Run(e.Script);
    EXPECT_NE(result.Error.find(e.Error), std::string::npos) << result.Error;
  }
}

TEST(AutoCollectionTest, EnumeratorStepsAndKeepsItsCollection) {
  std::shared_ptr<IEnumVariant> en;
  {
    auto list = TAutoStringList::New();
    for (const char16_t* s : {u"a", u"b", u"c"}) list->GetList()->Add(s);
    en = list->NewEnum();
  }
  Variant item;
  int calls = 0;
  HRESULT code;
  std::u16string seen;
  while ((code = en->Next(item)) == S_OK) {
    ++calls;
    seen += VarToStr(item);
  }
  ++calls;
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(code, S_FALSE);
  EXPECT_EQ(seen, u"abc");
  EXPECT_EQ(en->Reset(), S_OK);
  EXPECT_EQ(en->Skip(2), S_OK);
  std::shared_ptr<IEnumVariant> clone;
  en->Clone(clone);
  clone->Next(item);
  EXPECT_EQ(VarToStr(item), u"c");
  EXPECT_EQ(en->Skip(1), S_FALSE);
}

}  // namespace
}  // namespace ledgora
