#include "ZvWordManager.h"

#include "DB.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvTable.h"

namespace ledgora {

namespace {

TzvWordManager::TSettingsHook& SettingsHook() {
  static TzvWordManager::TSettingsHook hook;
  return hook;
}

bool IsWordByte(unsigned char C) {
  return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C >= 0x80;
}

}  // namespace

TzvWordManager::TzvWordManager(TzvDatabase& Database, const String& Name) : FName(Name), FDatabase(Database) {
  IgnoreWords.SetSorted(true);
  FList.SetSorted(true);
  FTable = std::make_unique<TzvTable>();
  FTable->SetDatabase(&Database);
  FTable->SetTableName(Name);
  FTable->Open();
  FWordField = FTable->FindField(u"Word");
  FCountField = FTable->FindField(u"Count");
  TzvIndexDefs& indexes = FTable->GetIndexDefs();
  TzvFieldDefs& fields = FTable->GetFieldDefs();
  if (indexes.GetCount() > 0 && FWordField) {
    const TnIndexDesc& d = indexes.GetItem(0)->FIndexDesc;
    if (d.FFieldCount == 2 && d.FFieldMap[0] >= 1 && d.FFieldMap[0] <= fields.Count() && d.FFieldMap[1] >= 1 &&
        d.FFieldMap[1] <= fields.Count() &&
        SameText(fields.GetItem(d.FFieldMap[1] - 1)->FFieldName, FWordField->GetFieldName())) {
      FCodeField = FTable->FindField(fields.GetItem(d.FFieldMap[0] - 1)->FFieldName);
      FTable->SetIndexName(indexes.GetItem(0)->FName);
    }
  }
  const char16_t* missing = !FWordField ? u"Word" : !FCountField ? u"Count" : !FCodeField ? u"a code;Word index" : nullptr;
  if (missing) throw EDatabaseError(u"Word table %s lacks %s", {Name, String(missing)});
  Settings();
}

TzvWordManager::~TzvWordManager() = default;

void TzvWordManager::SetSettingsHook(TSettingsHook Hook) { SettingsHook() = std::move(Hook); }

void TzvWordManager::Settings() {
  if (SettingsHook()) SettingsHook()(*this);
}

const String& TzvWordManager::CodeFieldName() const { return FCodeField->GetFieldName(); }

void TzvWordManager::Start() {
  if (FDepth++ == 0) FCache.clear();
}

void TzvWordManager::Finish() {
  Assert(FDepth > 0);
  if (FDepth > 1) {
    --FDepth;
    return;
  }
  try {
    WriteCache();
  } catch (...) {
    FDepth = 0;
    FCache.clear();
    throw;
  }
  FDepth = 0;
  FCache.clear();
}

void TzvWordManager::WriteCache() {
  for (const auto& [key, delta] : FCache) {
    if (delta == 0) continue;
    const Variant code(AnsiToString(key.first)), word(AnsiToString(key.second));
    if (FTable->FindKey({code, word})) {
      const Integer count = FCountField->GetAsInteger() + delta;
      if (count <= 0) {
        FTable->Delete();
        continue;
      }
      FTable->Edit();
      FCountField->SetAsInteger(count);
    } else {
      if (delta < 0) continue;
      FTable->Append();
      FCodeField->SetAsVariant(code);
      FWordField->SetAsVariant(word);
      FCountField->SetAsInteger(delta);
    }
    try {
      FTable->Post();
    } catch (...) {
      FTable->Cancel();
      throw;
    }
  }
}

void TzvWordManager::SplitWords(const AnsiString& Text) {
  AnsiString word;
  auto flush = [&] {
    if (static_cast<Integer>(word.size()) >= MinLength && IgnoreWords.IndexOf(word) < 0) FList.Add(word);
    word.clear();
  };
  for (const char ch : Text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IgnoreChars[c]) continue;
    if (!IsWordByte(c) || BreakChars[c]) {
      flush();
      continue;
    }
    word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : ch;
  }
  flush();
}

void TzvWordManager::AddWordCount(const AnsiString& Word, const AnsiString& Code, Integer Delta) {
  FCache[{Code, Word}] += Delta;
}

void TzvWordManager::SetCodeRange(const AnsiString& Code) {
  FTable->SetRange(TKeyValues{Variant(AnsiToString(Code))});
  FTable->First();
  FRangeStarted = true;
}

bool TzvWordManager::NextWordRow(AnsiString& Word, Integer& Count) {
  if (!FRangeStarted || FTable->Eof()) return false;
  Word = FWordField->GetAsAnsiString();
  Count = FCountField->GetAsInteger();
  FTable->Next();
  return true;
}

void TzvWordManager::RelaxRange() {
  FRangeStarted = false;
  FTable->CancelRange();
}

}  // namespace ledgora
