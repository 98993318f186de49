// The row-image stand-in as an indexed dataset: the rows are kept sorted by the active
// index, a range hides the rows outside it, and key searches scan the sorted rows. Enough
// cursor behaviour to test the indexed dataset's keys, ranges and index selection.
#pragma once

#include <algorithm>
#include <map>
#include <set>

#include "RowDataSet.h"
#include "nIndexDataSet.h"

namespace ledgora::test {

class TRowIndexDataSet : public TRowDataSetOf<TnIndexDataSet> {
 public:
  using TRowDataSetOf<TnIndexDataSet>::TRowDataSetOf;
  Integer CursorRangeCalls = 0;  // ranges actually applied to the cursor
  bool GotoKeyPublic() { return GotoKey(); }

 protected:
  struct KeyPart {
    TField* Field;
    bool Descending;
  };

  void InitKeyBuffer(TKeyBuffer& B) override {
    B.Modified = B.Exclusive = false;
    B.FieldCount = 0;
    std::fill(B.Data.begin(), B.Data.end(), 0);
  }
  // An index made while the dataset is ranged holds only the rows in the range (as a memory
  // table's does); rows added later are keyed in it too.
  bool CreateIndex(const String& Name, const String& Fields, const String& DescFields, TIndexOptions Options) override {
    if (IndexDefs().IndexOf(Name) < 0) {
      TIndexDef* d = IndexDefs().Add(Name, Fields, Options);
      d->DescFields = DescFields;
    }
    ++IndexesMade;
    if (IsRanged()) {
      std::set<Integer>& keyed = Keyed[AnsiUpperCase(Name)];
      keyed.clear();
      for (const Row& r : Rows)
        if (InRange(r.Image.data())) keyed.insert(r.Id);
    }
    return true;
  }
  void DropIndex(const String& Name) override {
    Keyed.erase(AnsiUpperCase(Name));
    const Integer i = IndexDefs().IndexOf(Name);
    if (i >= 0) IndexDefs().Delete(i);
    ++IndexesDropped;
  }
  void InternalClose() override {
    DiscardSortState();
    TRowDataSetOf<TnIndexDataSet>::InternalClose();
  }
  bool SetCursorRange() override {
    if (SameKey(kiRangeStart, kiCurRangeStart) && SameKey(kiRangeEnd, kiCurRangeEnd)) return false;
    CopyKey(kiRangeStart, kiCurRangeStart);
    CopyKey(kiRangeEnd, kiCurRangeEnd);
    ++CursorRangeCalls;
    return true;
  }
  bool ResetCursorRange() override {
    if (!GetKeyBuffer(kiCurRangeStart)->Modified && !GetKeyBuffer(kiCurRangeEnd)->Modified) return false;
    InitKeyBuffer(*GetKeyBuffer(kiCurRangeStart));
    InitKeyBuffer(*GetKeyBuffer(kiCurRangeEnd));
    return true;
  }
  // Switching the index removes the cursor range: range keys belong to one index.
  void SwitchToIndex(const String& IndexName, bool) override {
    if (GetKeyBuffer(kiCurRangeStart)) {
      InitKeyBuffer(*GetKeyBuffer(kiCurRangeStart));
      InitKeyBuffer(*GetKeyBuffer(kiCurRangeEnd));
    }
    FActiveIndex = AnsiUpperCase(IndexName);
    FKey.clear();
    FIndexDesc = TnIndexDesc();
    if (!IndexName.empty()) {
      const TIndexDef* d = IndexDefs().Find(IndexName);
      const auto desc = SplitFieldNames(d->DescFields);
      for (const String& n : SplitFieldNames(d->Fields)) {
        TField* f = FieldByName(n);
        const bool down = std::any_of(desc.begin(), desc.end(), [&](const String& x) { return AnsiSameText(x, n); });
        FKey.push_back({f, down});
        FIndexDesc.FFieldMap.push_back(static_cast<Word>(f->GetFieldNo()));
        FIndexDesc.FDescFieldMap.push_back(down);
      }
      FIndexDesc.FFieldCount = static_cast<Integer>(FKey.size());
      FIndexDesc.FOptions = d->Options;
    }
    SortRows();
  }
  String UniqueIndexName(const String& BaseName) override {
    for (Integer i = 1;; ++i)
      if (IndexDefs().IndexOf(BaseName + IntToStr(i)) < 0) return BaseName + IntToStr(i);
  }
  bool GotoKey() override { return Search(false); }
  void GotoNearest() override { Search(true); }

  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override {
    if (ReadsSuspended()) return GetMode == gmPrior ? grBOF : grEOF;
    for (;;) {
      const TGetResult r = TRowDataSetOf<TnIndexDataSet>::GetRecord(Buffer, GetMode, DoCheck);
      if (r != grOK) return r;
      if (Visible(Rows[static_cast<size_t>(Cursor)]) && FilterRecord(Buffer)) return r;
      if (GetMode == gmCurrent) return grError;
    }
  }
  void InternalPost() override {
    const bool inserting = GetState() == dsInsert;
    TRowDataSetOf<TnIndexDataSet>::InternalPost();
    if (inserting)
      for (auto& k : Keyed) k.second.insert(Rows[static_cast<size_t>(Cursor)].Id);
    SortRows();
  }

 public:
  Integer IndexesMade = 0;
  Integer IndexesDropped = 0;
  std::map<String, std::set<Integer>> Keyed;  // rows of indexes made while ranged

 protected:

 private:
  Variant ValueIn(const Byte* Image, TField* Field) {
    std::vector<Byte> buffer(static_cast<size_t>(FRecBufSize), 0);
    std::memcpy(buffer.data(), Image, static_cast<size_t>(FRecordSize));
    TRecordBuffer savedRow = FScanRow;
    FScanRow = buffer.data();
    const TDataSetState saved = SetTempState(dsFilter);
    Variant v = Field->GetIsNull() ? Variant::Null() : Field->GetAsVariant();
    RestoreState(saved);
    FScanRow = savedRow;
    return v;
  }
  // Order of two images on the first Count key fields (0: all); null sorts first.
  Integer Compare(const Byte* A, const Byte* B, Integer Count) {
    const size_t n = Count < 1 ? FKey.size() : std::min(FKey.size(), static_cast<size_t>(Count));
    const bool ci = FIndexDesc.FOptions.Contains(ixCaseInsensitive);
    for (size_t i = 0; i < n; ++i) {
      const Variant a = ValueIn(A, FKey[i].Field), b = ValueIn(B, FKey[i].Field);
      Integer c;
      if (VarIsNull(a) || VarIsNull(b)) c = VarIsNull(a) ? (VarIsNull(b) ? 0 : -1) : 1;
      else if (VarIsStr(a) && ci) c = AnsiCompareText(a.AsString(), b.AsString());
      else c = a < b ? -1 : (b < a ? 1 : 0);
      if (c) return FKey[i].Descending ? -c : c;
    }
    return 0;
  }
  bool Visible(const Row& R) {
    auto it = Keyed.find(FActiveIndex);
    if (it != Keyed.end() && !it->second.count(R.Id)) return false;
    return InRange(R.Image.data());
  }
  bool InRange(const Byte* Row) {
    const TKeyBuffer* lo = GetKeyBuffer(kiCurRangeStart);
    const TKeyBuffer* hi = GetKeyBuffer(kiCurRangeEnd);
    if (lo && lo->Modified) {
      const Integer c = Compare(Row, lo->Data.data(), lo->FieldCount);
      if (c < 0 || (c == 0 && lo->Exclusive)) return false;
    }
    if (hi && hi->Modified) {
      const Integer c = Compare(Row, hi->Data.data(), hi->FieldCount);
      if (c > 0 || (c == 0 && hi->Exclusive)) return false;
    }
    return true;
  }
  void SortRows() {
    Integer id = Cursor >= 0 && Cursor < static_cast<Integer>(Rows.size()) ? Rows[static_cast<size_t>(Cursor)].Id : -1;
    if (FKey.empty()) {
      std::stable_sort(Rows.begin(), Rows.end(), [](const Row& a, const Row& b) { return a.Id < b.Id; });
    } else {
      std::stable_sort(Rows.begin(), Rows.end(),
                       [this](const Row& a, const Row& b) { return Compare(a.Image.data(), b.Image.data(), 0) < 0; });
    }
    for (size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].Id == id) Cursor = static_cast<Integer>(i);
  }
  bool Search(bool Nearest) {
    CheckBrowseMode();
    DoBeforeScroll();
    this->CursorPosChanged();
    const TKeyBuffer* key = GetKeyBuffer(kiLookup);
    for (size_t i = 0; i < Rows.size(); ++i) {
      const Byte* row = Rows[i].Image.data();
      const Integer c = Compare(row, key->Data.data(), key->FieldCount);
      if (!Visible(Rows[i]) || c < 0 || (c > 0 && !Nearest)) continue;
      if (c > 0 && !Nearest) return false;
      Cursor = static_cast<Integer>(i);
      KeyFound(Nearest ? TResyncMode{rmCenter} : TResyncMode{rmExact, rmCenter});
      return true;
    }
    return false;
  }

  std::vector<KeyPart> FKey;
  String FActiveIndex;
};

}  // namespace ledgora::test
