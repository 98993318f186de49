// Result sets: the current row of one plan node, as column definitions plus, per column, a
// pointer to its value (an engine value) and a pointer to its null flag.
//
// Layout of a row that owns its values (one zero-filled block, DataBuffer):
//   offset                      size            meaning
//   0                           DataSizes[0]    value of column 0
//   ...                         ...             values of the columns in order
//   sum(DataSizes)              1 per column    null flag of each column, in column order
// BufferSize = sum(DataSize + 1). A row that does not own its values points into the rows of
// its inputs, which must outlive it; passing nodes never copy a value.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "Types.h"
#include "uSqlFieldType.h"

namespace ledgora {
class TField;
}  // namespace ledgora

namespace ledgora::sql {

class TExpression;

// One column of a result set.
class TSqlField {
 public:
  TSqlField();                               // a column of its own (IsMaster)
  explicit TSqlField(const TSqlField& Source);  // a copy of another column (not master)
  TSqlField& operator=(const TSqlField&) = delete;

  String Name;                  // the column's name in the result (alias or column name)
  String TableName;             // name or alias of its table; empty for computed columns
  String FieldName;             // the dataset field the column fills
  Integer FieldPos = -1;        // position in the result; -1 when not placed
  TField* SrcField = nullptr;   // the table field a plain column reads; not owned
  TExpression* Expression = nullptr;  // the expression computing the column; not owned
  bool IsAggregated = false;
  bool IsMaster = true;
  TFieldType DataType = ftUnknown;

  Integer GetDataSize() const { return FDataSize; }
  void SetDataSize(Integer Value) { FDataSize = Value; }
  // DisplayLabel when set, else FieldName; setting it to FieldName clears it.
  String GetDisplayLabel() const { return FDisplayLabel.empty() ? FieldName : FDisplayLabel; }
  void SetDisplayLabel(const String& Value) { FDisplayLabel = Value == FieldName ? String() : Value; }
  String GetDisplayName() const { return GetDisplayLabel(); }
  bool GetIsCalculated() const { return IsMaster && SrcField == nullptr; }
  String FullName() const { return TableName + u"." + Name; }
  String ToString(Integer Level, const String& Id) const;

 private:
  String FDisplayLabel;
  Integer FDataSize = -1;  // bytes of the value; -1 until known
};

// The ordered column definitions with a name index by full name (table "." name).
class TSqlFieldDefs {
 public:
  TSqlFieldDefs(bool OwnsObjects, bool CheckForDups);
  TSqlFieldDefs(const TSqlFieldDefs&) = delete;
  TSqlFieldDefs& operator=(const TSqlFieldDefs&) = delete;
  ~TSqlFieldDefs();

  // Appends Field; its full name enters the index unless already there (with Dictionary set
  // and CheckForDups unset a repeated full name is an error).
  void AddField(TSqlField* Field, bool Dictionary);
  // Appends the other's columns (shared, not copied) with their own data sizes.
  void AddFields(const TSqlFieldDefs& Other);
  // Removes the last Count columns; at least one must remain.
  void RemoveFromEnd(Integer Count, bool FreeObjects);

  Integer FieldCount() const { return static_cast<Integer>(FFields.size()); }
  TSqlField* GetSqlField(Integer Index) const { return FFields.at(static_cast<size_t>(Index)); }
  Integer GetFieldDataSize(Integer Index) const { return FDataSizes.at(static_cast<size_t>(Index)); }
  TSqlField* GetSqlFieldByName(const String& FullName) const;
  TSqlField* GetFieldByFullName(const String& Table, const String& Name) const;
  Integer GetIndexByFullName(const String& Table, const String& Name) const;
  TSqlField* GetSqlFieldByFieldName(const String& FieldName) const;
  // Computed on the first request and kept, also when columns change later.
  Integer RecordSize();
  Integer BufferSize();
  bool GetOwnsObjects() const { return FOwnsObjects; }
  bool GetCheckForDups() const { return FCheckForDups; }
  String ToString(Integer Level, const String& Id) const;

 private:
  bool FOwnsObjects;
  bool FCheckForDups;
  std::vector<TSqlField*> FFields;
  std::unique_ptr<std::unordered_map<String, Integer>> FFieldDict;  // made with the first column
  std::vector<int32_t> FDataSizes;
  Integer FRecordSize = -1;
};

// The two pointer arrays of one row, without storage of their own.
class TBufferData {
 public:
  Integer GetFieldCount() const { return static_cast<Integer>(FBuffer.size()); }
  void SetFieldCount(Integer Value);
  Byte* GetBufferPointer(Integer Index) const { return FBuffer.at(static_cast<size_t>(Index)); }
  void SetBufferPointer(Integer Index, Byte* P) { FBuffer.at(static_cast<size_t>(Index)) = P; }
  bool* GetIsNullPointer(Integer Index) const { return FNullBuffer.at(static_cast<size_t>(Index)); }
  void SetIsNullPointer(Integer Index, bool* P) { FNullBuffer.at(static_cast<size_t>(Index)) = P; }

 private:
  std::vector<Byte*> FBuffer;
  std::vector<bool*> FNullBuffer;
};

class TResultSet {
 public:
  TResultSet(TSqlFieldDefs* Fields, bool OwnsValues, bool OwnsFields);
  TResultSet(const TResultSet&) = delete;
  TResultSet& operator=(const TResultSet&) = delete;
  ~TResultSet();

  // The definitions; made on first use (not owning columns, checking duplicates) when none
  // were given, and then owned.
  TSqlFieldDefs* PrivFields();
  Integer GetFieldCount() { return PrivFields()->FieldCount(); }
  // Sizes the pointer arrays once the definitions are complete; an owning row allocates its
  // zero-filled block and points every value and flag into it.
  void SetFieldCount(Integer Value);
  Integer GetBufferSize() const { return static_cast<Integer>(FDataBuffer.size()); }
  bool GetOwnsValues() const { return FOwnsValues; }

  Byte* GetBufferPointer(Integer Index) const { return FBuffer.at(static_cast<size_t>(Index)); }
  void SetBufferPointer(Integer Index, Byte* P) { FBuffer.at(static_cast<size_t>(Index)) = P; }
  void SetBufferValue(Integer Index, Byte* P) { SetBufferPointer(Index, P); }
  // The value pointer, or none when the column's flag says null.
  Byte* GetBufferValue(Integer Index) const;
  Byte* GetBufferValueByFieldName(const String& FieldName);
  Byte* GetBufferValueByName(const String& Table, const String& Name);
  bool* GetIsNullPointer(Integer Index) const { return FNullBuffer.at(static_cast<size_t>(Index)); }
  void SetIsNullPointer(Integer Index, bool* P) { FNullBuffer.at(static_cast<size_t>(Index)) = P; }
  bool GetIsValueNull(Integer Index) const { return *GetIsNullPointer(Index); }
  void SetIsValueNull(Integer Index, bool Value) { *GetIsNullPointer(Index) = Value; }
  // The flag, or a value that is empty for its type: a zero date or date-time, the smallest
  // 32-bit time (midnight is a real time here), an empty text.
  bool GetIsNull(Integer Index);

  TSqlField* GetSqlFieldByName(const String& Table, const String& Name);
  Integer GetSqlIndexByName(const String& Table, const String& Name);
  Integer GetSqlIndexByFieldName(const String& FieldName);
  Integer GetFieldDataSize(Integer Index) const;

  void Reset();  // every value zeroed, every flag set
  // Shares the other's values and flags at Offset + i.
  void AppendBuffers(const TResultSet& Other, Integer Offset);
  // Appends the other's columns and shares their values; the arrays must have room already.
  void AppendFields(TResultSet& Other);
  // A copy over the same definitions (not owned by it) that owns its values.
  std::unique_ptr<TResultSet> Clone();
  // Copies every value and flag into a result set of the same width, which takes these
  // definitions by reference (and stops owning any of its own it still held).
  void CopyTo(TResultSet& Dest);

 private:
  TSqlFieldDefs* FFields;
  bool FOwnsValues;
  bool FOwnsFields;
  std::vector<Byte> FDataBuffer;
  std::vector<Byte*> FBuffer;
  std::vector<bool*> FNullBuffer;
};

}  // namespace ledgora::sql
