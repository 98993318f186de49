// Logins of a database: password and permission-group checks, the logged-in and stamp
// users, and the audit log. No password ever reaches a message or an audit row.
#include <fstream>
#include <mutex>

#include "DBTypes.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvPasswords.h"
#include "ZvSession.h"

namespace ledgora {

namespace {

std::mutex GAuditLock;
TzvAuditSink GAuditSink;

const char16_t* const kInvalidLogin = u"Invalid user name or password";

}  // namespace

void SetAuditSink(TzvAuditSink Sink) {
  std::lock_guard<std::mutex> guard(GAuditLock);
  GAuditSink = std::move(Sink);
}

void TzvDatabase::WriteAuditLog(const String& UserCode, const String& Description, const String& Source, bool Success,
                                const String& DataID) {
  TzvAuditEvent e{UserCode, FCompanyID, Description, Source, Success, DataID};
  std::lock_guard<std::mutex> guard(GAuditLock);
  if (GAuditSink) {
    GAuditSink(e);
    return;
  }
  if (FSession == nullptr || FSession->SysPath().empty()) return;
  std::ofstream out(StringToUTF8(FSession->SysPath() + u"AUDIT.LOG"), std::ios::app);
  out << StringToUTF8(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now())) << '\t' << StringToUTF8(UserCode) << '\t'
      << e.CompanyID << '\t' << StringToUTF8(Description) << '\t' << StringToUTF8(Source) << '\t'
      << (Success ? "OK" : "FAILED") << '\t' << StringToUTF8(DataID) << '\n';
}

bool TzvDatabase::CheckUserPassword(const String& UserCode, const String& Password) {
  if (FUserTable == nullptr) throw EDatabaseError(u"Database '%s' has no user table", {FDatabaseName});
  if (FUserTable->UserCount() == 0) throw EDatabaseError(u"Damaged %s - No users installed", {FDatabaseName});
  TzvUserRow row;
  if (!FUserTable->FindUser(UserCode, row)) return false;
  // a user without a password signs in with an empty one
  if (row.Password.empty()) return Password.empty();
  return PassVerify(UserCode, Password, row.Password);
}

bool TzvDatabase::CheckUserPermissionGroup(const String& User, String& ErrMsg, String& PermissionGroup,
                                           bool& NeedExit) {
  ErrMsg.clear();
  PermissionGroup.clear();
  NeedExit = false;
  if (FUserTable == nullptr) throw EDatabaseError(u"Database '%s' has no user table", {FDatabaseName});
  TzvUserRow row;
  if (!FUserTable->FindUser(User, row)) {
    ErrMsg = kInvalidLogin;
    return false;
  }
  if (row.Inactive) {
    ErrMsg = Format(u"Login failed - User %s is inactive", {User});
    return false;
  }
  if (!FUserTable->HasPermissionGroups()) return true;
  if (row.UserType != u"U") {
    ErrMsg = kInvalidLogin;
    return false;
  }
  PermissionGroup = row.PermissionGroup;
  if (row.PermissionGroup.empty()) return true;
  TzvUserRow group;
  if (!FUserTable->FindUser(row.PermissionGroup, group) || group.UserType != u"G") {
    ErrMsg = u"Login failed - Permission Group " + row.PermissionGroup + u" not found";
    NeedExit = true;
    return false;
  }
  if (group.Inactive) {
    ErrMsg = u"Login failed - Permission Group " + row.PermissionGroup + u" is inactive";
    NeedExit = true;
    return false;
  }
  return true;
}

bool TzvDatabase::LoginValid(const String& User, const String& Password, String& Message, TLoginType Kind) {
  Message.clear();
  String group;
  bool needExit = false;
  // a pass-through login was checked by its caller: only the user row counts here
  const bool passwordOk = Kind == ltPassthrough || CheckUserPassword(User, Password);
  if (!passwordOk) {
    Message = kInvalidLogin;
  } else if (CheckUserPermissionGroup(User, Message, group, needExit)) {
    return true;
  }
  WriteAuditLog(User, u"Login failed: " + Message, FDatabaseName, false);
  return false;
}

bool TzvDatabase::LoginUser(const String& User, const String& Password, String& Message, TLoginType Kind) {
  if (!LoginValid(User, Password, Message, Kind)) return false;
  TzvUserRow row;
  FUserTable->FindUser(User, row);
  SetUser(row.UserCode, row.UserName, String());
  FLoginType = Kind == ltUnlogged ? ltLogged : Kind;
  WriteAuditLog(row.UserCode, Kind == ltPassthrough ? u"Login (pass-through)" : u"Login", FDatabaseName, true);
  return true;
}

void TzvDatabase::LogoutUser() {
  if (FLoginType == ltUnlogged && FUser.empty()) return;
  WriteAuditLog(FUser, u"Logout", FDatabaseName, true);
  SetUser(String(), String(), String());
  FLoginType = ltUnlogged;
}

bool TzvDatabase::LoginSingle() {
  if (FUserTable == nullptr) return true;
  return FUserTable->ActiveUserCount() <= 1;
}

void TzvDatabase::SetStampUser(const String& UserCode) {
  const String privileged = FSession != nullptr ? FSession->ReadConfigString(u"PrivilegedUserCode", String()) : String();
  if (UserCode.empty() || (!privileged.empty() && UserCode == privileged)) {
    FStampUser = UserCode;
    return;
  }
  if (FUserTable == nullptr) throw EDatabaseError(u"Database '%s' has no user table", {FDatabaseName});
  if (FUserTable->UserCount() == 0) throw EDatabaseError(u"Damaged %s - No users installed", {FDatabaseName});
  TzvUserRow row;
  if (!FUserTable->FindUser(UserCode, row) || row.Inactive) throw EDatabaseError(u"User '%s' missing", {UserCode});
  FStampUser = UserCode;
}

void TzvDatabase::SetUser(const String& UserCode, const String& UserName, const String& Password) {
  (void)Password;  // the database keeps no password
  FUser = UserCode;
  FUserName = UserName;
  FStampUser = UserCode;
  if (FSession != nullptr && FAcquireCount > 0 && FDatabaseType != dtSystem)
    FSession->SetSlotUser(UserCode, UserName, FCompanyID);
}

}  // namespace ledgora
