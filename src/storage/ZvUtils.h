// Small helpers of the table engine: name and code tests, record-number order with temporary
// surrogates, slot marks, key stepping and ranges, node capacity, default values by type,
// field-name lists, Base64 packing of integers, index file names, a quick look at a data
// file's generation, and the registered lookup providers.
#pragma once

#include <functional>
#include <vector>

#include "Types.h"
#include "ZvFileFormat.h"

namespace ledgora {

class TComponent;

using TKeyString = std::string;  // 8-bit key bytes, compared unsigned

struct TzvRange {
  TKeyString StartKey;  // empty: open
  TKeyString EndKey;    // empty: open
  bool InRange(const TKeyString& Key) const;
};

// Names and codes.
bool IsCustomName(const String& Name);         // "Z_" and longer than one character
bool IsCustomDomain(const String& Name);       // "Custom" or "Custom U"
bool IsSubModuleCode(const String& Code);      // "S." and longer than two characters
String TableModuleCode(const String& TableName);  // first two characters, "GS" read as "CO"
String NormaliseFieldName(const String& Text);
// The key field of the dictionary domain behind a domain definition; empty when none.
// Answered by the data dictionary through SetDomainKeyFieldResolver.
String DomainKeyFieldName(const String& DomainName);
void SetDomainKeyFieldResolver(std::function<String(const String&)> Resolver);

// Record numbers and marks.
inline bool IsTempSurrogate(Integer Value) { return Value < -1; }
inline Integer TempNumber(Integer Counter) { return ~Counter; }
// Real record numbers first (0..0x80000000 as unsigned), temporary ones after them by magnitude.
UInt64 SurrogateOrder(Integer Value);
int CompareRecNos(Integer A, Integer B);
inline bool IsFreeMark(Integer Mark) { return static_cast<Cardinal>(Mark) <= 0xFFFD0000u; }
inline bool IsCorruptMark(Integer Mark) { return static_cast<Cardinal>(Mark) == 0xFFFDFFFFu; }
inline bool IsDamageMark(Integer Mark) { return static_cast<Cardinal>(Mark) > 0xFFFD0000u && Mark != -1; }

// Keys.
TKeyString IncKeyString(const TKeyString& Key);
TKeyString DecKeyString(const TKeyString& Key);
// Children per node: (DataSize - 4) div (KeySize + 8) + 1; a key size of 0 fails an assertion.
Integer CalcNodeOrder(Integer DataSize, Integer KeySize);
AnsiString PadRightA(const AnsiString& Text, Integer Length, char Ch = ' ');

// Values.
// Writes a default given as text into a field's StoredValueSize(DataType, Size) bytes.
void StoreDefaultValue(Byte DataType, Word Size, const String& Text, Byte* Dest);
inline Int64 SizeInKB(Int64 Bytes) { return (Bytes + 1023) / 1024; }

// The field names of a list such as "Code;Name": split at ';', each trimmed, empty ones left out.
std::vector<String> SplitNames(const String& Text);

// Base64 packing of integers, little-endian bytes.
String EncodeInt24(Integer Value);
Integer DecodeInt24(const String& Text);
String EncodeInt64(Int64 Value);

// Files.
// ".?DB" (compared upper-cased) gives ".?NX"; any other data extension gives Default.
String IndexExtOf(const String& DataExt, const String& Default);
String IndexFileName(const String& FileName, const String& KeyExt);
// SchemaVersion * 256 + Generation of an "LDAT" file with schema version above 5; else 0,
// also when the file cannot be opened or read.
Integer DataFileGeneration(const String& FileName);

// Lookup providers: one for company domains, one for system domains; either may be empty.
using TLookupProvider = std::function<TComponent*(const String& TableName)>;
void SetLookupProvider(bool IsSystem, TLookupProvider Provider);
TLookupProvider LookupProvider(bool IsSystem);

}  // namespace ledgora
