// TChangeTracker: the change tables of one tracking name (a module code) of a database: the
// delta table "<Name>DELTA", one row per changed record, and the field table "<Name>DTFLD",
// one row per changed tracked field. Both are table datasets that join the database's
// transaction; inside one, the commit enlists them and their rows are written with it, so a
// rollback leaves none.
#pragma once

#include <memory>
#include <vector>

#include "ZvTracking.h"

namespace ledgora {

class TField;
class TzvDatabase;
class TzvTable;

class TChangeTracker : public IzvChangeTracker {
 public:
  // Opens the two tables of Name in Database; raises the table layer's open error when one
  // is missing.
  TChangeTracker(TzvDatabase& Database, const String& Name);
  ~TChangeTracker() override;
  TChangeTracker(const TChangeTracker&) = delete;
  TChangeTracker& operator=(const TChangeTracker&) = delete;

  Integer AppendDelta(const String& FileName, const String& Code, WideChar ChangeType, SmallInt Heat) override;
  void AddCacheDelta(Integer Delta) override { CacheDeltas.push_back(Delta); }
  void AppendFieldChange(Integer Delta, Integer Line, const String& FieldName, const Variant& OldValue,
                         const Variant& NewValue) override;

  const String& Name() const { return FName; }
  TzvTable& DeltaTable() { return *FDelta; }
  TzvTable& FieldTable() { return *FFields; }
  std::vector<Integer> CacheDeltas;  // delta numbers handed to memory caches

 private:
  String FName;
  std::unique_ptr<TzvTable> FDelta, FFields;
  // delta table
  TField* FileField = nullptr;
  TField* CodeField = nullptr;
  TField* TypeField = nullptr;
  TField* HeatField = nullptr;  // nil where the table keeps no heat
  TField* DeltaField = nullptr;
  TField* DateField = nullptr;
  TField* TimeField = nullptr;
  TField* UserField = nullptr;
  // field table
  TField* FieldDeltaField = nullptr;
  TField* FieldLineField = nullptr;  // nil where the table keeps no line
  TField* FieldNameField = nullptr;
  TField* FieldOldField = nullptr;
  TField* FieldNewField = nullptr;
  TzvDatabase& FDatabase;
};

}  // namespace ledgora
