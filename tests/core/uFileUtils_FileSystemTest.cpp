#include "uFileUtils_FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Exception.h"
#include "Strings.h"
#include "uException.h"
#include "uFileUtils.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

class uFileUtilsFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramTempFolder(UTF8ToString(FRoot + "/Temp"));
  }
  void TearDown() override {
    SetProgramTempFolder(String());
  }
  String Path(const std::string& Rel) const { return UTF8ToString(FRoot + "/" + Rel); }
  void Touch(const std::string& Rel) const { std::ofstream(FRoot + "/" + Rel) << "x"; }
  bool Exists(const std::string& Rel) const { return access((FRoot + "/" + Rel).c_str(), F_OK) == 0; }

  test::TempFolder FTemp{"ledgora-fs"};

  std::string FRoot = FTemp.Path();
};

TEST_F(uFileUtilsFileSystem, ExistingFilesAndSearch) {
  ASSERT_EQ(mkdir((FRoot + "/x").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((FRoot + "/y").c_str(), 0700), 0);
  Touch("y/a.txt");
  Touch("x/b.txt");
  EXPECT_TRUE(IsExistingFile(Path("y/a.txt")));
  EXPECT_FALSE(IsExistingFile(Path("y")));  // a folder is not a file
  EXPECT_FALSE(IsExistingFile(Path("none")));
  EXPECT_FALSE(IsExistingFile(u""));
  // Tries x/a.txt, skips the empty item, then finds y/a.txt.
  const String folders = Path("x") + u";;" + Path("y/");
  EXPECT_EQ(FindFileOnPath(u"a.txt", folders), Path("y/a.txt"));
  EXPECT_EQ(FindFileOnPath(u"b.txt", folders), Path("x/b.txt"));
  EXPECT_EQ(FindFileOnPath(u"c.txt", folders), u"");
  EXPECT_EQ(FindFileOnPath(u"", folders), u"");
  EXPECT_EQ(FindFileOnPath(Path("y/a.txt"), u""), Path("y/a.txt"));
  EXPECT_EQ(SearchFilePath(u"a.txt", folders), Path("y/a.txt"));
  EXPECT_EQ(SearchFilePath(u"zz", folders), u"");
}

TEST_F(uFileUtilsFileSystem, ForceFolderCreatesParents) {
  EXPECT_TRUE(ForceFolder(Path("a/b/c/")));
  struct stat st;
  ASSERT_EQ(stat((FRoot + "/a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(ForceFolder(Path("a/b/c")));  // already there
  EXPECT_TRUE(ForceFolder(u"/"));
  EXPECT_THROW(ForceFolder(u""), Exception);
  // A file in the way, and a parent that cannot be written.
  Touch("file");
  EXPECT_FALSE(ForceFolder(Path("file/sub")));
  if (geteuid() != 0) {
    ASSERT_EQ(mkdir((FRoot + "/ro").c_str(), 0500), 0);
    EXPECT_FALSE(ForceFolder(Path("ro/sub/deeper")));
  }
}

TEST_F(uFileUtilsFileSystem, TempFilesNamedByProcessAndPurged) {
  const String a = MakeTempFileName(u"rpt", u"csv");
  const String b = MakeTempFileName(u"rpt", u"csv");  // same tick: still two files
  const String c = MakeTempFileName(u"x", u"");
  const String d = MakeTempFileName(u"x", u".dat");
  EXPECT_NE(a, b);
  const String head = ProgramTempFolder() + ProcessKey() + u"-rpt";
  for (const String& name : {a, b}) {
    SCOPED_TRACE(StringToUTF8(name));
    EXPECT_EQ(name.compare(0, head.size(), head), 0);
    EXPECT_EQ(name.size(), head.size() + 8 + 4);
    EXPECT_EQ(name.substr(name.size() - 4), u".csv");
    struct stat st;
    ASSERT_EQ(stat(StringToUTF8(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // private to the process's user
  }
  EXPECT_EQ(c.substr(c.size() - 4), u".tmp");
  EXPECT_EQ(d.substr(d.size() - 4), u".dat");
  // Another process's file and a folder with our key survive the purge.
  Touch("Temp/00000001-other.tmp");
  ASSERT_EQ(mkdir(StringToUTF8(ProgramTempFolder() + ProcessKey() + u"-dir").c_str(), 0700), 0);
  PurgeProcessTempFiles();
  for (const String& name : {a, b, c, d}) EXPECT_FALSE(IsExistingFile(name));
  EXPECT_TRUE(Exists("Temp/00000001-other.tmp"));
  EXPECT_TRUE(Exists("Temp/" + StringToUTF8(ProcessKey()) + "-dir"));
}

TEST_F(uFileUtilsFileSystem, TempFolderThatCannotBeMade) {
  Touch("blocker");
  SetProgramTempFolder(Path("blocker/Temp"));
  try {
    MakeTempFileName(u"x", u"");
    FAIL() << "made a file under a file";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind(u"Create failed '" + Path("blocker/Temp/") + u"' \r\n", 0), 0u);
  }
  PurgeProcessTempFiles();  // never raises
}

TEST_F(uFileUtilsFileSystem, DeleteMatchingFiles) {
  ASSERT_EQ(mkdir((FRoot + "/d").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((FRoot + "/d/sub.tmp").c_str(), 0700), 0);
  Touch("d/a.tmp");
  Touch("d/b.txt");
  Touch("d/ro.tmp");
  Touch("d/sub.tmp/inner");
  ASSERT_EQ(chmod((FRoot + "/d/ro.tmp").c_str(), 0400), 0);
  ASSERT_EQ(symlink((FRoot + "/d/b.txt").c_str(), (FRoot + "/d/link.tmp").c_str()), 0);
  EXPECT_EQ(DeleteMatchingFiles(Path("d/*.tmp"), false), u"");
  EXPECT_FALSE(Exists("d/a.tmp"));
  EXPECT_FALSE(Exists("d/ro.tmp"));    // read-only is no obstacle
  EXPECT_FALSE(Exists("d/link.tmp"));  // the link went, not its target
  EXPECT_TRUE(Exists("d/b.txt"));
  EXPECT_TRUE(Exists("d/sub.tmp/inner"));  // folders only with Recurse
  EXPECT_EQ(DeleteMatchingFiles(Path("d/*.*"), true), u"");
  EXPECT_FALSE(Exists("d/sub.tmp"));
  EXPECT_FALSE(Exists("d/b.txt"));
  EXPECT_TRUE(Exists("d"));
  EXPECT_EQ(DeleteMatchingFiles(Path("missing/*.*"), true), u"");
  if (geteuid() != 0) {
    ASSERT_EQ(mkdir((FRoot + "/locked").c_str(), 0700), 0);
    Touch("locked/x");
    ASSERT_EQ(chmod((FRoot + "/locked").c_str(), 0500), 0);
    EXPECT_EQ(DeleteMatchingFiles(Path("locked/*"), false), Path("locked/x"));
  }
}

TEST_F(uFileUtilsFileSystem, ProbeCreateFileKeepsExistingFiles) {
  ProbeCreateFile(Path("new.csv"));
  EXPECT_FALSE(Exists("new.csv"));
  std::ofstream(FRoot + "/old.csv") << "keep me";
  ProbeCreateFile(Path("old.csv"));
  std::ifstream in(FRoot + "/old.csv");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
  try {
    ProbeCreateFile(Path("missing/x.csv"));
    FAIL();
  } catch (const NoLogException& e) {
    EXPECT_EQ(e.Message().rfind(u"Cannot create file \"" + Path("missing/x.csv") + u"\". ", 0), 0u);
  }
}

}  // namespace
}  // namespace ledgora
