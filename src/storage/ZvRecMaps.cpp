// Record maps (lock map, captured records, new numbers, revision values) and the process-wide
// I/O event log.
#include "ZvRecMaps.h"

#include <mutex>

#include "Exception.h"
#include "SysUtils.h"
#include "uChecksum.h"
#include "uOSUtils.h"
#include "uSpinner.h"
#include "uStrMemUtils.h"
#include "uStrMemUtils_Keys.h"
#include "ZvFieldDefs.h"
#include "ZvIndexDef.h"
#include "ZvSessionParams.h"
#include "ZvUtils.h"

namespace ledgora {

// ---- Records ---------------------------------------------------------------------------------

TzvRecElem::TzvRecElem(IzvRecordStore* Store, Integer RecNo, IzvCursor* Cursor, TzvUpdateState State,
                       TzvUpdatePhase Phase, Integer Section)
    : TzvRecBase(RecNo, Cursor),
      FStore(Store),
      FBuffer(Store ? Store->RecBufSize() : 0),
      FOldBuffer(Store ? Store->RecBufSize() : 0),
      FState(State),
      FPhase(Phase),
      FSection(Section) {}

TzvRecElem::~TzvRecElem() {
  if (!FStore) return;
  if (FState == zvUnmodified || FState == zvUpdated || FState == zvDeleted) {
    const bool held = FCursor && FCursor->LockedRecNo() == FOldRecNo;
    if (!held) {
      try {
        FStore->DropLock(FCursor, FOldRecNo);
      } catch (const Exception& e) {
        if (ZvUnlockErrorHandler) ZvUnlockErrorHandler(e);
      }
    }
  }
}

void TzvRecElem::UpdateCrc() {
  if (!FStore || !FStore->Session().FCrcMemory) return;
  FNewCrc = FStore->CrcRec(FBuffer.data(), static_cast<Word>(FNewRecNo));
}

void TzvRecElem::CheckCrc() const {
  if (!FStore || !FStore->Session().FCrcMemory) return;
  Assert(FStore->CrcRec(FBuffer.data(), static_cast<Word>(FNewRecNo)) == FNewCrc);
}

// ---- Maps ------------------------------------------------------------------------------------

TzvBaseMap::TzvBaseMap(IzvRecordStore* Store, bool OwnsItems)
    : ToRBTree(OwnsItems, true), FStore(Store), FRecBase(kzvAnyRecNo, nullptr) {}

TzvRecBase* TzvBaseMap::FindRec(Integer RecNo) {
  FRecBase.FOldRecNo = RecNo;
  FRecBase.FNewRecNo = RecNo;
  return static_cast<TzvRecBase*>(Find(&FRecBase));
}

Integer TzvRecMap::Compare(ToRBObject* Item1, ToRBObject* Item2) {
  return CompareRecNos(static_cast<TzvRecBase*>(Item1)->FOldRecNo, static_cast<TzvRecBase*>(Item2)->FOldRecNo);
}

TzvRecElem* TzvRecMap::CaptureRec(Integer RecNo, IzvCursor* Cursor, TzvUpdateState State) {
  if (auto* found = FindRec(RecNo)) return static_cast<TzvRecElem*>(found);
  auto* elem = new TzvRecElem(FStore, RecNo, Cursor, State, FPhase, FContext ? FContext->CurrentSection() : 0);
  if (!Add(elem)) throw EAssertionFailed();  // an owning map has destroyed elem
  return elem;
}

void TzvRecMap::Release(const IzvCursor* Cursor) {
  std::unique_ptr<ToRBIter> it(CreateIter());
  for (it->First(); !it->Ended(); it->Next()) {
    auto* e = static_cast<TzvRecBase*>(it->GetItem());
    if (e->FCursor == Cursor) e->FCursor = nullptr;
    if (e->FLastCursor == Cursor) e->FLastCursor = nullptr;
  }
}

Integer TzvNewMap::Compare(ToRBObject* Item1, ToRBObject* Item2) {
  // final numbers are positive, so the plain difference cannot overflow; compare anyway
  const Integer a = static_cast<TzvRecBase*>(Item1)->FNewRecNo, b = static_cast<TzvRecBase*>(Item2)->FNewRecNo;
  return a < b ? -1 : (a > b ? 1 : 0);
}

TzvRevMap::TzvRevMap(const TzvFieldDef* FieldDef)
    : TuRBTree(false, true), FFieldDef(FieldDef), FFieldSize(FieldDef ? FieldDef->FDataSize : 0) {}

Integer TzvRevMap::Compare(void* Item1, void* Item2) { return CompareBytes(Item1, Item2, FFieldSize); }

// ---- I/O event log ---------------------------------------------------------------------------

namespace {

struct TIOLog {
  std::mutex Lock;
  bool On = false;
  bool Tracing = false;
  String Filter;
  TzvDiskIOs Classes{ioData};
  TzvIOEvent* First = nullptr;
  TzvIOEvent* Last = nullptr;
  Integer Count = 0;
  TzvIOListener Listener;
  void* ListenerData = nullptr;
};

TIOLog& Log() {
  static TIOLog log;
  return log;
}

bool FilterMatches(const String& Filter, const String& Name) {
  if (Filter.empty()) return true;
  Integer pos = 1;
  while (pos <= static_cast<Integer>(Filter.size())) {
    const String pattern = AnsiUpperCase(ExtractListItem(Filter, pos));
    if (!pattern.empty() && WildcardMatch(Name, pattern)) return true;
  }
  return false;
}

}  // namespace

void SetIOLogging(bool On) { std::lock_guard g(Log().Lock); Log().On = On; }
bool IOLogging() { std::lock_guard g(Log().Lock); return Log().On; }
void SetIOTracing(bool On) { std::lock_guard g(Log().Lock); Log().Tracing = On; }
void SetIOFilter(const String& Filter) { std::lock_guard g(Log().Lock); Log().Filter = Filter; }
void SetIOClasses(TzvDiskIOs Classes) { std::lock_guard g(Log().Lock); Log().Classes = Classes; }
TzvDiskIOs IOClasses() { std::lock_guard g(Log().Lock); return Log().Classes; }
void SetIOListener(TzvIOListener Listener, void* Data) {
  std::lock_guard g(Log().Lock);
  Log().Listener = std::move(Listener);
  Log().ListenerData = Data;
}

void LogIOEvent(TzvDiskIO DiskIO, TzvEventOp Op, const String& DisplayName, const String& RawTableName,
                const String& OwnerNames, Integer Param, bool Locked) {
  TIOLog& log = Log();
  bool trace;
  {
    std::lock_guard g(log.Lock);
    if (!log.On || !log.Classes.Contains(DiskIO)) return;
    trace = log.Tracing && FilterMatches(log.Filter, AnsiUpperCase(DisplayName));
  }
  auto* e = new TzvIOEvent;
  e->Stamp = Now();
  e->TableName = RawTableName;
  e->OwnerNames = OwnerNames;
  e->Op = Op;
  e->Param = Param;
  e->Locked = Locked;
  if (trace) e->Trace = CaptureStackTrace();
  AddIOEvent(e);
}

void AddIOEvent(TzvIOEvent* Event) {
  TIOLog& log = Log();
  TzvIOListener listener;
  void* data;
  {
    std::lock_guard g(log.Lock);
    Event->Next = nullptr;
    if (log.Last) log.Last->Next = Event; else log.First = Event;
    log.Last = Event;
    ++log.Count;
    listener = log.Listener;
    data = log.ListenerData;
  }
  if (listener) listener(data, *Event);
}

void ForEachIOEvent(const TzvIOCallback& Callback, void* Data) {
  TIOLog& log = Log();
  TzvIOEvent* e;
  Integer count;
  {
    std::lock_guard g(log.Lock);
    e = log.First;
    count = log.Count;
  }
  Integer visited = 0;
  SpinBegin(0);
  try {
    while (e) {
      SpinCheck();
      TzvIOEvent* next = e->Next;
      Callback(Data, *e);
      ++visited;
      e = next;
    }
  } catch (...) {
    SpinEnd(0);
    throw;
  }
  SpinEnd(0);
  Assert(visited == count);
}

void ClearIOEvents() {
  TIOLog& log = Log();
  std::lock_guard g(log.Lock);
  for (TzvIOEvent* e = log.First; e;) {
    TzvIOEvent* next = e->Next;
    delete e;
    --log.Count;
    e = next;
  }
  log.First = log.Last = nullptr;
  Assert(log.Count == 0);
}

Integer IOEventCount() { std::lock_guard g(Log().Lock); return Log().Count; }

}  // namespace ledgora
