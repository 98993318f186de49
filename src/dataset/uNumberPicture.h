// Number pictures: a value written by a pattern of digit placeholders ("0" always a digit,
// "#" a significant one), "." (the first is the decimal point), "," (group the integer digits
// in threes), "E+"/"E-" (scientific, the "0"s after it the exponent width, at most 4),
// quoted literal text and other characters as they stand, in up to three ";" sections for
// positive, negative and zero values (fewer sections: the first serves).
//
// The value is first rounded to the decimals the section shows, half away from zero with the
// system's tolerance ("Decimal places too large" above nine), then converted with 18
// significant digits. A thousands separator that is the null character writes no grouping.
// Pictures of 225 characters or more raise EConvertError "Format string too long".
#pragma once

#include "Format.h"
#include "Types.h"

namespace ledgora {

String FormatPicture(StringView Picture, double Value, const TFormatSettings& Settings);
// The same, reporting whether the section used is scientific and its decimals (9999 when
// scientific).
String FormatPictureEx(StringView Picture, double Value, const TFormatSettings& Settings, bool& Scientific,
                       Integer& Decimals);
// The general format: 15 significant digits, fixed notation unless the decimal exponent is
// above 15 or below -3, without trailing zeros.
String FormatGeneral(double Value, const TFormatSettings& Settings);

}  // namespace ledgora
