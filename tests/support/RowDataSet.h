// A framework dataset over a vector of row images laid out by TnFieldDefs: the stand-in for
// the memory tables and table datasets in tests and benchmarks. Bookmarks are row ids, so
// they survive inserts and deletes; blob fields keep their bytes per row id.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Stream.h"
#include "SysUtils.h"
#include "nDataSet.h"
#include "nField.h"
#include "nFieldDefs.h"

namespace ledgora::test {

// TBase is TnDataSet or a descendant (the indexed stand-in derives from the indexed
// dataset through it).
template <class TBase>
class TRowDataSetOf : public TBase {
 protected:
  using TBase::FRecInfoOfs;
  using TBase::FBookmarkOfs;
  using TBase::FBookmarkSize;
  using TBase::FRecordSize;
  using TBase::FRecCalcOfs;
  using TBase::FRecBufSize;
  using TBase::BindFields;
  using TBase::UseRowImageLayout;
  using TBase::GetBookmarkFlag;
  using TBase::DoBeforeScroll;
  using TBase::DoAfterScroll;

 public:
  using TBase::ActiveBuffer;
  using TBase::CheckBrowseMode;
  using TBase::FieldDefs;
  using TBase::GetActive;
  using TBase::GetActiveRecBuf;
  using TBase::GetCalcFieldsSize;
  using TBase::GetState;
  using TBase::Resync;
  using TBase::RestoreState;
  using TBase::SetTempState;
  using TBase::TempBuffer;
  using TBase::UpdateCursorPos;
  using TBase::Close;
  using TBase::Destroying;
  struct Row {
    Integer Id;
    std::vector<Byte> Image;
  };

  explicit TRowDataSetOf(TComponent* AOwner = nullptr) : TBase(AOwner), Defs(true) {}
  ~TRowDataSetOf() override {
    Destroying();
    if (GetActive() && CloseOnDestroy) Close();
  }
  bool CloseOnDestroy = true;  // false: leave the buffers to the base's destructor

  // A field of class T over a new row definition (data fields) or in the calculated area.
  template <class T>
  T* Add(const String& Name, Integer Size = -1, TFieldKind Kind = fkData) {
    auto* f = new T(this);
    f->SetFieldName(Name);
    if (Size >= 0) f->SetSize(Size);
    f->SetFieldKind(Kind);
    f->SetDataSet(this);
    if (Kind == fkData || Kind == fkInternalCalc) {
      Defs.Add(Name, f->GetDataType(), f->GetSize(), TFieldAttributes(), 0);
      FieldDefs().Add(Name, f->GetDataType(), f->GetSize());
    }
    return f;
  }

  // Appends a stored row without events (fixtures).
  Byte* AddRawRow() {
    Rows.push_back({NextId++, std::vector<Byte>(static_cast<size_t>(Defs.Size()), 0)});
    Defs.InitRow(Rows.back().Image.data());
    return Rows.back().Image.data();
  }

  TnFieldDefs Defs;
  bool RowImageLayout = true;  // false: stored fields are read through GetStoredFieldData
  std::vector<Row> Rows;
  Integer NextId = 1;
  Integer Cursor = -1;  // -1 before the first row, Rows.size() after the last
  std::map<std::pair<Integer, Integer>, std::string> Blobs;

 protected:
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool) override {
    const Integer n = static_cast<Integer>(Rows.size());
    switch (GetMode) {
      case gmNext:
        if (Cursor < n) ++Cursor;
        if (Cursor >= n) return grEOF;
        break;
      case gmPrior:
        if (Cursor >= 0) --Cursor;
        if (Cursor < 0) return grBOF;
        break;
      case gmCurrent:
        if (Cursor < 0 || Cursor >= n) return grError;
        break;
    }
    const Row& r = Rows[static_cast<size_t>(Cursor)];
    std::memcpy(Buffer, r.Image.data(), r.Image.size());
    Buffer[FRecInfoOfs] = bfCurrent;
    std::memcpy(Buffer + FBookmarkOfs, &r.Id, 4);
    return grOK;
  }
  void InternalOpen() override {
    BindFields(true);
    FRecordSize = static_cast<Word>(Defs.Size());
    FRecInfoOfs = FRecordSize;
    FRecCalcOfs = 1;
    FBookmarkOfs = FRecordSize + FRecCalcOfs + GetCalcFieldsSize();
    FBookmarkSize = 4;
    FRecBufSize = FBookmarkOfs + FBookmarkSize;
    FOpen = true;
    Cursor = -1;
    if (RowImageLayout) UseRowImageLayout(Defs);
    TBase::InternalOpen();
  }
  void InternalClose() override {
    TBase::InternalClose();
    FOpen = false;
  }
  bool IsCursorOpen() override { return FOpen; }
  void InternalFirst() override { Cursor = -1; }
  void InternalLast() override { Cursor = static_cast<Integer>(Rows.size()); }
  void InternalInitRecord(TRecordBuffer Buffer) override {
    std::memset(Buffer, 0, static_cast<size_t>(FRecordSize));
    Defs.InitRow(Buffer);
  }
  Integer IndexOfId(Integer Id) const {
    for (size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].Id == Id) return static_cast<Integer>(i);
    return -1;
  }
  void InternalSetToRecord(TRecordBuffer Buffer) override { InternalGotoBookmark(Buffer + FBookmarkOfs); }
  void InternalGotoBookmark(const Byte* Bookmark) override {
    Integer id;
    std::memcpy(&id, Bookmark, 4);
    const Integer i = IndexOfId(id);
    if (i < 0) DatabaseError(SDB::RecordNotFound, this);
    Cursor = i;
  }
  void GetBookmarkData(TRecordBuffer Buffer, Byte* Data) override { std::memcpy(Data, Buffer + FBookmarkOfs, 4); }
  void SetBookmarkData(TRecordBuffer Buffer, const Byte* Data) override { std::memcpy(Buffer + FBookmarkOfs, Data, 4); }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override { return static_cast<TBookmarkFlag>(Buffer[FRecInfoOfs]); }
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override { Buffer[FRecInfoOfs] = static_cast<Byte>(Value); }
  void InternalPost() override {
    TRecordBuffer b = ActiveBuffer();
    std::vector<Byte> image(b, b + FRecordSize);
    if (GetState() == dsEdit) {
      Integer id;
      std::memcpy(&id, b + FBookmarkOfs, 4);
      const Integer i = IndexOfId(id);
      Rows[static_cast<size_t>(i)].Image = image;
      Cursor = i;
      return;
    }
    Integer at = static_cast<Integer>(Rows.size());
    if (GetBookmarkFlag(b) == bfInserted) {
      Integer before;
      std::memcpy(&before, b + FBookmarkOfs, 4);
      const Integer i = IndexOfId(before);
      if (i >= 0) at = i;
    } else if (GetBookmarkFlag(b) == bfBOF) {
      at = 0;
    }
    const Integer id = NextId++;
    MovePendingBlobs(id);
    Rows.insert(Rows.begin() + at, {id, image});
    Cursor = at;
  }
  void InternalDelete() override {
    Rows.erase(Rows.begin() + Cursor);
  }
  void InternalAddRecord(const Byte* Buffer, bool) override {
    Rows.push_back({NextId++, std::vector<Byte>(Buffer, Buffer + FRecordSize)});
  }
  bool GetStoredFieldData(TField* Field, void* Buffer) override {
    TRecordBuffer rec;
    if (!GetActiveRecBuf(rec)) return false;
    const TnFieldDef* d = Defs.GetItem(Field->GetFieldNo() - 1);
    const Byte* slot = rec + d->GetOffset();
    if (slot[0] == 0) return false;
    if (Buffer) std::memcpy(Buffer, slot + 1, d->GetDataSize());
    return true;
  }
  void SetStoredFieldData(TField* Field, const void* Buffer) override {
    TRecordBuffer rec;
    if (!GetActiveRecBuf(rec)) return;
    const TnFieldDef* d = Defs.GetItem(Field->GetFieldNo() - 1);
    Byte* slot = rec + d->GetOffset();
    slot[0] = Buffer ? 1 : 0;
    if (Buffer) std::memcpy(slot + 1, Buffer, d->GetDataSize());
    else std::memset(slot + 1, 0, d->GetDataSize());
  }

 public:
  // A scan in row order, each row shown to the key fields under dsFilter. Pending changes
  // are posted first, as the memory tables do. Text keys honour nloCaseInsensitive and
  // nloPartialKey.
  bool LocateRecord(const TFieldArray& KeyFields, const TKeyValues& KeyValues, TnLocateOptions Options,
                    bool Move) override {
    CheckBrowseMode();
    ++LocateCalls;
    std::vector<Byte> buffer(static_cast<size_t>(FRecBufSize), 0);
    const TDataSetState saved = SetTempState(dsFilter);
    Integer found = -1;
    try {
      for (size_t i = 0; i < Rows.size() && found < 0; ++i) {
        std::memcpy(buffer.data(), Rows[i].Image.data(), Rows[i].Image.size());
        FScanRow = buffer.data();
        bool match = true;
        for (size_t k = 0; k < KeyFields.size() && match; ++k)
          match = KeyMatches(KeyFields[k], KeyValues[k], Options, k + 1 == KeyFields.size());
        if (match) found = static_cast<Integer>(i);
      }
    } catch (...) {
      FScanRow = nullptr;
      RestoreState(saved);
      throw;
    }
    FScanRow = nullptr;
    RestoreState(saved);
    if (found < 0) return false;
    if (Move) {
      Cursor = found;
    } else {
      const Row& r = Rows[static_cast<size_t>(found)];
      TRecordBuffer temp = TempBuffer();
      std::memcpy(temp, r.Image.data(), r.Image.size());
      temp[FRecInfoOfs] = bfCurrent;
      std::memcpy(temp + FBookmarkOfs, &r.Id, 4);
    }
    return true;
  }
  Integer LocateCalls = 0;

  // 1-based position of the current row; -1 off the rows.
  Integer GetRecNo() override {
    UpdateCursorPos();
    return Cursor >= 0 && Cursor < static_cast<Integer>(Rows.size()) ? Cursor + 1 : -1;
  }
  void SetRecNo(Integer Value) override {
    CheckBrowseMode();
    DoBeforeScroll();
    Cursor = Value - 1;
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
  }

  bool GetActiveRecBuf(TRecordBuffer& Buffer) override {
    if (FScanRow && GetState() == dsFilter) {
      Buffer = FScanRow;
      return true;
    }
    return TBase::GetActiveRecBuf(Buffer);
  }

  // Blob streams: a copy of the record's bytes; a write stream stores its bytes when freed.
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override {
    class BlobStream : public TMemoryStream {
     public:
      BlobStream(TRowDataSetOf* Owner, std::pair<Integer, Integer> Key, bool Write)
          : FOwner(Owner), FKey(Key), FWrite(Write) {}
      ~BlobStream() override {
        if (FWrite) FOwner->Blobs[FKey] = Bytes();
      }

     private:
      TRowDataSetOf* FOwner;
      std::pair<Integer, Integer> FKey;
      bool FWrite;
    };
    TRecordBuffer b = ActiveBuffer();
    Integer id = 0;
    if (b && GetBookmarkFlag(b) == bfCurrent) std::memcpy(&id, b + FBookmarkOfs, 4);
    const std::pair<Integer, Integer> key{id, Field->GetFieldNo()};
    auto* s = new BlobStream(this, key, Mode != bmRead);
    if (Mode == bmRead) {
      auto it = Blobs.find(key);
      if (it != Blobs.end() && !it->second.empty()) {
        s->WriteBuffer(it->second.data(), static_cast<Integer>(it->second.size()));
        s->SetPosition(0);
      }
    }
    return s;
  }

 private:
  static bool KeyMatches(TField* Field, const Variant& Value, TnLocateOptions Options, bool Last) {
    // A text key for another type compares as the field's text, as if assigned to the field.
    if (Field->GetDataType() != ftString && Field->GetDataType() != ftWideString && !VarIsStr(Value))
      return VarSameValue(Field->GetAsVariant(), Value);
    String have = Field->GetAsString();
    String want = VarToStr(Value);
    if (Options.Contains(nloCaseInsensitive)) {
      have = AnsiUpperCase(have);
      want = AnsiUpperCase(want);
    }
    if (Last && Options.Contains(nloPartialKey)) return have.compare(0, want.size(), want) == 0;
    return have == want;
  }
  // Blobs written to a record being inserted (id 0) move to the new row's id.
  void MovePendingBlobs(Integer Id) {
    for (auto it = Blobs.begin(); it != Blobs.end();) {
      if (it->first.first == 0) {
        Blobs[{Id, it->first.second}] = it->second;
        it = Blobs.erase(it);
      } else {
        ++it;
      }
    }
  }
  bool FOpen = false;

 protected:
  TRecordBuffer FScanRow = nullptr;  // the row shown to the fields under dsFilter
};

using TRowDataSet = TRowDataSetOf<TnDataSet>;

}  // namespace ledgora::test
