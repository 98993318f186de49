// The data dictionary's manager and its registered versions.
//
// TzvMetaManager holds every declaration list. A TzvMetaData is one registered dictionary
// version (an edition's generated content) with a manager of its own, filled once when the
// version is registered; the process-wide manager is refilled from a version each time a
// session opens a system (TzvMetaDataList::Load).
//
// States of a manager: empty -> loaded (TzvMetaData::Init: clear, stamp, Load, index, mark
// links, reverse lists). A version's own manager is loaded once at registration and only read
// afterwards. The process-wide manager is reloaded at each system open, which must not run
// while other threads read it. The field-security list is registered once at program start and
// survives every reload.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Types.h"
#include "ZvCalcs.h"
#include "ZvMetaLists.h"

namespace ledgora {

class TzvMetaData;

// The dictionary release ordinals; the last is the one both editions register.
enum TzvVersion : Byte {
  zv080Rel00, zv080Rel01, zv080Rel02, zv080Rel03, zv080Rel04, zv080Rel05, zv080Rel06,
  zv080Rel07, zv080Rel08, zv080Rel09, zv080Rel10, zv080Rel11, zv080Rel12, zv080Rel13,
  zv080Rel14, zv080Rel15, zv080Rel16, zv080Rel17, zv080Rel18, zv080Rel19
};
constexpr TzvVersion zvLatestVersion = zv080Rel19;

class TzvMetaManager {
 public:
  TzvMetaManager();
  ~TzvMetaManager();
  TzvMetaManager(const TzvMetaManager&) = delete;
  TzvMetaManager& operator=(const TzvMetaManager&) = delete;

  // Empties every list the versions fill; SecurityAccess is left as it is.
  void Clear();
  // Builds every sorted index (a loaded manager is then only read).
  void Reindex();

  // Whether link records refer to the table by record id / by code or record id.
  bool IsIDLink(const String& TableName);
  bool IsLink(const String& TableName);
  // Whether the table is declared tracked with that auto flag.
  bool IsTrackable(const String& TableName, bool Auto);
  // True when no field-security entry covers the field (nor its table), else the entry's
  // read-permission answer.
  bool FieldReadAccess(const String& TableName, const String& FieldName);
  bool FieldWriteAccess(const String& TableName, const String& FieldName);
  // The table-level security entry's answer at Level; allowed when the table has none.
  bool TableAccess(const String& TableName, Integer Level);

  // Stamp of the version last loaded into this manager.
  char16_t FProduct = 0;
  String FRelease;
  String FVersionCode;
  TzvVersion FOrdinal = zvLatestVersion;
  TzvMetaData* FVersion = nullptr;

  TzvModuleList Modules;
  TzvIdentList Idents;
  TzvCalcList Calcs;
  TzvDomainDefinitionList DomainDefinitions;
  TzvDomainList Domains;
  TzvFieldAliasList FieldAlias;
  TzvIndexAliasList IndexAlias;
  TzvRelationList Relations;
  TzvRelationRevList_Code RelationsRev;
  TzvSettingList Settings;
  TzvIDDomainList IDDomains;
  TzvIDRelationList IDRelations;
  TzvIDRelationRevList IDRelationsRev;
  TzvIDSettingList IDSettings;
  TzvTrackableList Trackables;
  std::vector<String> CtNoLogList;  // settings keys (module\name) the settings log leaves out
  TzvWordTableList WordTables;
  TzvWordSourceList WordSources;
  TzvSecurityAccessList SecurityAccess;
  std::vector<String> Ctrls;
  TzvDatePeriodList DatePeriod;
};

// One registered dictionary version.
class TzvMetaData {
 public:
  // EAssertionFailed ("Assertion failure") when the fourth characters of Release and Version
  // differ (case ignored). Does not register: see TzvMetaDataList::Register.
  TzvMetaData(const String& Release, const String& Version, TzvVersion Ordinal);
  virtual ~TzvMetaData();
  TzvMetaData(const TzvMetaData&) = delete;
  TzvMetaData& operator=(const TzvMetaData&) = delete;

  // Appends every declaration of the version to a cleared manager.
  virtual void Load(TzvMetaManager& Manager) = 0;
  // Clears Manager, stamps it with this version, runs Load, indexes the lists, marks the
  // code- and id-linked identifiers and rebuilds both reverse relation lists. A failure leaves
  // the manager partly filled; it must be loaded again before use.
  void Init(TzvMetaManager& Manager);

  TzvMetaManager& Manager() { return *FManager; }

  char16_t FProduct;
  String FRelease;
  String FVersionCode;
  TzvVersion FOrdinal;

 private:
  std::unique_ptr<TzvMetaManager> FManager;
  friend class TzvMetaDataList;
};

// The process-wide list of registered versions, sorted by product, version, release.
class TzvMetaDataList {
 public:
  // Loads the version's own manager (Init) and appends it. Registration runs at start, before
  // other threads read the list.
  static void Register(std::unique_ptr<TzvMetaData> Version);
  // Removes and frees the version.
  static void Unregister(TzvMetaData* Version);
  static Integer Count();
  static TzvMetaData* GetItem(Integer Index);
  // The version for a four-character code: exact match on product and release (or version),
  // else the nearest registered entry below it with the same product; nil when the product
  // has no version.
  static TzvMetaData* Find(const String& Code, bool ByRelease);
  // Loads the version Find gives into the process-wide manager; does nothing when no version
  // is registered; EDatabaseError "No metadata for '%s'" when Find gives nil.
  static void Load(const String& Code, bool ByRelease);
  // The version's own manager; Exception "Metadata missing %s" when there is none.
  static TzvMetaManager& FindManager(const String& Code, bool ByRelease);
};

// The process-wide manager the session loads; empty until a system is opened.
TzvMetaManager& MetaManager();

}  // namespace ledgora
