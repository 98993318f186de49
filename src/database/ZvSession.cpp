#include "ZvSession.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "DBTypes.h"
#include "File.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvDbUtils.h"
#include "ZvFileFormat.h"
#include "ZvMetaData.h"
#include "ZvPasswords.h"
#include "uException.h"

namespace ledgora {

namespace {

const TOpenFlags kShared{ofRead, ofWrite, ofShareRead, ofShareWrite};

String WithSlash(const String& Folder) {
  if (Folder.empty()) return Folder;
  String f = Folder;
  for (char16_t& c : f)
    if (c == u'\\') c = u'/';
  return IncludeTrailingPathDelimiter(f);
}

bool FileExists(const String& Name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(StringToUTF8(Name)), ec);
}

bool DirectoryExists(const String& Name) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(StringToUTF8(Name)), ec);
}

String SystemFileIn(const String& Folder, const String& DatExt) {
  return ExistingFileName(WithSlash(Folder) + u"SYCTRL" + DatExt);
}

}  // namespace

TzvSession::TzvSession(const String& SessionName, TComponent* AOwner)
    : TComponent(AOwner), FSessionName(SessionName) {}

TzvSession::~TzvSession() {
  try {
    Close();
  } catch (const std::exception& e) {
    HandleReleaseError(e);
  }
  for (TzvDatabase* db : std::vector<TzvDatabase*>(FDatabases)) db->DetachSession();
}

TzvSessionParams TzvSession::Params() const {
  TzvSessionParams p;
  p.FGroupSize = GroupSize();
  p.FGroupMax = GroupMax();
  p.FDatExt = FDatExt;
  p.FKeyExt = FKeyExt;
  p.FVersion = FVersion;
  p.FRandomAccess = FRandomAccess;
  p.FNoCalcs = FNoCalcs;
  p.FCrcMemory = FCrcMemory;
  p.FWriteMin = FWriteMin;
  p.FDebugMin = FDebugMin;
  p.FDebug = FDebugEnabled;
  p.FCacheSize = FCacheSize;
  p.FSessionID = FSessionCtx.FSessionID;
  return p;
}

// ---- The system --------------------------------------------------------------------------

void TzvSession::SetSysPath(const String& Folder) { FSysPath = WithSlash(Folder); }

void TzvSession::SetRelease(const String& Code) {
  FRelease = Code;
  FProduct = Code.empty() ? 0 : Code.back();
  FVersion = Code;
}

String TzvSession::SystemFileName() const { return SystemFileIn(FSysPath, FDatExt); }

bool TzvSession::SystemExists(const String& Folder, const String& DatExt) {
  return !Folder.empty() && FileExists(SystemFileIn(Folder, DatExt));
}

String TzvSession::ReadVersionCode() const {
  const String name = SystemFileName();
  std::ifstream in(StringToUTF8(name), std::ios::binary);
  if (!in) throw ESessionException(u"No system found in '%s'", {FSysPath});
  Byte head[TzvFileHead8::kSize];
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() != static_cast<std::streamsize>(sizeof head))
    throw ESessionException(u"Damaged system file '%s' (too short)", {name});
  const TzvFileHead8 h = TzvFileHead8::Decode(head);
  if (DataLevelOfHead(h) == 0) throw ESessionException(u"Damaged system file '%s' (bad signature)", {name});
  return AnsiToString(h.Version);
}

void TzvSession::Probe() {
  if (FSysPath.empty() || !DirectoryExists(FSysPath)) throw ESessionException(u"System folder '%s' not found", {FSysPath});
  if (!SystemExists(FSysPath, FDatExt)) throw ESessionException(u"No system found in '%s'", {FSysPath});
  const String code = ReadVersionCode();
  const char16_t letter = code.empty() ? 0 : code.back();
  if (TzvMetaDataList::Count() > 0 && TzvMetaDataList::Find(code, true) == nullptr)
    throw ESessionException(u"Unknown edition '%s' of the system in '%s'", {String(1, letter), FSysPath});
  if (!FRelease.empty() && letter != FProduct)
    throw ESessionException(u"The system in '%s' is of edition '%s', not '%s'",
                            {FSysPath, String(1, letter), String(1, FProduct)});
}

void TzvSession::CheckOpenSystem() const {
  if (!FLogin) throw ESessionException(u"Session '%s' has no system open", {FSessionName});
}

void TzvSession::OpenSystem() {
  if (FLogin) return;
  if (!SystemExists(FSysPath, FDatExt)) throw ESessionException(u"No system found in '%s'", {FSysPath});
  if (FConfig.empty()) LoadConfig();
  FGroupSize = ReadConfigInt(u"GROUPSIZE", 0);
  FGroupMax = ReadConfigInt(u"GROUPMAX", 0);
  auto open = [&](const char16_t* Name) {
    const String path = ExistingFileName(FSysPath + Name);
    auto f = std::make_unique<TOSFile>(&AlwaysWritable);
    f->OpenAbort(path, kShared, cfOpenAlways, {});
    f->SetGroupSize(GroupSize());
    f->SetGroupMax(GroupMax());
    return f;
  };
  std::unique_ptr<TOSFile> login = open(u"LOGIN");
  std::unique_ptr<TOSFile> snapshot = open(u"SNAPSHOT");
  if (login->Length() < 16) {
    // every session writes the same head, so a race between two first openers is harmless
    Byte head[16] = {'L', 'G', 'I', 'N'};
    PutI32(head + 4, 2);
    PutI32(head + 8, GroupMax());
    login->WriteFrom(0, head, sizeof head);
  } else {
    Byte head[16];
    login->ReadFrom(0, head, sizeof head);
    if (std::string_view(reinterpret_cast<const char*>(head), 4) != "LGIN")
      throw ESessionException(u"Damaged login file '%s'", {login->GetFileName()});
  }
  FLogin = std::move(login);
  FSnapshot = std::move(snapshot);
}

void TzvSession::LoadConfig() {
  FConfig.clear();
  std::ifstream in(StringToUTF8(FSysPath + kConfigFileName));
  std::string line;
  while (std::getline(in, line)) {
    const String text = Trim(UTF8ToString(line));
    if (text.empty() || text[0] == u'#' || text[0] == u';') continue;
    const size_t eq = text.find(u'=');
    if (eq == String::npos) continue;
    FConfig[UpperCase(Trim(text.substr(0, eq)))] = Trim(text.substr(eq + 1));
  }
}

String TzvSession::ReadConfigString(const String& Name, const String& Default) const {
  const auto it = FConfig.find(UpperCase(Name));
  return it == FConfig.end() ? Default : it->second;
}

bool TzvSession::ReadConfigBool(const String& Name, bool Default) const {
  const String v = UpperCase(ReadConfigString(Name, String()));
  if (v.empty()) return Default;
  if (v == u"1" || v == u"Y" || v == u"YES" || v == u"TRUE" || v == u"ON") return true;
  if (v == u"0" || v == u"N" || v == u"NO" || v == u"FALSE" || v == u"OFF") return false;
  return Default;
}

Integer TzvSession::ReadConfigInt(const String& Name, Integer Default) const {
  const String v = ReadConfigString(Name, String());
  return v.empty() ? Default : StrToIntDef(v, Default);
}

void TzvSession::ApplySettings() {
  for (const char16_t* key : {u"OPENRETRY", u"OPENWAIT", u"IORETRY", u"IOWAIT", u"LOCKRETRY", u"LOCKWAIT",
                              u"LOCKGHOST", u"DEFEAT", u"SYNC", u"FLUSH", u"SHAREDEFER", u"IOCACHE", u"CRCCACHE",
                              u"LOCKREADPROBE"}) {
    const String v = ReadConfigString(key, String());
    if (!v.empty()) SetOSFileSetting(key, ReadConfigInt(key, 0));
  }
  SetDebug(ReadConfigBool(u"DEBUG", false));
  FIOLog = ReadConfigBool(u"IOLOG", false);
  FCrcMemory = ReadConfigBool(u"CRCMEMORY", FDebugEnabled);
  FRandomAccess = ReadConfigBool(u"RANDOM", true);
  FLockLong = static_cast<Cardinal>(std::max(0, ReadConfigInt(u"LOCKLONG", 60000)));
  SetOSFileSetting(u"LOCKLONG", FLockLong);
  FNextNoCheck = ReadConfigBool(u"NEXTNOCHECK", false);
  FSlowChecks = ReadConfigBool(u"SLOWCHECKS", false);
  FWriteMin = ReadConfigBool(u"WRITEMIN", false);
  FDebugMin = ReadConfigBool(u"DEBUGMIN", false);
  FNoCalcs = ReadConfigBool(u"NOCALCS", false);
  FCacheSize = std::max(0, ReadConfigInt(u"CACHESIZE", 16384));
  const TzvHashParams d;
  SetHashParams({static_cast<Cardinal>(std::max(1, ReadConfigInt(u"PASSHASHTIME", static_cast<Integer>(d.TimeCost)))),
                 static_cast<Cardinal>(std::max(8, ReadConfigInt(u"PASSHASHMEMORY", static_cast<Integer>(d.MemoryKiB)))),
                 static_cast<Cardinal>(std::max(1, ReadConfigInt(u"PASSHASHLANES", static_cast<Integer>(d.Parallelism))))});
}

void TzvSession::SetDebug(bool Value) {
  FDebugEnabled = Value;
  NoLogOSErrors = !Value;
}

void TzvSession::Open() {
  if (FOpen) return;
  OpenSystem();
  LoadConfig();
  ApplySettings();
  for (const auto& [name, value] : FConfig)
    if (name.size() > 2 && name.rfind(u"NO", 0) == 0 && ReadConfigBool(name, false))
      FModuleSwitches[name.substr(2)] = true;
  const String code = ReadVersionCode();
  if (FRelease.empty()) SetRelease(code);
  RefreshModules();
  Acquire();
  FOpen = true;
}

void TzvSession::RefreshModules() {
  if (TzvMetaDataList::Count() == 0) return;
  TzvMetaDataList::Load(FRelease.empty() ? ReadVersionCode() : FRelease, true);
  TzvModuleList& modules = MetaManager().Modules;
  for (Integer i = 0; i < modules.Count(); ++i) {
    TzvModuleItem* m = modules.GetItem(i);
    m->FAvailable = !ModuleSwitchedOff(m->FModuleCode);
  }
}

void TzvSession::RefreshSessions() {
  LoadConfig();
  ApplySettings();
}

void TzvSession::RefreshAll(bool Flags) {
  RefreshSessions();
  if (Flags) RefreshModules();
}

bool TzvSession::ModuleSwitchedOff(const String& ModuleCode) const {
  const auto it = FModuleSwitches.find(UpperCase(ModuleCode));
  return it != FModuleSwitches.end() && it->second;
}

void TzvSession::SetModuleSwitch(const String& ModuleCode, bool Off) { FModuleSwitches[UpperCase(ModuleCode)] = Off; }

void TzvSession::CheckGroup(bool AutomationServer) {
  if (AutomationServer) FSessionType = stCOM;
  if (FSessionCtx.FSessionID > 0) {
    FSessionCtx.FSessionRec.SessionType = FSessionType;
    WriteSlot(FSessionCtx.FSessionID, FSessionCtx.FSessionRec, FReason);
  }
}

void TzvSession::Close() {
  FTokens.Empty();
  for (TzvDatabase* db : std::vector<TzvDatabase*>(FDatabases)) db->Close();
  while (FSystemCount > 0) ReleaseSystem();
  if (FSnapshotHeld) EndSnapshot();
  if (FWriteCount > 0 && FSnapshot) FSnapshot->Unlock(0, 1, true);
  FWriteCount = 0;
  if (FUseCount > 0) {
    FUseCount = 1;
    ReleaseID();
  }
  FLogin.reset();
  FSnapshot.reset();
  FConfig.clear();
  FModuleSwitches.clear();
  FOpen = false;
}

// ---- Databases ---------------------------------------------------------------------------

void TzvSession::AddDatabase(TzvDatabase* Database) {
  if (std::find(FDatabases.begin(), FDatabases.end(), Database) == FDatabases.end()) FDatabases.push_back(Database);
}

void TzvSession::RemoveDatabase(TzvDatabase* Database) {
  FDatabases.erase(std::remove(FDatabases.begin(), FDatabases.end(), Database), FDatabases.end());
}

TzvDatabase* TzvSession::LookupDatabase(const String& Name) const {
  for (TzvDatabase* db : FDatabases)
    if (SameText(db->DatabaseName(), Name)) return db;
  return nullptr;
}

TzvDatabase* TzvSession::FindDatabase(const String& Name) const {
  TzvDatabase* db = LookupDatabase(Name);
  if (db == nullptr) throw EDatabaseError(u"Database missing '%s'", {Name});
  return db;
}

// ---- Process-wide objects ----------------------------------------------------------------

namespace {

struct TzvGlobals {
  std::unique_ptr<TzvSession> Session;
  std::unique_ptr<TzvDatabase> Company;
  std::unique_ptr<TzvDatabase> System;
};
TzvGlobals GGlobals;

}  // namespace

void InitDatabaseLayer(bool WebService) {
  if (GGlobals.Session) return;
  GGlobals.Session = std::make_unique<TzvSession>(u"Default");
  GGlobals.Company = std::make_unique<TzvDatabase>(u"Company", GGlobals.Session.get());
  GGlobals.System = std::make_unique<TzvDatabase>(u"System", GGlobals.Session.get());
  if (WebService) GGlobals.Company->SetDatabaseType(dtSystem);
}

void DoneDatabaseLayer() {
  if (GGlobals.Session) GGlobals.Session->Close();
  GGlobals.System.reset();
  GGlobals.Company.reset();
  GGlobals.Session.reset();
}

TzvSession* DefaultSession() { return GGlobals.Session.get(); }
TzvDatabase* CompanyDatabase() { return GGlobals.Company.get(); }
TzvDatabase* SystemDatabase() { return GGlobals.System.get(); }

TzvSession* FindSession(const String& Name) {
  if (GGlobals.Session && (Name.empty() || SameText(Name, GGlobals.Session->SessionName())))
    return GGlobals.Session.get();
  throw ESessionException(u"Invalid session name %s (%s)", {Name, GGlobals.Session ? GGlobals.Session->SessionName() : String()});
}

TzvDatabase* FindDatabase(const String& Name) {
  if (!GGlobals.Session) throw EDatabaseError(u"Database missing '%s'", {Name});
  return GGlobals.Session->FindDatabase(Name);
}

String TableFilePath(TzvSession* Session, TzvDatabase* Database, const String& Name) {
  String folder = Session != nullptr ? Session->SysPath() : String();
  if (Database != nullptr && !Database->DataPath().empty())
    folder = JoinFullPath(folder, IncludeTrailingPathDelimiter(Database->DataPath()));
  return JoinFullPath(folder, Name);
}

}  // namespace ledgora
