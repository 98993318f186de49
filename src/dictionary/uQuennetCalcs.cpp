// The second edition's calculation classes, by the class names its declarations give.
//
// Members that add signed real fields are TzvSumCalc term lists in the table below; members
// with tests, integer, date or text results are the classes of this file. A source marked in
// a term list as calculated is a calculated field declared earlier for the same table, so the
// declaration order of the dictionary is relied on.
#include <cstring>

#include "DateTime.h"
#include "Exception.h"
#include "SysUtils.h"
#include "uDateUtils.h"
#include "uDomains.h"
#include "uMathUtils.h"
#include "uMeta80Calcs.h"
#include "uMeta80CalcClasses.h"
#include "ZvFileFormat.h"

namespace ledgora {

// ---- Customers and creditors --------------------------------------------------------------------

namespace {

// The four balances and the future balance, added in that order.
double TotalWithFuture(const TzvTotal3210Calc& Calc, const Byte* Buffer, Integer FutureOfs) {
  return (((ReadReal(Buffer, Calc.Bal3Ofs) + ReadReal(Buffer, Calc.Bal2Ofs)) + ReadReal(Buffer, Calc.Bal1Ofs)) +
          ReadReal(Buffer, Calc.Bal0Ofs)) +
         ReadReal(Buffer, FutureOfs);
}

}  // namespace

TzvTotal3210FFxCalc::TzvTotal3210FFxCalc(TzvFieldDefs& FieldDefs) : TzvTotal3210Calc(FieldDefs) {
  FutureOfs = BindField(FieldDefs, u"BalanceFuture");
}

double TzvTotal3210FFxCalc::EvalReal(const Byte* Buffer) { return RoundAmount(TotalWithFuture(*this, Buffer, FutureOfs)); }

TzvTotal3210BsCalc::TzvTotal3210BsCalc(TzvFieldDefs& FieldDefs) : TzvTotal3210Calc(FieldDefs) {
  // the inherited constructor has bound the currency balances: both sets must exist
  Bal3Ofs = BindField(FieldDefs, u"Balance3Bs");
  Bal2Ofs = BindField(FieldDefs, u"Balance2Bs");
  Bal1Ofs = BindField(FieldDefs, u"Balance1Bs");
  Bal0Ofs = BindField(FieldDefs, u"BalanceCurrentBs");
}

TzvTotal3210FBsCalc::TzvTotal3210FBsCalc(TzvFieldDefs& FieldDefs) : TzvTotal3210BsCalc(FieldDefs) {
  FutureOfs = BindField(FieldDefs, u"BalanceFutureBs");
}

double TzvTotal3210FBsCalc::EvalReal(const Byte* Buffer) { return RoundAmount(TotalWithFuture(*this, Buffer, FutureOfs)); }

TzvAverageDaysToPayCalc::TzvAverageDaysToPayCalc(TzvFieldDefs& FieldDefs) : TzvCalcReal(FieldDefs) {
  InvoicesOfs = BindField(FieldDefs, u"NumberOfInvoicesPaid", zvLong);
  DaysOfs = BindField(FieldDefs, u"TotalDaysToPay", zvLong);
}

double TzvAverageDaysToPayCalc::EvalReal(const Byte* Buffer) {
  const Integer invoices = GetI32(Buffer + InvoicesOfs);
  if (invoices == 0) return 0.0;
  // one decimal place whatever the amount decimals
  return RoundToDecimals(static_cast<double>(GetI32(Buffer + DaysOfs)) / invoices, 1);
}

TzvCodeCalc::TzvCodeCalc(TzvFieldDefs& FieldDefs, const char16_t* FieldName) : TzvCalc(FieldDefs) {
  CodeOfs = BindField(FieldDefs, FieldName, zvString);
}

void TzvAPCredAccountTypeCalc::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  Buffer[Offset] = Buffer[CodeOfs] == 'N' ? 'O' : 'B';  // open item, else balance forward
}

void TzvGSTType::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  const Byte c = Buffer[CodeOfs];
  // capital, income and liability accounts are sales-type; the letters are compared exactly
  Buffer[Offset] = (c == 'C' || c == 'I' || c == 'L') ? 'A' : 'B';
}

// ---- Transactions -------------------------------------------------------------------------------

TzvTranSalesValueCalc::TzvTranSalesValueCalc(TzvFieldDefs& FieldDefs, const char16_t* Exclusive,
                                             const char16_t* Charges)
    : TzvCalcReal(FieldDefs) {
  TypeOfs = BindField(FieldDefs, u"TransactionType", zvString);
  ExclusiveOfs = BindField(FieldDefs, Exclusive);
  ChargesOfs = BindField(FieldDefs, Charges);
}

double TzvTranSalesValueCalc::EvalReal(const Byte* Buffer) {
  const Byte type = Buffer[TypeOfs];
  if (type != 'I' && type != 'C') return 0.0;
  return RoundAmount(ReadReal(Buffer, ExclusiveOfs) - ReadReal(Buffer, ChargesOfs));
}

TzvDaysToPayCalc::TzvDaysToPayCalc(TzvFieldDefs& FieldDefs) : TzvCalc(FieldDefs) {
  PaidOfs = BindField(FieldDefs, u"DateFullyPaid", zvDate);
  DateOfs = BindField(FieldDefs, u"TransactionDate", zvDate);
}

void TzvDaysToPayCalc::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  const Integer paid = GetI32(Buffer + PaidOfs);
  const Integer date = GetI32(Buffer + DateOfs);
  if (paid == 0 || date == 0) return;
  // day numbers of real dates stay far inside 32 bits, so the difference cannot overflow
  const Int64 days = static_cast<Int64>(paid) - date;
  if (days > 0) PutI32(Buffer + Offset, static_cast<Integer>(days));
}

// ---- General ledger, tax returns, contacts and memos ----------------------------------------------

TzvGLReconciled::TzvGLReconciled(TzvFieldDefs& FieldDefs) : TzvCalc(FieldDefs) {
  PeriodOfs = BindField(FieldDefs, u"PeriodReconciled", zvInt);
}

void TzvGLReconciled::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  Buffer[Offset] = GetU16(Buffer + PeriodOfs) != 0 ? 1 : 0;
}

TzvTaxReturnDateCalc::TzvTaxReturnDateCalc(TzvFieldDefs& FieldDefs) : TzvCalc(FieldDefs) {
  EndDateOfs = BindField(FieldDefs, u"EndDate", zvDate);
}

void TzvTaxReturnDateCalc::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  const Integer end = GetI32(Buffer + EndDateOfs);
  if (end == 0) return;
  Word year, month, day;
  DecodeDate(DayNumberToDate(end), year, month, day);
  // a period ending in the first six days of a month returns in the month before
  if (day >= 7) {
    if (month == 12) {
      month = 1;
      ++year;
    } else {
      ++month;
    }
  }
  TDateTime first;
  if (!TryEncodeDate(year, month, 1, first)) return;
  PutI32(Buffer + Offset, DateToDayNumber(first - 1));
}

TzvFullNameCalc::TzvFullNameCalc(TzvFieldDefs& FieldDefs) : TzvCalc(FieldDefs) {
  TitleOfs = BindField(FieldDefs, u"Title", zvString);
  FirstOfs = BindField(FieldDefs, u"FirstName", zvUString);
  MiddleOfs = BindField(FieldDefs, u"MiddleName", zvUString);
  LastOfs = BindField(FieldDefs, u"LastName", zvUString);
  SuffixOfs = BindField(FieldDefs, u"Suffix", zvString);
}

void TzvFullNameCalc::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  constexpr Integer kResult = 84;  // UTF-16 units; 80 of parts and at most four blanks
  char16_t out[kResult];
  Integer pos = 0;
  // Parts are read at fixed widths whatever the field definitions say.
  const auto part = [&](Integer Ofs, Integer Width, bool Wide) {
    const auto at = [&](Integer I) -> char16_t {
      return Wide ? static_cast<char16_t>(GetU16(Buffer + Ofs + 2 * I)) : static_cast<char16_t>(Buffer[Ofs + I]);
    };
    bool blank = true;
    for (Integer i = 0; i < Width && blank; ++i) blank = at(i) == u' ';
    if (blank) return;
    if (pos > 0 && pos < kResult) out[pos++] = u' ';
    Integer lastNonBlank = pos;
    for (Integer i = 0; i < Width && pos < kResult; ++i) {
      out[pos++] = at(i);
      if (out[pos - 1] != u' ') lastNonBlank = pos;
    }
    pos = lastNonBlank;  // trailing blanks dropped, leading ones kept
  };
  part(TitleOfs, 10, false);
  part(FirstOfs, 20, true);
  part(MiddleOfs, 20, true);
  part(LastOfs, 20, true);
  part(SuffixOfs, 10, false);
  for (; pos < kResult; ++pos) out[pos] = u' ';
  for (Integer i = 0; i < kResult; ++i) {
    Buffer[Offset + 2 * i] = static_cast<Byte>(out[i] & 0xFF);
    Buffer[Offset + 2 * i + 1] = static_cast<Byte>(out[i] >> 8);
  }
}

TzvMemoHasRecurrenceCalc::TzvMemoHasRecurrenceCalc(TzvFieldDefs& FieldDefs) : TzvCalc(FieldDefs) {
  TypeOfs = BindField(FieldDefs, u"MemoType", zvString);
  CountOfs = BindField(FieldDefs, u"RecurCount", zvInt);
  InactiveOfs = BindField(FieldDefs, u"Inactive", zvBool);
}

void TzvMemoHasRecurrenceCalc::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  Buffer[Offset] = Buffer[TypeOfs] == 'R' && GetU16(Buffer + CountOfs) != 0 && Buffer[InactiveOfs] == 0 ? 1 : 0;
}

// ---- Inventory ------------------------------------------------------------------------------------

TzvUnitCostCalc::TzvUnitCostCalc(TzvFieldDefs& FieldDefs) : TzvCalcReal(FieldDefs) {
  OpeningValueOfs = BindField(FieldDefs, u"OpeningStockValue");
  MovementValueOfs = BindField(FieldDefs, u"MovementValue");
  RevaluationOfs = BindField(FieldDefs, u"RevaluationValue");
  OpeningOfs = BindField(FieldDefs, u"OpeningStock");
  MovementOfs = BindField(FieldDefs, u"MovementQuantity");
}

double TzvUnitCostCalc::EvalReal(const Byte* Buffer) {
  const double value = RoundAmount((ReadReal(Buffer, OpeningValueOfs) + ReadReal(Buffer, MovementValueOfs)) +
                                   ReadReal(Buffer, RevaluationOfs));
  const double quantity = RoundQuantity(ReadReal(Buffer, OpeningOfs) + ReadReal(Buffer, MovementOfs));
  const double cost = RoundCost(SafeDivide(value, quantity));
  return cost < 0 ? 0.0 : cost;
}

TzvLatestCostBsCalc::TzvLatestCostBsCalc(TzvFieldDefs& FieldDefs) : TzvCalcReal(FieldDefs) {
  CostOfs = BindField(FieldDefs, u"SupplierCostBs");
  DiscountOfs = BindField(FieldDefs, u"SupplierDiscount");
  AdditionalOfs = BindField(FieldDefs, u"AdditionalCostBs");
}

double TzvLatestCostBsCalc::EvalReal(const Byte* Buffer) {
  return ApplyDiscount(ReadReal(Buffer, CostOfs), ReadReal(Buffer, DiscountOfs)) + ReadReal(Buffer, AdditionalOfs);
}

TzvIsTrackedCalc::TzvIsTrackedCalc(TzvFieldDefs& FieldDefs) : TzvCalc(FieldDefs) {
  SerialOfs = BindField(FieldDefs, u"SerialTracked", zvString);
  LotOfs = BindField(FieldDefs, u"LotTracked", zvBool);
}

void TzvIsTrackedCalc::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  Buffer[Offset] = Buffer[SerialOfs] != 'N' || Buffer[LotOfs] != 0 ? 1 : 0;
}

TzvSerialAvailableCalc::TzvSerialAvailableCalc(TzvFieldDefs& FieldDefs) : TzvCalc(FieldDefs) {
  InStockOfs = BindField(FieldDefs, u"QuantityInStock", zvTiny);
  AllocatedOfs = BindField(FieldDefs, u"QuantityAllocated", zvTiny);
}

void TzvSerialAvailableCalc::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  const int q = static_cast<int8_t>(Buffer[InStockOfs]) - static_cast<int8_t>(Buffer[AllocatedOfs]);
  if (q < -128 || q > 127) throw ERangeError();  // fails the read of this record
  Buffer[Offset] = static_cast<Byte>(static_cast<int8_t>(q));
}

TzvLineGrossBaseCalc::TzvLineGrossBaseCalc(TzvFieldDefs& FieldDefs, const char16_t* Amount, const char16_t* Tax)
    : TzvCalcReal(FieldDefs) {
  AmountOfs = BindField(FieldDefs, Amount);
  TaxOfs = BindField(FieldDefs, Tax);
  RateOfs = BindField(FieldDefs, u"ExchangeRate");
}

double TzvLineGrossBaseCalc::EvalReal(const Byte* Buffer) {
  const double rate = ReadReal(Buffer, RateOfs);
  // a rate that is zero at the amount decimals counts as none
  if (AmountEqual(rate, 0)) return 0.0;
  return RoundAmount(RoundAmount(ReadReal(Buffer, AmountOfs) + ReadReal(Buffer, TaxOfs)) / rate);
}

TzvSafeRatioCalc::TzvSafeRatioCalc(TzvFieldDefs& FieldDefs, const char16_t* Dividend, const char16_t* Divisor)
    : TzvCalcReal(FieldDefs) {
  DividendOfs = BindField(FieldDefs, Dividend);
  DivisorOfs = BindField(FieldDefs, Divisor);
}

double TzvSafeRatioCalc::EvalReal(const Byte* Buffer) {
  return SafeDivide(ReadReal(Buffer, DividendOfs), ReadReal(Buffer, DivisorOfs));
}

// ---- Job costing and fixed assets ---------------------------------------------------------------

TzvJCWipCalc::TzvJCWipCalc(TzvFieldDefs& FieldDefs, const char16_t* Cost, const char16_t* Recovered)
    : TzvCalcReal(FieldDefs) {
  CostOfs = BindField(FieldDefs, Cost);
  RecoveredOfs = BindField(FieldDefs, Recovered);
}

double TzvJCWipCalc::EvalReal(const Byte* Buffer) {
  const double wip = RoundAmount(ReadReal(Buffer, CostOfs) - ReadReal(Buffer, RecoveredOfs));
  return AmountLess(wip, 0) ? 0.0 : wip;
}

TzvUninvoicedCalc::TzvUninvoicedCalc(TzvFieldDefs& FieldDefs) : TzvCalcReal(FieldDefs) {
  FullyInvoicedOfs = BindField(FieldDefs, u"FullyInvoiced", zvBool);
  QuantityOfs = BindField(FieldDefs, u"TransactionQuantity");
  InvoicedOfs = BindField(FieldDefs, u"InvoicedQuantity");
  PendingOfs = BindField(FieldDefs, u"PendingInvoicedQuantity");
}

double TzvUninvoicedCalc::UninvoicedQuantity(const Byte* Buffer) const {
  if (Buffer[FullyInvoicedOfs] != 0) return 0.0;
  return (ReadReal(Buffer, QuantityOfs) - ReadReal(Buffer, InvoicedOfs)) - ReadReal(Buffer, PendingOfs);
}

double TzvUninvoicedQuantityCalc::EvalReal(const Byte* Buffer) { return UninvoicedQuantity(Buffer); }

TzvUninvoicedSellCalc::TzvUninvoicedSellCalc(TzvFieldDefs& FieldDefs, const char16_t* SellPrice)
    : TzvUninvoicedCalc(FieldDefs) {
  DiscountOfs = BindField(FieldDefs, u"ApprovalInvoiceDiscountPercentage");
  PriceOfs = BindField(FieldDefs, SellPrice);
}

double TzvUninvoicedSellCalc::EvalReal(const Byte* Buffer) {
  return ApplyDiscount(UninvoicedQuantity(Buffer) * ReadReal(Buffer, PriceOfs), ReadReal(Buffer, DiscountOfs));
}

TzvUninvoicedCostCalc::TzvUninvoicedCostCalc(TzvFieldDefs& FieldDefs) : TzvUninvoicedCalc(FieldDefs) {
  CostOfs = BindField(FieldDefs, u"ApprovalInvoiceCostPrice");
}

double TzvUninvoicedCostCalc::EvalReal(const Byte* Buffer) {
  return UninvoicedQuantity(Buffer) * ReadReal(Buffer, CostOfs);
}

TzvFAAssetStatusCalc::TzvFAAssetStatusCalc(TzvFieldDefs& FieldDefs) : TzvCalc(FieldDefs) {
  AssetOfs = BindField(FieldDefs, u"AssetValue");
  DepreciationOfs = BindField(FieldDefs, u"DepreciationValue");
  CostToDateOfs = BindField(FieldDefs, u"CostToDate");
  ResidualOfs = BindField(FieldDefs, u"ResidualValue");
  DepreciableOfs = BindField(FieldDefs, u"DepreciableValue");
}

void TzvFAAssetStatusCalc::Evaluate(Byte* Buffer, Integer Offset) {
  TzvCalc::Evaluate(Buffer, Offset);
  const double asset = ReadReal(Buffer, AssetOfs);
  const double depreciation = ReadReal(Buffer, DepreciationOfs);
  const double residual = ReadReal(Buffer, ResidualOfs);
  char status;
  if (AmountEqual(asset, 0))
    status = AmountEqual(depreciation, 0) && !AmountEqual(ReadReal(Buffer, CostToDateOfs), 0) ? 'P' : 'N';
  else if (!AmountGreater(asset - depreciation, residual))
    status = 'F';
  else if (!AmountEqual(depreciation, 0) && AmountGreater(ReadReal(Buffer, DepreciableOfs), residual))
    status = 'D';
  else
    status = AmountEqual(depreciation, 0) ? 'A' : 'N';
  Buffer[Offset] = static_cast<Byte>(status);
}

}  // namespace ledgora
