// A database of the session: a data folder, its transaction context, the company's hold in
// the login file, its user table for logins, and what the engine asks of a database.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Component.h"
#include "Types.h"
#include "Variant.h"
#include "ZvCommit.h"
#include "ZvContext.h"
#include "ZvCursorOwner.h"
#include "ZvDbUtils.h"
#include "ZvShared.h"
#include "ZvTokenContext.h"
#include "uFileUtils.h"

namespace ledgora {

class TzvSession;

enum TzvDatabaseType { dtCompany, dtSystem, dtTracked };
enum TLoginType { ltUnlogged, ltPassthrough, ltLogged };

// One row of a user table as logins read it.
struct TzvUserRow {
  String UserCode;
  String UserName;
  String Password;  // the stored hash; empty: no password set
  String UserType;  // "U" user, "G" permission group
  String PermissionGroup;
  bool Inactive = false;
};

// The user table of a database.
class IzvUserTable {
 public:
  virtual ~IzvUserTable() = default;
  virtual String TableName() const = 0;
  virtual Integer UserCount() = 0;
  // Users (not groups) that are not inactive.
  virtual Integer ActiveUserCount() = 0;
  // Exact match on the code.
  virtual bool FindUser(const String& UserCode, TzvUserRow& Row) = 0;
  // Whether rows carry user types and permission groups.
  virtual bool HasPermissionGroups() const { return true; }
};

// One audit event.
struct TzvAuditEvent {
  String UserCode;
  Integer CompanyID = 0;
  String Description;
  String Source;
  bool Success = false;
  String DataID;
};
using TzvAuditSink = std::function<void(const TzvAuditEvent& Event)>;
// Where audit events go; by default a line each in "AUDIT.LOG" of the system folder.
void SetAuditSink(TzvAuditSink Sink);

class TDbMemCache;
class TnDbMemTable;
class TChangeTracker;
class TzvWordManager;
class TzvTable;
class TzvWordDests;

class TzvDatabase : public TComponent,
                    public IzvCursorDatabase,
                    public IzvTrackDatabase,
                    public IzvContextDatabase,
                    public IzvTableDatabase,
                    public IzvCommitDatabase {
 public:
  TzvDatabase(const String& DatabaseName, TzvSession* Session, TComponent* AOwner = nullptr);
  ~TzvDatabase() override;

  const String& DatabaseName() const { return FDatabaseName; }
  TzvSession* GetSession() const { return FSession; }
  // The session goes before the database: the database is closed and keeps no link.
  void DetachSession();

  // ---- Opening ----
  void SetDataPath(const String& Folder);
  const String& DataPath() const { return FDataPath; }
  // The full folder of the data: the data folder under the session's system folder.
  String BasePath() const;
  void Open();
  void Close();
  bool IsOpen() const { return FOpen; }
  TzvDatabaseType DatabaseType() const { return FDatabaseType; }
  void SetDatabaseType(TzvDatabaseType Value) { FDatabaseType = Value; }
  Integer CompanyID() const { return FCompanyID; }
  void SetCompanyID(Integer Value) { FCompanyID = Value; }
  // The data level of the data files (from the system file's or the first table's head).
  Integer DataLevel() const { return FDataLevel; }
  // The release code in the heads of the database's tables.
  const String& VersionCode() const { return FVersionCode; }
  bool IsVersion(const String& Version) const;
  String TableFileName(const String& TableName) const;
  bool TableExists(const String& TableName, bool AlsoCustom = false) const;
  void RemoveTable(const String& TableName);

  // ---- Modules ----
  bool Available(const String& ModuleCode) const;
  bool AvailableEx(const String& ModuleCode) const;

  // ---- Company settings read at open ----
  void SetControlReader(TzvControlReader Reader) { FControlReader = std::move(Reader); }
  // Decimals from the control rows into the process-wide domain settings; OldLayout for
  // control tables before version "3.00".
  void RefreshDecimals(bool OldLayout = false);
  // The working date and calculator tax rate from the control rows.
  void RefreshSystemDate(TDateTime Today);
  // A table whose key signature names another company: EDatabaseError with the data
  // security message when the company's CO\KeyMismatch is set; false when it matches.
  bool CheckDbKeyMismatch(Integer TableDbKey, const String& TableName);
  Integer DbKey() const { return FDbKey; }
  void SetDbKey(Integer Value) { FDbKey = Value; }

  // ---- Company hold ----
  void Acquire();
  void Release();
  void Lock(bool Force, const String& Reason);
  void Unlock();
  bool Locked() const { return FLockCount > 0; }
  // The company hold as others see it: loNone when not held, loShare while another process
  // asks for the company exclusively (a request to let it go), else loExcl.
  TLockOp ProbeCompany();
  bool LockingExcl(const String& ModuleCode);
  // Module holds of this process (module sessions): the first share takes the module's group,
  // the others count; an exclusive hold needs to be the only one. Name is the module's name
  // for "%s locked by another user" / "... another window".
  void ModuleHold(const String& ModuleCode, bool Exclusive, const String& Name);
  void ModuleRelease(const String& ModuleCode, bool Exclusive);
  void ModuleSwitch(const String& ModuleCode, bool ToExclusive, const String& Name);

  // ---- Transactions ----
  void StartTrans();
  void CommitTrans(TFlushMode Flush = fmDefault, bool ShowProgress = false);
  void RollbackTrans();
  void AbortTrans();
  bool InTransaction(bool Commit = false) const;
  bool TrySafeAbort();
  Integer NextSurrogate();
  Integer MapSurrogate(Integer Value) const;
  void MapSurrogate(const String& TableName, IzvSurrogateField& Field, bool Check) const;
  void AfterCommit(const TzvNotifyEvent& Event);
  void RemoveCommit(const TzvNotifyEvent& Event);
  // Lists a memory table for the memory phase of the open transaction's outermost commit; a
  // database memory table leaves the list again when it is freed.
  void AfterTable(TComponent* Table);
  void RemoveAfterTable(TComponent* Table);
  void EnlistTable(IzvContextTable* Table, bool Locks);
  void DisableImmediate();
  void EnableImmediate();
  Integer TransactionDepth() const;
  Integer TransactionSection() const;
  void SetTransactionSection(Integer Value);
  void DisableTracking() { ++FDisableTrackCount; }
  void EnableTracking();

  // ---- Users and logins ----
  void SetUserTable(IzvUserTable* Table) { FUserTable = Table; }
  bool CheckUserPassword(const String& UserCode, const String& Password);
  bool CheckUserPermissionGroup(const String& User, String& ErrMsg, String& PermissionGroup, bool& NeedExit);
  bool LoginValid(const String& User, const String& Password, String& Message, TLoginType Kind);
  bool LoginUser(const String& User, const String& Password, String& Message, TLoginType Kind);
  void LogoutUser();
  bool LoginSingle();
  void SetStampUser(const String& UserCode);
  void SetUser(const String& UserCode, const String& UserName, const String& Password);
  const String& UserCode() const { return FUser; }
  const String& UserName() const { return FUserName; }
  TLoginType LoginType() const { return FLoginType; }
  void WriteAuditLog(const String& UserCode, const String& Description, const String& Source, bool Success,
                     const String& DataID = String());

  // ---- Cache hooks (the worker installs them) ----
  std::function<void(bool Dirty)> FOnUpdateCaches;
  std::function<void(const String& User, const String& Name, const Variant& Value, Integer Revision,
                     const String& ChangeType)>
      FOnRevertCaches;
  void OnUpdateCaches(bool Dirty);
  void OnRevertCaches(const String& User, const String& Name, const Variant& Value, Integer Revision,
                      const String& ChangeType);

  // ---- What the engine asks ----
  TzvContext* Context() override { return FContext; }
  IzvWritePermission* Session() override;
  String StampUser() const override { return FStampUser; }
  Integer DisableTrackCount() const override { return FDisableTrackCount; }
  IzvTrackDatabase* TrackDatabase() override { return this; }
  IzvTableDatabase* TableDatabase() override { return this; }
  bool TranTrace() const override { return FTranTrace; }
  // The memory caches (ZvDatabase_MemTables.cpp). UpdateCaches refills the dirty caches
  // and then calls the update-caches event; CheckCaches refills the caches whose tables
  // reported changes, which after a rollback brings them back to the committed rows.
  void UpdateCaches(bool Dirty) override;
  void CheckCaches(bool Dirty) override;
  Cardinal LockLongMSecs() const override;
  bool IsSystemDatabase() const override { return FDatabaseType == dtSystem; }
  IzvWritePermission* CommitPermission() override { return Session(); }
  std::vector<IzvCursorOwner*> Datasets() override { return FDatasets; }
  // The memory phase of a commit (ZvDatabase_MemTables.cpp): the listed memory tables get
  // the committed numbers of their auto-increment fields, in their rows and edit buffers.
  void RefreshMemTables(TzvContext& Context, const std::vector<TComponent*>& AfterTables) override;
  bool CrcMemory() const override;
  String DataFolder() const override { return BasePath(); }
  // ---- Change tracking ----
  // A table whose changes are tracked: Heat above 0 (an update writes a delta when the
  // changed region's heat is at most Heat), the tracking name whose change tables
  // ("<TrackName>DELTA", "<TrackName>DTFLD") record them, the ";"-separated tracked fields
  // (empty: every data field) and the field whose value is the record's code in delta rows
  // (empty: the first field of the table's first index).
  void SetTableTracking(const String& TableName, SmallInt Heat, const String& TrackName,
                        const String& TrackFields = String(), const String& CodeField = String());
  // The change tracker of a tracking name, opened on first use.
  IzvChangeTracker* ChangeTracker(const String& Name) override;
  TChangeTracker* FindChangeTracker(const String& Name) const;
  // Control tables ("SYCTRL", and every other table whose name ends in "CTRL") log each
  // committed row change to their control log ("SYCTLOG", "COCTLOG") when the database has
  // it; ChangeTrack writes the row, as it alone has the table file's fields.
  void LogControlChange(const Byte*, const Byte*, const String&, WideChar) override {}
  void EnlistControlLog(TzvContext& Context) override;
  bool RevertControlCache(TzvShared* Shared, const Byte* Buffer, WideChar ChangeType) override;
  // The control log of a control table ("SYCTLOG" or "COCTLOG"), opened on first use; nil
  // when the database has none.
  TzvTable* ControlLog(const String& LogName);
  // A table dataset of TableName kept open for lookups (domain checks); nil when the
  // database lacks the table.
  TzvTable* LookupTable(const String& TableName);
  // Every browsing table dataset of the database reads its records again.
  void RefreshTables();
  // Declares in the loaded dictionary every custom table of the database folder (a data file
  // with the extension ".LDB") that it does not know yet, as a custom file of the table
  // designer's module, so that it can be named like any other table.
  void RefreshCustomDataDictionary();
  Integer TrackHeat(TzvShared* Shared) override;
  String TrackName(TzvShared* Shared) override;
  void ChangeTrack(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer, WideChar ChangeType,
                   Integer ChangeSize) override;
  void EnlistChangeTables(const String& Name, TzvContext& Context) override;
  // Closes the change trackers; they open again on their next use.
  void RefreshTracking();

  // ---- Word index ----
  // The word manager of a word table, opened on first use.
  TzvWordManager* GetWordManager(const String& Name);
  // The word destinations of a table file from the dictionary's word sources: one for each
  // word table listed for the table whose manager names word fields (see BuildWordDests).
  void BuildWordDests(TzvShared* Shared, TzvWordDests& Dests);
  // Closes the word managers; they open again, with their settings, on their next use.
  void RefreshWordSources();
  // Word counting off: no table file of this database feeds a word index.
  bool FDisableWords = false;
  std::vector<String> WordDestNames(TzvShared* Shared) override;
  void WordTrack(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer) override;
  void EnlistWordTable(const String& Name, TzvContext& Context) override;

  // The dataset list: every open table dataset of the database.
  // Refills the caches of exactly these memory tables from their tables, dirty or not.
  void UpdateCaches(const std::vector<TnDbMemTable*>& Tables);
  void AddMemCache(TDbMemCache* Cache) { FDbMemCaches.push_back(Cache); }
  void RemoveMemCache(TDbMemCache* Cache);
  const std::vector<TDbMemCache*>& MemCaches() const { return FDbMemCaches; }
  void AddDataset(IzvCursorOwner* Dataset) { FDatasets.push_back(Dataset); }
  void RemoveDataset(IzvCursorOwner* Dataset);

  bool FTranTrace = false;

 private:
  String FDatabaseName;
  TzvSession* FSession;
  TzvContext* FContext;  // owned through the component tree
  TzvDatabaseType FDatabaseType = dtCompany;
  String FDataPath;
  bool FOpen = false;
  Integer FCompanyID = 0;
  Integer FDataLevel = 0;
  String FVersionCode;
  Integer FDbKey = 0;
  TzvControlReader FControlReader;
  TzvCompanyContext FCompanyCtx;
  struct TModuleHold {
    Integer Holders = 0;
    bool Excl = false;
  };
  std::map<String, TModuleHold> FModules;
  Integer FAcquireCount = 0;
  Integer FLockCount = 0;
  IzvUserTable* FUserTable = nullptr;
  std::unique_ptr<IzvUserTable> FOwnUsers;  // the database's own user table, while open
  String FUser, FUserName, FStampUser;
  TLoginType FLoginType = ltUnlogged;
  Integer FDisableTrackCount = 0;
  std::vector<IzvCursorOwner*> FDatasets;
  std::vector<TDbMemCache*> FDbMemCaches;
  struct TTableTracking {
    SmallInt Heat = 0;
    String TrackName, TrackFields, CodeField;
  };
  std::map<String, TTableTracking> FTableTracking;  // by upper-case table name
  std::map<String, std::unique_ptr<TChangeTracker>> FChangeTrackers;  // by upper-case name
  const TTableTracking* TrackingOf(const TzvShared* Shared) const;
  std::map<String, std::unique_ptr<TzvTable>> FLookupTables;  // by upper-case table name
  // -1 for the system control table, -2 for a module control table, 0 for any other.
  static SmallInt ControlHeat(const TzvShared* Shared);
  void WriteControlLog(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer, WideChar ChangeType);
  std::map<String, std::unique_ptr<TzvWordManager>> FWordManagers;  // by upper-case name
};

}  // namespace ledgora
