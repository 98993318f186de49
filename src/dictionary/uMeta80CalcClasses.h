// Internal: the calculation classes with behaviour of their own, shared by the second
// edition's class table and the first edition's. Sources are bound in the constructors.
#pragma once

#include "uMeta80Calcs.h"

namespace ledgora {

class TzvTotal3210FFxCalc : public TzvTotal3210Calc {
 public:
  explicit TzvTotal3210FFxCalc(TzvFieldDefs& FieldDefs);
  double EvalReal(const Byte* Buffer) override;
  Integer FutureOfs;
};

class TzvTotal3210BsCalc : public TzvTotal3210Calc {
 public:
  explicit TzvTotal3210BsCalc(TzvFieldDefs& FieldDefs);
};

class TzvTotal3210FBsCalc : public TzvTotal3210BsCalc {
 public:
  explicit TzvTotal3210FBsCalc(TzvFieldDefs& FieldDefs);
  double EvalReal(const Byte* Buffer) override;
  Integer FutureOfs;
};

class TzvAverageDaysToPayCalc : public TzvCalcReal {
 public:
  explicit TzvAverageDaysToPayCalc(TzvFieldDefs& FieldDefs);
  double EvalReal(const Byte* Buffer) override;
  Integer InvoicesOfs, DaysOfs;
};

// A one-character result from a one-character code field.
class TzvCodeCalc : public TzvCalc {
 public:
  TzvCodeCalc(TzvFieldDefs& FieldDefs, const char16_t* FieldName);
  Integer CodeOfs;
};

class TzvAPCredAccountTypeCalc : public TzvCodeCalc {
 public:
  explicit TzvAPCredAccountTypeCalc(TzvFieldDefs& FieldDefs) : TzvCodeCalc(FieldDefs, u"AutoAllocate") {}
  void Evaluate(Byte* Buffer, Integer Offset) override;
};

class TzvGSTType : public TzvCodeCalc {
 public:
  explicit TzvGSTType(TzvFieldDefs& FieldDefs) : TzvCodeCalc(FieldDefs, u"AccountClass") {}
  void Evaluate(Byte* Buffer, Integer Offset) override;
};

class TzvTranSalesValueCalc : public TzvCalcReal {
 public:
  TzvTranSalesValueCalc(TzvFieldDefs& FieldDefs, const char16_t* Exclusive, const char16_t* Charges);
  double EvalReal(const Byte* Buffer) override;
  Integer TypeOfs, ExclusiveOfs, ChargesOfs;
};

class TzvDaysToPayCalc : public TzvCalc {
 public:
  explicit TzvDaysToPayCalc(TzvFieldDefs& FieldDefs);
  void Evaluate(Byte* Buffer, Integer Offset) override;
  Integer PaidOfs, DateOfs;
};

class TzvGLReconciled : public TzvCalc {
 public:
  explicit TzvGLReconciled(TzvFieldDefs& FieldDefs);
  void Evaluate(Byte* Buffer, Integer Offset) override;
  Integer PeriodOfs;
};

class TzvTaxReturnDateCalc : public TzvCalc {
 public:
  explicit TzvTaxReturnDateCalc(TzvFieldDefs& FieldDefs);
  void Evaluate(Byte* Buffer, Integer Offset) override;
  Integer EndDateOfs;
};

class TzvFullNameCalc : public TzvCalc {
 public:
  explicit TzvFullNameCalc(TzvFieldDefs& FieldDefs);
  void Evaluate(Byte* Buffer, Integer Offset) override;
  Integer TitleOfs, FirstOfs, MiddleOfs, LastOfs, SuffixOfs;
};

class TzvMemoHasRecurrenceCalc : public TzvCalc {
 public:
  explicit TzvMemoHasRecurrenceCalc(TzvFieldDefs& FieldDefs);
  void Evaluate(Byte* Buffer, Integer Offset) override;
  Integer TypeOfs, CountOfs, InactiveOfs;
};

class TzvUnitCostCalc : public TzvCalcReal {
 public:
  explicit TzvUnitCostCalc(TzvFieldDefs& FieldDefs);
  double EvalReal(const Byte* Buffer) override;
  Integer OpeningValueOfs, MovementValueOfs, RevaluationOfs, OpeningOfs, MovementOfs;
};

class TzvLatestCostBsCalc : public TzvCalcReal {
 public:
  explicit TzvLatestCostBsCalc(TzvFieldDefs& FieldDefs);
  double EvalReal(const Byte* Buffer) override;
  Integer CostOfs, DiscountOfs, AdditionalOfs;
};

class TzvIsTrackedCalc : public TzvCalc {
 public:
  explicit TzvIsTrackedCalc(TzvFieldDefs& FieldDefs);
  void Evaluate(Byte* Buffer, Integer Offset) override;
  Integer SerialOfs, LotOfs;
};

class TzvSerialAvailableCalc : public TzvCalc {
 public:
  explicit TzvSerialAvailableCalc(TzvFieldDefs& FieldDefs);
  // ERangeError when the difference does not fit a signed byte.
  void Evaluate(Byte* Buffer, Integer Offset) override;
  Integer InStockOfs, AllocatedOfs;
};

class TzvLineGrossBaseCalc : public TzvCalcReal {
 public:
  TzvLineGrossBaseCalc(TzvFieldDefs& FieldDefs, const char16_t* Amount, const char16_t* Tax);
  double EvalReal(const Byte* Buffer) override;
  Integer AmountOfs, TaxOfs, RateOfs;
};

// SafeDivide of two real fields, unrounded.
class TzvSafeRatioCalc : public TzvCalcReal {
 public:
  TzvSafeRatioCalc(TzvFieldDefs& FieldDefs, const char16_t* Dividend, const char16_t* Divisor);
  double EvalReal(const Byte* Buffer) override;
  Integer DividendOfs, DivisorOfs;
};

// A rate: the foreign-currency value over the base-currency value.
class TzvExchangeRateCalc : public TzvSafeRatioCalc {
 public:
  using TzvSafeRatioCalc::TzvSafeRatioCalc;
};

class TzvJCWipCalc : public TzvCalcReal {
 public:
  TzvJCWipCalc(TzvFieldDefs& FieldDefs, const char16_t* Cost, const char16_t* Recovered);
  double EvalReal(const Byte* Buffer) override;
  Integer CostOfs, RecoveredOfs;
};

class TzvUninvoicedCalc : public TzvCalcReal {
 public:
  explicit TzvUninvoicedCalc(TzvFieldDefs& FieldDefs);
  double UninvoicedQuantity(const Byte* Buffer) const;
  Integer FullyInvoicedOfs, QuantityOfs, InvoicedOfs, PendingOfs;
};

class TzvUninvoicedQuantityCalc : public TzvUninvoicedCalc {
 public:
  using TzvUninvoicedCalc::TzvUninvoicedCalc;
  double EvalReal(const Byte* Buffer) override;
};

class TzvUninvoicedSellCalc : public TzvUninvoicedCalc {
 public:
  TzvUninvoicedSellCalc(TzvFieldDefs& FieldDefs, const char16_t* SellPrice);
  double EvalReal(const Byte* Buffer) override;
  Integer DiscountOfs, PriceOfs;
};

class TzvUninvoicedCostCalc : public TzvUninvoicedCalc {
 public:
  explicit TzvUninvoicedCostCalc(TzvFieldDefs& FieldDefs);
  double EvalReal(const Byte* Buffer) override;
  Integer CostOfs;
};

class TzvFAAssetStatusCalc : public TzvCalc {
 public:
  explicit TzvFAAssetStatusCalc(TzvFieldDefs& FieldDefs);
  void Evaluate(Byte* Buffer, Integer Offset) override;
  Integer AssetOfs, DepreciationOfs, CostToDateOfs, ResidualOfs, DepreciableOfs;
};

// The class table entries both editions declare alike (every class but the stock figures).
extern const TzvCalcClass Meta80SharedCalcClasses[];
extern const size_t Meta80SharedCalcClassCount;
// The entry of that class name in a table, nil when none.
const TzvCalcClass* FindCalcClass(const TzvCalcClass* Table, size_t Count, const char16_t* Name);
// An edition's class of that name: its own table first, then the shared classes.
const TzvCalcClass* FindEditionCalcClass(const TzvCalcClass* Own, size_t Count, const char16_t* Name);

}  // namespace ledgora
