// The storage of the memory tables: one set of rows shared by a table, its clones and its
// lookup cursors, kept in a doubly linked list in native order, and one key tree per index.
//
// Row element (malloc block owned by the row list):
//   offset  size        content
//   0       8           FRowId: identity of the row, never reused while the rows live
//   8       1           FLocked: 1 while one cursor holds the row for an edit
//   9       RecordSize  FData: the row image laid out by the shared field definitions
//
// A row is named by its list node (PuDIListNode). Two edge references stand for the ends:
// RowBOF (15) before every row and RowEOF (-16 as an unsigned address) after every row;
// compared as unsigned addresses they sort below and above every real node.
//
// Key (KeySize bytes): per key field one flag byte then DataSize value bytes. The flag is the
// row's null flag, inverted for ixExpression and inverted again for a descending field; the
// value bytes of a descending field are complemented. Plain unsigned byte order of two keys
// is the index order; equal keys of a non-unique index order by the rows' node creation
// number and then by node address.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DB.h"
#include "Set.h"
#include "nFieldDefs.h"
#include "upDIList.h"
#include "upRBTree.h"

#include "DBTypes.h"

namespace ledgora {

class TnMemCursor;
class TnMemShared;
class TnMemIndexDefs;

using TKeyString = std::string;  // key bytes, compared unsigned


enum TnMemDataEvent { meRecordUpdated, meTableUpdated, meTableEmptying, meTableEmptied, meIndexUpdated };
enum TnKeyResult { knOK, knAddErr, knDelErr };

struct TnRowElem {
  Int64 FRowId;
  Byte FLocked;
  Byte FData[1];  // RecordSize bytes follow
};
using PnRowElem = TnRowElem*;
constexpr size_t RowElemDataOfs = offsetof(TnRowElem, FData);

inline PuDIListNode RowBOF() { return reinterpret_cast<PuDIListNode>(static_cast<uintptr_t>(15)); }
inline PuDIListNode RowEOF() { return reinterpret_cast<PuDIListNode>(static_cast<uintptr_t>(-16)); }
inline bool IsEdgeRow(PuDIListNode Row) { return Row == RowBOF() || Row == RowEOF(); }
// A real row node: not nil and not an edge.
inline bool IsRealRow(PuDIListNode Row) { return Row && !IsEdgeRow(Row); }
inline PnRowElem RowElemOf(PuDIListNode Row) { return static_cast<PnRowElem>(Row->Item); }

struct TnKeyElem {
  PuDIListNode FRow;  // row node, an edge reference, or nil for a bare key probe
  Byte FKey[1];       // KeySize bytes follow
};
using PnKeyElem = TnKeyElem*;
constexpr size_t KeyElemKeyOfs = offsetof(TnKeyElem, FKey);

// Both bounds empty: unranged. A bound compares against the same number of leading key bytes.
struct TnRange {
  TKeyString StartKey;
  TKeyString EndKey;
};

// The set of live row nodes, by address.
class TnRowTree : public TuRBTree {
 public:
  TnRowTree() : TuRBTree(false, true) {}
  Integer Compare(void* Item1, void* Item2) override;
};

class TnMemIndexDef;

class TnKeyTree : public TuRBTree {
 public:
  // The index's key size and ordering flags are copied in: Compare runs at every level of
  // every search and must not reach through the index for them.
  TnKeyTree(TnMemIndexDef* IndexDef, Integer KeySize, bool Unique, bool AllDescending)
      : TuRBTree(true, true), FIndexDef(IndexDef), FKeySize(KeySize), FUnique(Unique), FAllDescending(AllDescending) {}
  Integer Compare(void* Item1, void* Item2) override;
  TnMemIndexDef* IndexDef() const { return FIndexDef; }

 private:
  TnMemIndexDef* FIndexDef;
  size_t FKeySize;
  bool FUnique;
  bool FAllDescending;
};

struct TnMemIndexDesc {
  Integer FFieldCount = 0;
  std::vector<Word> FFieldMap;     // definition number + 1; above the shared count: private
  std::vector<Byte> FDescFieldMap;  // 1 for a descending key field
  TIndexOptions FOptions;
  TnIndexOptions FExOptions;
  Word FKeySize = 0;
};

class TnMemIndexDef : public TObject {
 public:
  // "Field '%s' not found", "Cannot access index field '%s'" (nothing created).
  TnMemIndexDef(TnMemIndexDefs* IndexDefs, const String& Name, const String& Fields, const String& DescFields,
                TIndexOptions Options, TnIndexOptions ExOptions, TnMemCursor* Cursor);
  ~TnMemIndexDef() override;

  bool AllDescending() const { return FAllDescending; }
  Integer KeyLength(Integer Count, Integer PartialLen) const;
  // Writes the key of a record buffer at KeyBuf (KeySize bytes). Cursor is the keying cursor.
  void MakeKey(const Byte* Buffer, Byte* KeyBuf, TnMemCursor* Cursor);
  TKeyString ExtractKey(const Byte* Buffer, TnMemCursor* Cursor);

  TKeyString MakeRange(const TnRange& Range, bool Descending) const;
  static void IncRange(TKeyString& Key);
  static void DecRange(TKeyString& Key);
  void SetRange(TnRange& Range, const TKeyString& StartKey, Integer StartCount, bool StartExcl,
                const TKeyString& EndKey, Integer EndCount, bool EndExcl) const;
  static bool AcceptRange(const TnRange& Range, const Byte* Key);

  String KeyText(const Byte* KeyBuf) const;  // KeyBuf: this index's key
  String Describe(const Byte* KeyBuf) const;

  // KeyBuf is a cursor key buffer (all indexes); this index's key lies at Offset.
  bool AddKey(const Byte* KeyBuf, PuDIListNode Row);
  bool DeleteKey(const Byte* KeyBuf, PuDIListNode Row);
  TnKeyResult UpdateKey(const Byte* OldKeyBuf, const Byte* NewKeyBuf, PuDIListNode Row);

  Integer IndexOf(const Byte* Key, PuDIListNode Row);
  Integer IndexPrior(const Byte* Key, PuDIListNode Row);
  Integer IndexNext(const Byte* Key, PuDIListNode Row);
  PuDIListNode SeekIndex(Integer Value);
  bool PriorKeyRange(TKeyString& Key, PuDIListNode& Row, const TnRange& Range);
  bool NextKeyRange(TKeyString& Key, PuDIListNode& Row, const TnRange& Range);
  bool FindPriorRange(TKeyString& Key, PuDIListNode& Row, bool Exact, const TnRange& Range);
  bool FindNextRange(TKeyString& Key, PuDIListNode& Row, bool Exact, const TnRange& Range);
  // The tree node of the entry the last successful search or step above took.
  PuRBTreeNode LastNode() const { return FLastNode; }
  // One step from a node known to be in the tree: the entry after it (Forward) or before it,
  // taken like NextKeyRange and PriorKeyRange take theirs.
  bool StepFrom(PuRBTreeNode Node, bool Forward, TKeyString& Key, PuDIListNode& Row, const TnRange& Range);
  // Empties the tree (an emptying of the rows, a custom index's entries).
  void ClearEntries();
  // The key of a tree node's element.
  const Byte* NodeKey(PuRBTreeNode Node) const { return static_cast<PnKeyElem>(Node->Item)->FKey; }

  const String& GetName() const { return FName; }
  const String& GetFields() const { return FFields; }
  const String& GetDescFields() const { return FDescFields; }
  Integer GetOffset() const { return FOffset; }
  TIndexOptions GetOptions() const { return FIndexDesc.FOptions; }
  TnIndexOptions GetExOptions() const { return FIndexDesc.FExOptions; }
  Integer GetFieldCount() const { return FIndexDesc.FFieldCount; }
  Integer GetKeySize() const { return FIndexDesc.FKeySize; }
  const TnMemIndexDesc& GetIndexDesc() const { return FIndexDesc; }
  TnKeyTree* GetTree() const { return FTree.get(); }
  TnMemCursor* GetCursor() const { return FCursor; }
  void SetCursor(TnMemCursor* Value) { FCursor = Value; }
  bool GetUnique() const { return FUnique; }
  // Whether a key field is a calculated field of the creating table.
  bool KeysPrivate() const;

 private:
  friend class TnMemIndexDefs;
  // The definition behind a map entry and where its value lies; nil when it is a private
  // definition whose cursor has gone.
  const TnFieldDef* MapDef(Word Entry) const;
  PnKeyElem Probe(const Byte* Key, PuDIListNode Row);
  PnKeyElem NewKeyElem() const;
  bool TakeEntry(PuRBTreeNode Node, TKeyString& Key, PuDIListNode& Row, const TnRange& Range);
  void TreeChanged();

  TnMemIndexDefs* FIndexDefs;
  TnMemCursor* FCursor;
  String FName;
  String FFields;
  String FDescFields;
  TnMemIndexDesc FIndexDesc;
  Integer FOffset = 0;
  bool FUnique = false;
  bool FAllDescending = false;
  std::unique_ptr<TnKeyTree> FTree;
  PnKeyElem FKeyElem = nullptr;  // scratch probe
  PuRBTreeNode FLastNode = nullptr;
};

class TnMemIndexDefs : public TObject {
 public:
  explicit TnMemIndexDefs(TnMemShared* Shared) : FShared(Shared) {}
  ~TnMemIndexDefs() override;
  void Clear();
  // "Duplicate index name '%s'".
  TnMemIndexDef* Add(const String& Name, const String& Fields, const String& DescFields, TIndexOptions Options,
                     TnIndexOptions ExOptions, TnMemCursor* Cursor);
  // "Index does not exist. Index: %s".
  TnMemIndexDef* Find(const String& Name) const;
  Integer IndexOf(const String& Name) const;
  void Remove(TnMemCursor* Cursor);
  void Delete(TnMemIndexDef* Def);
  TnMemIndexDef* GetItem(Integer Index) const { return FItems.at(static_cast<size_t>(Index)); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  Integer DefSize() const { return FDefSize; }
  TnMemShared* Shared() const { return FShared; }

 private:
  friend class TnMemIndexDef;
  TnMemShared* FShared;
  std::vector<TnMemIndexDef*> FItems;  // owned, in creation order
  Integer FDefSize = 0;
};

class TnMemShared : public TObject {
 public:
  explicit TnMemShared(TuIndexMode IndexMode);
  ~TnMemShared() override;

  void AddRef(TnMemCursor* Cursor);
  // Detaches Cursor; the last one frees the shared object (the caller must not touch it).
  void Release(TnMemCursor* Cursor);
  void TickRows();
  void DataEvent(TnMemCursor* Sender, TnMemDataEvent Event, PuDIListNode Row);
  void RefreshDefaults();

  // Row elements: a new one with the default image, its identity fresh.
  PnRowElem NewRowElem();
  bool RowExists(PuDIListNode Row) { return IsRealRow(Row) && FRowTree.Find(Row) != nullptr; }
  // Raised whenever rows leave (a delete, an emptying): a node known to be live at one value
  // of the counter is live while the counter stays.
  Int64 RemoveCount() const { return FRemoveCount; }
  void RowsRemoved() { ++FRemoveCount; }
  // Raised whenever an entry enters or leaves a key tree: a tree node known at one value of
  // the counter is still in its tree while the counter stays.
  Int64 KeyVersion() const { return FKeyVersion; }
  void KeysChanged() { ++FKeyVersion; }

  TnFieldDefs& FieldDefs() { return FFieldDefs; }
  TnMemIndexDefs& IndexDefs() { return FIndexDefs; }
  TuDIList& RowList() { return FRowList; }
  TnRowTree& RowTree() { return FRowTree; }
  Integer RowGen() const { return FRowGen; }
  Integer GetTag() const { return FTag; }
  void SetTag(Integer Value) { FTag = Value; }
  Integer KeyBufSize() const { return FKeyBufSize; }
  const std::vector<TnMemCursor*>& Cursors() const { return FCursors; }
  Integer RefCount() const { return FRefCount; }
  const std::vector<Byte>& DfltBuffer() const { return FDfltBuffer; }

 private:
  Integer FRefCount = 0;
  TnFieldDefs FFieldDefs;
  TnMemIndexDefs FIndexDefs;
  TuDIList FRowList;
  TnRowTree FRowTree;
  Integer FRowGen = 0;
  Int64 FNextRowId = 1;  // never reset: a row identity is never given twice
  Int64 FRemoveCount = 0;
  Int64 FKeyVersion = 0;
  Integer FTag = 0;
  Integer FKeyBufSize = 0;
  std::vector<TnMemCursor*> FCursors;
  std::vector<Byte> FDfltBuffer;
};

}  // namespace ledgora
