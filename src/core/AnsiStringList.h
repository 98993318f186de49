// Lists of 8-bit strings (bytes in the ANSI code page), each with an optional object:
// TAnsiStrings, the abstract list with its text, delimited-text and name=value forms, and
// TAnsiStringList, the concrete, optionally sorted list. The rules are those of the UTF-16
// TStringList, applied to 8-bit text; the word manager keeps its word lists in sorted lists
// that ignore duplicates.
//
// Comparisons go through the platform's comparison of the texts as UTF-16: TAnsiStrings
// always ignores case, TAnsiStringList unless CaseSensitive.
//
// Settings (delimiter, quote character, name-value separator, line break, strict delimiter)
// are each defined on first use: reading one whose defined bit is clear sets its default.
//
// Errors are EStringListError: "List index out of bounds (%d)", "String list does not allow
// duplicates", "Operation not allowed on sorted list", "List capacity out of bounds (%d)".
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Object.h"
#include "Persistent.h"
#include "StringList.h"
#include "Types.h"

namespace ledgora {

class TStream;
class TEncoding;
class TAnsiStringsEnumerator;

class TAnsiStrings : public TPersistent {
 public:
  TAnsiStrings() = default;
  TAnsiStrings(const TAnsiStrings&) = delete;
  TAnsiStrings& operator=(const TAnsiStrings&) = delete;

  // ---- settings ----
  char GetDelimiter() const;
  void SetDelimiter(char Value);
  char GetQuoteChar() const;
  void SetQuoteChar(char Value);
  char GetNameValueSeparator() const;
  void SetNameValueSeparator(char Value);
  const AnsiString& GetLineBreak() const;
  void SetLineBreak(const AnsiString& Value);
  bool GetStrictDelimiter() const;
  void SetStrictDelimiter(bool Value);

  // ---- storage, supplied by descendants ----
  virtual AnsiString Get(Integer Index) const = 0;
  virtual Integer GetCapacity() const { return GetCount(); }
  virtual Integer GetCount() const = 0;
  virtual TObject* GetObject(Integer Index) const;
  virtual AnsiString ReadText() const;
  // Default: delete and insert again with the old object.
  virtual void Put(Integer Index, const AnsiString& S);
  virtual void PutObject(Integer Index, TObject* AObject);
  virtual void SetCapacity(Integer Value);
  // Clears, then one string per line: with the line break "\r\n" lines end at CR, LF or CR LF,
  // otherwise at each line break.
  virtual void WriteText(AnsiStringView Value);
  // Does not clear: one string per piece cut at each "\r\n"; a last piece is added when not
  // empty; an empty text adds one empty string.
  virtual void WriteStrictText(AnsiStringView Value);
  virtual void UpdateState(bool Updating);
  // -1, 0 or 1, ignoring case.
  virtual int CompareItems(AnsiStringView S1, AnsiStringView S2) const;
  virtual Integer Add(const AnsiString& S);
  virtual Integer AddObject(const AnsiString& S, TObject* AObject);
  virtual void AddStrings(const TAnsiStrings& Strings);
  virtual void AddStrings(const TStringList& Strings);
  virtual void Clear() = 0;
  virtual void Delete(Integer Index) = 0;
  virtual void Exchange(Integer Index1, Integer Index2);
  // The text as a new nul-terminated copy.
  virtual std::unique_ptr<char[]> GetText() const;
  virtual Integer IndexOf(AnsiStringView S) const;
  virtual Integer IndexOfName(AnsiStringView Name) const;
  virtual Integer IndexOfObject(const TObject* AObject) const;
  virtual void Insert(Integer Index, const AnsiString& S) = 0;
  virtual void InsertObject(Integer Index, const AnsiString& S, TObject* AObject);
  // Opens for reading with others denied write access. Without an encoding the bytes are the
  // 8-bit text; with one they are converted from it (no byte-order mark is recognised).
  virtual void LoadFromFile(const String& FileName, const TEncoding* Encoding = nullptr);
  // Does nothing when ATestFileExists and the file does not exist.
  void LoadFromFile(const String& FileName, bool ATestFileExists);
  virtual void LoadFromStream(TStream& Stream, const TEncoding* Encoding = nullptr);
  virtual void Move(Integer CurIndex, Integer NewIndex);
  // Creates or truncates the file.
  virtual void SaveToFile(const String& FileName, const TEncoding* Encoding = nullptr);
  // With an encoding its byte-order mark comes first, when it has one.
  virtual void SaveToStream(TStream& Stream, const TEncoding* Encoding = nullptr);
  virtual void SetText(const char* Text);
  // From another 8-bit list: its settings (with their defined bits), strings and objects.
  // Streaming: one stored property "Strings", a list of the strings as UTF-16 text.
  void DefineProperties(TFiler& Filer) override;
  String ClassName() const override { return u"TAnsiStrings"; }
  virtual void Assign(const TAnsiStrings& Source);
  // From a UTF-16 list: separator, quote and delimiter, line break and strict flag, and the
  // strings converted to 8 bits with their objects.
  virtual void Assign(const TStringList& Source);

  // ---- non-virtual ----
  Integer Count() const { return GetCount(); }
  void Append(const AnsiString& S) { Add(S); }
  void BeginUpdate();
  void EndUpdate();
  bool Equals(const TAnsiStrings& Strings) const;
  TAnsiStringsEnumerator GetEnumerator() const;
  AnsiString GetName(Integer Index) const;
  AnsiString GetValue(AnsiStringView Name) const;
  void SetValue(AnsiStringView Name, AnsiStringView Value);
  AnsiString GetValueFromIndex(Integer Index) const;
  void SetValueFromIndex(Integer Index, AnsiStringView Value);
  AnsiString GetRandom(const AnsiString& ADefault) const;
  // Reseeds from the clock and exchanges every string and object with one drawn from the
  // whole list, inside one update.
  void Mix();

  AnsiString GetTextStr() const { return ReadText(); }
  void SetTextStr(AnsiStringView Value) { WriteText(Value); }
  void SetStrictText(AnsiStringView Value) { WriteStrictText(Value); }
  AnsiString GetCommaText() const;
  void SetCommaText(AnsiStringView Value);
  AnsiString GetDelimitedText() const;
  void SetDelimitedText(AnsiStringView Value);

 protected:
  [[noreturn]] static void Error(const char16_t* Msg, Integer Data);
  [[noreturn]] static void Error(const char16_t* Msg);
  Integer FUpdateCount = 0;

 private:
  enum : Byte { sdDelimiter = 1, sdQuoteChar = 2, sdNameValueSeparator = 4, sdLineBreak = 8, sdStrictDelimiter = 16 };
  mutable Byte FDefined = 0;
  mutable char FDelimiter = ',';
  mutable char FQuoteChar = '"';
  mutable char FNameValueSeparator = '=';
  mutable AnsiString FLineBreak;
  mutable bool FStrictDelimiter = false;
};

class TAnsiStringsEnumerator {
 public:
  explicit TAnsiStringsEnumerator(const TAnsiStrings* Strings) : FAnsiStrings(Strings) {}
  bool MoveNext();
  AnsiString GetCurrent() const { return FAnsiStrings->Get(FIndex); }

 private:
  Integer FIndex = -1;
  const TAnsiStrings* FAnsiStrings;
};

class TAnsiStringList : public TAnsiStrings {
 public:
  using TNotifyEvent = std::function<void(TAnsiStringList* Sender)>;
  using TAnsiStringListSortCompare = std::function<int(TAnsiStringList* List, Integer Index1, Integer Index2)>;

  TAnsiStringList() = default;
  explicit TAnsiStringList(bool OwnsObjects) : FOwnsObject(OwnsObjects) {}
  ~TAnsiStringList() override;

  AnsiString Get(Integer Index) const override;
  const AnsiString& operator[](Integer Index) const;
  Integer GetCapacity() const override { return FCapacity; }
  Integer GetCount() const override { return static_cast<Integer>(FList.size()); }
  TObject* GetObject(Integer Index) const override;
  void Put(Integer Index, const AnsiString& S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  // Below the count or above 134217727: "List capacity out of bounds (%d)".
  void SetCapacity(Integer Value) override;
  void UpdateState(bool Updating) override;
  int CompareItems(AnsiStringView S1, AnsiStringView S2) const override;
  Integer AddObject(const AnsiString& S, TObject* AObject) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Exchange(Integer Index1, Integer Index2) override;
  Integer IndexOf(AnsiStringView S) const override;
  void Insert(Integer Index, const AnsiString& S) override;
  void InsertObject(Integer Index, const AnsiString& S, TObject* AObject) override;
  // Refused on a sorted list before anything moves.
  void Move(Integer CurIndex, Integer NewIndex) override;

  // Binary search of a sorted list: true when found; Index is the match (the first of equal
  // items with dupAccept) or where S belongs.
  bool Find(AnsiStringView S, Integer& Index) const;
  // Only an unsorted list of two items or more is sorted (quicksort, pivot at the middle).
  void Sort();
  void CustomSort(const TAnsiStringListSortCompare& Compare);

  bool GetSorted() const { return FSorted; }
  // True sorts first, then sets the flag.
  void SetSorted(bool Value);
  TDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool GetCaseSensitive() const { return FCaseSensitive; }
  // A sorted list is sorted again under the new rule.
  void SetCaseSensitive(bool Value);
  bool GetOwnsObjects() const { return FOwnsObject; }
  void SetOwnsObjects(bool Value) { FOwnsObject = Value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void NotifyChanged();
  void NotifyChanging();
  void InsertAt(Integer Index, const AnsiString& S, TObject* AObject);

 private:
  struct TAnsiStringItem {
    AnsiString FString;
    TObject* FObject = nullptr;
  };
  void CheckIndex(Integer Index) const;
  void Grow();
  void QuickSort(Integer L, Integer R, const TAnsiStringListSortCompare& Compare);
  void SortItems(const TAnsiStringListSortCompare& Compare);

  std::vector<TAnsiStringItem> FList;
  Integer FCapacity = 0;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
  bool FOwnsObject = false;
};

}  // namespace ledgora
