#include "ZvDbTables.h"

#include "DBTypes.h"
#include "ZvRowTable.h"

namespace ledgora {

namespace {

class TzvTableUsers : public IzvUserTable {
 public:
  TzvTableUsers(TzvDatabase& Database, const String& Name) : FName(Name), FTable(Database, Name) {
    FHasGroups = FTable.HasField(u"UserType") && FTable.HasField(u"PermissionGroup");
    FHasPassword = FTable.HasField(u"Password");
    FHasInactive = FTable.HasField(u"Inactive");
  }
  String TableName() const override { return FName; }
  Integer UserCount() override { return FTable.RecordCount(); }
  Integer ActiveUserCount() override {
    Integer n = 0;
    for (bool ok = FTable.First(); ok; ok = FTable.Next()) {
      const TzvUserRow row = Row();
      if (!row.Inactive && (!FHasGroups || row.UserType == u"U")) ++n;
    }
    return n;
  }
  bool FindUser(const String& UserCode, TzvUserRow& Out) override {
    if (UserCode.empty() || !FTable.Locate({{u"UserCode", UserCode}})) return false;
    Out = Row();
    return true;
  }
  bool HasPermissionGroups() const override { return FHasGroups; }

 private:
  TzvUserRow Row() const {
    TzvUserRow r;
    r.UserCode = FTable.GetString(u"UserCode");
    r.UserName = FTable.GetString(u"UserName");
    if (FHasPassword) r.Password = FTable.GetString(u"Password");
    if (FHasGroups) {
      r.UserType = FTable.GetString(u"UserType");
      r.PermissionGroup = FTable.GetString(u"PermissionGroup");
    }
    if (FHasInactive) r.Inactive = FTable.GetBool(u"Inactive");
    return r;
  }
  String FName;
  TzvRowTable FTable;
  bool FHasGroups = false, FHasPassword = false, FHasInactive = false;
};

String ControlTable(const TzvDatabase& Database) {
  return Database.DatabaseType() == dtSystem ? u"SYCTRL" : u"COCTRL";
}

}  // namespace

std::unique_ptr<IzvUserTable> OpenUserTable(TzvDatabase& Database) {
  const String name = Database.DatabaseType() == dtSystem ? u"SYUSER" : u"COUSER";
  if (!Database.TableExists(name)) return nullptr;
  return std::make_unique<TzvTableUsers>(Database, name);
}

TzvControlReader ControlTableReader(TzvDatabase& Database) {
  TzvDatabase* db = &Database;
  return [db](const String& Name, Variant& Value) {
    const String table = ControlTable(*db);
    if (!db->TableExists(table)) return false;
    TzvRowTable t(*db, table);
    if (!t.Locate({{u"UserCode", String()}, {u"Name", Name}})) return false;
    Value = t.Get(u"Value");
    return true;
  };
}

void WriteControlValue(TzvDatabase& Database, const String& Name, const Variant& Value) {
  TzvRowTable t(Database, ControlTable(Database));
  if (t.Locate({{u"UserCode", String()}, {u"Name", Name}}))
    t.Update({{u"Value", Value}});
  else
    t.Add({{u"Name", Name}, {u"Type", 258}, {u"Value", Value}});
}

}  // namespace ledgora
