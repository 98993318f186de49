// Process-wide values and pure rules of the database layer: session codes, table module
// prefixes, folder joining, the two version rules, the company's decimal settings, the
// company's working date and the calculator's tax rate.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "DateTime.h"
#include "Types.h"
#include "Variant.h"
#include "ZvSessionSlots.h"

namespace ledgora {

// "ODB", "Win", "Web", "COM", "Cmd", "Leg", "Wrk" for types 1 to 7; "" for stUNK.
String SessionTypeName(TzvSessionType Type);

// The display code of a session slot: "None" for a slot of 0 or below; below PoolBound the
// type's name, a space and the slot's number within its group ((Slot - 1) mod GroupSpan + 1
// with a span of 1 or more, else the slot); "Anon" at or beyond the bound.
String GetSessionCode(Integer Slot, TzvSessionType Type, Integer PoolBound, Integer GroupSpan);

// The upper-cased module prefix of a table name: three letters for GST tables, else two.
String TableModulePrefix(const String& TableName);

// Base joined with Relative (an absolute Relative stands alone) and normalised; backslashes
// read as separators. Raises EDatabaseError when neither gives a folder. A trailing
// separator is kept when Relative (or Base, for an empty Relative) has one.
String JoinFullPath(const String& Base, const String& Relative);

// Table-version rule: a table's version text to a product code ("Q", "H", "0" or "").
String TableVersionProduct(const String& Version);
// Version-code rule: the system's version code to a product code.
String VersionCodeProduct(const String& Code);

// The decimals a company's control rows give the numeric domains.
struct TzvDecimalSettings {
  Integer Amount = 2, Discount = 1, Markup = 2, CostPrice = 2, Quantity = 0, QuantityMultiplier = 6;
  Integer TaxRate = 2, Volume = 0, Weight = 0, ExchangeRate = 4, DepreciationRate = 2, DutyRate = 2;
  Integer InterestRate = 4, QuantityMaxDigits = 12, PriceMaxDigits = 12, AmountMaxDigits = 12;
  bool operator==(const TzvDecimalSettings&) const = default;
};
constexpr const char16_t* kDefaultDecimalMapping = u"20010000000020020002000000";

// Reads one control value of the company; false when the row is absent.
using TzvControlReader = std::function<bool(const String& Name, Variant& Value)>;

// A mapping text: one digit per letter A to Z (A amount, D discount, M markup, P cost and
// sell price, Q quantity, T tax rate, V volume, W weight); the other settings keep their
// defaults. Raises EDatabaseError "Invalid decimal mapping '%s'" unless 26 digits.
TzvDecimalSettings DecimalsFromMapping(const String& Mapping);
// The decimals of a company: control tables before version "3.00" (OldLayout) keep them in
// the mapping row "DecimalMapping", else "CO\DecimalMapping"; newer ones in one setting each.
TzvDecimalSettings ReadDecimals(const TzvControlReader& Read, bool OldLayout);
// Writes the settings into the process-wide domain decimals and digit limits; the sell price
// takes the cost price's decimals.
void ApplyDecimals(const TzvDecimalSettings& Settings);

// The company's working date: with UseDOSDate, Today; else the stored date, or Today when
// none is stored.
TDateTime SystemDateValue(std::optional<TDateTime> Stored, bool UseDOSDate, TDateTime Today);

// The process-wide working date and calculator tax rate (15 until a company opens).
TDateTime GetSystemDate();
void SetSystemDate(TDateTime Value);
double GetCalculatorTaxRate();
void SetCalculatorTaxRate(double Value);

}  // namespace ledgora
