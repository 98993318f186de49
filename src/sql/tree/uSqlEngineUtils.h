// Engine values: the raw bytes of one column value laid out by its data type, nullness kept
// apart as a flag by the holder. Layouts (little-endian, as in memory):
//
//   type                      size  layout
//   ftString                  col   ANSI text, zero-terminated, the column's declared size
//   ftWideString              col   UTF-16 text, zero-terminated, the column's declared size
//   ftSmallint                2     signed 16-bit
//   ftInteger, ftAutoInc      4     signed 32-bit
//   ftWord                    2     unsigned 16-bit
//   ftBoolean                 2     zero false, anything else true (readers test both bytes)
//   ftFloat, ftCurrency       8     IEEE 754 double
//   ftDate                    4     signed 32-bit day number, 0001-01-01 is day 1; 0 empty
//   ftTime                    4     signed 32-bit milliseconds since midnight
//   ftDateTime                8     double of whole ms: day number x 86400000 + ms of day; 0 empty
//   ftLargeint                8     signed 64-bit
//   ftVariant                 260   stored variant (type word, length word, data)
//   ftShortint                1     signed 8-bit
//
// The routines are plain functions over untyped byte pointers; a failed internal assertion
// raises an ordinary (logged) error naming this unit.
#pragma once

#include <array>
#include <cstdint>

#include "DateTime.h"
#include "Types.h"
#include "Variant.h"
#include "uSqlFieldType.h"

namespace ledgora::sql {

// Names by type code: SqlDataTypeNames for "Unsupported data type", DataTypeDisplayNames for
// the type-mismatch messages. Codes without an engine value have empty names.
const String& SqlDataTypeName(TFieldType Type);
const String& DataTypeDisplayName(TFieldType Type);

// Fixed value size of a type (2, 4, 8, 1 or 260); the text types, ftBCD and every code without
// an engine value raise "Unsupported data type \"<name>\".".
int SqlDataTypeSize(TFieldType Type);

// An 8-byte holder; for ftDate and ftTime only the first four bytes mean anything.
using TSqlDateHolder = std::array<Byte, 8>;

TSqlDateHolder DateTimeToSqlValue(TDateTime Value, TFieldType Type);
TSqlDateHolder ReadSqlDateValue(const void* Buffer, TFieldType Type);
bool IsEmptyDateValue(const TSqlDateHolder& Holder);
// Midnight (0 ms) counts as empty here, unlike in a result set's null test.
bool IsNullSqlDateValue(const void* Buffer, TFieldType Type);
TDateTime SqlValueToDateTime(const TSqlDateHolder& Holder, TFieldType Type);

// Parses Text (ANSI bytes when Type is ftString, else UTF-16) as a date, year-month-day first
// and then in the locale's order, and stores its 4-byte day number at Result.
void StrToSqlDate(const void* Text, void* Result, TFieldType Type);

// Writes a Variant already converted to the kind that matches Type into Size bytes.
void VariantToSqlValue(const Variant& Value, void* Buffer, TFieldType Type, int Size);
void SqlValueToVariant(const void* Buffer, Variant& Value, TFieldType Type, int Size);

// One byte: 0xFF true, 0 false; the second byte of a Boolean value is left as it was.
void BoolToSqlValue(bool Flag, void* Buffer);

// Formats the value at Source as text into Dest of DestSize bytes (ftString or ftWideString),
// never writing beyond DestSize; with Pad the text is padded with blanks or cut to the width.
// A null Source gives empty text for numbers and dates and "False" for a Boolean.
void ConvertToString(const void* Source, void* Dest, TFieldType SourceType, TFieldType DestType,
                     int DestSize, bool Pad);
// The text ConvertToString would write, without the buffer.
String SqlValueToText(const void* Source, TFieldType SourceType);

// Zero-terminated ANSI texts, byte by byte, trailing blanks not counting.
int CompareAnsiValues(const char* A, const char* B);
// Zero-terminated UTF-16 texts, ordinal, trailing characters of code 32 or below not counting.
int CompareWideValues(const WideChar* A, const WideChar* B);
inline int CompareChars(WideChar A, WideChar B) { return int(A) - int(B); }

void ReadVariantValue(Variant& Value, const void* Buffer, int Size);
String IndentSpaces(int Count);

}  // namespace ledgora::sql
