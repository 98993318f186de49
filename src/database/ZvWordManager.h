// TzvWordManager: the word index of one word table. The table's first index orders its rows
// by record code and word; the word field is "Word", the count field "Count", and the code
// field is the index's other field. Between the outermost Start and Finish the manager
// counts word changes per (word, code) in its cache; the outermost Finish writes them to the
// word table, whose cursor joins the database's transaction, so a rollback takes them back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "AnsiStringList.h"
#include "ZvWordDests.h"

namespace ledgora {

class TField;
class TzvDatabase;
class TzvTable;

class TzvWordManager : public IzvWordManager {
 public:
  // Opens the word table Name of Database; raises the table layer's open error when it is
  // missing, and "Word table %s lacks %s" when a field the manager needs is not there.
  TzvWordManager(TzvDatabase& Database, const String& Name);
  ~TzvWordManager() override;
  TzvWordManager(const TzvWordManager&) = delete;
  TzvWordManager& operator=(const TzvWordManager&) = delete;

  // The hook that fills a manager's word settings; the company store installs it.
  using TSettingsHook = std::function<void(TzvWordManager& Manager)>;
  static void SetSettingsHook(TSettingsHook Hook);
  // Applies the installed hook (nothing without one).
  void Settings();

  Integer Depth() const override { return FDepth; }
  // Begins an update; the outermost one empties the cache.
  void Start() override;
  // Ends an update; the outermost one writes the counted changes (a row whose count drops
  // to 0 or below goes). The depth drops also when the write fails.
  void Finish() override;
  TAnsiStringList& WordList() override { return FList; }
  void SplitWords(const AnsiString& Text) override;
  void AddWordCount(const AnsiString& Word, const AnsiString& Code, Integer Delta) override;
  void SetCodeRange(const AnsiString& Code) override;
  bool NextWordRow(AnsiString& Word, Integer& Count) override;
  void RelaxRange() override;

  const String& Name() const { return FName; }
  TzvTable& Table() { return *FTable; }
  const String& CodeFieldName() const;
  // Number of the fields that feed this index.
  Integer FieldCount() const { return static_cast<Integer>(FieldNames.size()); }

  // Word settings: bytes that end a word (besides every byte that is neither a letter nor a
  // digit), bytes dropped from words, the shortest word kept, words never counted (lower
  // case) and the names of the word fields that feed this index.
  std::vector<bool> BreakChars = std::vector<bool>(256, false);
  std::vector<bool> IgnoreChars = std::vector<bool>(256, false);
  Integer MinLength = 1;
  TAnsiStringList IgnoreWords;
  std::vector<String> FieldNames;

 private:
  String FName;
  TzvDatabase& FDatabase;
  std::unique_ptr<TzvTable> FTable;
  TField* FWordField = nullptr;
  TField* FCodeField = nullptr;
  TField* FCountField = nullptr;
  Integer FDepth = 0;
  std::map<std::pair<AnsiString, AnsiString>, Integer> FCache;  // (code, word) -> count change
  TAnsiStringList FList;
  bool FRangeStarted = false;
  void WriteCache();
};

}  // namespace ledgora
