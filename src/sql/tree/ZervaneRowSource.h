// The row source over the suite's own table files, its private table dataset and the creator
// that the process registers as its active row-source creator.
//
// A row source owns one table dataset on one table file. Open leaves the table open but
// showing no records until First; plans then range it over an index, restrict it by record
// bits and read the current record's values straight from the cursor's record as engine
// values (empty texts and zero dates read as NULL).
//
// A range that pins every field of the primary key selects at most one record: the scan then
// ends after that record without reading on. That is decided afresh for every range given and
// forgotten when the index changes, so a later, wider range always reads all its records.
#pragma once

#include <memory>

#include "ZvTable.h"
#include "uRowSource.h"

namespace ledgora::sql {

// The table dataset a row source reads. It adds to the table dataset the few controls the
// row source needs over the table's cursor: the file caches, range bit collection and reading
// a collected list of the range.
class TSQLZervaneTable : public TzvCustomTable {
 public:
  explicit TSQLZervaneTable(TComponent* AOwner = nullptr) : TzvCustomTable(AOwner) {}

  // Read and write caches of the table file. Writes follow the setting at once; record reads
  // take it when the table's cursor is made (at open).
  void SetCacheMode(bool On) { FCacheOn = On; }
  bool GetCacheMode() const { return FCacheOn; }
  TCacheMode CacheMode() const override;

  // Sets the bit of every record of the active range; the table must be open on an index.
  void CollectRangeBits(TnBits& Bits);
  // Restricts the table to the records whose bits are set; nil lifts the restriction.
  void SetIncludeBits(const TnBits* Bits);
  // Reads the records of the active range through a list of their record numbers.
  void SetRangeList();
  // The number of records of the file.
  Integer RawRecordCount();
  // Bytes of one stored record.
  Integer StoredRecordSize() { return GetRecordSize(); }

 private:
  bool FCacheOn = false;
};

class TZervaneRowSourceCreator;

class TZervaneRowSource : public TRowSource {
 public:
  TZervaneRowSource(TZervaneRowSourceCreator* CreatorOwner, TComponent* QueryOwner, const String& RowSourceID);
  ~TZervaneRowSource() override;

  Integer GetCardinality() override;
  Integer GetRecordSize() override;
  TField* GetField(Integer Index) override;
  // Nil for a field the table lacks or that field security hides from the user.
  TField* GetFieldByName(const String& FieldName) override;
  Integer GetFieldCount() override;
  String GetIndexName() override;
  bool GetCached() override;
  // Another index lifts the record bit restriction and forgets whether the range selected
  // one record; the file caches are on exactly while reading in record order.
  void SetIndexName(const String& Value) override;
  void SetCached(bool Value) override;
  TFieldDefs* GetFieldDefs() override;
  // The indexes plans may use, built once: the forced index alone when the table has it,
  // else every index less the excluded ones and, without the table-designer module, the
  // custom "Z_" indexes.
  TIndexDefs* GetIndexDefs() override;
  Integer GetIndexSize(TIndexDef* IndexDef) override;
  Integer GetIndexBlockSize() override;
  // A visible field of the table, or a field alias of the table in the data dictionary.
  bool FieldExists(const String& FieldName) override;
  TFieldDef* FindFieldDef(const String& FieldName) override;
  bool GetIndexExcludesNull(TIndexDef* IndexDef) override;
  void Open(const String& TableName) override;
  void Close() override;
  void First() override;
  void Next() override;
  bool Locate(const String& FieldNames, const Variant& Values, TRowSourceLocateOptions Options) override;
  TIndexDef* FindIndex(const String& FieldNames) override;
  void ApplyRange() override;
  void SetIndexFilter(const std::vector<const void*>& StartValues, const std::vector<const void*>& EndValues,
                      Integer StartCount, Integer EndCount, bool StartExclusive, bool EndExclusive) override;
  void CollectBits(TnBits& Bits) override;
  void SetIncludeBits(TnBits* Bits) override;
  void SetRangeList() override;
  bool Eof() override;
  bool GetFieldData(TField* Field, void* Buffer) override;

  // The table dataset read.
  TSQLZervaneTable* GetTable() const { return FTable.get(); }
  // Whether the current range selects at most one record.
  bool GetIsOptimisable() const { return FIsOptimisable; }

 private:
  // Writes the first Count key fields of the range end being edited from Values. A character
  // value too long for its field is cut; at the start the cut key is raised past every key
  // equal to the cut value, at the end kept (and an exclusive end made inclusive when the cut
  // field is the last one) so that those keys stay in range.
  void SetRangeKey(const std::vector<const void*>& Values, Integer Count, bool Exclusive, bool IsStart);
  // True when the range given selects at most one record of the primary index.
  bool RangePinsPrimaryKey(const std::vector<const void*>& StartValues, const std::vector<const void*>& EndValues,
                           Integer StartCount, Integer EndCount);

  bool FIsOptimisable = false;
  bool FCheckedOptimisable = false;
  bool FForceEof = false;
  std::unique_ptr<TIndexDefs> FIndexDefs;
  bool FBeforeFirstRecord = false;
  std::unique_ptr<TSQLZervaneTable> FTable;
  Integer FCardinality = -1;
};

class TZervaneRowSourceCreator : public TRowSourceCreator {
 public:
  // The row source of the table file Identifier names in the creator's database (one per
  // file, shared by every open), with one more reference, opened on TableName.
  TRowSource* Open(TComponent* QueryOwner, const String& TableName, const String& RowSourceID) override;
};

// Makes the process's row-source registry when needed and registers a creator of table row
// sources under "Zervane"; answers the creator (the registry owns it).
TZervaneRowSourceCreator* RegisterZervaneRowSourceCreator();

}  // namespace ledgora::sql
