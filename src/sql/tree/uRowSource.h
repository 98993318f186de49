// Row sources: the reference-counted readers through which plans reach a table's rows, the
// creators that make and cache them for one database, and the process's registry of creators.
//
// Life of a row source: made by its creator's Open with no references, entered in the
// creator's cache under its id; Open adds the caller's reference; each Release drops one and
// the last one takes it out of the cache (when its id is still there), closes and frees it.
// A row source that never received a reference is freed with its creator's Clear only by
// whoever made it.
//
// The dataset-level types (fields, field and index definitions, the database) are only named
// here: a concrete row source over the table datasets supplies them.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "StringList.h"
#include "Types.h"
#include "Variant.h"

namespace ledgora {
class TField;
class TFieldDef;
class TFieldDefs;
class TIndexDef;
class TIndexDefs;
class TComponent;
class TzvDatabase;
class TnBits;
}  // namespace ledgora

namespace ledgora::sql {

class TRowSourceCreator;

// Locate options as the dataset layer stores its set: bit 0 case-insensitive, bit 1 partial key.
using TRowSourceLocateOptions = Byte;

class TRowSource {
 public:
  TRowSource(TRowSourceCreator* Creator, TComponent* QueryOwner, const String& RowSourceID);
  TRowSource(const TRowSource&) = delete;
  TRowSource& operator=(const TRowSource&) = delete;
  virtual ~TRowSource();

  // ---- reading, provided by a concrete row source ----
  virtual Integer GetCardinality() = 0;  // rows of the table, for costs
  virtual Integer GetRecordSize() = 0;   // bytes of one stored record, for costs
  virtual TField* GetField(Integer Index) = 0;
  virtual TField* GetFieldByName(const String& FieldName) = 0;
  virtual Integer GetFieldCount() = 0;
  virtual String GetIndexName() = 0;
  virtual bool GetCached() = 0;
  virtual void SetIndexName(const String& Value) = 0;
  virtual void SetCached(bool Value) = 0;
  virtual TFieldDefs* GetFieldDefs() = 0;
  virtual TIndexDefs* GetIndexDefs() = 0;
  virtual Integer GetIndexSize(TIndexDef* IndexDef) = 0;
  virtual Integer GetIndexBlockSize() = 0;
  virtual bool FieldExists(const String& FieldName) = 0;
  virtual TFieldDef* FindFieldDef(const String& FieldName) = 0;
  virtual bool GetIndexExcludesNull(TIndexDef* IndexDef) = 0;
  virtual void Open(const String& TableName) = 0;
  virtual void Close() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Locate(const String& FieldNames, const Variant& Values, TRowSourceLocateOptions Options) = 0;
  virtual TIndexDef* FindIndex(const String& FieldNames) = 0;
  virtual void ApplyRange() = 0;
  // A key range on the current index: the first StartCount / EndCount key fields of each end
  // as engine values; each end is inclusive unless its flag says exclusive.
  virtual void SetIndexFilter(const std::vector<const void*>& StartValues, const std::vector<const void*>& EndValues,
                              Integer StartCount, Integer EndCount, bool StartExclusive, bool EndExclusive) = 0;
  virtual void CollectBits(TnBits& Bits) = 0;
  virtual void SetIncludeBits(TnBits* Bits) = 0;
  virtual void SetRangeList() = 0;
  virtual bool Eof() = 0;
  // Copies the current row's value of Field into Buffer as an engine value; true when the
  // field holds a value. With no buffer, only answers whether it holds one.
  virtual bool GetFieldData(TField* Field, void* Buffer) = 0;
  // The data-dictionary domain of the field (empty for none); a row source over the table
  // datasets answers it from its framework fields.
  virtual String GetFieldDomainName(const String&) { return String(); }

  // ---- reference count and index hints ----
  void AddRef() { ++FRefCount; }
  // Drops one reference; the last one closes and frees the row source (this is then gone).
  void Release();
  Integer GetRef() const { return FRefCount; }
  const String& GetRowSourceID() const { return FRowSourceID; }
  TRowSourceCreator* GetOwner() const { return FOwner; }
  TComponent* GetQueryOwner() const { return FQueryOwner; }

  void AddExcludedIndex(const String& IndexName);
  bool HasIndexExclusions() const { return FIndexExclusions.Count() > 0; }
  bool HasForcedIndex() const { return !ForcedIndex.empty(); }
  // True when there are exclusions and they hold "*" or the name, without regard to case.
  bool IsIndexExcluded(const String& IndexName) const;
  const TStringList& GetIndexExclusions() const { return FIndexExclusions; }

  String ForcedIndex;  // the one index plans must use; empty for none

 private:
  friend class TRowSourceCreator;
  Integer FRefCount = 0;
  String FRowSourceID;
  TStringList FIndexExclusions;  // sorted, case-insensitive, no duplicates
  TRowSourceCreator* FOwner;
  TComponent* FQueryOwner;
};

class TRowSourceCreator {
 public:
  TRowSourceCreator() = default;
  TRowSourceCreator(const TRowSourceCreator&) = delete;
  TRowSourceCreator& operator=(const TRowSourceCreator&) = delete;
  virtual ~TRowSourceCreator();

  TzvDatabase* GetDatabase() const { return FDatabase; }
  // Another database empties the cache; the row sources go with their last reference.
  void SetDatabase(TzvDatabase* Value);

  // The cached row source for the id or a new one, with one more reference, opened on the
  // table. The caller gives its reference back with Release.
  virtual TRowSource* Open(TComponent* QueryOwner, const String& TableName, const String& RowSourceID) = 0;
  virtual Integer Count() const { return static_cast<Integer>(FRowSources.size()); }
  virtual void Clear();

  TRowSource* Find(const String& RowSourceID) const;

 protected:
  friend class TRowSource;
  void Enter(const String& RowSourceID, TRowSource* Source);
  // Takes the id out of the cache when it still names Source.
  void Leave(const String& RowSourceID, const TRowSource* Source);

 private:
  TzvDatabase* FDatabase = nullptr;
  std::map<String, TRowSource*> FRowSources;  // not owning
};

class TRowSourceRegistry {
 public:
  // The registry owns the creator from now on; the name is not kept.
  void RegisterRowSourceCreator(const String& Name, std::unique_ptr<TRowSourceCreator> Creator);
  // The first creator registered; none while the registry is empty.
  TRowSourceCreator* ActiveRowSourceCreator() const;
  Integer Count() const { return static_cast<Integer>(FList.size()); }

 private:
  std::vector<std::unique_ptr<TRowSourceCreator>> FList;
};

// The process's registry, made by InitRowSourceRegistry at start and freed by
// DoneRowSourceRegistry at the end (with the creators it owns).
TRowSourceRegistry* RowSourceRegistry();
void InitRowSourceRegistry();
void DoneRowSourceRegistry();

}  // namespace ledgora::sql
