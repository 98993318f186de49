// Change tracking, word upkeep and revision relations.
#include "ZvTracking.h"

#include "AnsiStringList.h"
#include "DBTypes.h"
#include "Exception.h"
#include "SysUtils.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"

namespace ledgora {

namespace {

constexpr size_t WordChars = 30;  // word of a word cache entry
constexpr size_t CodeChars = 28;  // record code of a word cache entry

TzvField Access(const TzvFieldDef* Def, const Byte* Buffer) {
  TzvField F;
  F.Using(Def).Using(const_cast<Byte*>(Buffer));  // read only
  return F;
}

// Tracked records carry their final numbers: a temporary surrogate left in an
// auto-increment or row id field would point the change tables at nothing.
void CheckSurrogate(IzvTrackTable& Table, const TzvFieldDef* Def, const Byte* Buffer) {
  if (Def->FDataType != zvAutoInc && Def->FDataType != zvRowID) return;
  TzvField F = Access(Def, Buffer);
  if (F.IsNull()) return;
  Int64 V = F.GetAsLargeInt();
  if (V < -1)
    throw EDatabaseError(u"%s %s surrogate %d invalid", {Table.TrackTableName(), Def->FFieldName, V});
}

String PrimaryCode(IzvTrackTable& Table, const TzvFieldDef* Primary, const Byte* Buffer) {
  if (!Primary) return String();
  CheckSurrogate(Table, Primary, Buffer);
  return Access(Primary, Buffer).GetAsString();
}

// An absent value counts as empty: so does a clear variant, empty text, zero and false.
bool IsBlank(const Variant& V) {
  if (VarIsClear(V)) return true;
  if (VarIsStr(V)) return VarToStr(V).empty();
  if (VarIsNumeric(V) || VarIsOrdinal(V)) return V.AsDouble() == 0;
  return false;
}

bool Differ(const Variant& A, const Variant& B) {
  bool BA = IsBlank(A), BB = IsBlank(B);
  if (BA || BB) return BA != BB;
  return !VarSameValue(A, B);
}

void WriteDelta(TzvTrackState& State, IzvTrackTable& Table, const Byte* Buffer, const Byte* OldBuffer,
                const String& Code, WideChar Type, SmallInt Heat) {
  IzvChangeTracker* Tracker = State.FChangeTracker;
  Integer Delta = Tracker->AppendDelta(Table.TrackRawTableName(), Code, Type, Heat);
  if (Table.TrackIsCached()) Tracker->AddCacheDelta(Delta);
  Integer Line = 0;
  for (TzvFieldDef* Def : State.FTrackFields) {
    Variant Old, New;
    if (OldBuffer) {
      CheckSurrogate(Table, Def, OldBuffer);
      Old = Access(Def, OldBuffer).GetAsVariant();
    }
    if (Buffer) {
      CheckSurrogate(Table, Def, Buffer);
      New = Access(Def, Buffer).GetAsVariant();
    }
    if (Differ(Old, New)) Tracker->AppendFieldChange(Delta, ++Line, Def->FFieldName, Old, New);
  }
}

AnsiString Cut(AnsiString S, size_t Max) {
  if (S.size() > Max) S.resize(Max);
  return S;
}

AnsiString RecordCode(const TzvWordDest& Dest, const Byte* Buffer) {
  if (!Dest.FWordCodeField) return AnsiString();
  return Cut(Access(Dest.FWordCodeField, Buffer).GetAsAnsiString(), CodeChars);
}

}  // namespace

void ChangeTrack(TzvTrackState& State, IzvTrackTable& Table, IzvTrackDatabase& Database, const Byte* Buffer,
                 const Byte* OldBuffer, WideChar ChangeType, Integer ChangeSize) {
  if (State.FTrackHeat == 0) return;
  if (State.FTrackHeat < 0) {
    Database.LogControlChange(Buffer, OldBuffer, Table.TrackTableName(), ChangeType);
    return;
  }
  if (!State.FChangeTracker) State.FChangeTracker = Database.ChangeTracker(State.FTrackName);
  Assert(State.FChangeTracker != nullptr);
  if (ChangeType != u'A') Assert(OldBuffer != nullptr);
  if (ChangeType != u'D') Assert(Buffer != nullptr);
  TzvFieldDef* Primary = Table.TrackPrimaryField();
  String OldCode = ChangeType != u'A' ? PrimaryCode(Table, Primary, OldBuffer) : String();
  String NewCode = ChangeType != u'D' ? PrimaryCode(Table, Primary, Buffer) : String();
  if (ChangeType != u'U' || OldCode != NewCode) {
    // The record moved to another code: it left the old one and arrived at the new one.
    if (ChangeType != u'A') WriteDelta(State, Table, nullptr, OldBuffer, OldCode, u'D', 0);
    if (ChangeType != u'D') WriteDelta(State, Table, Buffer, nullptr, NewCode, u'A', 0);
    return;
  }
  SmallInt Heat = Table.TrackFieldDefs().MinHeat(ChangeSize);
  if (State.FTrackHeat >= Heat) WriteDelta(State, Table, Buffer, OldBuffer, NewCode, u'U', Heat);
}

void WordSolo(TzvWordDest& WordDest, const Byte* Buffer, Integer Delta) {
  if (WordDest.FWordFields.empty()) return;
  IzvWordManager* M = WordDest.FWordManager;
  Assert(M != nullptr && M->Depth() > 0);
  AnsiString Code = RecordCode(WordDest, Buffer);
  TAnsiStringList& Words = M->WordList();
  Words.Clear();
  for (TzvFieldDef* Def : WordDest.FWordFields) M->SplitWords(Access(Def, Buffer).GetAsAnsiString());
  for (Integer I = 0; I < Words.Count(); ++I) M->AddWordCount(Cut(Words.Get(I), WordChars), Code, Delta);
}

void WordTrack(TzvTrackState& State, const Byte* Buffer, const Byte* OldBuffer) {
  for (Integer I = 0; I < State.FWordDests.Count(); ++I) {
    TzvWordDest& D = *State.FWordDests.GetItem(I);
    if (D.WordFieldCount() == 0 || !D.FWordManager) continue;
    D.FWordManager->Start();
    try {
      if (OldBuffer) WordSolo(D, OldBuffer, -1);
      if (Buffer) WordSolo(D, Buffer, 1);
    } catch (...) {
      D.FWordManager->Finish();
      throw;
    }
    D.FWordManager->Finish();
  }
}

void WordRebuild(TzvTrackState& State, const Byte* Buffer) {
  for (Integer I = 0; I < State.FWordDests.Count(); ++I) {
    TzvWordDest& D = *State.FWordDests.GetItem(I);
    if (D.WordFieldCount() > 0 && D.FWordManager && D.FWordManager->Depth() > 0) WordSolo(D, Buffer, 1);
  }
}

void WordUndo(TzvWordDest& WordDest, const Byte* Buffer) {
  IzvWordManager* M = WordDest.FWordManager;
  Assert(M != nullptr && M->Depth() > 0);
  AnsiString Code = RecordCode(WordDest, Buffer);
  M->SetCodeRange(Code);
  try {
    AnsiString Word;
    Integer Count = 0;
    while (M->NextWordRow(Word, Count)) M->AddWordCount(Cut(Word, WordChars), Code, -Count);
  } catch (...) {
    M->RelaxRange();
    throw;
  }
  M->RelaxRange();
}

}  // namespace ledgora
