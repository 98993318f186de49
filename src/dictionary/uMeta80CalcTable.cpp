// The calculation classes both editions declare alike, by class name: the term lists of the
// summing members and the constructors of the others. The stock figures, whose formulas differ
// between the editions, are in each edition's own table.
#include "uMeta80CalcClasses.h"

namespace ledgora {

namespace {

using D = TzvFieldDefs&;

TzvCalc* Sum(D Defs, std::initializer_list<TzvTerm> Terms, TzvRounding Rounding,
             std::initializer_list<TzvTerm> After = {}) {
  return new TzvSumCalc(Defs, Terms, Rounding, After);
}

TzvCalc* Margin(D Defs, const char16_t* Cost, const char16_t* Sell) {
  auto* c = new TzvMarginCalc(Defs);
  c->CostOfs = BindField(Defs, Cost);
  c->SellOfs = BindField(Defs, Sell);
  return c;
}

TzvCalc* Markup(D Defs, const char16_t* Cost, const char16_t* Sell, const char16_t* Discount) {
  auto* c = new TzvMarkupCalc(Defs);
  c->CostOfs = BindField(Defs, Cost);
  c->SellOfs = BindField(Defs, Sell);
  if (Discount) c->DiscOfs = BindField(Defs, Discount);
  return c;
}

TzvCalc* Effective(D Defs, const char16_t* Cost, const char16_t* Discount, const char16_t* Quantity) {
  auto* c = new TzvEffectivePriceCalc(Defs);
  c->CostOfs = BindField(Defs, Cost);
  c->DiscOfs = BindField(Defs, Discount);
  if (Quantity) c->QuantityOfs = BindField(Defs, Quantity);
  return c;
}

template <typename T>
TzvCalc* New(D Defs) {
  return new T(Defs);
}

constexpr int P = 1, M = -1;  // the sign of a term

}  // namespace

const TzvCalcClass Meta80SharedCalcClasses[] = {
    // customers and creditors
    {u"TzvTotal3210FxCalc", New<TzvTotal3210Calc>},
    {u"TzvTotal3210FFxCalc", New<TzvTotal3210FFxCalc>},
    {u"TzvTotal3210BsCalc", New<TzvTotal3210BsCalc>},
    {u"TzvTotal3210FBsCalc", New<TzvTotal3210FBsCalc>},
    {u"TzvAPCredAccountTypeCalc", New<TzvAPCredAccountTypeCalc>},
    {u"TzvAverageDaysToPayCalc", New<TzvAverageDaysToPayCalc>},
    // transactions and allocations
    {u"TzvTranExclusiveAmountFxCalc", [](D d) { return Sum(d, {{u"TransactionAmount", P}, {u"GstIncluded", M}}, rdAmount); }},
    {u"TzvTranExclusiveAmountBsCalc",
     [](D d) { return Sum(d, {{u"TransactionAmountBs", P}, {u"GstIncludedBs", M}}, rdAmount); }},
    {u"TzvTranVariationBsCalc",
     [](D d) { return Sum(d, {{u"VariationRealisedBs", P}, {u"VariationUnrealisedBs", P}}, rdNone); }},
    {u"TzvTranSalesValueFxCalc",
     [](D d) -> TzvCalc* { return new TzvTranSalesValueCalc(d, u"ExclusiveAmount", u"ChargesAmount"); }},
    {u"TzvTranSalesValueBsCalc",
     [](D d) -> TzvCalc* { return new TzvTranSalesValueCalc(d, u"ExclusiveAmountBs", u"ChargesAmountBs"); }},
    {u"TzvTranNetAmountFxCalc",
     [](D d) { return Sum(d, {{u"TransactionAmount", P}, {u"TransactionDiscount", M}}, rdAmount); }},
    {u"TzvTranNetAmountBsCalc",
     [](D d) { return Sum(d, {{u"TransactionAmountBs", P}, {u"TransactionDiscountBs", M}}, rdAmount); }},
    {u"TzvAllocVariationBsCalc", [](D d) { return Sum(d, {{u"CreditAmountBs", P}, {u"DebitAmountBs", M}}, rdNone); }},
    {u"TzvDaysToPayCalc", New<TzvDaysToPayCalc>},
    // cash book, analysis and balances
    {u"TzvPeriodActivityFxCalc",
     [](D d) { return Sum(d, {{u"DepositActivity", P}, {u"WithdrawalActivity", P}}, rdAmount); }},
    {u"TzvPeriodActivityBsCalc",
     [](D d) { return Sum(d, {{u"DepositActivityBs", P}, {u"WithdrawalActivityBs", P}}, rdAmount); }},
    {u"TzvCBVariationActivityBsCalc",
     [](D d) { return Sum(d, {{u"VariationRealisedBs", P}, {u"VariationUnrealisedBs", P}}, rdAmount); }},
    {u"TzvCBPeriodClosingBalanceFxCalc",
     [](D d) {
       return Sum(d, {{u"PeriodOpeningBalance", P}, {u"DepositActivity", P}, {u"WithdrawalActivity", P}}, rdAmount);
     }},
    {u"TzvCBPeriodClosingBalanceBsCalc",
     [](D d) {
       return Sum(d, {{u"PeriodOpeningBalanceBs", P}, {u"DepositActivityBs", P}, {u"WithdrawalActivityBs", P}},
                  rdAmount, {{u"VariationActivityBs", P}});
     }},
    {u"TzvAnlPeriodClosingBalanceCalc",
     [](D d) { return Sum(d, {{u"PeriodOpeningBalance", P}, {u"PeriodActivity", P}}, rdAmount); }},
    {u"TzvTransactionAmountExclChargesFxCalc",
     [](D d) { return Sum(d, {{u"TransactionAmount", P}, {u"BankCharges", P}}, rdAmount); }},
    {u"TzvBudgetExchangeRateCalc",
     [](D d) -> TzvCalc* { return new TzvExchangeRateCalc(d, u"Budget", u"BudgetBs"); }},
    {u"TzvPeriodClosingBalanceFxCalc",
     [](D d) {
       return Sum(d, {{u"Balance3", P}, {u"Balance2", P}, {u"Balance1", P}, {u"Balance0", P}}, rdAmount);
     }},
    {u"TzvPeriodClosingBalanceBsCalc",
     [](D d) {
       return Sum(d, {{u"Balance3Bs", P}, {u"Balance2Bs", P}, {u"Balance1Bs", P}, {u"Balance0Bs", P}}, rdAmount);
     }},
    {u"TzvPeriodClosingBalanceExchangeRateCalc",
     [](D d) -> TzvCalc* { return new TzvExchangeRateCalc(d, u"PeriodClosingBalance", u"PeriodClosingBalanceBs"); }},
    {u"TzvGSTType", New<TzvGSTType>},
    // general ledger, tax returns, contacts and memos
    {u"TzvGLBudBalBudgetCalc", [](D d) { return Sum(d, {{u"BudgetOpening", P}, {u"BudgetActivity", P}}, rdAmount); }},
    {u"TzvGLReconciled", New<TzvGLReconciled>},
    {u"TzvTaxReturnDateCalc", New<TzvTaxReturnDateCalc>},
    {u"TzvFullNameCalc", New<TzvFullNameCalc>},
    {u"TzvMemoHasRecurrenceCalc", New<TzvMemoHasRecurrenceCalc>},
    // inventory balances, costs and stock
    {u"TzvMovementQuantityCalc",
     [](D d) { return Sum(d, {{u"InwardsQuantity", P}, {u"OutwardsQuantity", M}}, rdQuantity); }},
    {u"TzvMovementValueCalc", [](D d) { return Sum(d, {{u"InwardsValue", P}, {u"OutwardsValue", M}}, rdAmount); }},
    {u"TzvClosingStockValCalc",
     [](D d) {
       return Sum(d, {{u"OpeningStockValue", P}, {u"MovementValue", P}, {u"RevaluationValue", P}}, rdAmount);
     }},
    {u"TzvClosingStockQtyCalc",
     [](D d) { return Sum(d, {{u"OpeningStock", P}, {u"MovementQuantity", P}}, rdQuantity); }},
    {u"TzvUnitCostCalc", New<TzvUnitCostCalc>},
    {u"TzvSalesAndUsageQuantityCalc",
     [](D d) { return Sum(d, {{u"SalesQuantity", P}, {u"UsageQuantity", P}}, rdQuantity); }},
    {u"TzvLatestCostBsCalc", New<TzvLatestCostBsCalc>},
    {u"TzvClosingPTDCalc",
     [](D d) {
       return Sum(d,
                  {{u"OpeningStockPeriodToDate", P}, {u"SalesQuantityPeriodToDate", M}, {u"ReceiptsPeriodToDate", P},
                   {u"UsagePeriodToDate", M}, {u"ManufacturedPeriodToDate", P}, {u"AdjustmentsPeriodToDate", P},
                   {u"NonDiminishingPeriodToDate", P}},
                  rdQuantity);
     }},
    {u"TzvClosingYTDCalc",
     [](D d) {
       return Sum(d,
                  {{u"OpeningStockYearToDate", P}, {u"SalesQuantityYearToDate", M}, {u"ReceiptsYearToDate", P},
                   {u"UsageYearToDate", M}, {u"ManufacturedYearToDate", P}, {u"AdjustmentsYearToDate", P},
                   {u"NonDiminishingYearToDate", P}},
                  rdQuantity);
     }},
    {u"TzvMarginPTDCalc", [](D d) { return Margin(d, u"CostOfSalesPeriodToDate", u"SalesValuePeriodToDate"); }},
    {u"TzvMarginYTDCalc", [](D d) { return Margin(d, u"CostOfSalesYearToDate", u"SalesValueYearToDate"); }},
    {u"TzvIsTrackedCalc", New<TzvIsTrackedCalc>},
    {u"TzvSerialAvailableCalc", New<TzvSerialAvailableCalc>},
    {u"TzvQuantityExpectedCalc",
     [](D d) { return Sum(d, {{u"QuantityExpectedOpening", P}, {u"QuantityExpectedMovement", P}}, rdQuantity); }},
    {u"TzvQuantityVarianceCalc",
     [](D d) { return Sum(d, {{u"QuantityCounted", P}, {u"QuantityExpected", M}}, rdQuantity); }},
    // invoice and order heads
    {u"TzvChargesFxCalc",
     [](D d) { return Sum(d, {{u"Charge1Amount", P}, {u"Charge2Amount", P}, {u"Charge3Amount", P}}, rdAmount); }},
    {u"TzvChargesBsCalc",
     [](D d) {
       return Sum(d, {{u"Charge1AmountBs", P}, {u"Charge2AmountBs", P}, {u"Charge3AmountBs", P}}, rdAmount);
     }},
    {u"TzvOIGrossFxCalc",
     [](D d) {
       return Sum(d,
                  {{u"ExclusiveAmount", P}, {u"GstAmount", P}, {u"Charge1Amount", P}, {u"Charge2Amount", P},
                   {u"Charge3Amount", P}},
                  rdAmount, {{u"RoundingAmount", P}});
     }},
    {u"TzvOIGrossBsCalc",
     [](D d) {
       return Sum(d,
                  {{u"ExclusiveAmountBs", P}, {u"GstAmountBs", P}, {u"Charge1AmountBs", P}, {u"Charge2AmountBs", P},
                   {u"Charge3AmountBs", P}},
                  rdAmount, {{u"RoundingAmountBs", P}});
     }},
    {u"TzvOEGrossAmountOrderedFxCalc",
     [](D d) {
       return Sum(d,
                  {{u"ExclusiveAmountOrdered", P}, {u"GstAmountOrdered", P}, {u"Charge1Amount", P},
                   {u"Charge2Amount", P}, {u"Charge3Amount", P}},
                  rdAmount);
     }},
    {u"TzvOEGrossAmountOrderedBsCalc",
     [](D d) {
       return Sum(d,
                  {{u"ExclusiveAmountOrderedBs", P}, {u"GstAmountOrderedBs", P}, {u"Charge1AmountBs", P},
                   {u"Charge2AmountBs", P}, {u"Charge3AmountBs", P}},
                  rdAmount);
     }},
    {u"TzvOEOriginalAmountOrderedFxCalc",
     [](D d) { return Sum(d, {{u"ExclusiveAmountOrdered", P}, {u"ExclusiveAmountInvoiced", P}}, rdAmount); }},
    {u"TzvOEOriginalAmountOrderedBsCalc",
     [](D d) { return Sum(d, {{u"ExclusiveAmountOrderedBs", P}, {u"ExclusiveAmountInvoicedBs", P}}, rdAmount); }},
    {u"TzvMarginExclCalc", [](D d) { return Margin(d, u"ExclusiveCost", u"ExclusiveAmount"); }},
    {u"TzvMarginExclBsCalc", [](D d) { return Margin(d, u"ExclusiveCostBs", u"ExclusiveAmountBs"); }},
    {u"TzvOICharge1GrossFxCalc",
     [](D d) { return Sum(d, {{u"Charge1Amount", P}, {u"Charge1GstAmount", P}}, rdAmount); }},
    {u"TzvOICharge2GrossFxCalc",
     [](D d) { return Sum(d, {{u"Charge2Amount", P}, {u"Charge2GstAmount", P}}, rdAmount); }},
    {u"TzvOICharge3GrossFxCalc",
     [](D d) { return Sum(d, {{u"Charge3Amount", P}, {u"Charge3GstAmount", P}}, rdAmount); }},
    {u"TzvOICharge1GrossBsCalc",
     [](D d) -> TzvCalc* { return new TzvLineGrossBaseCalc(d, u"Charge1Amount", u"Charge1GstAmount"); }},
    {u"TzvOICharge2GrossBsCalc",
     [](D d) -> TzvCalc* { return new TzvLineGrossBaseCalc(d, u"Charge2Amount", u"Charge2GstAmount"); }},
    {u"TzvOICharge3GrossBsCalc",
     [](D d) -> TzvCalc* { return new TzvLineGrossBaseCalc(d, u"Charge3Amount", u"Charge3GstAmount"); }},
    // invoice and order lines
    {u"TzvMarginExclOrderedCalc",
     [](D d) { return Margin(d, u"ExclusiveCostOrderedBs", u"ExclusiveAmountOrderedBs"); }},
    {u"TzvPriceMarkupCalc",
     [](D d) { return Markup(d, u"UOMCostPrice", u"UOMSellingPrice", u"DiscountPercentage"); }},
    {u"TzvUOMQuantityInvoicedCalc",
     [](D d) -> TzvCalc* { return new TzvSafeRatioCalc(d, u"QuantityInvoiced", u"UOMMultiplier"); }},
    {u"TzvOILineGrossFxCalc", [](D d) { return Sum(d, {{u"ExclusiveAmount", P}, {u"GstAmount", P}}, rdAmount); }},
    {u"TzvOILineGrossBsCalc",
     [](D d) { return Sum(d, {{u"ExclusiveAmountBs", P}, {u"GstAmountBs", P}}, rdAmount); }},
    // purchasing
    {u"TzvPOEffectiveCostPriceCalc",
     [](D d) { return Effective(d, u"CostPrice", u"DiscountPercentage", u"QuantityOrdered"); }},
    {u"TzvPOEffectiveCostPriceBsCalc",
     [](D d) { return Effective(d, u"CostPriceBs", u"DiscountPercentage", u"QuantityOrdered"); }},
    {u"TzvPOEffectiveUOMCostPriceCalc",
     [](D d) { return Effective(d, u"UOMCostPrice", u"DiscountPercentage", u"QuantityOrdered"); }},
    {u"TzvPOEffectiveUOMCostPriceBsCalc",
     [](D d) { return Effective(d, u"UOMCostPriceBs", u"DiscountPercentage", u"QuantityOrdered"); }},
    {u"TzvAPEffectiveCostPriceCalc",
     [](D d) { return Effective(d, u"CostPrice", u"DiscountPercentage", u"Quantity"); }},
    {u"TzvAPEffectiveUOMCostPriceCalc",
     [](D d) { return Effective(d, u"UOMCostPrice", u"DiscountPercentage", u"Quantity"); }},
    {u"TzvICSupplierEffectiveCostPriceCalc",
     [](D d) { return Effective(d, u"SupplierCost", u"SupplierDiscount", nullptr); }},
    {u"TzvICSupplierEffectiveStandardCostPriceCalc",
     [](D d) { return Effective(d, u"SupplierStandardCost", u"SupplierStandardDiscount", nullptr); }},
    {u"TzvQuoteGrossFxCalc", [](D d) { return Sum(d, {{u"OrderedAmount", P}, {u"OrderedGst", P}}, rdAmount); }},
    {u"TzvQuoteGrossBsCalc", [](D d) { return Sum(d, {{u"OrderedAmountBs", P}, {u"OrderedGstBs", P}}, rdAmount); }},
    {u"TzvShipmentGrossFxCalc", [](D d) { return Sum(d, {{u"ShipmentAmount", P}, {u"ShipmentGst", P}}, rdAmount); }},
    {u"TzvShipmentGrossBsCalc",
     [](D d) { return Sum(d, {{u"ShipmentAmountBs", P}, {u"ShipmentGstBs", P}}, rdAmount); }},
    {u"TzvTotalAdditionalCostBsCalc",
     [](D d) {
       return Sum(d,
                  {{u"ApportionCostAmountBs", P}, {u"ApportionQuantityAmountBs", P}, {u"ApportionVolumeAmountBs", P},
                   {u"ApportionWeightAmountBs", P}, {u"ApportionManualAmountBs", P}},
                  rdAmount);
     }},
    // job costing
    {u"TzvMarginExtCalc", [](D d) { return Margin(d, u"ExtendedCost", u"ExtendedSellBs"); }},
    {u"TzvUnitPriceMarkupCalc",
     [](D d) { return Markup(d, u"UOMUnitCostPrice", u"UOMUnitSellPrice", u"DiscountPercentage"); }},
    {u"TzvMarkupExtCalc", [](D d) { return Markup(d, u"ExtendedCost", u"ExtendedSellBs", nullptr); }},
    {u"TzvJCClosingActualCostCalc",
     [](D d) { return Sum(d, {{u"OpeningActualCost", P}, {u"MovementActualCost", P}}, rdAmount); }},
    {u"TzvJCClosingInvoiceCostCalc",
     [](D d) { return Sum(d, {{u"OpeningInvoicedCost", P}, {u"MovementInvoicedCost", P}}, rdAmount); }},
    {u"TzvJCClosingInvoiceAmountFxCalc",
     [](D d) { return Sum(d, {{u"OpeningInvoicedAmount", P}, {u"MovementInvoicedAmount", P}}, rdAmount); }},
    {u"TzvJCClosingInvoiceAmountBsCalc",
     [](D d) { return Sum(d, {{u"OpeningInvoicedAmountBs", P}, {u"MovementInvoicedAmountBs", P}}, rdAmount); }},
    {u"TzvJCClosingWorkInProgressCostCalc",
     [](D d) { return Sum(d, {{u"OpeningWorkInProgressCost", P}, {u"MovementWorkInProgressCost", P}}, rdAmount); }},
    {u"TzvJCClosingWorkInProgressRecoveredCalc",
     [](D d) {
       return Sum(d, {{u"OpeningWorkInProgressRecovered", P}, {u"MovementWorkInProgressRecovered", P}}, rdAmount);
     }},
    {u"TzvJCClosingTransferredToGLCalc",
     [](D d) { return Sum(d, {{u"OpeningTransferredToGL", P}, {u"MovementTransferredToGL", P}}, rdAmount); }},
    {u"TzvJCOpeningWorkInProgressCalc",
     [](D d) -> TzvCalc* {
       return new TzvJCWipCalc(d, u"OpeningWorkInProgressCost", u"OpeningWorkInProgressRecovered");
     }},
    {u"TzvJCClosingWorkInProgressCalc",
     [](D d) -> TzvCalc* {
       return new TzvJCWipCalc(d, u"ClosingWorkInProgressCost", u"ClosingWorkInProgressRecovered");
     }},
    {u"TzvJCMovementWorkInProgressCalc",
     [](D d) { return Sum(d, {{u"ClosingWorkInProgress", P}, {u"OpeningWorkInProgress", M}}, rdAmount); }},
    {u"TzvJCWorkInProgressCalc",
     [](D d) -> TzvCalc* { return new TzvJCWipCalc(d, u"WorkInProgressCost", u"WorkInProgressRecovered"); }},
    {u"TzvUninvoicedQuantityCalc", New<TzvUninvoicedQuantityCalc>},
    {u"TzvUninvoicedSellFxCalc",
     [](D d) -> TzvCalc* { return new TzvUninvoicedSellCalc(d, u"ApprovalInvoiceSellPrice"); }},
    {u"TzvUninvoicedSellBsCalc",
     [](D d) -> TzvCalc* { return new TzvUninvoicedSellCalc(d, u"ApprovalInvoiceSellPriceBs"); }},
    {u"TzvUninvoicedCostCalc", New<TzvUninvoicedCostCalc>},
    // fixed assets
    {u"TzvFABalOpeningBookValueCalc",
     [](D d) { return Sum(d, {{u"OpeningAssetValue", P}, {u"OpeningDepreciationValue", M}}, rdAmount); }},
    {u"TzvFABalClosingCostToDateCalc",
     [](D d) {
       return Sum(d, {{u"OpeningCostToDate", P}, {u"AdditionActivity", P}, {u"WritebackActivity", M}}, rdAmount);
     }},
    {u"TzvFABalClosingRevaluationValueCalc",
     [](D d) { return Sum(d, {{u"OpeningRevaluationValue", P}, {u"RevaluationActivity", P}}, rdAmount); }},
    {u"TzvFABalClosingDepreciationToDateCalc",
     [](D d) {
       return Sum(d, {{u"OpeningDepreciationToDate", P}, {u"ExpenseActivity", P}, {u"WritebackActivity", M}},
                  rdAmount);
     }},
    {u"TzvFABalClosingRealisedValueCalc",
     [](D d) { return Sum(d, {{u"OpeningRealisedValue", P}, {u"RealisedActivity", P}}, rdAmount); }},
    {u"TzvFABalClosingGainLossValueCalc",
     [](D d) { return Sum(d, {{u"OpeningGainLossValue", P}, {u"GainLossActivity", P}}, rdAmount); }},
    {u"TzvFABalClosingRecoveredValueCalc",
     [](D d) { return Sum(d, {{u"OpeningRecoveredValue", P}, {u"RecoveredActivity", P}}, rdAmount); }},
    {u"TzvFABalClosingDisposalValueCalc",
     [](D d) { return Sum(d, {{u"OpeningDisposalValue", P}, {u"DisposalActivity", P}}, rdAmount); }},
    {u"TzvFABalClosingBookValueCalc",
     [](D d) {
       return Sum(d,
                  {{u"OpeningAssetValue", P}, {u"OpeningDepreciationValue", M}, {u"AssetActivity", P},
                   {u"DepreciationActivity", M}},
                  rdAmount);
     }},
    {u"TzvFABalClosingAssetValueCalc",
     [](D d) { return Sum(d, {{u"OpeningAssetValue", P}, {u"AssetActivity", P}}, rdAmount); }},
    {u"TzvFABalClosingDepreciationValueCalc",
     [](D d) { return Sum(d, {{u"OpeningDepreciationValue", P}, {u"DepreciationActivity", P}}, rdAmount); }},
    {u"TzvFABalClosingDepreciableValueCalc",
     [](D d) {
       return Sum(d, {{u"OpeningDepreciableValue", P}, {u"AdjustmentActivity", P}, {u"AssetActivity", P}}, rdAmount);
     }},
    {u"TzvFAValueBookValueCalc",
     [](D d) { return Sum(d, {{u"AssetValue", P}, {u"DepreciationValue", M}}, rdAmount); }},
    {u"TzvFAAssetStatusCalc", New<TzvFAAssetStatusCalc>},
};

const size_t Meta80SharedCalcClassCount = std::size(Meta80SharedCalcClasses);

const TzvCalcClass* FindCalcClass(const TzvCalcClass* Table, size_t Count, const char16_t* Name) {
  const StringView name(Name);
  for (size_t i = 0; i < Count; ++i)
    if (name == Table[i].Name) return &Table[i];
  return nullptr;
}

const TzvCalcClass* FindEditionCalcClass(const TzvCalcClass* Own, size_t Count, const char16_t* Name) {
  if (const TzvCalcClass* c = FindCalcClass(Own, Count, Name)) return c;
  return FindCalcClass(Meta80SharedCalcClasses, Meta80SharedCalcClassCount, Name);
}

}  // namespace ledgora
