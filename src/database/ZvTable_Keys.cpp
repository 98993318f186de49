// Key search, ranges and index selection of the table dataset. Keys are the engine's key
// strings of the active index, made from a record buffer whose key fields hold the values:
// the framework's key buffers are such buffers.
#include <cstring>

#include "Strings.h"
#include "SysUtils.h"
#include "ZvCursor.h"
#include "ZvFieldDefs.h"
#include "ZvIndexDef.h"
#include "ZvShared.h"
#include "ZvTable.h"

namespace ledgora {

namespace {

bool IsTextField(const TField* Field) {
  return Field->GetDataType() == ftString || Field->GetDataType() == ftWideString ||
         Field->GetDataType() == ftFixedChar;
}

}  // namespace

String TzvCustomTable::KeyOf(const Byte* Record) const {
  const TKeyString k = FCursor->ExtractKey(FCursor->FActiveIndex, Record);
  return AnsiToString(AnsiStringView(k.data(), k.size()));
}

void TzvCustomTable::InitKeyBuffer(TKeyBuffer& Buffer) {
  Buffer.Modified = Buffer.Exclusive = false;
  Buffer.FieldCount = 0;
  std::fill(Buffer.Data.begin(), Buffer.Data.end(), 0);
  if (!FShared || Buffer.Data.size() < static_cast<size_t>(FShared->FRecBufSize)) return;
  const TzvFieldDefs& defs = *FShared->FFieldDefs;
  for (Integer i = 0; i < defs.Count(); ++i) defs.GetItem(i)->Clear(Buffer.Data.data());
}

bool TzvCustomTable::SetCursorRange() {
  if (SameKey(kiRangeStart, kiCurRangeStart) && SameKey(kiRangeEnd, kiCurRangeEnd)) return false;
  const TKeyBuffer* lo = GetKeyBuffer(kiRangeStart);
  const TKeyBuffer* hi = GetKeyBuffer(kiRangeEnd);
  TzvIndexDef* index = FCursor->FActiveIndex;
  const TKeyString loKey = lo->Modified ? FCursor->ExtractKey(index, lo->Data.data()) : TKeyString();
  const TKeyString hiKey = hi->Modified ? FCursor->ExtractKey(index, hi->Data.data()) : TKeyString();
  // the limits are given in the index's order; an all-descending index keeps its keys in
  // ascending order and reads them backwards, so its range runs from the end limit
  if (index && index->AllDescending())
    FCursor->SetRange(hiKey, hi->FieldCount, hi->Exclusive && hi->Modified, loKey, lo->FieldCount,
                      lo->Exclusive && lo->Modified);
  else
    FCursor->SetRange(loKey, lo->FieldCount, lo->Exclusive && lo->Modified, hiKey, hi->FieldCount,
                      hi->Exclusive && hi->Modified);
  FCursor->MoveToBOF();
  CopyKey(kiRangeStart, kiCurRangeStart);
  CopyKey(kiRangeEnd, kiCurRangeEnd);
  return true;
}

bool TzvCustomTable::ResetCursorRange() {
  TKeyBuffer* lo = GetKeyBuffer(kiCurRangeStart);
  TKeyBuffer* hi = GetKeyBuffer(kiCurRangeEnd);
  if (!lo->Modified && !hi->Modified) return false;
  InitKeyBuffer(*lo);
  InitKeyBuffer(*hi);
  const TzvPosition keep = FCursor->FPosition;
  FCursor->ResetRange();
  FCursor->FPosition = keep;
  return true;
}

void TzvCustomTable::SwitchToIndex(const String& IndexName, bool Resync) {
  const Integer recNo = Resync && !IsEmpty() ? GetRecNo() : -1;
  FCursor->SwitchToIndex(IndexName);
  FCursor->GetIndexDesc(FIndexDesc);
  if (!FSubType.empty()) FCursor->SetPrefix(FSubType);
  if (recNo > 0 && FCursor->MoveToRecNo(recNo, FScratch.data())) return;
  FCursor->MoveToBOF();
}

String TzvCustomTable::UniqueIndexName(const String& BaseName) { return FCursor->UniqueIndexName(BaseName); }

bool TzvCustomTable::CreateIndex(const String& Name, const String& Fields, const String& DescFields,
                                 TIndexOptions Options) {
  const bool made = FCursor->AddIndex(Name, Fields, DescFields, Options, TnIndexOptions{});
  LoadIndexDefs();
  return made;
}

void TzvCustomTable::DropIndex(const String& Name) {
  if (AnsiSameText(GetIndexName(), Name)) SetIndexName(String());
  FCursor->DeleteIndex(Name);
  LoadIndexDefs();
}

// ---- key search on the active index ----

bool TzvCustomTable::GotoKey() {
  CheckBrowseMode();
  if (FCursor->FActiveIndex == nullptr) DatabaseError(u"No index currently active", this);
  DoBeforeScroll();
  CursorPosChanged();
  const TKeyBuffer* key = GetKeyBuffer(kiLookup);
  const TKeyString k = FCursor->ExtractKey(FCursor->FActiveIndex, key->Data.data());
  const Integer len = FCursor->KeyLength(key->FieldCount, 0);
  const TzvPosition keep = FCursor->FPosition;
  if (!FCursor->MoveToKey(k, len, fnExact, true) ||
      FCursor->GetCurrentRecord({zvFilter}, FScratch.data()) != zvOK) {
    FCursor->FPosition = keep;
    return false;
  }
  KeyFound(TResyncMode{rmExact, rmCenter});
  return true;
}

void TzvCustomTable::GotoNearest() {
  CheckBrowseMode();
  if (FCursor->FActiveIndex == nullptr) DatabaseError(u"No index currently active", this);
  DoBeforeScroll();
  CursorPosChanged();
  const TKeyBuffer* key = GetKeyBuffer(kiLookup);
  TKeyString k = FCursor->ExtractKey(FCursor->FActiveIndex, key->Data.data());
  k.resize(static_cast<size_t>(FCursor->KeyLength(key->FieldCount, 0)));
  if (key->Exclusive) k = IncKeyString(k);
  const bool down = FCursor->FActiveIndex->AllDescending();
  if (!FCursor->MoveToKey(k, static_cast<Integer>(k.size()), down ? fnPrior : fnNext, true)) FCursor->MoveToEOF();
  KeyFound(TResyncMode{rmCenter});
}

// ---- key search by fields ----

TzvCursor& TzvCustomTable::SyncLookup() {
  TzvCursor& c = *FLookup;
  if (c.FActiveIndex != FCursor->FActiveIndex) c.SwitchToTree(FCursor->FActiveIndex);
  TzvCursor::TzvCursorState state;
  FCursor->SaveCursorState(state);
  c.RestoreCursorState(state);
  if (FCursor->FIncludeBits) c.AssignInclude(*FCursor->FIncludeBits); else c.CancelInclude();
  if (FCursor->FExcludeBits) c.AssignExclude(*FCursor->FExcludeBits); else c.CancelExclude();
  return c;
}

void TzvCustomTable::FillKeyRecord(Byte* Record, const TFieldArray& KeyFields, const TKeyValues& KeyValues) {
  const TzvFieldDefs& defs = *FShared->FFieldDefs;
  for (Integer i = 0; i < defs.Count(); ++i) defs.GetItem(i)->Clear(Record);
  TRecordBuffer saved = FScanRow;
  FScanRow = Record;
  const TDataSetState state = SetTempState(dsFilter);
  try {
    for (size_t i = 0; i < KeyFields.size(); ++i) KeyFields[i]->SetAsVariant(KeyValues.at(i));
  } catch (...) {
    RestoreState(state);
    FScanRow = saved;
    throw;
  }
  RestoreState(state);
  FScanRow = saved;
}

bool TzvCustomTable::IndexServes(const TFieldArray& KeyFields, TnLocateOptions Options) const {
  const TzvIndexDef* index = FCursor->FActiveIndex;
  if (index == nullptr || KeyFields.empty() || !FSubType.empty()) return false;
  const TnIndexDesc& d = index->FIndexDesc;
  if (static_cast<Integer>(KeyFields.size()) > d.FFieldCount) return false;
  const bool ci = d.FOptions.Contains(ixCaseInsensitive);
  for (size_t i = 0; i < KeyFields.size(); ++i) {
    if (KeyFields[i]->GetFieldNo() != d.FFieldMap[i]) return false;
    const TzvFieldDef* def = index->GetFieldDef(static_cast<Integer>(i));
    // keys of linked text hold upper case; a case-sensitive search on them is a scan
    const bool text = IsTextField(KeyFields[i]);
    if (text && Options.Contains(nloCaseInsensitive) != ci && !def->FAttributes.Contains(faLink)) return false;
    if (text && !ci && def->FAttributes.Contains(faLink) && !Options.Contains(nloCaseInsensitive)) return false;
    if (Options.Contains(nloPartialKey) && i + 1 == KeyFields.size() && text &&
        (def->FDataType != zvString && def->FDataType != zvUString))
      return false;
    // right-aligned or descending parts do not compare as prefixes
    if (Options.Contains(nloPartialKey) && i + 1 == KeyFields.size() && def->FAttributes.Contains(faFixed)) return false;
  }
  return true;
}

bool TzvCustomTable::KeyMatches(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options) {
  for (size_t k = 0; k < KeyFields.size(); ++k) {
    TField* f = KeyFields[k];
    const Variant& want = KeyValues.at(k);
    const bool last = k + 1 == KeyFields.size();
    if (!IsTextField(f) && !VarIsStr(want)) {
      if (VarIsNull(want) || VarIsEmpty(want)) {
        if (!f->GetIsNull()) return false;
        continue;
      }
      if (f->GetIsNull() || !VarSameValue(f->GetAsVariant(), want)) return false;
      continue;
    }
    String have = f->GetAsString();
    String w = VarToStr(want);
    if (Options.Contains(nloCaseInsensitive)) {
      have = AnsiUpperCase(have);
      w = AnsiUpperCase(w);
    }
    if (last && Options.Contains(nloPartialKey)) {
      if (have.compare(0, w.size(), w) != 0) return false;
    } else if (have != w) {
      return false;
    }
  }
  return true;
}

void TzvCustomTable::PositionOn(TzvCursor& From, const Byte*) {
  FCursor->CacheFlush();
  FCursor->FPosition = From.FPosition;
}

bool TzvCustomTable::LocateRecord(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options,
                                  bool Move) {
  CheckBrowseMode();
  if (KeyFields.size() != KeyValues.size()) DatabaseError(u"Key fields and values do not match", this);
  TzvCursor& c = SyncLookup();
  Byte* rec = FScratch.data();
  bool found = false;
  const bool exact = !Options.Contains(nloNearestKey) && !Options.Contains(nloNearestPriorKey);
  if (IndexServes(KeyFields, Options)) {
    std::vector<Byte> keyRec(FScratch.size(), 0);
    FillKeyRecord(keyRec.data(), KeyFields, KeyValues);
    TKeyString key = c.ExtractKey(c.FActiveIndex, keyRec.data());
    Integer len = c.KeyLength(static_cast<Integer>(KeyFields.size()), 0);
    if (Options.Contains(nloPartialKey) && IsTextField(KeyFields.back())) {
      const Integer n = static_cast<Integer>(KeyFields.size());
      const Integer partial = static_cast<Integer>(VarToStr(KeyValues.back()).size());
      len = c.KeyLength(n - 1, partial > 0 ? partial : -1);
      if (partial <= 0) len = c.KeyLength(n - 1, 0);
    }
    key.resize(static_cast<size_t>(len));
    const bool down = c.FActiveIndex->AllDescending();
    if (exact) {
      if (c.MoveToKey(key, len, fnExact, true)) {
        // a first match the filters rule out: the next record of the same key may do
        TzvGetResult r = c.GetCurrentRecord({zvFilter}, rec);
        if (r == zvIgnored) r = c.TraverseGetRecord(down ? gmPrior : gmNext, {zvFilter}, rec);
        found = r == zvOK && c.FPosition.Key.compare(0, key.size(), key) == 0;
      }
    } else {
      const bool prior = Options.Contains(nloNearestPriorKey) != down;
      found = c.MoveToKey(key, len, prior ? fnPrior : fnNext, true) && c.GetCurrentRecord({zvFilter}, rec) == zvOK;
    }
  } else {
    // a scan in the active order, each record shown to the key fields
    c.MoveToBOF();
    const TDataSetState state = SetTempState(dsFilter);
    TRecordBuffer saved = FScanRow;
    FScanRow = rec;
    try {
      while (!found && c.TraverseGetRecord(gmNext, {zvFilter}, rec) == zvOK)
        found = KeyMatches(KeyFields, KeyValues, Options);
    } catch (...) {
      FScanRow = saved;
      RestoreState(state);
      throw;
    }
    FScanRow = saved;
    RestoreState(state);
  }
  if (!found) return false;
  if (Move) {
    PositionOn(c, rec);
  } else {
    TRecordBuffer temp = TempBuffer();
    std::memcpy(temp, rec, static_cast<size_t>(FRecordBytes));
    temp[FRecInfoOfs] = bfCurrent;
    const Integer recNo = c.GetRecNo();
    std::memcpy(temp + FBookmarkOfs, &recNo, 4);
  }
  return true;
}

}  // namespace ledgora
