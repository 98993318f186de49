// Record slots of TzvShared: reading and writing one slot with its check word and mark, the
// free list, raw reads and writes, revision counters, stamps, the checks made before a
// record is written, and the notifications to the table's cursors.
//
// A record buffer has the slot's layout: check word (2, from level 8 up), mark (4), then the
// data fields. Mark -1 is a live record, 0..0xFFFD0000 a free slot (the next free slot),
// 0xFFFD0001..0xFFFFFFFE a slot marked damaged.
#include "ZvShared.h"
#include "ZvJournal.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Format.h"
#include "Strings.h"
#include "uChecksum.h"
#include "uException.h"
#include "uMathUtils.h"
#include "ZvCalcs.h"
#include "ZvCipher.h"
#include "ZvUtils.h"

namespace ledgora {

Word TzvShared::CrcRec(const Byte* Buffer, Word Seed) const {
  return Crc16(Buffer + FMarkOffset, FDiskBufSize - FMarkOffset, Seed);
}

void TzvShared::CryptFields(Byte* Buffer, bool Encipher) const {
  for (const TzvFieldDef* d : FEncrypteds) {
    Byte* p = Buffer + d->FOffset;
    const size_t n = static_cast<size_t>(d->FDataSize);
    if (FDataLevel >= 11) {
      if (Encipher) AESEncryptBlock(p, p, n, FFileHead.AESKeyNo); else AESDecryptBlock(p, p, n, FFileHead.AESKeyNo);
    } else {
      if (Encipher) EncryptBlock(p, p, n); else DecryptBlock(p, p, n);
    }
  }
}

void TzvShared::ReadSlot(TCacheMode CacheMode, Integer RecNo, Byte* Buffer) {
  if (RecNo < 1)
    throw EDatabaseError(u"%s RecNo %d Last %d Max %d", {u"Bad record number", RecNo, FDataHead.LastRec, RecordMax()});
  try {
    if (CacheMode.Contains(cmRead) || FDataHandle->GetCacheMode().Contains(cmWrite))
      FDataHandle->ReadCacheFrom(RecordOfs(RecNo), Buffer, FDiskBufSize);
    else
      FDataHandle->ReadFrom(RecordOfs(RecNo), Buffer, FDiskBufSize);
  } catch (const ReadPastEOFException& e) {
    throw EDatabaseError(u"%s RecNo %d Last %d Max %d", {e.Message(), RecNo, FDataHead.LastRec, RecordMax()});
  }
}

Integer TzvShared::ReadMark(TCacheMode CacheMode, Integer RecNo) {
  if (RecNo < 1) RaiseDamaged(u"Free Range", RecNo, RecNo);
  Byte m[4];
  try {
    if (CacheMode.Contains(cmRead) || FDataHandle->GetCacheMode().Contains(cmWrite))
      FDataHandle->ReadCacheFrom(RecordOfs(RecNo) + FMarkOffset, m, 4);
    else
      FDataHandle->ReadFrom(RecordOfs(RecNo) + FMarkOffset, m, 4);
  } catch (const ReadPastEOFException& e) {
    throw EDatabaseError(u"%s RecNo %d Last %d Max %d", {e.Message(), RecNo, FDataHead.LastRec, RecordMax()});
  }
  return GetI32(m);
}

TzvGetResult TzvShared::ReadRec(TCacheMode CacheMode, bool Locked, bool Retry, TzvRecordStates Include,
                                Integer RecNo, Byte* Buffer) {
  Assert(Buffer != nullptr);
  LogIO(ioData, ioReadRec, RecNo, Locked);
  if (Locked) {
    const TzvGetResult r = LockRec(RecNo, Retry, Describe(Buffer) + u" Locked");
    if (r != zvOK) return r;
  }
  try {
    TzvRecordState state = zvInUse;
    // A slot that another process is writing may be read half old, half new: its check word
    // then fails. Such a read is repeated a few times before the slot counts as damaged.
    for (Integer attempt = 0;; ++attempt) {
      ReadSlot(CacheMode, RecNo, Buffer);
      const Integer mark = GetI32(Buffer + FMarkOffset);
      if (mark == kzvMarkInUse) {
        state = zvInUse;
      } else {
        state = zvDelete;
        const Cardinal u = static_cast<Cardinal>(mark);
        if (Include.Contains(zvCorrupt) && u >= 0xFFFD0001u && u <= 0xFFFFFFFEu) state = zvCorrupt;
        if (FDataLevel == 7 && (mark < 0 || mark > FDataHead.LastRec)) state = zvCorrupt;
      }
      if (FDataLevel >= 8 && CrcRec(Buffer, CrcSeed) != GetU16(Buffer)) {
        if (attempt < ZvCrcRereadCount && !Locked) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt));
          continue;
        }
        state = zvCorrupt;
        if (Include.Contains(zvCorrupt)) PutI32(Buffer + FMarkOffset, kzvMarkCorrupt);
      }
      break;
    }
    CryptFields(Buffer, false);
    if (state == zvCorrupt) ConvertSNANs(Buffer);
    if (Include.Contains(state)) return zvOK;
    if (state == zvCorrupt) RaiseDamaged(u"Crc", GetU16(Buffer), RecNo);
  } catch (...) {
    if (Locked) UnlockRec(RecNo);
    throw;
  }
  if (Locked) UnlockRec(RecNo);
  return zvIgnored;
}

Integer TzvShared::ChangeSize(const Byte* Buffer, const Byte* OldBuffer) const {
  if (!OldBuffer) return FDiskBufSize;
  Integer i = FDiskBufSize;
  while (i > FMarkOffset && Buffer[i - 1] == OldBuffer[i - 1]) --i;
  return i;
}

Integer TzvShared::WriteRec(TCacheMode CacheMode, Integer RecNo, Byte* Buffer, const Byte* OldBuffer, Integer Marker) {
  Assert(Buffer != nullptr);
  (void)CacheMode;
  if (RecNo < 1) throw EDatabaseError(u"%s RecNo %d Last %d Max %d", {u"Bad record number", RecNo, FDataHead.LastRec, RecordMax()});
  LogIO(ioData, ioWriteRec, RecNo, true);
  InvariantRec(Buffer, OldBuffer);
  PutI32(Buffer + FMarkOffset, Marker);
  Byte* stored = Buffer;
  const Byte* oldStored = OldBuffer;
  if (!FEncrypteds.empty()) {
    std::memcpy(FEncBuffer.data(), Buffer, FDiskBufSize);
    CryptFields(FEncBuffer.data(), true);
    stored = FEncBuffer.data();
    if (OldBuffer) {
      std::memcpy(FOldEncBuffer.data(), OldBuffer, FDiskBufSize);
      CryptFields(FOldEncBuffer.data(), true);
      oldStored = FOldEncBuffer.data();
    }
  }
  Integer n = ChangeSize(stored, oldStored);
  if (FDataLevel >= 8) {
    const Word crc = CrcRec(stored, CrcSeed);
    PutU16(stored, crc);
    if (stored != Buffer) PutU16(Buffer, crc);
    if (n == FMarkOffset && oldStored && GetU16(oldStored) == crc) n = 0;
  }
  const Int64 ofs = RecordOfs(RecNo);
  if (Session().FDebugMin && oldStored)
    FDataHandle->CheckMin(ofs, stored, oldStored, n, FDiskBufSize);
  else
    FDataHandle->TrackMin(n, FDiskBufSize);
  if (!Session().FWriteMin) n = FDiskBufSize;
  if (n > 0) FDataHandle->WriteCacheFrom(ofs, stored, n);
  return n;
}

void TzvShared::ReadRaw(Integer RecNo, Byte* Buffer) {
  if (RecNo < 1) throw EDatabaseError(u"%s RecNo %d Last %d Max %d", {u"Bad record number", RecNo, FDataHead.LastRec, RecordMax()});
  FDataHandle->ReadFrom(RecordOfs(RecNo), Buffer, FDiskBufSize);
  CryptFields(Buffer, false);
}

void TzvShared::WriteRaw(Integer RecNo, Byte* Buffer) {
  if (RecNo < 1) throw EDatabaseError(u"%s RecNo %d Last %d Max %d", {u"Bad record number", RecNo, FDataHead.LastRec, RecordMax()});
  std::vector<Byte> copy(Buffer, Buffer + FDiskBufSize);
  CryptFields(copy.data(), true);
  if (FDataLevel >= 8) {
    const Word crc = CrcRec(copy.data(), CrcSeed);
    PutU16(copy.data(), crc);
    PutU16(Buffer, crc);
  }
  FDataHandle->WriteFrom(RecordOfs(RecNo), copy.data(), FDiskBufSize);
}

Integer TzvShared::AddRec(TCacheMode CacheMode, TzvDataHead8& Head, bool Append) {
  LogIO(ioData, Append ? ioAppendRec : ioInsertRec, Head.LastRec + 1, true);
  Integer recNo;
  if (Append || Head.FreeRec == 0) {
    if (Head.LastRec >= FRecLimit)
      throw EDatabaseError(u"Table '%s' at file size %d limit %d", {FTableName, Head.LastRec, FRecLimit});
    recNo = ++Head.LastRec;
  } else {
    const Integer free = Head.FreeRec;
    if (free < 1 || free > Head.LastRec) RaiseDamaged(u"Free Range", free, free);
    const Integer mark = ReadMark(CacheMode, free);
    if (mark == kzvMarkInUse) RaiseDamaged(u"Not Free", mark, free);
    if (mark < 0 || mark > FDataHead.LastRec) RaiseDamaged(u"Free Range", mark, free);
    recNo = free;
    Head.FreeRec = mark;
  }
  if (Head.NumRecs++ == 0 || recNo < Head.FirstRec) Head.FirstRec = recNo;
  return recNo;
}

Integer TzvShared::DeleteRec(TCacheMode CacheMode, TzvDataHead8& Head, Integer RecNo) {
  LogIO(ioData, ioDeleteRec, RecNo, true);
  const Integer old = Head.FreeRec;
  Head.FreeRec = RecNo;
  --Head.NumRecs;
  if (RecNo == Head.FirstRec) {
    Integer first = 0;
    if (Head.NumRecs > 0)
      for (Integer r = RecNo + 1; r <= Head.LastRec; ++r)
        if (ReadMark(CacheMode, r) == kzvMarkInUse) {
          first = r;
          break;
        }
    Head.FirstRec = first;
  }
  return old;
}

Integer TzvShared::CheckRec(TCacheMode CacheMode, TzvRecordStates Include, Integer RecNo, const Byte* Buffer) {
  const Integer mark = ReadMark(CacheMode, RecNo);
  const Cardinal u = static_cast<Cardinal>(mark);
  if (u <= 0xFFFD0000u) throw EDatabaseError(u"%s Record is deleted", {FTableName});
  if (u <= 0xFFFFFFFEu && !Include.Contains(zvCorrupt))
    RaiseDamaged(u"Crc", FDataLevel >= 8 && Buffer ? GetU16(Buffer) : 0, RecNo);
  return mark;
}

// ---- Revisions -------------------------------------------------------------------------------

namespace {
Integer NextRevision(Integer V) { return V == 0x7FFFFFFF ? 1 : V + 1; }
}  // namespace

void TzvShared::FirstRev(Byte* Buffer, Integer Offset) {
  if (Offset > 0 && GetI32(Buffer + Offset) == 0) PutI32(Buffer + Offset, 1);
}

void TzvShared::NextRev(Byte* Buffer, const Byte* OldBuffer) {
  const Integer ofs = FLayout.RevisionOffset;
  if (ofs <= 0) return;
  Integer v = OldBuffer ? GetI32(OldBuffer + ofs) : GetI32(Buffer + ofs);
  PutI32(Buffer + ofs, NextRevision(v));
}

void TzvShared::EditRev(Byte* Buffer, const Byte* OldBuffer) {
  const Integer ofs = FLayout.EditRevisionOffset;
  if (ofs <= 0) return;
  if (!OldBuffer) {
    PutI32(Buffer + ofs, NextRevision(GetI32(Buffer + ofs)));
    return;
  }
  PutI32(Buffer + ofs, GetI32(OldBuffer + ofs));
  if (ChangeSize(Buffer, OldBuffer) >= ofs + 4) PutI32(Buffer + ofs, NextRevision(GetI32(Buffer + ofs)));
}

// ---- Stamps ------------------------------------------------------------------------------------

bool TzvShared::IsStampedUser(const Byte* Buffer, const TzvRecordStamp& Stamp) const {
  if (Stamp.UserOffset <= 0) return true;
  for (Integer i = 0; i < Stamp.UserSize; ++i)
    if (Buffer[Stamp.UserOffset + i] != ' ') return true;
  return false;
}

bool TzvShared::IsStampedTime(const Byte* Buffer, const TzvRecordStamp& Stamp) const {
  if (Stamp.TimestampOffset <= 0) return false;
  for (Integer i = 0; i < 8; ++i)
    if (Buffer[Stamp.TimestampOffset + i] != 0) return true;
  return false;
}

bool TzvShared::LostStamp(const Byte* Buffer, const Byte* OldBuffer, const TzvRecordStamp& Stamp) const {
  return OldBuffer && IsStampedTime(OldBuffer, Stamp) && !IsStampedTime(Buffer, Stamp);
}

void TzvShared::LostStamps(const Byte* Buffer, const Byte* OldBuffer, Integer RecNo) const {
  if (LostStamp(Buffer, OldBuffer, FLayout.Created))
    throw FieldException(u"Table '%s' lost %s Stamp at %d", {FRawTableName, u"Created", RecNo}, nullptr);
  if (LostStamp(Buffer, OldBuffer, FLayout.Modified))
    throw FieldException(u"Table '%s' lost %s Stamp at %d", {FRawTableName, u"Modified", RecNo}, nullptr);
}

// ---- Checks before writing -------------------------------------------------------------------

void TzvShared::CheckRequireds(const Byte* Buffer) const {
  for (const TzvFieldDef* d : FRequireds)
    if (d->IsNull(Buffer)) throw EDatabaseError(u"Field '%s' must have a value", {FTableName + u"." + d->FFieldName});
}

void TzvShared::CheckAutoIncs(const Byte* Buffer) const {
  if (FAutoOffset > 0) {
    const Integer v = GetI32(Buffer + FAutoOffset);
    if (v < 0) throw FieldException(u"%s AutoInc %d invalid", {FTableName, v}, nullptr);
  }
  for (const TzvFieldDef* d : FAutoIncs) {
    if (d->FDataType != zvLong && d->FDataType != zvRowID) continue;
    const Integer v = GetI32(Buffer + d->FOffset);
    if (v < 0) throw FieldException(u"%s %s surrogate %d unknown", {FRawTableName, d->FFieldName, v}, nullptr);
  }
}

void TzvShared::InvariantRec(const Byte* Buffer, const Byte* OldBuffer) {
  if (FNoInvariants) return;
  auto fail = [&](const TzvFieldDef* D) {
    TzvField f;
    f.Using(const_cast<Byte*>(Buffer)).Using(D);
    throw EDatabaseError(u"Invariant Failed %s %s", {D->FFieldName, f.AsText()});
  };
  if (const TzvFieldDef* d = FICProdRetainYearsTracking) {
    TzvField f;
    f.Using(const_cast<Byte*>(Buffer)).Using(d);
    if (f.GetAsInteger() == 0) {
      bool was = false;
      if (OldBuffer) {
        TzvField o;
        o.Using(const_cast<Byte*>(OldBuffer)).Using(d);
        was = o.GetAsInteger() != 0;
      }
      if (!OldBuffer || was) fail(d);
    }
  }
  if (FOEHeadPackingSlipCount && FOEHeadDocumentClass && FOEHeadGenerationBasis && FOEHeadPostStatus &&
      FOEHeadInvoiceID && FDataLevel >= 12 && Session().FDebug) {
    TzvField f;
    f.Using(const_cast<Byte*>(Buffer));
    const bool bad = f.Using(FOEHeadPackingSlipCount).GetAsInteger() == 0 &&
                     f.Using(FOEHeadDocumentClass).GetAsString() == u"O" &&
                     f.Using(FOEHeadGenerationBasis).GetAsString() == u"P" &&
                     f.Using(FOEHeadPostStatus).GetAsString() == u"P" && f.Using(FOEHeadInvoiceID).GetAsInteger() != 0;
    if (bad) fail(FOEHeadPackingSlipCount);
  }
}

void TzvShared::ConvertSNANs(Byte* Buffer) const {
  for (const TzvFieldDef* d : FReals) {
    double v;
    std::memcpy(&v, Buffer + d->FOffset, sizeof v);
    if (IsSignalingNaN(v)) {
      QuietNaN(v);
      std::memcpy(Buffer + d->FOffset, &v, sizeof v);
    }
  }
}

void TzvShared::CalcRec(Byte* Buffer) {
  if (FCalcBufSize == 0) return;
  std::memset(Buffer + FDiskBufSize, 0, FCalcBufSize);
  auto evaluate = [&] {
    for (Integer i = FCalcIndex; i < FFieldDefs->Count(); ++i)
      if (auto* c = dynamic_cast<TzvCalcDef*>(FFieldDefs->GetItem(i))) c->Evaluate(Buffer);
  };
  if (!FCalcFloats) {
    evaluate();
    return;
  }
  // registered real calculations run with every floating-point exception masked, and the
  // caller's control word comes back also on error
  const Cardinal saved = ReadMXCSR();
  LoadMXCSRClear(CWAllMasked);
  try {
    evaluate();
  } catch (...) {
    LoadMXCSRClear(saved);
    throw;
  }
  LoadMXCSRClear(saved);
}

String TzvShared::Describe(const Byte* Buffer) const {
  if (FPrimaryIndex < 0 || FPrimaryIndex >= FIndexDefs->GetCount() || !Buffer) return FRecordName;
  TzvIndexDef* d = FIndexDefs->GetItem(FPrimaryIndex);
  std::vector<Byte> key(d->FIndexDesc.FKeySize + 1);
  try {
    d->MakeKey(Buffer, key.data(), nullptr);
    return FRecordName + u" " + AnsiToString(d->KeyText(key.data()));
  } catch (const Exception&) {
    return FRecordName;
  }
}

bool TzvShared::IsCached() const {
  for (const IzvCursor* c : FCursors)
    if (c->KeepsMemCache()) return true;
  return false;
}

void TzvShared::CacheEvent(IzvCursor* Sender, TzvDataEvent Event, Integer RecNo, const Byte* Buffer) {
  for (size_t i = 0; i < FCursors.size();) {
    IzvCursor* c = FCursors[i];
    if (c->KeepsMemCache()) c->CacheEvent(Sender, Event, RecNo, Buffer);
    if (i < FCursors.size() && FCursors[i] == c) ++i;
  }
}

void TzvShared::DataEvent(IzvCursor* Sender, TzvDataEvent Event, Integer RecNo, const Byte* Buffer) {
  if (Event == zvIndexesUpdated) FKeyBufSize = FIndexDefs->FKeyBufSize;
  (void)Sender;
  // survives cursors that leave the list while it runs
  for (size_t i = 0; i < FCursors.size();) {
    IzvCursor* c = FCursors[i];
    c->DataEvent(Event, RecNo, Buffer);
    if (i < FCursors.size() && FCursors[i] == c) ++i;
  }
}

// ---- Write journal ---------------------------------------------------------------------------

void TzvShared::JournalSlots(const std::vector<Integer>& RecNos, bool Head) {
  if (!JournalActive()) return;
  std::vector<std::pair<Int64, Int64>> ranges;
  ranges.reserve(RecNos.size() + 1);
  for (Integer r : RecNos)
    if (r >= 1) ranges.emplace_back(RecordOfs(r), FDiskBufSize);
  if (Head) ranges.emplace_back(FDataHeadOffset, FDataHeadSize);
  JournalCoverRanges(*FDataHandle, ranges);
}

}  // namespace ledgora
