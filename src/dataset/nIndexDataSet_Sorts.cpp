// TnIndexDataSet: temporary sorts. A sort is a field list under which the dataset is shown,
// carried by an existing index when one fits, else by a private "$Sort" index made for it.
// Keys, ranges and index selection are in nIndexDataSet.cpp; filters in
// nIndexDataSet_Filters.cpp.
//
// States: none (FSortIndexFields empty) -> applied (ApplySort, AddToSort) -> suspended
// (DisableCursorState, count >= 1) -> applied (EnableCursorState back to 0) -> none
// (CancelSort; DiscardSortState at close). A "$Sort" index exists only while the sort is
// applied and not suspended. While applied, the range keys in force before it are kept in
// buffers 5 and 6, and FSaveIndexName names the dataset's own index.
#include "FiltSort.h"
#include "LVDataset.h"
#include "SysUtils.h"
#include "nIndexDataSet.h"

namespace ledgora {

bool TnIndexDataSet::ApplySort(const String& Fields, TIndexOptions Options, const String& DescFields,
                               TnIndexOptions ExOptions) {
  CheckBrowseMode();
  ExOptions.Exclude(nixCustom);
  Options.Exclude(ixUnique);
  Options += FSortOptions;
  // The stored fields begin with the hidden key fields, so with those the same call is
  // never seen as unchanged.
  if (Fields == FSortIndexFields && DescFields == FSortIndexDescFields && Options == FSortIndexOptions &&
      ExOptions == FSortIndexExOptions)
    return false;
  CancelCursorState();
  if (!Fields.empty()) {
    String hidden;
    for (Integer i = 0; i < FIndexFieldOffset && i < FIndexDesc.FFieldCount; ++i) {
      const Integer no = FIndexDesc.FFieldMap[static_cast<size_t>(i)];
      if (no >= 1 && no <= FieldDefs().Count()) hidden = JoinWithSemicolon(hidden, FieldDefs().GetItem(no - 1)->Name);
    }
    FSortIndexFields = JoinWithSemicolon(hidden, Fields);
    FSortIndexDescFields = DescFields;
    FSortIndexOptions = Options;
    FSortIndexExOptions = ExOptions;
    FSaveIndexName = FIndexName.empty() ? String() : ResolveIndexName(FIndexName, FFieldsIndex);
  }
  ApplyCursorState();
  First();
  return IsSortIndexName(FSortIndexName);
}

void TnIndexDataSet::AddToSort(const String& FieldName) {
  const String name = Trim(FieldName);
  if (name.empty()) return;
  CheckBrowseMode();
  CancelCursorState();
  FSortIndexFields = JoinWithSemicolon(FSortIndexFields, name);
  FSaveIndexName = FIndexName.empty() ? String() : ResolveIndexName(FIndexName, FFieldsIndex);
  ApplyCursorState();
  First();
}

void TnIndexDataSet::CancelSort() {
  CheckBrowseMode();
  if (!Sorting()) return;
  CancelCursorState();
  ClearSortState();
  ApplyCursorState();
  First();
}

bool TnIndexDataSet::CanSortViaIndex(const TIndexDef& IndexDef) {
  // Range keys belong to the dataset's own index: another index cannot keep them.
  return !IsRanged() || IndexDef.Name == FSaveIndexName;
}

void TnIndexDataSet::DisableCursorState() {
  if (!Sorting()) return;
  if (FSortDisableCount++ == 0) CancelCursorState();
}

void TnIndexDataSet::EnableCursorState() {
  if (!Sorting() || FSortDisableCount == 0) return;
  if (--FSortDisableCount > 0) return;
  ApplyCursorState();
  First();
  DataEvent(deTotalChange, 0);
}

void TnIndexDataSet::RefreshCursorState() {
  if (!Sorting()) {
    Refresh();
    return;
  }
  CheckBrowseMode();
  const TBookmark mark = GetBookmark();
  CancelCursorState();
  ApplyCursorState();
  BookmarkNearest(mark);
}

void TnIndexDataSet::UseSavedIndex() {
  if (Sorting() && FSortDisableCount == 0 && FSortIndexName != FSaveIndexName) SwitchToIndex(FSaveIndexName, false);
}

void TnIndexDataSet::UseSortIndex() {
  if (Sorting() && FSortDisableCount == 0 && FSortIndexName != FSaveIndexName) SwitchToIndex(FSortIndexName, false);
}

void TnIndexDataSet::DiscardSortState() {
  CancelCursorFilter();
  if (!Sorting()) return;
  if (FSortDisableCount == 0) {
    RestoreSortState();
    if (IsSortIndexName(FSortIndexName)) DropIndex(FSortIndexName);
  }
  ClearSortState();
}

void TnIndexDataSet::SaveSortState() {
  CopyKey(kiCurRangeStart, kiSaveRangeStart);
  CopyKey(kiCurRangeEnd, kiSaveRangeEnd);
}

void TnIndexDataSet::RestoreSortState() {
  CopyKey(kiSaveRangeStart, kiCurRangeStart);
  CopyKey(kiSaveRangeEnd, kiCurRangeEnd);
}

void TnIndexDataSet::ApplyCursorState() {
  ApplySortState();
  ApplyCursorFilter();
}

void TnIndexDataSet::CancelCursorState() {
  CancelCursorFilter();
  CancelSortState();
}

namespace {

// The first index that carries the sort as it is: maintained, no expression, the same
// direction, fields and descending fields (any case), and not itself a sort.
const TIndexDef* FindSortIndex(const TIndexDefs& Defs, const String& Fields, const String& DescFields,
                               TIndexOptions Options) {
  for (Integer i = 0; i < Defs.Count(); ++i) {
    const TIndexDef* d = Defs.GetItem(i);
    if (d->Options.Contains(ixExpression) || d->Options.Contains(ixNonMaintained)) continue;
    if (d->Options.Contains(ixDescending) != Options.Contains(ixDescending)) continue;
    if (!AnsiSameText(d->Fields, Fields) || !AnsiSameText(d->DescFields, DescFields)) continue;
    if (IsSortIndexName(d->Name)) continue;
    return d;
  }
  return nullptr;
}

}  // namespace

void TnIndexDataSet::ApplySortState() {
  if (!Sorting()) return;
  SaveSortState();
  FSortDisableCount = 0;
  const TIndexDef* fit = FIndexDesc.FExOptions.Contains(nixCustom)
                             ? nullptr
                             : FindSortIndex(FIndexDefs, FSortIndexFields, FSortIndexDescFields, FSortIndexOptions);
  if (fit && CanSortViaIndex(*fit)) {
    FSortIndexName = fit->Name;
  } else {
    try {
      FSortIndexName = UniqueIndexName(u"$Sort");
      TnIndexOptions ex = FSortIndexExOptions;
      ex.Include(nixPrivate);
      if (!CreateIndexEx(FSortIndexName, FSortIndexFields, FSortIndexDescFields, FSortIndexOptions, ex))
        DatabaseErrorFmt(u"A record already exists with that %s code", {FSortIndexFields});
    } catch (...) {
      ClearSortState();
      throw;
    }
  }
  if (FSaveIndexName != FSortIndexName) SwitchToIndex(FSortIndexName, true);
  if (OnApplySort) OnApplySort(this);
}

void TnIndexDataSet::CancelSortState() {
  if (!Sorting()) return;
  if (FSaveIndexName != FSortIndexName) SwitchToIndex(FSaveIndexName, false);
  if (IsSortIndexName(FSortIndexName)) DropIndex(FSortIndexName);
  RestoreSortState();
  if (OnCancelSort) OnCancelSort(this);
}

void TnIndexDataSet::ClearSortState() {
  FSortDisableCount = 0;
  FSortIndexName.clear();
  FSortIndexFields.clear();
  FSortIndexDescFields.clear();
  FSortIndexOptions = TIndexOptions();
  FSortIndexExOptions = TnIndexOptions();
  FSaveIndexName.clear();
}

bool TnIndexDataSet::FieldInSort(TField* Field) const {
  if (FFiltSort) {
    for (const TSortItems* list : {&FFiltSort->PreSorts(), &FFiltSort->Sorts(), &FFiltSort->PostSorts()})
      if (list->IndexOf(Field->GetFieldName()) >= 0) return true;
    return false;
  }
  if (!Sorting()) return false;
  for (const String& name : SplitFieldNames(FSortIndexFields))
    if (AnsiSameText(name, Field->GetFieldName())) return true;
  return false;
}

}  // namespace ledgora
