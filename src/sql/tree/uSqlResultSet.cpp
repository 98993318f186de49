// Column definitions and rows of result sets.
#include "uSqlResultSet.h"

#include <cstring>

#include "SysUtils.h"
#include "uQueryExceptions.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

namespace {
constexpr const char* UnitName = "uSqlResultSet";

String FullNameOf(const String& Table, const String& Name) { return Table + u"." + Name; }
}  // namespace

TSqlField::TSqlField() = default;

TSqlField::TSqlField(const TSqlField& Source)
    : Name(Source.Name),
      TableName(Source.TableName),
      FieldName(Source.FieldName),
      SrcField(Source.SrcField),
      Expression(Source.Expression),
      IsAggregated(Source.IsAggregated),
      IsMaster(false),
      DataType(Source.DataType),
      FDataSize(Source.FDataSize) {}

String TSqlField::ToString(Integer Level, const String&) const { return IndentSpaces(Level) + TableName + u"." + Name; }

TSqlFieldDefs::TSqlFieldDefs(bool OwnsObjects, bool CheckForDups)
    : FOwnsObjects(OwnsObjects), FCheckForDups(CheckForDups) {}

TSqlFieldDefs::~TSqlFieldDefs() {
  if (FOwnsObjects)
    for (TSqlField* f : FFields) delete f;
}

void TSqlFieldDefs::AddField(TSqlField* Field, bool Dictionary) {
  FFields.push_back(Field);
  FDataSizes.push_back(0);
  if (!FFieldDict) {
    FFieldDict = std::make_unique<std::unordered_map<String, Integer>>();
    FFieldDict->reserve(10);
  }
  Integer index = FieldCount() - 1;
  String full = Field->FullName();
  if (Dictionary && !FCheckForDups) {
    if (!FFieldDict->emplace(full, index).second) {
      FFields.pop_back();
      FDataSizes.pop_back();
      throw EListError(u"Duplicates not allowed");
    }
  } else {
    FFieldDict->emplace(full, index);  // the first column of a full name keeps it
  }
  FDataSizes.back() = Field->GetDataSize();
}

void TSqlFieldDefs::AddFields(const TSqlFieldDefs& Other) {
  bool dictionary = true;
  if (!FFieldDict) {
    FFieldDict = std::make_unique<std::unordered_map<String, Integer>>(
        Other.FFieldDict ? *Other.FFieldDict : std::unordered_map<String, Integer>{});
    dictionary = false;
  }
  for (size_t i = 0; i < Other.FFields.size(); ++i) {
    AddField(Other.FFields[i], dictionary);
    FDataSizes.back() = Other.FDataSizes[i];
  }
}

void TSqlFieldDefs::RemoveFromEnd(Integer Count, bool FreeObjects) {
  if (Count >= FieldCount()) SqlAssertionFailed(u"Assertion failure", UnitName, __LINE__);
  for (Integer i = 0; i < Count; ++i) {
    TSqlField* f = FFields.back();
    auto it = FFieldDict->find(f->FullName());
    if (it != FFieldDict->end() && it->second == FieldCount() - 1) FFieldDict->erase(it);
    if (FreeObjects) delete f;
    FFields.pop_back();
  }
  FDataSizes.resize(FDataSizes.size() - static_cast<size_t>(std::max(Count, 0)));
}

TSqlField* TSqlFieldDefs::GetSqlFieldByName(const String& FullName) const {
  if (!FFieldDict) return nullptr;
  auto it = FFieldDict->find(FullName);
  return it == FFieldDict->end() ? nullptr : FFields[static_cast<size_t>(it->second)];
}

TSqlField* TSqlFieldDefs::GetFieldByFullName(const String& Table, const String& Name) const {
  return GetSqlFieldByName(FullNameOf(Table, Name));
}

Integer TSqlFieldDefs::GetIndexByFullName(const String& Table, const String& Name) const {
  if (!FFieldDict) return -1;
  auto it = FFieldDict->find(FullNameOf(Table, Name));
  return it == FFieldDict->end() ? -1 : it->second;
}

TSqlField* TSqlFieldDefs::GetSqlFieldByFieldName(const String& FieldName) const {
  for (TSqlField* f : FFields)
    if (SameText(f->FieldName, FieldName)) return f;
  return nullptr;
}

Integer TSqlFieldDefs::RecordSize() {
  if (FRecordSize < 0) {
    FRecordSize = 0;
    for (int32_t s : FDataSizes) FRecordSize += s;
  }
  return FRecordSize;
}

Integer TSqlFieldDefs::BufferSize() {
  return RecordSize() + static_cast<Integer>(sizeof(TSqlFieldDefs)) +
         FieldCount() * static_cast<Integer>(sizeof(TSqlField) + 8);
}

String TSqlFieldDefs::ToString(Integer Level, const String& Id) const {
  String s = IndentSpaces(Level) + Id;
  for (TSqlField* f : FFields) s += u"\r\n" + f->ToString(Level + 1, String());
  return s;
}

void TBufferData::SetFieldCount(Integer Value) {
  FBuffer.assign(static_cast<size_t>(Value), nullptr);
  FNullBuffer.assign(static_cast<size_t>(Value), nullptr);
}

TResultSet::TResultSet(TSqlFieldDefs* Fields, bool OwnsValues, bool OwnsFields)
    : FFields(Fields), FOwnsValues(OwnsValues), FOwnsFields(OwnsFields) {}

TResultSet::~TResultSet() {
  if (FOwnsFields) delete FFields;
}

TSqlFieldDefs* TResultSet::PrivFields() {
  if (!FFields) {
    FFields = new TSqlFieldDefs(false, true);
    FOwnsFields = true;
  }
  return FFields;
}

void TResultSet::SetFieldCount(Integer Value) {
  FBuffer.assign(static_cast<size_t>(Value), nullptr);
  FNullBuffer.assign(static_cast<size_t>(Value), nullptr);
  if (!FOwnsValues) return;
  TSqlFieldDefs* defs = PrivFields();
  size_t values = 0;
  for (Integer i = 0; i < Value; ++i) values += static_cast<size_t>(defs->GetFieldDataSize(i));
  FDataBuffer.assign(values + static_cast<size_t>(Value), 0);
  Byte* p = FDataBuffer.data();
  for (Integer i = 0; i < Value; ++i) {
    FBuffer[static_cast<size_t>(i)] = p;
    p += defs->GetFieldDataSize(i);
  }
  for (Integer i = 0; i < Value; ++i) FNullBuffer[static_cast<size_t>(i)] = reinterpret_cast<bool*>(p + i);
}

Byte* TResultSet::GetBufferValue(Integer Index) const { return GetIsValueNull(Index) ? nullptr : GetBufferPointer(Index); }

Byte* TResultSet::GetBufferValueByFieldName(const String& FieldName) {
  Integer i = GetSqlIndexByFieldName(FieldName);
  return i < 0 ? nullptr : GetBufferValue(i);
}

Byte* TResultSet::GetBufferValueByName(const String& Table, const String& Name) {
  Integer i = GetSqlIndexByName(Table, Name);
  return i < 0 ? nullptr : GetBufferValue(i);
}

bool TResultSet::GetIsNull(Integer Index) {
  if (GetIsValueNull(Index)) return true;
  const Byte* v = GetBufferPointer(Index);
  if (!v) return true;
  TSqlField* f = PrivFields()->GetSqlField(Index);
  switch (f->DataType) {
    case ftDate:
      return IsNullSqlDateValue(v, ftDate);
    case ftDateTime: {
      double d;
      std::memcpy(&d, v, 8);
      return d == 0.0;
    }
    case ftTime: {
      int32_t t;
      std::memcpy(&t, v, 4);
      return t == INT32_MIN;
    }
    case ftString:
      return v[0] == 0;
    case ftWideString:
      return v[0] == 0 && v[1] == 0;
    default:
      return false;
  }
}

TSqlField* TResultSet::GetSqlFieldByName(const String& Table, const String& Name) {
  return PrivFields()->GetFieldByFullName(Table, Name);
}

Integer TResultSet::GetSqlIndexByName(const String& Table, const String& Name) {
  return PrivFields()->GetIndexByFullName(Table, Name);
}

Integer TResultSet::GetSqlIndexByFieldName(const String& FieldName) {
  TSqlFieldDefs* defs = PrivFields();
  for (Integer i = 0; i < defs->FieldCount(); ++i)
    if (SameText(defs->GetSqlField(i)->FieldName, FieldName)) return i;
  return -1;
}

Integer TResultSet::GetFieldDataSize(Integer Index) const { return FFields ? FFields->GetFieldDataSize(Index) : 0; }

void TResultSet::Reset() {
  for (Integer i = 0; i < static_cast<Integer>(FBuffer.size()); ++i) {
    std::memset(GetBufferPointer(i), 0, static_cast<size_t>(GetFieldDataSize(i)));
    SetIsValueNull(i, true);
  }
}

void TResultSet::AppendBuffers(const TResultSet& Other, Integer Offset) {
  for (size_t i = 0; i < Other.FBuffer.size(); ++i) {
    FBuffer.at(static_cast<size_t>(Offset) + i) = Other.FBuffer[i];
    FNullBuffer.at(static_cast<size_t>(Offset) + i) = Other.FNullBuffer[i];
  }
}

void TResultSet::AppendFields(TResultSet& Other) {
  TSqlFieldDefs* defs = PrivFields();
  TSqlFieldDefs* other = Other.PrivFields();
  Integer offset = defs->FieldCount();
  for (Integer i = 0; i < other->FieldCount(); ++i) {
    defs->AddField(other->GetSqlField(i), true);
    FBuffer.at(static_cast<size_t>(offset + i)) = Other.GetBufferPointer(i);
    FNullBuffer.at(static_cast<size_t>(offset + i)) = Other.GetIsNullPointer(i);
  }
}

std::unique_ptr<TResultSet> TResultSet::Clone() {
  auto copy = std::make_unique<TResultSet>(PrivFields(), true, false);
  Integer n = static_cast<Integer>(FBuffer.size());
  copy->SetFieldCount(n);
  for (Integer i = 0; i < n; ++i) {
    if (GetIsValueNull(i))
      copy->SetIsValueNull(i, true);
    else
      std::memcpy(copy->GetBufferPointer(i), GetBufferPointer(i), static_cast<size_t>(GetFieldDataSize(i)));
  }
  return copy;
}

void TResultSet::CopyTo(TResultSet& Dest) {
  if (Dest.FBuffer.size() != FBuffer.size())
    SqlAssertionFailed(u"Destination Result Set not ready for copying", UnitName, __LINE__);
  if (Dest.FFields != FFields) {
    if (Dest.FOwnsFields) delete Dest.FFields;
    Dest.FOwnsFields = false;
    Dest.FFields = FFields;
  }
  for (Integer i = 0; i < static_cast<Integer>(FBuffer.size()); ++i) {
    std::memcpy(Dest.GetBufferPointer(i), GetBufferPointer(i), static_cast<size_t>(GetFieldDataSize(i)));
    Dest.SetIsValueNull(i, GetIsValueNull(i));
  }
}

}  // namespace ledgora::sql
