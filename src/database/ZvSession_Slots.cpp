// The session's slots and holds in the login file, the write permission and the snapshot,
// and token contexts.
#include <unistd.h>

#include <algorithm>

#include "DBTypes.h"
#include "Strings.h"
#include "Format.h"
#include "SysUtils.h"
#include "ZvDbUtils.h"
#include "ZvFileFormat.h"
#include "ZvSession.h"
#include "uException.h"

namespace ledgora {

namespace {

constexpr Integer kTextSize = 40;  // description and lock reason, each
constexpr Int64 kSlotTail = SlotRecSizeV2;

void PutText(Byte* P, const String& Text) {
  const AnsiString a = StringToAnsi(Text);
  std::fill(P, P + kTextSize, Byte(0));
  std::copy_n(a.begin(), std::min<size_t>(a.size(), kTextSize), P);
}

String GetText(const Byte* P) {
  size_t n = 0;
  while (n < kTextSize && P[n] != 0) ++n;
  return AnsiToString(AnsiStringView(reinterpret_cast<const char*>(P), n));
}

// The number of a module code in its company's module groups: base 27 over up to three
// letters or digits.
Integer ModuleNumber(const String& Code) {
  Integer n = 0;
  const String upper = UpperCase(Code);
  for (size_t i = 0; i < 3; ++i) {
    Integer d = 0;
    if (i < upper.size()) {
      const char16_t c = upper[i];
      d = c >= u'A' && c <= u'Z' ? c - u'A' + 1 : c >= u'0' && c <= u'9' ? (c - u'0') % 26 + 1 : 0;
    }
    n = n * 27 + d;
  }
  return n;
}

}  // namespace

Integer TzvSession::ModuleGroup(Integer CompanyID, const String& ModuleCode) {
  return (1 << 24) + CompanyID * (1 << 15) + ModuleNumber(ModuleCode);
}

String TzvSession::GetSessionCode() const {
  return ledgora::GetSessionCode(FSessionCtx.FSessionID, FSessionType, GroupMax() - 1, 0);
}

String TzvSession::SessionCodeOf(const TzvSlotInfo& Slot) const {
  return ledgora::GetSessionCode(Slot.SessionID, Slot.Rec.SessionType, GroupMax() - 1, 0);
}

// ---- Slot records -------------------------------------------------------------------------

void TzvSession::WriteSlot(Integer SessionID, const TzvSessionRec& Rec, const String& Reason) {
  CheckOpenSystem();
  Byte rec[512] = {};
  const std::string image = SessionRecToSlot(2, Rec);
  std::copy(image.begin(), image.end(), rec);
  PutI32(rec + kSlotTail, static_cast<Integer>(Rec.SessionType));
  PutI32(rec + kSlotTail + 4, Rec.CompanyID);
  PutI32(rec + kSlotTail + 8, static_cast<Integer>(getpid()));
  PutI32(rec + kSlotTail + 12, kTextSize);
  PutText(rec + kSlotTail + 16, Rec.Description);
  PutText(rec + kSlotTail + 16 + kTextSize, Reason);
  FLogin->WriteFrom(SlotOffset(SessionID), rec, sizeof rec);
}

bool TzvSession::ReadSlot(Integer SessionID, TzvSlotInfo& Info, String* Reason) {
  CheckOpenSystem();
  Byte rec[512] = {};
  FLogin->ReadCurrent(SlotOffset(SessionID), rec, sizeof rec);
  Info = TzvSlotInfo();
  Info.SessionID = SessionID;
  SlotToSessionRec(2, std::string_view(reinterpret_cast<const char*>(rec), SlotRecSizeV2), Info.Rec);
  const Integer type = GetI32(rec + kSlotTail);
  Info.Rec.SessionType = type >= stUNK && type <= stWRK ? static_cast<TzvSessionType>(type) : stUNK;
  Info.Rec.CompanyID = GetI32(rec + kSlotTail + 4);
  Info.ProcessID = GetI32(rec + kSlotTail + 8);
  Info.Rec.Description = GetText(rec + kSlotTail + 16);
  if (Reason != nullptr) *Reason = GetText(rec + kSlotTail + 16 + kTextSize);
  return Info.ProcessID != 0;
}

Integer TzvSession::AllocSlot() {
  CheckOpenSystem();
  // the last slot of a group also serves user 0, so sessions stop one short of it
  const Integer id = FLogin->GroupAlloc(0, 1, GroupMax() - 2, false, false, u"Session slot");
  if (id == 0) throw ESessionException(u"No free session slot in '%s' (%d in use)", {FSysPath, GroupMax() - 2});
  return id;
}

// ---- The process's own slot ---------------------------------------------------------------

void TzvSession::Acquire() {
  if (FUseCount++ > 0) return;
  try {
    OpenSystem();
    TakeSessionSlot(FSessionCtx);
    FLogin->GroupContend(1, FSessionCtx.FSessionID, loShare, false, false, false, false, u"System");
    FSessionCtx.FSessionLocks.Add(1, FSessionCtx.FSessionID, false);
  } catch (...) {
    FUseCount = 0;
    if (FSessionCtx.FSessionID > 0) ReleaseSessionSlot(FSessionCtx);
    throw;
  }
}

void TzvSession::ReleaseID() {
  if (FUseCount == 0 || --FUseCount > 0) return;
  ReleaseSessionSlot(FSessionCtx);
}

void TzvSession::SetSessionDesc(const String& Text) {
  FSessionCtx.FSessionRec.Description = Text;
  if (FSessionCtx.FSessionID > 0) WriteSlot(FSessionCtx.FSessionID, FSessionCtx.FSessionRec, FReason);
}

String TzvSession::GetSessionDesc() const { return FSessionCtx.FSessionRec.Description; }

std::vector<TzvSlotInfo> TzvSession::LoadSessions() {
  CheckOpenSystem();
  std::vector<TzvSlotInfo> result;
  for (Integer s = 1; s <= GroupMax() - 2; ++s) {
    // our own slots test as free through our own handle, so they are known from the contexts
    const bool own = s == FSessionCtx.FSessionID || FLogin->GetGroupCounts().Count(s) > 0;
    if (!own && FLogin->GroupProbe(0, s) == loNone) continue;
    TzvSlotInfo info;
    if (ReadSlot(s, info, nullptr)) result.push_back(std::move(info));
  }
  return result;
}

Integer TzvSession::ProbeSessions() { return static_cast<Integer>(LoadSessions().size()); }

// ---- Token-context slot operations ----------------------------------------------------------

void TzvSession::TakeSessionSlot(TzvSessionContext& Ctx) {
  const Integer id = AllocSlot();
  FLastSessionSlot = id;
  Ctx.FSessionID = id;
  Ctx.FSessionTypeID = static_cast<Integer>(FSessionType);
  Ctx.FSessionLocks.Add(0, id, false);
  Ctx.FSessionRec.SessionType = FSessionType;
  Ctx.FSessionRec.ClientStamp = Now();
  try {
    WriteSlot(id, Ctx.FSessionRec, String());
  } catch (...) {
    ReleaseSessionSlot(Ctx);
    throw;
  }
}

void TzvSession::ReleaseSessionSlot(TzvSessionContext& Ctx) {
  if (Ctx.FSessionID > 0 && FLogin) {
    // a cleared record first, so nobody reads this session's texts once the slot is free
    Byte zero[512] = {};
    try {
      FLogin->WriteFrom(SlotOffset(Ctx.FSessionID), zero, sizeof zero);
    } catch (const std::exception& e) {
      HandleReleaseError(e);
    }
    Ctx.FSessionLocks.ReleaseAll(*FLogin);
  }
  Ctx.FSessionLocks.FLocks.clear();
  Ctx.Clear();
}

void TzvSession::TakeCompanySlot(TzvCompanyContext& Ctx, Integer CompanyID, bool Exclusive) {
  CheckOpenSystem();
  // a company hold sits at the index of the session slot taken for it, as the process's own
  // does, so that the slot number tells whose hold it is
  const Integer user = FLastSessionSlot;
  if (user <= 0) throw ESessionException(u"No session slot for the company slot");
  const Integer group = CompanyGroup(CompanyID);
  const TLockOp mode = Exclusive ? loExcl : loShare;
  if (FLogin->GroupContend(group, user, mode, true, false, false, false, u"Company slot") != mode) {
    const Integer holder = ExclusiveHolder(group);
    throw LockException(CompanyBusyText(holder));
  }
  Ctx.FCompanyID = CompanyID;
  Ctx.FCompanyLocks.Add(group, user, Exclusive);
}

void TzvSession::ReleaseCompanySlot(TzvCompanyContext& Ctx) {
  if (FLogin) Ctx.FCompanyLocks.ReleaseAll(*FLogin);
  Ctx.FCompanyLocks.FLocks.clear();
  Ctx.Clear();
}

void TzvSession::WriteSessionSlot(TzvSessionContext& Ctx) {
  if (Ctx.FSessionID > 0) WriteSlot(Ctx.FSessionID, Ctx.FSessionRec, String());
}

void TzvSession::UpdateToken(const String& OldToken, const String& NewToken) { FTokens.Rekey(OldToken, NewToken); }

bool TzvSession::ProbeCompany(Integer CompanyID, Integer SessionID) {
  return ProbeGroup(CompanyGroup(CompanyID), SessionID) != loNone;
}

TzvTokenContext* TzvSession::OpenToken(const String& Token) {
  auto ctx = std::make_unique<TzvTokenContext>(this, Token);
  TzvTokenContext* result = ctx.get();
  FTokens.AddOrSetValue(Token, std::move(ctx));
  return result;
}

void TzvSession::CloseToken(const String& Token) { FTokens.Remove(Token); }

// ---- Holds on company and module groups ------------------------------------------------------

bool TzvSession::HoldGroup(Integer Group, TLockOp Mode, TLockOp From, bool Retry) {
  CheckOpenSystem();
  const Integer user = FSessionCtx.FSessionID;
  if (user == 0) throw ESessionException(u"Session '%s' holds no slot", {FSessionName});
  const TLockOp r = From == loNone
                        ? FLogin->GroupContend(Group, user, Mode, true, Retry, false, false, u"Hold")
                        : FLogin->GroupSwitch(Group, user, user, Mode, From, true, Retry, false, false, u"Hold");
  return r == Mode;
}

void TzvSession::ReleaseGroup(Integer Group, TLockOp Mode) {
  CheckOpenSystem();
  FLogin->GroupRelease(Group, FSessionCtx.FSessionID, Mode);
}

bool TzvSession::GroupWanted(Integer Group) {
  CheckOpenSystem();
  // an exclusive request holds the gate while it waits for the shares to go
  return FLogin->GroupExclCheck(Group);
}

TLockOp TzvSession::ProbeGroup(Integer Group, Integer SessionID) {
  CheckOpenSystem();
  if (GroupWanted(Group)) return loShare;
  return FLogin->GroupProbe(Group, SessionID);
}

Integer TzvSession::ExclusiveHolder(Integer Group) {
  CheckOpenSystem();
  TLockOpArray locks;
  if (!FLogin->GroupScan(Group, locks)) return 0;
  for (size_t u = 1; u < locks.size(); ++u)
    if (locks[u] == loExcl && static_cast<Integer>(u) != FSessionCtx.FSessionID) return static_cast<Integer>(u);
  return 0;
}

String TzvSession::SlotReason(Integer SessionID) {
  TzvSlotInfo info;
  String reason;
  ReadSlot(SessionID, info, &reason);
  return reason;
}

String TzvSession::CompanyBusyText(Integer Holder) {
  if (Holder <= 0) return u"Company is busy";
  const String reason = SlotReason(Holder);
  return reason.empty() ? Format(u"Company locked by %s", {SlotUser(Holder)})
                        : Format(u"Company locked by %s: %s", {SlotUser(Holder), reason});
}

String TzvSession::SlotUser(Integer SessionID) {
  TzvSlotInfo info;
  ReadSlot(SessionID, info, nullptr);
  return info.Rec.UserCode;
}

void TzvSession::WriteReason(const String& Reason) {
  FReason = Reason;
  if (FSessionCtx.FSessionID > 0) WriteSlot(FSessionCtx.FSessionID, FSessionCtx.FSessionRec, FReason);
}

void TzvSession::SetSlotUser(const String& UserCode, const String& UserName, Integer CompanyID) {
  FSessionCtx.FSessionRec.UserCode = UserCode;
  FSessionCtx.FSessionRec.UserName = UserName;
  FSessionCtx.FSessionRec.CompanyID = CompanyID;
  if (FSessionCtx.FSessionID > 0) WriteSlot(FSessionCtx.FSessionID, FSessionCtx.FSessionRec, FReason);
}

// ---- Write permission, snapshot and the system lock -----------------------------------------

bool TzvSession::TryAcquireWrite() {
  if (FWriteCount > 0) {
    ++FWriteCount;
    return true;
  }
  if (!FSnapshot) {  // a session without a system writes freely
    ++FWriteCount;
    return true;
  }
  if (FSnapshotHeld || FSnapshot->Lock(0, 1, false, true) != loShare) return false;
  ++FWriteCount;
  return true;
}

void TzvSession::AcquireWrite() {
  if (!TryAcquireWrite()) throw ESnapshotException(u"Snapshot in Progress");
}

void TzvSession::ReleaseWrite() {
  if (FWriteCount <= 0) throw EDatabaseError(u"Write permission released more often than taken");
  if (--FWriteCount == 0 && FSnapshot) FSnapshot->Unlock(0, 1, true);
}

bool TzvSession::BeginSnapshot() {
  CheckOpenSystem();
  if (FSnapshotHeld || FWriteCount > 0) return false;
  if (FSnapshot->Lock(0, 1, true, true) != loShare) return false;  // loShare: granted
  FSnapshotHeld = true;
  return true;
}

void TzvSession::EndSnapshot() {
  if (!FSnapshotHeld) return;
  FSnapshotHeld = false;
  FSnapshot->Unlock(0, 1, true);
}

bool TzvSession::TryAcquireSystem() {
  if (FSystemCount > 0) {
    ++FSystemCount;
    return true;
  }
  if (FSessionCtx.FSessionID == 0) return false;
  // the share every open session keeps becomes exclusive, and back at the release
  const Integer id = FSessionCtx.FSessionID;
  if (FLogin->GroupSwitch(1, id, id, loExcl, loShare, true, false, false, false, u"System") != loExcl) return false;
  FSystemCount = 1;
  return true;
}

void TzvSession::ReleaseSystem() {
  if (FSystemCount == 0 || --FSystemCount > 0) return;
  const Integer id = FSessionCtx.FSessionID;
  if (FLogin) FLogin->GroupSwitch(1, id, id, loShare, loExcl, true, true, false, false, u"System");
}

bool TzvSession::TryingSystemExcl() { return GroupWanted(1); }

}  // namespace ledgora
