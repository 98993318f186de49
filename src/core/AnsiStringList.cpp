// 8-bit string lists: the abstract list's text forms, names and values, files and streams,
// and the concrete list's storage, sorting and search.
#include "AnsiStringList.h"

#include <cstring>
#include <filesystem>

#include "Encoding.h"
#include "Stream.h"
#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

constexpr Integer MaxListSize = 134217727;  // 0x7FFFFFF

bool IsBlank(char C) {
  unsigned char U = static_cast<unsigned char>(C);
  return U >= 1 && U <= 32;
}

int Sign(int C) { return (C > 0) - (C < 0); }

AnsiString QuotedStr(AnsiStringView S, char Quote) {
  AnsiString R(1, Quote);
  for (char C : S) {
    R += C;
    if (C == Quote) R += C;
  }
  R += Quote;
  return R;
}

// Reads a quoted string starting at the quote at P; doubled quotes become one. P ends after
// the closing quote (or at the end when there is none).
AnsiString ExtractQuoted(AnsiStringView Text, size_t& P, char Quote) {
  AnsiString R;
  ++P;
  while (P < Text.size()) {
    char C = Text[P++];
    if (C == Quote) {
      if (P < Text.size() && Text[P] == Quote) {
        R += Quote;
        ++P;
      } else {
        return R;
      }
    } else {
      R += C;
    }
  }
  return R;
}

}  // namespace

// ---- settings ----

char TAnsiStrings::GetDelimiter() const {
  if (!(FDefined & sdDelimiter)) {
    FDelimiter = ',';
    FDefined |= sdDelimiter;
  }
  return FDelimiter;
}
void TAnsiStrings::SetDelimiter(char Value) {
  FDelimiter = Value;
  FDefined |= sdDelimiter;
}
char TAnsiStrings::GetQuoteChar() const {
  if (!(FDefined & sdQuoteChar)) {
    FQuoteChar = '"';
    FDefined |= sdQuoteChar;
  }
  return FQuoteChar;
}
void TAnsiStrings::SetQuoteChar(char Value) {
  FQuoteChar = Value;
  FDefined |= sdQuoteChar;
}
char TAnsiStrings::GetNameValueSeparator() const {
  if (!(FDefined & sdNameValueSeparator)) {
    FNameValueSeparator = '=';
    FDefined |= sdNameValueSeparator;
  }
  return FNameValueSeparator;
}
void TAnsiStrings::SetNameValueSeparator(char Value) {
  FNameValueSeparator = Value;
  FDefined |= sdNameValueSeparator;
}
const AnsiString& TAnsiStrings::GetLineBreak() const {
  if (!(FDefined & sdLineBreak)) {
    FLineBreak = "\r\n";
    FDefined |= sdLineBreak;
  }
  return FLineBreak;
}
void TAnsiStrings::SetLineBreak(const AnsiString& Value) {
  FLineBreak = Value;
  FDefined |= sdLineBreak;
}
bool TAnsiStrings::GetStrictDelimiter() const {
  if (!(FDefined & sdStrictDelimiter)) {
    FStrictDelimiter = false;
    FDefined |= sdStrictDelimiter;
  }
  return FStrictDelimiter;
}
void TAnsiStrings::SetStrictDelimiter(bool Value) {
  FStrictDelimiter = Value;
  FDefined |= sdStrictDelimiter;
}

// ---- TAnsiStrings ----

void TAnsiStrings::Error(const char16_t* Msg, Integer Data) { throw EStringListError(Msg, {Data}); }
void TAnsiStrings::Error(const char16_t* Msg) { throw EStringListError(String(Msg)); }

TObject* TAnsiStrings::GetObject(Integer) const { return nullptr; }
void TAnsiStrings::PutObject(Integer, TObject*) {}
void TAnsiStrings::SetCapacity(Integer) {}
void TAnsiStrings::UpdateState(bool) {}

void TAnsiStrings::Put(Integer Index, const AnsiString& S) {
  TObject* Obj = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, Obj);
}

int TAnsiStrings::CompareItems(AnsiStringView S1, AnsiStringView S2) const {
  return Sign(AnsiCompareText(AnsiToString(S1), AnsiToString(S2)));
}

Integer TAnsiStrings::Add(const AnsiString& S) { return AddObject(S, nullptr); }

Integer TAnsiStrings::AddObject(const AnsiString& S, TObject* AObject) {
  Integer Index = GetCount();
  InsertObject(Index, S, AObject);
  return Index;
}

void TAnsiStrings::InsertObject(Integer Index, const AnsiString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TAnsiStrings::AddStrings(const TAnsiStrings& Strings) {
  BeginUpdate();
  try {
    for (Integer I = 0; I < Strings.GetCount(); ++I) AddObject(Strings.Get(I), Strings.GetObject(I));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TAnsiStrings::AddStrings(const TStringList& Strings) {
  BeginUpdate();
  try {
    for (Integer I = 0; I < Strings.Count(); ++I) AddObject(StringToAnsi(Strings.Get(I)), Strings.GetObject(I));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TAnsiStrings::Exchange(Integer Index1, Integer Index2) {
  BeginUpdate();
  try {
    AnsiString S1 = Get(Index1), S2 = Get(Index2);
    TObject* O1 = GetObject(Index1);
    TObject* O2 = GetObject(Index2);
    Put(Index1, S2);
    PutObject(Index1, O2);
    Put(Index2, S1);
    PutObject(Index2, O1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TAnsiStrings::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  try {
    AnsiString S = Get(CurIndex);
    TObject* Obj = GetObject(CurIndex);
    PutObject(CurIndex, nullptr);  // an owning list must not free it on the way
    Delete(CurIndex);
    InsertObject(NewIndex, S, Obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TAnsiStrings::ReadText() const {
  const AnsiString& LB = GetLineBreak();
  AnsiString R;
  for (Integer I = 0; I < GetCount(); ++I) {
    R += Get(I);
    R += LB;
  }
  return R;
}

std::unique_ptr<char[]> TAnsiStrings::GetText() const {
  AnsiString T = ReadText();
  auto R = std::make_unique<char[]>(T.size() + 1);
  std::memcpy(R.get(), T.data(), T.size());
  R[T.size()] = 0;
  return R;
}

void TAnsiStrings::SetText(const char* Text) { WriteText(Text ? AnsiStringView(Text) : AnsiStringView()); }

void TAnsiStrings::WriteText(AnsiStringView Value) {
  BeginUpdate();
  try {
    Clear();
    const AnsiString LB = GetLineBreak();
    size_t P = 0;
    if (LB == "\r\n") {
      while (P < Value.size()) {
        size_t Start = P;
        while (P < Value.size() && Value[P] != '\r' && Value[P] != '\n') ++P;
        Add(AnsiString(Value.substr(Start, P - Start)));
        if (P < Value.size() && Value[P] == '\r') ++P;
        if (P < Value.size() && Value[P] == '\n') ++P;
      }
    } else {
      while (P < Value.size()) {
        size_t End = LB.empty() ? AnsiStringView::npos : Value.find(LB, P);
        if (End == AnsiStringView::npos) End = Value.size();
        Add(AnsiString(Value.substr(P, End - P)));
        P = End + (End < Value.size() ? LB.size() : 0);
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TAnsiStrings::WriteStrictText(AnsiStringView Value) {
  BeginUpdate();
  try {
    if (Value.empty()) {
      Add(AnsiString());
    } else {
      size_t P = 0;
      for (;;) {
        size_t End = Value.find("\r\n", P);
        if (End == AnsiStringView::npos) {
          if (P < Value.size()) Add(AnsiString(Value.substr(P)));
          break;
        }
        Add(AnsiString(Value.substr(P, End - P)));
        P = End + 2;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Integer TAnsiStrings::IndexOf(AnsiStringView S) const {
  for (Integer I = 0; I < GetCount(); ++I)
    if (CompareItems(Get(I), S) == 0) return I;
  return -1;
}

Integer TAnsiStrings::IndexOfName(AnsiStringView Name) const {
  char Sep = GetNameValueSeparator();
  for (Integer I = 0; I < GetCount(); ++I) {
    AnsiString S = Get(I);
    size_t P = S.find(Sep);
    if (P != AnsiString::npos && CompareItems(AnsiStringView(S).substr(0, P), Name) == 0) return I;
  }
  return -1;
}

Integer TAnsiStrings::IndexOfObject(const TObject* AObject) const {
  for (Integer I = 0; I < GetCount(); ++I)
    if (GetObject(I) == AObject) return I;
  return -1;
}

void TAnsiStrings::LoadFromFile(const String& FileName, const TEncoding* Encoding) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(Stream, Encoding);
}

void TAnsiStrings::LoadFromFile(const String& FileName, bool ATestFileExists) {
  if (ATestFileExists) {
    std::error_code Ec;
    if (!std::filesystem::exists(std::filesystem::path(StringToUTF8(FileName)), Ec)) return;
  }
  LoadFromFile(FileName, static_cast<const TEncoding*>(nullptr));
}

void TAnsiStrings::LoadFromStream(TStream& Stream, const TEncoding* Encoding) {
  BeginUpdate();
  try {
    Int64 Size = Stream.GetSize() - Stream.GetPosition();
    std::string Bytes(Size > 0 ? static_cast<size_t>(Size) : 0, '\0');
    if (!Bytes.empty()) Stream.ReadBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
    if (Encoding)
      WriteText(StringToAnsi(Encoding->GetString(Bytes)));
    else
      WriteText(AnsiStringView(Bytes.data(), Bytes.size()));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TAnsiStrings::SaveToFile(const String& FileName, const TEncoding* Encoding) {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(Stream, Encoding);
}

void TAnsiStrings::SaveToStream(TStream& Stream, const TEncoding* Encoding) {
  AnsiString Text = ReadText();
  if (!Encoding) {
    if (!Text.empty()) Stream.WriteBuffer(Text.data(), static_cast<Integer>(Text.size()));
    return;
  }
  std::string Preamble = Encoding->GetPreamble();
  if (!Preamble.empty()) Stream.WriteBuffer(Preamble.data(), static_cast<Integer>(Preamble.size()));
  std::string Bytes = Encoding->GetBytes(AnsiToString(Text));
  if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
}

void TAnsiStrings::Assign(const TAnsiStrings& Source) {
  if (&Source == this) return;
  BeginUpdate();
  try {
    Clear();
    FDefined = Source.FDefined;
    FDelimiter = Source.FDelimiter;
    FQuoteChar = Source.FQuoteChar;
    FNameValueSeparator = Source.FNameValueSeparator;
    FLineBreak = Source.FLineBreak;
    FStrictDelimiter = Source.FStrictDelimiter;
    AddStrings(Source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

namespace {
char ToAnsiChar(WideChar C) {
  int A = WideCharToAnsi(C);
  return static_cast<char>(A < 0 ? '?' : A);
}
}  // namespace

void TAnsiStrings::Assign(const TStringList& Source) {
  BeginUpdate();
  try {
    Clear();
    SetNameValueSeparator(ToAnsiChar(Source.GetNameValueSeparator()));
    SetQuoteChar(ToAnsiChar(Source.GetQuoteChar()));
    SetDelimiter(ToAnsiChar(Source.GetDelimiter()));
    SetLineBreak(StringToAnsi(Source.GetLineBreak()));
    SetStrictDelimiter(Source.GetStrictDelimiter());
    AddStrings(Source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TAnsiStrings::BeginUpdate() {
  if (FUpdateCount == 0) UpdateState(true);
  ++FUpdateCount;
}

void TAnsiStrings::EndUpdate() {
  --FUpdateCount;
  if (FUpdateCount == 0) UpdateState(false);
}

bool TAnsiStrings::Equals(const TAnsiStrings& Strings) const {
  if (GetCount() != Strings.GetCount()) return false;
  for (Integer I = 0; I < GetCount(); ++I)
    if (Get(I) != Strings.Get(I)) return false;
  return true;
}

TAnsiStringsEnumerator TAnsiStrings::GetEnumerator() const { return TAnsiStringsEnumerator(this); }

bool TAnsiStringsEnumerator::MoveNext() {
  if (FIndex < FAnsiStrings->GetCount() - 1) {
    ++FIndex;
    return true;
  }
  return false;
}

AnsiString TAnsiStrings::GetName(Integer Index) const {
  AnsiString S = Get(Index);
  size_t P = S.find(GetNameValueSeparator());
  return P == AnsiString::npos ? AnsiString() : S.substr(0, P);
}

AnsiString TAnsiStrings::GetValue(AnsiStringView Name) const {
  Integer I = IndexOfName(Name);
  if (I < 0) return AnsiString();
  AnsiString S = Get(I);
  return S.substr(S.find(GetNameValueSeparator()) + 1);
}

void TAnsiStrings::SetValue(AnsiStringView Name, AnsiStringView Value) {
  Integer I = IndexOfName(Name);
  if (!Value.empty()) {
    if (I < 0) I = Add(AnsiString());
    AnsiString S(Name);
    S += GetNameValueSeparator();
    S += Value;
    Put(I, S);
  } else if (I >= 0) {
    Delete(I);
  }
}

AnsiString TAnsiStrings::GetValueFromIndex(Integer Index) const {
  if (Index < 0) return AnsiString();
  AnsiString S = Get(Index);
  size_t P = S.find(GetNameValueSeparator());
  if (P == AnsiString::npos || P == 0) return AnsiString();
  return S.substr(P + 1);
}

void TAnsiStrings::SetValueFromIndex(Integer Index, AnsiStringView Value) {
  if (!Value.empty()) {
    if (Index < 0) Index = Add(AnsiString());
    AnsiString S = GetName(Index);
    S += GetNameValueSeparator();
    S += Value;
    Put(Index, S);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

AnsiString TAnsiStrings::GetRandom(const AnsiString& ADefault) const {
  if (GetCount() == 0) return ADefault;
  return Get(Random(GetCount()));
}

void TAnsiStrings::Mix() {
  Randomize();
  BeginUpdate();
  try {
    Integer N = GetCount();
    for (Integer I = 0; I < N; ++I) {
      Integer J = Random(N);
      AnsiString SI = Get(I), SJ = Get(J);
      TObject* OI = GetObject(I);
      TObject* OJ = GetObject(J);
      Put(I, SJ);
      PutObject(I, OJ);
      Put(J, SI);
      PutObject(J, OI);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TAnsiStrings::GetDelimitedText() const {
  Integer N = GetCount();
  if (N == 0) return AnsiString();
  char Quote = GetQuoteChar(), Delim = GetDelimiter();
  if (N == 1 && Get(0).empty()) return AnsiString(2, Quote);
  bool Strict = GetStrictDelimiter();
  AnsiString R;
  for (Integer I = 0; I < N; ++I) {
    AnsiString S = Get(I);
    bool NeedQuote = false;
    for (char C : S)
      if (C == Quote || C == Delim || C == 0 || (!Strict && IsBlank(C))) {
        NeedQuote = true;
        break;
      }
    if (I > 0) R += Delim;
    R += NeedQuote ? QuotedStr(S, Quote) : S;
  }
  return R;
}

void TAnsiStrings::SetDelimitedText(AnsiStringView Value) {
  // The text ends at a zero byte, as a nul-terminated text would.
  size_t Nul = Value.find('\0');
  if (Nul != AnsiStringView::npos) Value = Value.substr(0, Nul);
  char Quote = GetQuoteChar(), Delim = GetDelimiter();
  bool Strict = GetStrictDelimiter();
  BeginUpdate();
  try {
    Clear();
    size_t P = 0;
    auto SkipBlanks = [&] {
      if (!Strict)
        while (P < Value.size() && IsBlank(Value[P])) ++P;
    };
    SkipBlanks();
    while (P < Value.size()) {
      AnsiString S;
      if (Value[P] == Quote) {
        S = ExtractQuoted(Value, P, Quote);
      } else {
        size_t Start = P;
        while (P < Value.size() && Value[P] != Delim && (Strict || !IsBlank(Value[P]))) ++P;
        S.assign(Value.data() + Start, P - Start);
      }
      Add(S);
      SkipBlanks();
      if (P < Value.size() && Value[P] == Delim) {
        if (P + 1 == Value.size()) Add(AnsiString());
        ++P;
        SkipBlanks();
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TAnsiStrings::GetCommaText() const {
  Byte OldDefined = FDefined;
  char OldDelim = FDelimiter, OldQuote = FQuoteChar;
  auto* Self = const_cast<TAnsiStrings*>(this);
  Self->SetDelimiter(',');
  Self->SetQuoteChar('"');
  AnsiString R;
  try {
    R = GetDelimitedText();
  } catch (...) {
    FDelimiter = OldDelim;
    FQuoteChar = OldQuote;
    FDefined = OldDefined;
    throw;
  }
  FDelimiter = OldDelim;
  FQuoteChar = OldQuote;
  FDefined = OldDefined;
  return R;
}

void TAnsiStrings::SetCommaText(AnsiStringView Value) {
  SetDelimiter(',');
  SetQuoteChar('"');
  SetDelimitedText(Value);
}

// ---- TAnsiStringList ----

TAnsiStringList::~TAnsiStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObject)
    for (TAnsiStringItem& I : FList) delete I.FObject;
}

void TAnsiStringList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) Error(u"List index out of bounds (%d)", Index);
}

AnsiString TAnsiStringList::Get(Integer Index) const {
  CheckIndex(Index);
  return FList[Index].FString;
}

const AnsiString& TAnsiStringList::operator[](Integer Index) const {
  CheckIndex(Index);
  return FList[Index].FString;
}

TObject* TAnsiStringList::GetObject(Integer Index) const {
  CheckIndex(Index);
  return FList[Index].FObject;
}

void TAnsiStringList::Put(Integer Index, const AnsiString& S) {
  if (FSorted) Error(u"Operation not allowed on sorted list");
  CheckIndex(Index);
  NotifyChanging();
  FList[Index].FString = S;
  NotifyChanged();
}

void TAnsiStringList::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index);
  NotifyChanging();
  FList[Index].FObject = AObject;
  NotifyChanged();
}

void TAnsiStringList::SetCapacity(Integer Value) {
  if (Value < GetCount() || Value > MaxListSize) Error(u"List capacity out of bounds (%d)", Value);
  FCapacity = Value;
  FList.reserve(static_cast<size_t>(Value));
}

void TAnsiStringList::Grow() {
  Integer Delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
  SetCapacity(FCapacity + Delta);
}

void TAnsiStringList::NotifyChanged() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TAnsiStringList::NotifyChanging() {
  if (FUpdateCount == 0 && OnChanging) OnChanging(this);
}

void TAnsiStringList::UpdateState(bool Updating) {
  if (Updating)
    NotifyChanging();
  else
    NotifyChanged();
}

int TAnsiStringList::CompareItems(AnsiStringView S1, AnsiStringView S2) const {
  String W1 = AnsiToString(S1), W2 = AnsiToString(S2);
  return Sign(FCaseSensitive ? AnsiCompareStr(W1, W2) : AnsiCompareText(W1, W2));
}

void TAnsiStringList::InsertAt(Integer Index, const AnsiString& S, TObject* AObject) {
  NotifyChanging();
  if (GetCount() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, TAnsiStringItem{S, AObject});
  NotifyChanged();
}

Integer TAnsiStringList::AddObject(const AnsiString& S, TObject* AObject) {
  Integer Index;
  if (!FSorted) {
    Index = GetCount();
  } else if (Find(S, Index)) {
    switch (FDuplicates) {
      case dupIgnore:
        return Index;
      case dupError:
        Error(u"String list does not allow duplicates");
      case dupAccept:
        break;
    }
  }
  InsertAt(Index, S, AObject);
  return Index;
}

void TAnsiStringList::Insert(Integer Index, const AnsiString& S) { InsertObject(Index, S, nullptr); }

void TAnsiStringList::InsertObject(Integer Index, const AnsiString& S, TObject* AObject) {
  if (FSorted) Error(u"Operation not allowed on sorted list");
  if (Index < 0 || Index > GetCount()) Error(u"List index out of bounds (%d)", Index);
  InsertAt(Index, S, AObject);
}

void TAnsiStringList::Delete(Integer Index) {
  CheckIndex(Index);
  NotifyChanging();
  TObject* Obj = FList[Index].FObject;
  FList.erase(FList.begin() + Index);
  if (FOwnsObject) delete Obj;
  NotifyChanged();
}

void TAnsiStringList::Clear() {
  if (FList.empty()) return;
  NotifyChanging();
  std::vector<TAnsiStringItem> Old;
  Old.swap(FList);
  FCapacity = 0;
  if (FOwnsObject)
    for (TAnsiStringItem& I : Old) delete I.FObject;
  NotifyChanged();
}

void TAnsiStringList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  NotifyChanging();
  std::swap(FList[Index1], FList[Index2]);
  NotifyChanged();
}

void TAnsiStringList::Move(Integer CurIndex, Integer NewIndex) {
  // Checked up front: the moving item would otherwise be deleted before the insertion refuses.
  if (FSorted && CurIndex != NewIndex) Error(u"Operation not allowed on sorted list");
  TAnsiStrings::Move(CurIndex, NewIndex);
}

bool TAnsiStringList::Find(AnsiStringView S, Integer& Index) const {
  bool Result = false;
  Integer L = 0, H = GetCount() - 1;
  while (L <= H) {
    Integer I = (L + H) / 2;
    int C = CompareItems(FList[I].FString, S);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Result = true;
        if (FDuplicates != dupAccept) L = I;
      }
    }
  }
  Index = L;
  return Result;
}

Integer TAnsiStringList::IndexOf(AnsiStringView S) const {
  if (!FSorted) return TAnsiStrings::IndexOf(S);
  Integer I;
  return Find(S, I) ? I : -1;
}

void TAnsiStringList::QuickSort(Integer L, Integer R, const TAnsiStringListSortCompare& Compare) {
  Integer I, J;
  do {
    I = L;
    J = R;
    Integer P = (L + R) / 2;
    do {
      while (Compare(this, I, P) < 0) ++I;
      while (Compare(this, J, P) > 0) --J;
      if (I <= J) {
        if (I != J) std::swap(FList[I], FList[J]);
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSort(L, J, Compare);
    L = I;
  } while (I < R);
}

void TAnsiStringList::SortItems(const TAnsiStringListSortCompare& Compare) {
  if (GetCount() < 2) return;
  NotifyChanging();
  QuickSort(0, GetCount() - 1, Compare);
  NotifyChanged();
}

void TAnsiStringList::CustomSort(const TAnsiStringListSortCompare& Compare) {
  if (!FSorted) SortItems(Compare);
}

namespace {
int CompareByItems(TAnsiStringList* List, Integer Index1, Integer Index2) {
  return List->CompareItems((*List)[Index1], (*List)[Index2]);
}
}  // namespace

void TAnsiStringList::Sort() { CustomSort(CompareByItems); }

void TAnsiStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  if (Value) Sort();
  FSorted = Value;
}

void TAnsiStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // Sorted under the old rule is not sorted under the new one; Find needs the new order.
  if (FSorted) SortItems(CompareByItems);
}

}  // namespace ledgora

namespace ledgora {

void TAnsiStrings::DefineProperties(TFiler& Filer) {
  bool hasData;
  if (const TPersistent* ancestor = Filer.Ancestor()) {
    const auto* list = dynamic_cast<const TAnsiStrings*>(ancestor);
    hasData = !list || !Equals(*list);
  } else {
    hasData = GetCount() > 0;
  }
  Filer.DefineProperty(
      u"Strings",
      [this](TReader& Reader) {
        Reader.ReadListBegin();
        BeginUpdate();
        try {
          Clear();
          while (!Reader.EndOfList()) Add(StringToAnsi(Reader.ReadString()));
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
        Reader.ReadListEnd();
      },
      [this](TWriter& Writer) {
        Writer.WriteListBegin();
        for (Integer i = 0; i < GetCount(); ++i) Writer.WriteString(AnsiToString(Get(i)));
        Writer.WriteListEnd();
      },
      hasData);
}

}  // namespace ledgora
