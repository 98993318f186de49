// Index schema definitions: an index's name, its ";"-separated key field names, options,
// and the key description resolved against a table's field definitions. The data dictionary
// creates and maintains them; the engine's index definitions build on them.
#pragma once

#include <vector>

#include "DBTypes.h"
#include "Set.h"
#include "Types.h"

namespace ledgora {

class TzvFieldSchemaDefs;

enum TzvIndexOption { zixExcludeNull, zixConditional, zixClustered, zixHidden, zixEncrypted };
using TzvIndexOptions = Set<TzvIndexOption, 8>;

class TzvIndexSchemaDefs;

class TzvIndexSchemaDef {
 public:
  // Stores the values and appends itself to IndexDefs (when given), which then owns it.
  TzvIndexSchemaDef(TzvIndexSchemaDefs* IndexDefs, const String& Name, const String& Fields, TIndexOptions Options,
                    TnIndexOptions ExOptions, TzvIndexOptions ZvOptions);
  virtual ~TzvIndexSchemaDef();
  TzvIndexSchemaDef(const TzvIndexSchemaDef&) = delete;
  TzvIndexSchemaDef& operator=(const TzvIndexSchemaDef&) = delete;

  bool IsCustom() const;  // the name begins "Z_"
  // Resolves FFields into FIndexDesc against the list's field definitions (then PrivDefs);
  // an unknown name raises EDatabaseError "Field '%s' not found".
  void UpdateIndexDesc(const TzvFieldSchemaDefs* PrivDefs = nullptr);
  void CalcKeySize(const TzvFieldSchemaDefs* PrivDefs = nullptr);

  TzvIndexSchemaDefs* FIndexDefs = nullptr;
  String FName;
  String FFields;
  TnIndexDesc FIndexDesc;
  TzvIndexOptions FZvOptions;
};

class TzvIndexSchemaDefs {
 public:
  explicit TzvIndexSchemaDefs(const TzvFieldSchemaDefs* FieldDefs) : FFieldDefs(FieldDefs) {}
  virtual ~TzvIndexSchemaDefs() { Clear(); }
  TzvIndexSchemaDefs(const TzvIndexSchemaDefs&) = delete;
  TzvIndexSchemaDefs& operator=(const TzvIndexSchemaDefs&) = delete;

  void Add(TzvIndexSchemaDef* Def);
  TzvIndexSchemaDef* GetItem(Integer Index) const { return FItems.at(Index); }
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  Integer IndexOf(const String& Name) const;  // case-insensitive, -1 when absent
  void Clear();                               // frees all, last first

  const TzvFieldSchemaDefs* FFieldDefs;

 protected:
  friend class TzvIndexSchemaDef;
  std::vector<TzvIndexSchemaDef*> FItems;  // owned
};

}  // namespace ledgora
