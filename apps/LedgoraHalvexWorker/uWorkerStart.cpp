#include "uWorkerStart.h"

#include "ClassRegistry.h"
#include "VarForEx.h"
#include "ZvCipher.h"
#include "ZvCommit.h"
#include "ZvMetaRegistration.h"
#include "ZvNodeCache.h"
#include "ZvSession.h"
#include "uCfgUtils.h"
#include "uDateUtils.h"
#include "uDiagLog.h"
#include "uFileUtils.h"
#include "uOSUtils.h"
#include "uStrMemUtils_Digits.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

void WorkerStartUp(const String& SystemPath) {
  // Process facts and the clock first: the diagnostic log's header and the file layer use them.
  InitOSUtils();
  InitStartDate();
  LoadTimeZoneInfo();
  // Value text: the system's digit conversion under every float format; the money variant.
  InitFloatDigits();
  InitVarForEx();
  // Shared files: handle table, flush and unlock threads, this process's stale temporary files.
  InitFileUtils();
  SetDiagLogFolder(SystemPath);
  InitGrammarRuntime();
  // The table engine: cipher keys from the system configuration, then the node cache.
  const TnCfgIni config(SystemPath.empty() ? String() : SystemPath + u"/SYSTEM.CFG");
  InitCipherSet(TCipherKeys::FromSettings(
      [&config](const String& Name, String& Value) { return config.FindValue(Name, Value); }));
  InitNodeCache();
  // Transactions commit through the multi-table commit.
  InitCommitPhases();
  // The data dictionary's editions and the engine hooks they answer; then the session
  // "Default" with its databases "Company" and "System", which open when a company does.
  RegisterDataDictionary();
  InitDatabaseLayer();
}

void WorkerShutDown() {
  DoneDatabaseLayer();
  DoneNodeCache();
  DoneCipherSet();
  DoneFileUtils();
  DoneVarForEx();
  SetDiagLogFolder(String());
  DoneDiagLog();
  DoneOSUtils();
}

}  // namespace ledgora
