#include "uException.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "Component.h"
#include "OSError.h"

namespace ledgora {
namespace {

TEST(uException, RaiseOSErrorFmtClassByCodeAndSwitch) {
  NoLogOSErrors = true;
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_THROW(RaiseOSErrorFmt(u"Open failed '%s'", {String(u"X.DAT")}), NoLogException);
  NoLogOSErrors = false;
  SetLastError(ERROR_ACCESS_DENIED);
  try {
    RaiseOSErrorFmt(u"Open failed '%s'", {String(u"X.DAT")});
    FAIL();
  } catch (const NoLogException&) {
    FAIL() << "debug sessions log every OS error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Open failed 'X.DAT' \r\nAccess is denied. (code 5)");
  }
  NoLogOSErrors = true;
}

TEST(uException, RaiseOSErrorFmtWithNoError) {
  SetLastError(0);
  try {
    RaiseOSErrorFmt(u"Read failed '%s'", {String(u"A")});
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Read failed 'A' \r\nAn operating system call failed");
  }
}

// Linux errors read as the system's own texts and keep the system's codes.
TEST(uException, OSErrorsReadAsTheSystemsOwnTexts) {
  struct {
    int Errno;
    const char16_t* Text;
  } cases[] = {
      {ENOSPC, u"Write failed 'A' \r\nThere is not enough space on the disk. (code 112)"},
      {EDQUOT, u"Write failed 'A' \r\nThere is not enough space on the disk. (code 112)"},
      {ENOENT, u"Write failed 'A' \r\nThe system cannot find the file specified. (code 2)"},
      {EAGAIN, u"Write failed 'A' \r\nThe process cannot access the file because another process has locked a portion "
               u"of the file. (code 33)"},
  };
  NoLogOSErrors = false;
  for (const auto& c : cases) {
    errno = c.Errno;
    SetLastErrorFromErrno();
    try {
      RaiseOSErrorFmt(u"Write failed '%s'", {String(u"A")});
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Text);
    }
  }
  NoLogOSErrors = true;
}

TEST(uException, FieldExceptionWithNullField) {
  FieldException e(u"x", nullptr);
  EXPECT_EQ(e.GetField(), nullptr);
  EXPECT_FALSE(e.GetFieldDestroyed());
  EXPECT_EQ(e.Message(), u"x");
  EXPECT_TRUE(e.HelpTopic.empty());
}

TEST(uException, FieldDestroyedWhileTheExceptionLives) {
  auto* field = new TComponent(nullptr);
  auto* e = new FieldException(u"Amount %s", {String(u"bad")}, field);
  EXPECT_EQ(e->Message(), u"Amount bad");
  EXPECT_EQ(e->GetField(), field);
  delete field;
  EXPECT_EQ(e->GetField(), nullptr);
  EXPECT_TRUE(e->GetFieldDestroyed());
  delete e;  // safe after the field went
}

TEST(uException, ExceptionDestroyedBeforeTheField) {
  auto* field = new TComponent(nullptr);
  { FieldException e(u"x", field); }
  delete field;  // must not reach the freed exception
}

TEST(uException, SettingTheFieldMovesTheWatch) {
  auto* first = new TComponent(nullptr);
  auto* second = new TComponent(nullptr);
  FieldException e(u"x", first);
  e.SetField(second);
  delete first;
  EXPECT_EQ(e.GetField(), second);
  EXPECT_FALSE(e.GetFieldDestroyed());
  delete second;
  EXPECT_EQ(e.GetField(), nullptr);
  EXPECT_TRUE(e.GetFieldDestroyed());
  // Naming a live field again clears the destroyed flag.
  TComponent third(nullptr);
  e.SetField(&third);
  EXPECT_FALSE(e.GetFieldDestroyed());
}

TEST(uException, SettingTheFieldToNullDropsTheWatch) {
  auto* field = new TComponent(nullptr);
  FieldException e(u"x", field);
  e.SetField(nullptr);
  EXPECT_EQ(e.GetField(), nullptr);
  delete field;
  EXPECT_EQ(e.GetField(), nullptr);
  EXPECT_FALSE(e.GetFieldDestroyed());
}

TEST(uException, ThrownCopyWatchesTheFieldItself) {
  auto* field = new TComponent(nullptr);
  std::exception_ptr held;
  try {
    throw ETrackingFieldException(u"The Value \"%s\" contains characters not valid for %s",
                                  {String(u"A#1"), String(u"Serial No")}, field);
  } catch (...) {
    held = std::current_exception();
  }
  try {
    std::rethrow_exception(held);
  } catch (const FieldException& e) {
    EXPECT_EQ(e.GetField(), field);
    EXPECT_EQ(e.Message(), u"The Value \"A#1\" contains characters not valid for Serial No");
    delete field;
    EXPECT_EQ(e.GetField(), nullptr);
    EXPECT_TRUE(e.GetFieldDestroyed());
  }
  held = nullptr;
}

TEST(uException, AssignedCopyWatchesItsOwnField) {
  auto* first = new TComponent(nullptr);
  auto* second = new TComponent(nullptr);
  FieldException a(u"a", first);
  FieldException b(u"b", second);
  b = a;
  EXPECT_EQ(b.Message(), u"a");
  EXPECT_EQ(b.GetField(), first);
  delete second;  // b no longer watches it
  EXPECT_FALSE(b.GetFieldDestroyed());
  delete first;  // both copies learn of it
  EXPECT_TRUE(a.GetFieldDestroyed());
  EXPECT_TRUE(b.GetFieldDestroyed());
  EXPECT_EQ(b.GetField(), nullptr);
}

TEST(uException, ClassFamily) {
  // Callers tell lock conflicts and user errors from faults by class.
  EXPECT_THROW(throw LockException(u"locked"), NoLogException);
  EXPECT_THROW(throw FieldExceptionNoReset(u"f", nullptr), FieldException);
  EXPECT_THROW(throw FieldException(u"f", nullptr), HelpException);
  EXPECT_THROW(throw ESnapshotException(u"Snapshot in Progress"), ESessionException);
  HelpException h(u"m", u"topic");
  EXPECT_EQ(h.HelpTopic, u"topic");
}

}  // namespace
}  // namespace ledgora
