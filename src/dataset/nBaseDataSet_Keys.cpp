// TnBaseDataSet's key search family: positioning, reading without moving, find-or-create,
// adding records by name and field lists. Every form ends in one LocateRecord call of the
// storage; the forms differ in how they resolve fields, which options they pass, whether
// the cursor moves and which scroll events run. Buffers, states and field data stay in
// nBaseDataSet.cpp.
#include "nBaseDataSet.h"

#include "SysUtils.h"

namespace ledgora {

TnLocateOptions LocateOptionsToN(TLocateOptions Options) {
  TnLocateOptions result;
  if (Options.Contains(loCaseInsensitive)) result.Include(nloCaseInsensitive);
  if (Options.Contains(loPartialKey)) result.Include(nloPartialKey);
  return result;
}

bool TnBaseDataSet::LocateRecord(const TFieldArray&, const TKeyValues&, TnLocateOptions, bool) { return false; }

void TnBaseDataSet::GetFieldArray(TFieldArray& Fields, StringView FieldNames) const {
  Fields.clear();
  size_t start = 0;
  while (start <= FieldNames.size()) {
    size_t end = FieldNames.find(u';', start);
    if (end == StringView::npos) end = FieldNames.size();
    const String name = Trim(FieldNames.substr(start, end - start));
    // An empty list gives no fields; an empty name inside a list is no field either.
    if (!name.empty() || end != FieldNames.size() || start != 0) Fields.push_back(FieldByName(name));
    start = end + 1;
  }
}

String TnBaseDataSet::FieldArrayToNames(const TFieldArray& Fields) {
  String result;
  for (size_t i = 0; i < Fields.size(); ++i) {
    if (i) result += u';';
    result += Fields[i]->GetFieldName();
  }
  return result;
}

void TnBaseDataSet::CheckFields(const TFieldArray& Fields) const {
  for (TField* f : Fields)
    if (f->GetDataSet() != this)
      DatabaseErrorFmt(u"Field '%s' does not belong to '%s'", {f->GetFieldName(), GetName()});
}

namespace {

// Keys and values pair one to one; a mismatch is the caller's fault.
void CheckKeyCount(const TFieldArray& KeyFields, const TKeyValues& KeyValues) {
  Assert(KeyFields.size() == KeyValues.size(), u"Key fields do not match key values");
}

}  // namespace

bool TnBaseDataSet::LocateEx(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options) {
  CheckFields(KeyFields);
  CheckKeyCount(KeyFields, KeyValues);
  // Pending changes are the storage's to deal with inside LocateRecord.
  DoBeforeScroll();
  if (!LocateRecord(KeyFields, KeyValues, Options, true)) return false;
  if (GetState() == dsBrowse) Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

bool TnBaseDataSet::LocateEx(StringView KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options) {
  TFieldArray fields;
  GetFieldArray(fields, KeyFields);
  return LocateEx(fields, KeyValues, Options);
}

bool TnBaseDataSet::Locate(StringView KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  return Locate(KeyFields, TKeyValues{KeyValues}, Options);
}

bool TnBaseDataSet::Locate(StringView KeyFields, const TKeyValues& KeyValues, TLocateOptions Options) {
  TnLocateOptions options = LocateOptionsToN(Options);
  options.Include(nloCheckCurrent);
  return LocateEx(KeyFields, KeyValues, options);
}

void TnBaseDataSet::BookmarkNearest(const TBookmark& Bookmark) {
  if (Bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmarkNearest(Bookmark.data());
  // Centre only, without rmExact: when the record has gone the ring settles on its
  // neighbour instead of failing.
  Resync(TResyncMode{rmCenter});
  DoAfterScroll();
}

void TnBaseDataSet::InternalGotoBookmarkNearest(const Byte* Bookmark) { InternalGotoBookmark(Bookmark); }

TKeyValues TnBaseDataSet::LookupEx(const TFieldArray& KeyFields, const TKeyValues& KeyValues,
                                   const TFieldArray& ResultFields) {
  CheckFields(KeyFields);
  CheckFields(ResultFields);
  CheckKeyCount(KeyFields, KeyValues);
  TKeyValues result;
  if (!LocateRecord(KeyFields, KeyValues, TnLocateOptions(), false)) {
    result.emplace_back();
    LookupDefault(result.back());
    return result;
  }
  // The found record sits in the temporary buffer: compute its calculated fields there and
  // read the results from it under dsCalcFields.
  TRecordBuffer buffer = TempBuffer();
  if (GetCalcFieldsSize() > 0) CalculateFields(buffer);
  TRecordBuffer savedRead = FLookupBuffer;
  FLookupBuffer = buffer;
  const TDataSetState saved = SetTempState(dsCalcFields);
  try {
    for (TField* f : ResultFields) result.push_back(f->GetAsVariant());
  } catch (...) {
    RestoreState(saved);
    FLookupBuffer = savedRead;
    throw;
  }
  RestoreState(saved);
  FLookupBuffer = savedRead;
  return result;
}

Variant TnBaseDataSet::LookupEx(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TField* ResultField) {
  return LookupEx(KeyFields, KeyValues, TFieldArray{ResultField}).front();
}

Variant TnBaseDataSet::Lookup(StringView KeyFields, const Variant& KeyValues, StringView ResultFields) {
  TFieldArray keys, results;
  GetFieldArray(keys, KeyFields);
  GetFieldArray(results, ResultFields);
  if (results.size() != 1) DatabaseError(u"Lookup returns one field", this);
  // One key field takes the value itself; several cannot be carried by one value here.
  return LookupEx(keys, TKeyValues{KeyValues}, results.front());
}

bool TnBaseDataSet::Exists(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options) {
  CheckFields(KeyFields);
  CheckKeyCount(KeyFields, KeyValues);
  return LocateRecord(KeyFields, KeyValues, Options, false);
}

bool TnBaseDataSet::Exists(StringView KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options) {
  TFieldArray fields;
  GetFieldArray(fields, KeyFields);
  return Exists(fields, KeyValues, Options);
}

void TnBaseDataSet::AppendWithKey(const TFieldArray& KeyFields, const TKeyValues& KeyValues) {
  Append();
  for (size_t i = 0; i < KeyFields.size(); ++i) KeyFields[i]->SetAsVariant(KeyValues[i]);
}

bool TnBaseDataSet::Probe(const TFieldArray& KeyFields, const TKeyValues& KeyValues) {
  if (LocateEx(KeyFields, KeyValues, TnLocateOptions{nloCheckCurrent})) return false;
  AppendWithKey(KeyFields, KeyValues);
  Post();
  return true;
}

bool TnBaseDataSet::Probe(StringView KeyFields, const TKeyValues& KeyValues) {
  TFieldArray fields;
  GetFieldArray(fields, KeyFields);
  return Probe(fields, KeyValues);
}

bool TnBaseDataSet::Ensure(const TFieldArray& KeyFields, const TKeyValues& KeyValues) {
  if (LocateEx(KeyFields, KeyValues, TnLocateOptions{nloCheckCurrent})) {
    Edit();
    return false;
  }
  AppendWithKey(KeyFields, KeyValues);
  return true;
}

bool TnBaseDataSet::Ensure(StringView KeyFields, const TKeyValues& KeyValues) {
  TFieldArray fields;
  GetFieldArray(fields, KeyFields);
  return Ensure(fields, KeyValues);
}

void TnBaseDataSet::AddRecordNamed(const std::vector<String>& Names, const TKeyValues& Values, bool SkipUnknown) {
  Assert(Names.size() == Values.size(), u"Names do not match Values " + IntToStr(static_cast<Integer>(Names.size())) +
                                            u" vs " + IntToStr(static_cast<Integer>(Values.size())));
  Insert();
  try {
    for (size_t i = 0; i < Names.size(); ++i) {
      TField* f = SkipUnknown ? FindField(Names[i]) : FieldByName(Names[i]);
      if (f) f->SetAsVariant(Values[i]);
    }
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void TnBaseDataSet::AddRecord(const std::vector<String>& Names, const TKeyValues& Values) {
  AddRecordNamed(Names, Values, false);
}

void TnBaseDataSet::AddRecordOpt(const std::vector<String>& Names, const TKeyValues& Values) {
  AddRecordNamed(Names, Values, true);
}

}  // namespace ledgora
