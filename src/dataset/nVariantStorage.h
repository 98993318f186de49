// The stored form of a variant value in a fixed slot, its reader and writer, and the
// order-preserving key bytes of a stored value. These bytes live in table files, their
// indexes, memory-table rows and record buffers, so the layout never changes.
//
// Slot of MaxLen + 4 bytes, little-endian:
//   offset  size    content
//   0       2       variant type code (money values: the fixed code varFXCode)
//   2       2       payload length in bytes, at most MaxLen
//   4       MaxLen  payload
//
// Payload by type:
//   money value      14: [0] code length (<= 3), [1..3] code bytes, [4..11] amount (double),
//                        [12] kind length (<= 1), [13] kind byte
//   varString (256)  the ANSI bytes (OLE strings are stored as 256)
//   varUString (258) the UTF-16 bytes (little-endian)
//   simple types     the value's bytes: 1 (varShortInt, varByte), 2 (varSmallint, varBoolean,
//                    varWord), 4 (varInteger, varSingle, varLongWord), 8 (varDouble, varDate,
//                    varInt64, varUInt64)
//   any other type   length 0
//
// Key (VariantFieldToKey): the type code big-endian, two zero bytes, then KeySize payload
// bytes: money values the 4 code bytes and at offset 4 the amount rounded to 8 decimals as an
// order-preserving double; strings their bytes up to the first zero byte, zero-padded (a..z
// upper-cased for case-insensitive indexes); signed integers and doubles (rounded to 8
// decimals) order-preserving big-endian; words big-endian; Boolean and byte copied; a date as
// its value rounded to an integer N written as N div 86,400,000 and N mod 86,400,000, two
// big-endian 32-bit words; Empty and Null zeros.
#pragma once

#include "DBTypes.h"
#include "Types.h"
#include "Variant.h"

namespace ledgora {

// The payload bytes of a simple type; 0 for every other type.
Integer VariantSimpleSize(TVarType Type);

// Stores V in the slot at Data with MaxLen payload bytes. Raises EAssertionFailed "Variant
// field too small to store FX Value" for a money value when MaxLen < 14, and for a simple
// value that does not fit; ERangeError for a text over 65,535 bytes.
void WriteVariantFieldData(const Variant& V, Byte* Data, Integer MaxLen);

// Rebuilds V from the slot at Data. The slot is outside input: a length word above MaxLen,
// or a money payload of another length than 14, raises EDatabaseError "Stored value of field
// '%s' is damaged" (FieldName); an unknown type code, or a length that does not match the
// type, gives Empty. The reader never looks past MaxLen + 4 bytes.
void ReadVariantFieldData(Variant& V, const Byte* Data, Integer MaxLen, StringView FieldName = StringView());

// Writes 4 + KeySize key bytes for the stored value at Data (whose payload holds at most
// MaxLen bytes; MaxLen < 0 takes KeySize). Raises EAssertionFailed for single values and
// "Unknown variant type %d" for types outside the layout.
void VariantFieldToKey(const Byte* Data, Byte* Key, Integer KeySize, TIndexOptions IndexOptions, Integer MaxLen = -1);

}  // namespace ledgora
