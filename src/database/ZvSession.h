// The database session: the system folder and its configuration, the engine settings, the
// session's slot in the login file, company and module holds, the shared write permission
// and the snapshot, token contexts, and the process-wide session "Default" with its two
// databases "Company" and "System".
//
// The login file "LOGIN" in the system folder (created empty by the installer):
//   bytes 0..15         head: "LGIN", layout version (i32, 2), slot count (i32), 0 (i32)
//   512 + (s-1) * 512   the record of session slot s:
//                         0..407   the slot image of layout version 2 (session texts)
//                         408      session type (i32)
//                         412      company id the session has open (i32)
//                         416      process id (i32)
//                         420      description length in bytes (i32)
//                         424..511 description, then the company lock reason (ANSI, zero
//                                  padded): 40 bytes each
// Lock groups of the login file (ghost offsets, group size and slot count the session's):
//   group 0                 session slots: a live session holds its slot's share byte
//   group 1                 the system: every open session shares it
//   group 2 + company id    a company: each session with it open holds its slot shared;
//                           the exclusive holder writes its reason into its slot record
//   2^24 + company id * 2^15 + module number
//                           a module of a company (module sessions)
// The kernel drops a process's locks when it dies, so a killed session frees its slots;
// a record whose slot is not locked is stale and read as empty.
//
// The snapshot file "SNAPSHOT": byte 0 (ghost offset) is held shared by every session that
// holds write permission, and exclusively by a snapshot.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Component.h"
#include "Types.h"
#include "ZvCursorOwner.h"
#include "ZvShared.h"
#include "ZvTokenContext.h"
#include "uFileUtils.h"

namespace ledgora {

class TzvDatabase;
class TnCustomMemTable;

// A live slot of the login file.
struct TzvSlotInfo {
  Integer SessionID = 0;
  Integer ProcessID = 0;
  TzvSessionRec Rec;
};

class TzvSession : public TComponent, public IzvWritePermission, public IzvTokenSession {
 public:
  explicit TzvSession(const String& SessionName, TComponent* AOwner = nullptr);
  ~TzvSession() override;

  const String& SessionName() const { return FSessionName; }

  // ---- Engine settings (assigned by Open from the configuration) ----
  Integer FGroupSize = 0;  // 0: 256 and 256
  Integer FGroupMax = 0;
  String FDatExt = u".DAT";
  String FKeyExt = u".IDX";
  String FVersion;  // the client's release code, empty to skip version checks
  bool FRandomAccess = true;
  bool FNoCalcs = false;
  bool FCrcMemory = false;
  bool FWriteMin = false;
  bool FDebugMin = false;
  Integer FCacheSize = 16384;
  bool FCanWrite = true;
  bool FIOLog = false;
  bool FNextNoCheck = false;
  bool FSlowChecks = false;
  bool FSafeCheck = false;
  Cardinal FLockLong = 60000;
  TzvSessionContext FSessionCtx;
  TzvSessionType FSessionType = stWRK;
  // The settings as the engine reads them.
  TzvSessionParams Params() const;
  Integer GroupSize() const { return FGroupSize > 0 ? FGroupSize : 256; }
  Integer GroupMax() const { return FGroupSize > 0 && FGroupMax > 0 ? FGroupMax : 256; }

  // ---- The system ----
  void SetSysPath(const String& Folder);  // with a trailing separator
  const String& SysPath() const { return FSysPath; }
  void SetRelease(const String& Code);  // also sets the product letter
  void SetVersion(const String& Version) { FVersionText = Version; }
  const String& Release() const { return FRelease; }
  char16_t Product() const { return FProduct; }
  // The system file: the system control table's data file.
  String SystemFileName() const;
  static bool SystemExists(const String& Folder, const String& DatExt = u".DAT");
  // The release code in the system file's head, read before the system opens. Raises
  // ESessionException for a missing, short or foreign file.
  String ReadVersionCode() const;
  // Checks that the folder holds a usable system of a known edition; raises otherwise.
  void Probe();
  void OpenSystem();  // the login and snapshot files
  void Open();        // configuration, settings, dictionary, session slot
  void Close();
  bool IsOpen() const { return FOpen; }
  void CheckGroup(bool AutomationServer);
  // Compacts and re-indexes every existing system table of the edition, each opened
  // exclusively; run before the system opens. Progress may be empty.
  void Recover(const std::function<void(TObject* Sender, bool DidWork)>& OnProgress);
  // A Boolean system control setting (SYCTRL, shared row); Default when absent.
  bool ReadCtrlBoolDef(const String& Name, bool Default);
  // The companies of the system (SYCOMP), in company-id order.
  struct TzvCompanyInfo {
    Integer CompanyID = 0;
    String CompanyCode, CompanyName, CompanyPath;
  };
  std::vector<TzvCompanyInfo> Companies();
  // The company's data folder as SYCOMP stores it; "Company %d not found" when absent.
  String GetCompanyPath(Integer CompanyID);
  bool IsDebug() const { return FDebugEnabled; }
  void SetDebug(bool Value);

  // The configuration file of the system folder: NAME=VALUE lines; names ignore case.
  static constexpr const char16_t* kConfigFileName = u"ledgora.conf";
  bool ReadConfigBool(const String& Name, bool Default) const;
  Integer ReadConfigInt(const String& Name, Integer Default) const;
  String ReadConfigString(const String& Name, const String& Default) const;
  void RefreshAll(bool Flags);
  void RefreshSessions();
  void RefreshModules();
  // Whether a module is switched off for this process by the setting NO<code>.
  bool ModuleSwitchedOff(const String& ModuleCode) const;
  void SetModuleSwitch(const String& ModuleCode, bool Off);

  // ---- Session slot ----
  // Takes the process's slot on first use (use-counted); ESessionException when none is free.
  void Acquire();
  void ReleaseID();
  Integer SessionID() const { return FSessionCtx.FSessionID; }
  void SetSessionDesc(const String& Text);
  String GetSessionDesc() const;
  String GetSessionCode() const;
  // The display code of a live slot, as its own session shows it.
  String SessionCodeOf(const TzvSlotInfo& Slot) const;
  std::vector<TzvSlotInfo> LoadSessions();
  // The number of live session slots.
  Integer ProbeSessions();
  // Empties Table and gives it one row per live session: the slot's record in the fields the
  // table has (ID, Session, UserCode, CompanyPath, ...) and in State the slot's hold on the
  // lock group as a lock outcome (0 none, 1 share, 2 exclusive, 3 probe). LockOps is a lock
  // scan as a retried operation answers it (element 0 the scan's success, element N slot N);
  // when it holds no slot entries, the holds are probed on Group instead.
  void UpdateSessions(TnCustomMemTable& Table, const TLockOpArray& LockOps, Integer Group);

  // ---- Company and module holds (group locks of the login file) ----
  static Integer CompanyGroup(Integer CompanyID) { return 2 + CompanyID; }
  static Integer ModuleGroup(Integer CompanyID, const String& ModuleCode);
  // Takes SessionID's hold on Group in Mode, or switches it from From; false when refused.
  bool HoldGroup(Integer Group, TLockOp Mode, TLockOp From, bool Retry);
  void ReleaseGroup(Integer Group, TLockOp Mode);
  // The hold of a slot on a group as lock tests see it; loShare also while another
  // process is asking for the group exclusively.
  TLockOp ProbeGroup(Integer Group, Integer SessionID);
  // The exclusive holder of a group other than this session, 0 when none.
  Integer ExclusiveHolder(Integer Group);
  // The lock reason and the user code in a slot's record.
  String SlotReason(Integer SessionID);
  String SlotUser(Integer SessionID);
  // "Company locked by <user>[: <reason>]" for the exclusive holder; "Company is busy" for 0.
  String CompanyBusyText(Integer Holder);
  // The user and company written into the session's slot record.
  void SetSlotUser(const String& UserCode, const String& UserName, Integer CompanyID);
  void WriteReason(const String& Reason);
  // Whether another process is asking for a group exclusively.
  bool GroupWanted(Integer Group);

  // ---- Write permission and snapshot ----
  void AcquireWrite() override;
  bool TryAcquireWrite();
  void ReleaseWrite() override;
  Integer WriteCount() const { return FWriteCount; }
  // Holds the system read-only for a snapshot; false while any session holds write
  // permission.
  bool BeginSnapshot();
  void EndSnapshot();
  bool TryAcquireSystem();
  void ReleaseSystem();
  bool TryingSystemExcl();

  // ---- Token contexts ----
  TzvTokenContext* OpenToken(const String& Token);
  void CloseToken(const String& Token);
  TzvTokenContext* FindToken(const String& Token) const { return FTokens.Find(Token); }
  void TakeSessionSlot(TzvSessionContext& Ctx) override;
  void ReleaseSessionSlot(TzvSessionContext& Ctx) override;
  void TakeCompanySlot(TzvCompanyContext& Ctx, Integer CompanyID, bool Exclusive) override;
  void ReleaseCompanySlot(TzvCompanyContext& Ctx) override;
  void WriteSessionSlot(TzvSessionContext& Ctx) override;
  void UpdateToken(const String& OldToken, const String& NewToken) override;
  bool ProbeCompany(Integer CompanyID, Integer SessionID) override;

  // ---- Databases ----
  void AddDatabase(TzvDatabase* Database);
  void RemoveDatabase(TzvDatabase* Database);
  // "Database missing '%s'" when none of that name.
  TzvDatabase* FindDatabase(const String& Name) const;
  TzvDatabase* LookupDatabase(const String& Name) const;  // nil when none

  // The login file, open after OpenSystem.
  TOSFile* LoginFile() { return FLogin.get(); }

 private:
  void LoadConfig();
  void ApplySettings();
  void CheckOpenSystem() const;
  Int64 SlotOffset(Integer SessionID) const { return 512 + Int64(SessionID - 1) * 512; }
  void WriteSlot(Integer SessionID, const TzvSessionRec& Rec, const String& Reason);
  bool ReadSlot(Integer SessionID, TzvSlotInfo& Info, String* Reason);
  Integer AllocSlot();

  String FSessionName;
  String FSysPath;
  String FRelease;
  String FVersionText;
  char16_t FProduct = 0;
  bool FOpen = false;
  bool FDebugEnabled = false;
  std::map<String, String> FConfig;  // upper-cased names
  std::map<String, bool> FModuleSwitches;
  std::unique_ptr<TOSFile> FLogin;
  std::unique_ptr<TOSFile> FSnapshot;
  Integer FUseCount = 0;
  Integer FLastSessionSlot = 0;  // the slot TakeSessionSlot took last
  Integer FWriteCount = 0;
  bool FSnapshotHeld = false;
  Integer FSystemCount = 0;
  String FReason;
  std::vector<TzvDatabase*> FDatabases;
  TTokenDict FTokens;
};

// ---- Process-wide objects, made by InitDatabaseLayer and freed by DoneDatabaseLayer ----
// The system database is "System" in the worker; the web service works on the system
// tables alone and makes its "Company" database the system database.
void InitDatabaseLayer(bool WebService = false);
void DoneDatabaseLayer();
TzvSession* DefaultSession();
TzvDatabase* CompanyDatabase();
TzvDatabase* SystemDatabase();
// The session of that name: "Invalid session name %s (%s)" when unknown.
TzvSession* FindSession(const String& Name);
// The database of that name in the default session.
TzvDatabase* FindDatabase(const String& Name);
// The full path of a table file: Name under the database's data folder (when it has one),
// under the session's system folder (when it has one); no extension is added.
String TableFilePath(TzvSession* Session, TzvDatabase* Database, const String& Name);

}  // namespace ledgora
