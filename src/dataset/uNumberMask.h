// Number format masks: a spreadsheet-like notation in up to three ";" sections (positive,
// negative, zero) with digit placeholders, grouping and scaling commas, "_x" padding, "$" for
// the currency symbol, colour brackets, and the names of the decimals domains ("Amount",
// "Price", "Percent 1", ...) standing for the domain's default format. A mask is rewritten
// into a picture (uNumberPicture.h), which does the digit work.
#pragma once

#include "Format.h"
#include "Types.h"
#include "uDomains.h"
#include "uFormatColor.h"

namespace ledgora {

// The text of Value under Mask; BlankMask receives a text of the same length with the
// padding characters at their positions and blanks elsewhere (empty when there is no
// padding). An empty mask gives the general format and leaves BlankMask as it was.
String FormatNumberMask(double Value, StringView Mask, String& BlankMask, const TCurrencySettings* Settings,
                        bool RemoveCurrency);
// The spreadsheet number format of Mask: domain names and "$" resolved with the currency
// settings, grouping written out, colour names mapped to the palette when Colors has any.
String FormatMaskToExcelFormat(StringView Mask, const TCurrencySettings* Settings, const TSectionColors* Colors,
                               double Value);
// Text with every character at a non-blank position of BlankMask turned into a blank.
String ApplyBlankMask(StringView Text, StringView BlankMask);
// The picture a decimals domain stands for in one section role (0 positive, 1 negative,
// 2 zero).
String DefaultDomainMask(TDomain Domain, Integer Role, const TFormatSettings& FormatSettings,
                         const TCurrencySettings* Settings, bool NoCurrency, bool CommaBeforeName,
                         bool MinusInSection, bool AlignNegative, StringView SectionText);
// The process format settings with a currency's separators, money layout and decimals.
TFormatSettings CurrencyToFormatSettings(const TCurrencySettings& Settings);
// True when Value shows as zero at N decimals.
bool IsZeroAtDecimals(double Value, Integer N);

}  // namespace ledgora
