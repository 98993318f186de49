// TnDataSet: duplicating a record, the cursor moves of grids and scroll bars (looking one
// record ahead, sliding the window of buffered records, spin moves), the old value of a
// property, and the read-only refresh around state changes. Synchronisation and the other
// record operations are in nDataSet_Records.cpp.
#include <climits>
#include <cstring>

#include "nDataSet.h"
#include "nField.h"
#include "uException.h"
#include "uSpinner.h"

namespace ledgora {

namespace {

// A busy section for the length of a scope; the section is closed also on failure.
class SpinSection {
 public:
  explicit SpinSection(Byte Mode) : FMode(Mode) { SpinBegin(Mode); }
  ~SpinSection() { SpinEnd(FMode); }
  SpinSection(const SpinSection&) = delete;
  SpinSection& operator=(const SpinSection&) = delete;

 private:
  Byte FMode;
};

}  // namespace

// ---- duplicating ----

void TnDataSet::Duplicate() {
  CheckBrowseMode();
  UpdateCursorPos();
  FDuplicateBuffer = AllocRecordBuffer();
  const TDataSetNotifyEvent userNewRecord = OnNewRecord;
  auto done = [&] {
    OnNewRecord = userNewRecord;
    FreeRecordBuffer(FDuplicateBuffer);
    FDuplicateBuffer = nullptr;
  };
  try {
    // No current record: nothing to copy and nothing inserted.
    if (GetRecord(FDuplicateBuffer, gmCurrent, false) != grOK) {
      CursorPosChanged();
      done();
      return;
    }
    CursorPosChanged();
    OnNewRecord = [this](TDataSet*) {
      InitDuplicate();
      if (OnDuplicateRecord) OnDuplicateRecord(this);
    };
    Insert();
  } catch (...) {
    done();
    throw;
  }
  done();
}

void TnDataSet::InitDuplicate() {
  std::memcpy(ActiveBuffer(), FDuplicateBuffer, static_cast<size_t>(GetRecordSize()));
  // The storage numbers the copy itself.
  for (TField* f : Fields())
    if (f->GetDataType() == ftAutoInc) f->Clear();
}

void TnDataSet::RefreshCalcFields() {
  if (TRecordBuffer b = ActiveBuffer()) GetCalcFields(b);
}

// ---- looking one record ahead ----

// Reads the record next to the current one (gmNext, gmPrior) into the temporary buffer in a
// busy section of the current interrupt mode; true when there is none. The storage cursor
// is marked moved, so the next operation puts it back. An interruption answers false.
bool TnDataSet::LookOne(TGetMode Mode) {
  UpdateCursorPos();
  bool none = false;
  try {
    SpinSection busy(GetSpinMode());
    try {
      none = GetRecord(TempBuffer(), Mode, false) != grOK;
    } catch (const ESpinInterrupt&) {
      none = false;
    }
  } catch (...) {
    CursorPosChanged();
    throw;
  }
  CursorPosChanged();
  return none;
}

bool TnDataSet::CheckEOF() { return !GetActive() || Eof() ? Eof() : LookOne(gmNext); }

bool TnDataSet::CheckBOF() { return !GetActive() || Bof() ? Bof() : LookOne(gmPrior); }

// ---- sliding and spinning ----

Integer TnDataSet::SlideBy(Integer Distance) {
  SpinSection busy(3);
  try {
    if (GetBufferCount() <= 1) return MoveBy(Distance);
    CheckBrowseMode();
    DoBeforeScroll();
    bool fetched = false;
    // A full ring drops its first buffer for each record fetched below it, so the window
    // moves while the current record keeps its row on screen.
    if (!Eof())
      while (Distance > 0 && GetNextRecord()) {
        --Distance;
        fetched = true;
      }
    if (!Bof())
      while (Distance < 0 && GetPriorRecord()) {
        ++Distance;
        fetched = true;
      }
    if (fetched) {
      ClearBofEof();
      DataEvent(deDataSetChange, 0);
    }
    if (Distance != 0) return MoveBy(Distance);
    DoAfterScroll();
    return 0;
  } catch (const ESpinInterrupt&) {
    return 0;
  }
}

Integer TnDataSet::SpinMove(TSpinMovePosition Position, Integer Value) {
  SpinSection busy(3);
  try {
    switch (Position) {
      case smFirst:
        First();
        return INT_MIN;
      case smRecNo:
        SetRecNo(Value);
        return GetRecNo();
      case smRelative:
        return MoveBy(Value);
      case smLast:
        Last();
        return INT_MAX;
    }
  } catch (const ESpinInterrupt&) {
    return 0;
  }
  return 0;
}

// ---- values ----

Variant TnDataSet::GetOldPropertyValue(const String& aName, bool LineOldValue) {
  TField* field = FindField(aName);
  if (!field) throw NoLogException(Format(u"Field %s not found", {aName}));
  if (LineOldValue) return field->GetOldValue();
  if (field == FTriggerField)
    if (auto* f = dynamic_cast<TnField*>(field)) return f->OldScriptedValue;
  return field->GetAsVariant();
}

void TnDataSet::ReadOnlyChanged() {
  // The state changes made here must never refill a derived dataset.
  const bool saved = FDontSynchronise;
  FDontSynchronise = true;
  try {
    TnBaseDataSet::ReadOnlyChanged();
  } catch (...) {
    FDontSynchronise = saved;
    throw;
  }
  FDontSynchronise = saved;
}

}  // namespace ledgora
