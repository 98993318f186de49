// Index definitions of an open table and their keys.
//
// A key is FKeySize bytes: the order-preserving images of the key fields in key order, each
// as wide as the field's stored size, compared as unsigned bytes. Equal keys are ordered by
// record number: 0 .. 2147483647, then 0x80000000, then -1, -2, ... (temporary numbers); a
// probe record number of 0x80000000 compares keys only.
//
// A table has one key buffer for all its indexes: index k's key at its FOffset, followed by
// one has-key byte.
#pragma once

#include <vector>

#include "Types.h"
#include "Variant.h"
#include "ZvFieldDefs.h"
#include "ZvIndexSchema.h"
#include "ZvUtils.h"

namespace ledgora {

constexpr Integer kzvAnyRecNo = static_cast<Integer>(0x80000000);
// The record number after every record: with a key, the position just past that key's entries.
constexpr Integer kzvLastRecNo = static_cast<Integer>(0x80000001);

// What an index asks of the cursor whose private fields its key may use.
class TzvIndexDef;

class IzvIndexCursor {
 public:
  virtual ~IzvIndexCursor() = default;
  virtual const TzvFieldDefs* PrivateFieldDefs() const = 0;
  virtual Byte* RecordBuffer() = 0;  // the table's record size
  virtual Integer RecordSize() const = 0;
  virtual bool HasCalcFields() const = 0;
  virtual bool CalculatingFields() const = 0;
  virtual void CalculateFields(Byte* Buffer) = 0;
  // The bulk build of the trees met RecNo's key again in the unique index Index: the cursor
  // stands on that record and its dataset hears of it.
  virtual void ReIndexRecord(TzvIndexDef* Index, Integer RecNo) { (void)Index; (void)RecNo; }
};

class TzvIndexDef;

// The index definitions of one table. Keeps the running size of the table key buffer.
class TzvIndexDefs : public TzvIndexSchemaDefs {
 public:
  TzvIndexDefs(const TzvFieldDefs* FieldDefs, Integer DataLevel)
      : TzvIndexSchemaDefs(FieldDefs), FDataLevel(DataLevel) {}
  ~TzvIndexDefs() override { Clear(); }

  TzvIndexDef* GetItem(Integer Index) const;
  const TzvFieldDefs* FieldDefs() const { return static_cast<const TzvFieldDefs*>(FFieldDefs); }

  Integer FKeyBufSize = 0;  // sum of (key size + 1) over the indexes
  Integer FDataLevel;

 private:
  friend class TzvIndexDef;
  void Append(TzvIndexDef* Def);
  void Remove(TzvIndexDef* Def);
};

class TzvIndexDef : public TzvIndexSchemaDef {
 public:
  // Resolves Fields (and DescFields, ";"-separated) against the table's fields and the
  // cursor's private fields, then joins IndexDefs behind its last index.
  TzvIndexDef(TzvIndexDefs* IndexDefs, IzvIndexCursor* Cursor, const String& Name, const String& Fields,
              const String& DescFields, TIndexOptions Options, TnIndexOptions ExOptions, TzvIndexOptions ZvOptions);
  ~TzvIndexDef() override;

  // Storage operations, overridden by the disk and memory indexes.
  virtual Integer NodeOrder() { return 2; }
  virtual void LockKey(Integer /*LockOp*/) {}
  virtual void UnlockKey(Integer /*LockOp*/) {}
  virtual bool AddKey(const Byte* /*KeyBuf*/, Integer /*RecNo*/) { return true; }
  virtual void Empty() {}
  virtual bool IsEmpty() { return false; }
  virtual bool DeleteKey(const Byte* /*KeyBuf*/, Integer /*RecNo*/) { return true; }
  virtual bool UpdateKey(const Byte* /*OldBuf*/, const Byte* /*NewBuf*/, Integer /*RecNo*/) { return true; }
  virtual bool FindKey(const Byte* /*KeyBuf*/, Integer /*RecNo*/, bool /*Exact*/) { return false; }
  // Range walks: each kind of index gives its own; the base raises EAbstractError.
  virtual bool PriorKeyRange(TKeyString& Key, Integer& RecNo, const TzvRange& Range);
  virtual bool NextKeyRange(TKeyString& Key, Integer& RecNo, const TzvRange& Range);
  virtual bool FindPriorRange(TKeyString& Key, Integer& RecNo, bool Exact, const TzvRange& Range);
  virtual bool FindNextRange(TKeyString& Key, Integer& RecNo, bool Exact, const TzvRange& Range);
  // One NextKeyRange step that, when it finds an entry, sets bit RecNo in Bits (grown as
  // needed) or appends RecNo to List.
  virtual bool NextKeyRangeBits(TKeyString& Key, Integer& RecNo, const TzvRange& Range, std::vector<bool>& Bits);
  virtual bool NextKeyRangeList(TKeyString& Key, Integer& RecNo, const TzvRange& Range, std::vector<Integer>& List);

  // Writes the key of the record in Buffer into KeyBuf (FKeySize bytes); true when every
  // key field is null.
  bool MakeKey(const Byte* Buffer, Byte* KeyBuf, IzvIndexCursor* Cursor);
  int CompareKey(const Byte* Key1, const Byte* Key2, Integer RecNo1, Integer RecNo2) const;
  bool AllDescending() const { return FIndexDesc.FOptions.Contains(ixDescending) && FDescFields.empty(); }
  bool HasKey(const Byte* KeyBuf) const { return KeyBuf[FOffset + FIndexDesc.FKeySize] != 0; }

  // The definition of key field Index (0-based).
  const TzvFieldDef* GetFieldDef(Integer Index) const;
  // 8-bit text of a key: each field's text, joined by one blank.
  AnsiString KeyText(const Byte* Key) const;
  AnsiString KeyTextOfBuf(const Byte* KeyBuf) const { return KeyText(KeyBuf + FOffset); }
  // The value of key field Index read back from a key (descending fields are not inverted).
  Variant KeyValue(Integer Index, const Byte* Key) const;
  // The index name, " (", KeyTextOfBuf, ")".
  String Describe(const Byte* KeyBuf) const;

  IzvIndexCursor* FCursor = nullptr;
  String FDescFields;
  bool FMemory = false;
  Integer FIndexNo = 0;
  Integer FOffset = 0;

 private:
  TzvIndexDefs* Defs() const { return static_cast<TzvIndexDefs*>(FIndexDefs); }
  Integer DataLevel() const { return FIndexDefs ? Defs()->FDataLevel : 13; }
  String FieldText(const TzvFieldDef* Def, const Byte* Image) const;
};

// Pending key operations committed in order and rolled back in reverse, each through the
// key operations over all the table's indexes (ZvIndexKeys: AddKeys, DeleteKeys). Destroying the
// list rolls back whatever is done; clear it first to keep the changes.
class TKeyOps {
 public:
  explicit TKeyOps(TzvIndexDefs* IndexDefs) : FIndexDefs(IndexDefs) {}
  ~TKeyOps();
  TKeyOps(const TKeyOps&) = delete;
  TKeyOps& operator=(const TKeyOps&) = delete;

  struct TKeyOp {
    bool FDone = false;
    bool FAdding = false;
    std::vector<Byte> FKeyBuf;
    Integer FRecNo = 0;
    std::vector<bool> FChanged;
  };

  void Add(bool Adding, const Byte* KeyBuf, Integer RecNo, const std::vector<bool>& Changed);
  const TKeyOp& GetItem(Integer Index) const { return FItems.at(Index); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  void Clear() { FItems.clear(); }
  // Nil when every operation is done; else the index that refused (the walk stops there).
  TzvIndexDef* Commit();
  TzvIndexDef* Rollback();

 private:
  TzvIndexDefs* FIndexDefs;
  std::vector<TKeyOp> FItems;
};

}  // namespace ledgora
