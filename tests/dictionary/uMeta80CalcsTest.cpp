#include "uMeta80Calcs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DateTime.h"
#include "DBTypes.h"
#include "Exception.h"
#include "Strings.h"
#include "uDateUtils.h"
#include "uDomains.h"
#include "ZvFileFormat.h"
#include "ZvMetaData.h"
#include "ZvMetaRegistration.h"

namespace ledgora {
namespace {

struct Src {
  const char16_t* Name;
  TzvFieldType Type = zvReal;
  SmallInt Size = 0;
};

struct Val {
  const char16_t* Field;
  double Num = 0;
  const char16_t* Text = nullptr;  // for text fields
};

// An in-memory record of a table with the named calculated fields of an edition attached as
// the table engine attaches them: in declaration order, after the stored fields.
class TRecord {
 public:
  TRecord(const char16_t* Release, const String& Table, const std::vector<Src>& Fields,
          const std::vector<String>& Calcs) {
    for (const Src& f : Fields)
      new TzvFieldDef(&FDefs, f.Name, f.Name, f.Type, String(), f.Size, 0, 0, zvData, {}, {}, String(), "");
    FDefs.CalcOffsets(0);
    const TzvCalcClassList* list = TzvMetaDataList::FindManager(Release, true).Calcs.Find(Table);
    if (!list) throw Exception(u"no calculated fields for " + Table);
    for (const TzvCalcClassDef* c : *list)
      if (std::find(Calcs.begin(), Calcs.end(), c->FFieldName) != Calcs.end())
        FCalcs.push_back(TzvCalcDef::CreateCalc(&FDefs, *c));
    if (FCalcs.size() != Calcs.size()) throw Exception(u"a calculated field is not declared for " + Table);
    FBuffer.assign(FDefs.FDefSize, 0);
    // an initialised record holds blanks in its text fields
    for (const Src& f : Fields)
      if (f.Type == zvString || f.Type == zvUString) Set({f.Name});
  }

  void Set(const Val& V) {
    const TzvFieldDef* d = FDefs.FieldByName(V.Field);
    Byte* p = FBuffer.data() + d->FOffset;
    switch (d->FDataType) {
      case zvReal: std::memcpy(p, &V.Num, 8); break;
      case zvInt: PutU16(p, static_cast<Word>(static_cast<SmallInt>(V.Num))); break;
      case zvLong:
      case zvDate: PutI32(p, static_cast<Integer>(V.Num)); break;
      case zvBool:
      case zvTiny: *p = static_cast<Byte>(static_cast<int8_t>(V.Num)); break;
      case zvString:
      case zvUString: {
        const String text = V.Text ? V.Text : u"";
        for (Integer i = 0; i < d->FSize; ++i) {
          const char16_t c = i < static_cast<Integer>(text.size()) ? text[i] : u' ';
          if (d->FDataType == zvString)
            p[i] = static_cast<Byte>(c);
          else
            PutU16(p + 2 * i, c);
        }
        break;
      }
      default: FAIL() << "type";
    }
  }

  // As the engine does on every read: the calculated area cleared, then each calculation in order.
  void Evaluate() {
    const Integer start = FCalcs.front()->FOffset;
    std::memset(FBuffer.data() + start, 0, FBuffer.size() - start);
    for (TzvCalcDef* c : FCalcs) c->Evaluate(FBuffer.data());
  }

  void Check(const Val& V) const {
    SCOPED_TRACE(StringToUTF8(V.Field));
    const TzvFieldDef* d = FDefs.FieldByName(V.Field);
    const Byte* p = FBuffer.data() + d->FOffset;
    switch (d->FDataType) {
      case zvReal: {
        double x;
        std::memcpy(&x, p, 8);
        EXPECT_NEAR(x, V.Num, 1e-9);
        break;
      }
      case zvLong:
      case zvDate: EXPECT_EQ(GetI32(p), static_cast<Integer>(V.Num)); break;
      case zvBool: EXPECT_EQ(*p != 0, V.Num != 0); break;
      case zvTiny: EXPECT_EQ(static_cast<int8_t>(*p), static_cast<int>(V.Num)); break;
      case zvString: EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), d->FSize), StringToUTF8(V.Text)); break;
      case zvUString: {
        String s;
        for (Integer i = 0; i < d->FSize; ++i) s.push_back(static_cast<char16_t>(GetU16(p + 2 * i)));
        EXPECT_EQ(StringToUTF8(s), StringToUTF8(V.Text));
        break;
      }
      default: FAIL() << "type";
    }
  }

  TzvFieldDefs FDefs;
  std::vector<TzvCalcDef*> FCalcs;
  std::vector<Byte> FBuffer;
};

struct CalcCase {
  const char* Name;
  const char16_t* Release;
  const char16_t* Table;
  std::vector<Src> Fields;
  std::vector<String> Calcs;
  std::vector<Val> In;
  std::vector<Val> Out;
};

Integer Day(Word Y, Word M, Word D) { return DateToDayNumber(EncodeDate(Y, M, D)); }

class Meta80Calcs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterDataDictionary(); }
  void SetUp() override {
    DomainDecimals[dmAmount] = 2;
    DomainDecimals[dmCostPrice] = 2;
    DomainDecimals[dmSellPrice] = 2;
    DomainDecimals[dmQuantity] = 2;
  }
  void TearDown() override { ResetDomainSettings(); }

  static void Run(const std::vector<CalcCase>& Cases) {
    for (const CalcCase& c : Cases) {
      SCOPED_TRACE(c.Name);
      TRecord r(c.Release, c.Table, c.Fields, c.Calcs);
      for (const Val& v : c.In) r.Set(v);
      r.Evaluate();
      for (const Val& v : c.Out) r.Check(v);
    }
  }
};

const std::vector<Src> kStock = {{u"NonDiminishing", zvBool}, {u"QuantityInStock"},    {u"QuantityAllocated"},
                                 {u"StocktakeVariance"},      {u"QuantityOnOrder"},    {u"QuantityOnBackOrder"},
                                 {u"QuantityShipped"},        {u"QuantityCommitted"},  {u"QuantityInProduction"},
                                 {u"QuantityReturned"},       {u"QuantityTransferIn"}, {u"QuantityTransferOut"},
                                 {u"MinimumQuantity"},        {u"MaximumQuantity"}};
const std::vector<String> kStockCalcs = {u"QuantityAvailable", u"QuantityTheoretical", u"QuantityRecReorder"};

const char16_t* const Q = u"080Q";
const char16_t* const H = u"080H";

TEST_F(Meta80Calcs, LedgersAndGeneral) {
  const std::vector<Src> tran = {{u"TransactionAmount"},   {u"GstIncluded"},         {u"TransactionAmountBs"},
                                 {u"GstIncludedBs"},       {u"TransactionType", zvString, 1},
                                 {u"ChargesAmount"},       {u"ChargesAmountBs"}};
  const std::vector<String> sales = {u"ExclusiveAmount", u"ExclusiveAmountBs", u"SalesValue", u"SalesValueBs"};
  const std::vector<Src> days = {{u"NumberOfInvoicesPaid", zvLong}, {u"TotalDaysToPay", zvLong}};
  const std::vector<Src> paid = {{u"DateFullyPaid", zvDate}, {u"TransactionDate", zvDate}};
  const std::vector<Src> name = {{u"Title", zvString, 10},     {u"FirstName", zvUString, 20},
                                 {u"MiddleName", zvUString, 20}, {u"LastName", zvUString, 20},
                                 {u"Suffix", zvString, 10}};
  const std::vector<Src> memo = {{u"MemoType", zvString, 1}, {u"RecurCount", zvInt}, {u"Inactive", zvBool}};
  const std::vector<Src> cbbal = {{u"PeriodOpeningBalanceBs"}, {u"DepositActivityBs"}, {u"WithdrawalActivityBs"},
                                  {u"VariationRealisedBs"},    {u"VariationUnrealisedBs"}};
  const std::vector<Src> bal = {{u"Budget"},     {u"BudgetBs"},   {u"Balance3"},   {u"Balance2"},   {u"Balance1"},
                                {u"Balance0"},   {u"Balance3Bs"}, {u"Balance2Bs"}, {u"Balance1Bs"}, {u"Balance0Bs"}};
  const std::vector<String> balCalcs = {u"PeriodClosingBalance", u"PeriodClosingBalanceBs",
                                        u"PeriodClosingExchangeRate"};
  const String blank84(84, u' ');
  const String drAnnLee = u"Dr Ann Lee" + String(74, u' ');
  const String spaced = u"  Ann" + String(79, u' ');
  Run({
      {"half away from zero", Q, u"ARTRAN", tran, {u"ExclusiveAmount"}, {{u"TransactionAmount", 10.125}},
       {{u"ExclusiveAmount", 10.13}}},
      {"negative half away from zero", Q, u"ARTRAN", tran, {u"ExclusiveAmount"}, {{u"TransactionAmount", -10.125}},
       {{u"ExclusiveAmount", -10.13}}},
      {"sales value of an invoice", Q, u"ARTRAN", tran, sales,
       {{u"TransactionType", 0, u"I"}, {u"TransactionAmount", 115}, {u"GstIncluded", 15}, {u"ChargesAmount", 15}},
       {{u"ExclusiveAmount", 100}, {u"SalesValue", 85}}},
      {"sales value of a payment", Q, u"ARTRAN", tran, sales,
       {{u"TransactionType", 0, u"P"}, {u"TransactionAmount", 115}, {u"ChargesAmount", 15}},
       {{u"SalesValue", 0}, {u"SalesValueBs", 0}}},
      {"average days 10 over 3", Q, u"ARCUST", days, {u"AverageDaysToPay"},
       {{u"NumberOfInvoicesPaid", 3}, {u"TotalDaysToPay", 10}}, {{u"AverageDaysToPay", 3.3}}},
      {"average days 7 over 2", Q, u"APCRED", days, {u"AverageDaysToPay"},
       {{u"NumberOfInvoicesPaid", 2}, {u"TotalDaysToPay", 7}}, {{u"AverageDaysToPay", 3.5}}},
      {"average days without invoices", Q, u"ARCUST", days, {u"AverageDaysToPay"}, {{u"TotalDaysToPay", 7}},
       {{u"AverageDaysToPay", 0}}},
      {"paid 12 days later", Q, u"ARTRAN", paid, {u"DaysToPay"},
       {{u"TransactionDate", double(Day(2024, 1, 20))}, {u"DateFullyPaid", double(Day(2024, 2, 1))}},
       {{u"DaysToPay", 12}}},
      {"paid on the day", Q, u"APTRAN", paid, {u"DaysToPay"},
       {{u"TransactionDate", double(Day(2024, 1, 20))}, {u"DateFullyPaid", double(Day(2024, 1, 20))}},
       {{u"DaysToPay", 0}}},
      {"paid before", Q, u"APTRAN", paid, {u"DaysToPay"},
       {{u"TransactionDate", double(Day(2024, 1, 20))}, {u"DateFullyPaid", double(Day(2024, 1, 2))}},
       {{u"DaysToPay", 0}}},
      {"not paid", Q, u"ARTRAN", paid, {u"DaysToPay"}, {{u"TransactionDate", double(Day(2024, 1, 20))}},
       {{u"DaysToPay", 0}}},
      {"return for 31 March", Q, u"GSRTHD", {{u"EndDate", zvDate}}, {u"ReturnDate"},
       {{u"EndDate", double(Day(2024, 3, 31))}}, {{u"ReturnDate", double(Day(2024, 3, 31))}}},
      {"return for 6 April", Q, u"GSRTHD", {{u"EndDate", zvDate}}, {u"ReturnDate"},
       {{u"EndDate", double(Day(2024, 4, 6))}}, {{u"ReturnDate", double(Day(2024, 3, 31))}}},
      {"return for 7 April", Q, u"GSRTHD", {{u"EndDate", zvDate}}, {u"ReturnDate"},
       {{u"EndDate", double(Day(2024, 4, 7))}}, {{u"ReturnDate", double(Day(2024, 4, 30))}}},
      {"return for 3 January", Q, u"GSRTHD", {{u"EndDate", zvDate}}, {u"ReturnDate"},
       {{u"EndDate", double(Day(2024, 1, 3))}}, {{u"ReturnDate", double(Day(2023, 12, 31))}}},
      {"return for 20 December", Q, u"GSRTHD", {{u"EndDate", zvDate}}, {u"ReturnDate"},
       {{u"EndDate", double(Day(2023, 12, 20))}}, {{u"ReturnDate", double(Day(2023, 12, 31))}}},
      {"return without an end date", Q, u"GSRTHD", {{u"EndDate", zvDate}}, {u"ReturnDate"}, {}, {{u"ReturnDate", 0}}},
      {"full name", Q, u"ARCONTCT", name, {u"FullName"},
       {{u"Title", 0, u"Dr"}, {u"FirstName", 0, u"Ann"}, {u"LastName", 0, u"Lee"}}, {{u"FullName", 0, drAnnLee.c_str()}}},
      {"full name keeps leading blanks", Q, u"COCONTCT", name, {u"FullName"}, {{u"FirstName", 0, u"  Ann"}},
       {{u"FullName", 0, spaced.c_str()}}},
      {"full name of blank parts", Q, u"APCONTCT", name, {u"FullName"}, {}, {{u"FullName", 0, blank84.c_str()}}},
      {"GST type of income", Q, u"ARANL", {{u"AccountClass", zvString, 1}}, {u"GSTType"},
       {{u"AccountClass", 0, u"I"}}, {{u"GSTType", 0, u"A"}}},
      {"GST type of expense", Q, u"APANL", {{u"AccountClass", zvString, 1}}, {u"GSTType"},
       {{u"AccountClass", 0, u"E"}}, {{u"GSTType", 0, u"B"}}},
      {"GST type of a blank class", Q, u"CBANL", {{u"AccountClass", zvString, 1}}, {u"GSTType"}, {},
       {{u"GSTType", 0, u"B"}}},
      {"GST type of lower-case i", Q, u"CBANL", {{u"AccountClass", zvString, 1}}, {u"GSTType"},
       {{u"AccountClass", 0, u"i"}}, {{u"GSTType", 0, u"B"}}},
      {"open item creditor", Q, u"APCRED", {{u"AutoAllocate", zvString, 1}}, {u"AccountType"},
       {{u"AutoAllocate", 0, u"N"}}, {{u"AccountType", 0, u"O"}}},
      {"balance forward creditor", Q, u"APCRED", {{u"AutoAllocate", zvString, 1}}, {u"AccountType"},
       {{u"AutoAllocate", 0, u"Y"}}, {{u"AccountType", 0, u"B"}}},
      {"blank auto allocate", Q, u"APCRED", {{u"AutoAllocate", zvString, 1}}, {u"AccountType"}, {},
       {{u"AccountType", 0, u"B"}}},
      {"recurring memo", Q, u"ARMEMO", memo, {u"HasRecurrence"}, {{u"MemoType", 0, u"R"}, {u"RecurCount", 2}},
       {{u"HasRecurrence", 1}}},
      {"recurring memo without a count", Q, u"GLMEMO", memo, {u"HasRecurrence"}, {{u"MemoType", 0, u"R"}},
       {{u"HasRecurrence", 0}}},
      {"inactive recurring memo", Q, u"POMEMO", memo, {u"HasRecurrence"},
       {{u"MemoType", 0, u"R"}, {u"RecurCount", 2}, {u"Inactive", 1}}, {{u"HasRecurrence", 0}}},
      {"reconciled", Q, u"GLTRAN", {{u"PeriodReconciled", zvInt}}, {u"Reconciled"}, {{u"PeriodReconciled", -3}},
       {{u"Reconciled", 1}}},
      {"cash book closing adds the variation after rounding", Q, u"CBBAL", cbbal,
       {u"VariationActivityBs", u"PeriodClosingBalanceBs"},
       {{u"PeriodOpeningBalanceBs", 1.004}, {u"VariationRealisedBs", 0.123}},
       {{u"VariationActivityBs", 0.12}, {u"PeriodClosingBalanceBs", 1.12}}},
      {"closing rate without a base balance", Q, u"ARBAL", bal, balCalcs, {{u"Balance1", 50}},
       {{u"PeriodClosingBalance", 50}, {u"PeriodClosingExchangeRate", 0}}},
      {"closing rate", Q, u"APBAL", bal, balCalcs, {{u"Balance1", 50}, {u"Balance1Bs", 25}},
       {{u"PeriodClosingExchangeRate", 2}}},
  });
}

TEST_F(Meta80Calcs, InventorySalesAndPurchasing) {
  const std::vector<Src> icbal = {{u"InwardsQuantity"},   {u"OutwardsQuantity"}, {u"InwardsValue"},
                                  {u"OutwardsValue"},     {u"OpeningStockValue"}, {u"RevaluationValue"},
                                  {u"OpeningStock"}};
  const std::vector<String> unit = {u"MovementQuantity", u"MovementValue", u"UnitCost"};
  const std::vector<Src> poline = {{u"CostPrice"}, {u"DiscountPercentage"}, {u"QuantityOrdered"}};
  const std::vector<Src> inline_ = {{u"ExclusiveCost"},  {u"ExclusiveAmount"},    {u"UOMCostPrice"},
                                    {u"UOMSellingPrice"}, {u"DiscountPercentage"}};
  const std::vector<Src> inhead = {{u"ExclusiveAmount"}, {u"GstAmount"},        {u"Charge1Amount"},
                                   {u"Charge2Amount"},   {u"Charge3Amount"},    {u"RoundingAmount"},
                                   {u"Charge1GstAmount"}, {u"ExchangeRate"}};
  const std::vector<Src> tracked = {{u"SerialTracked", zvString, 1}, {u"LotTracked", zvBool}};
  Run({
      {"unit cost without stock", Q, u"ICBAL", icbal, unit, {{u"OpeningStockValue", 100}}, {{u"UnitCost", 0}}},
      {"unit cost of a negative value", Q, u"ICBAL", icbal, unit, {{u"OpeningStockValue", -100}, {u"OpeningStock", 4}},
       {{u"UnitCost", 0}}},
      {"unit cost 1000 over 3", Q, u"ICBAL", icbal, unit,
       {{u"OpeningStockValue", 400}, {u"InwardsValue", 600}, {u"InwardsQuantity", 3}},
       {{u"MovementQuantity", 3}, {u"MovementValue", 600}, {u"UnitCost", 333.33}}},
      {"reorder below the minimum", Q, u"ICPROD", kStock, kStockCalcs,
       {{u"QuantityInStock", 5}, {u"MinimumQuantity", 10}, {u"MaximumQuantity", 50}},
       {{u"QuantityTheoretical", 5}, {u"QuantityRecReorder", 45}}},
      {"reorder at the minimum", Q, u"ICPROD", kStock, kStockCalcs,
       {{u"QuantityInStock", 10}, {u"MinimumQuantity", 10}, {u"MaximumQuantity", 50}}, {{u"QuantityRecReorder", 0}}},
      {"reorder with a maximum below", Q, u"ICPROD", kStock, kStockCalcs,
       {{u"QuantityInStock", 5}, {u"MinimumQuantity", 10}, {u"MaximumQuantity", 3}}, {{u"QuantityRecReorder", 0}}},
      {"non-diminishing product", Q, u"ICPROD", kStock, kStockCalcs,
       {{u"NonDiminishing", 1}, {u"QuantityInStock", 5}, {u"QuantityOnOrder", 7}, {u"MinimumQuantity", 10},
        {u"MaximumQuantity", 50}},
       {{u"QuantityAvailable", 0}, {u"QuantityTheoretical", 0}, {u"QuantityRecReorder", 0}}},
      {"effective cost of 3", Q, u"POLINE", poline, {u"EffectiveCostPrice"},
       {{u"CostPrice", 10}, {u"DiscountPercentage", 10}, {u"QuantityOrdered", 3}}, {{u"EffectiveCostPrice", 9}}},
      {"effective cost of none", Q, u"POLINE", poline, {u"EffectiveCostPrice"},
       {{u"CostPrice", 10}, {u"DiscountPercentage", 10}}, {{u"EffectiveCostPrice", 9}}},
      {"effective cost without discount", Q, u"POLINE", poline, {u"EffectiveCostPrice"},
       {{u"CostPrice", 10}, {u"QuantityOrdered", 3}}, {{u"EffectiveCostPrice", 10}}},
      {"effective cost is never rounded", Q, u"POLINE", poline, {u"EffectiveCostPrice"},
       {{u"CostPrice", 10.0004}}, {{u"EffectiveCostPrice", 10.0004}}},
      {"margin 80 on 100", Q, u"INLINE", inline_, {u"MarginPercentage"},
       {{u"ExclusiveCost", 80}, {u"ExclusiveAmount", 100}}, {{u"MarginPercentage", 20}}},
      {"margin on a negative amount", Q, u"OELINE", inline_, {u"MarginPercentage"},
       {{u"ExclusiveCost", 80}, {u"ExclusiveAmount", -100}}, {{u"MarginPercentage", 0}}},
      {"margin on nothing", Q, u"INLINE", inline_, {u"MarginPercentage"}, {{u"ExclusiveCost", 80}},
       {{u"MarginPercentage", 0}}},
      {"markup", Q, u"INLINE", inline_, {u"MarkupPercentage"}, {{u"UOMCostPrice", 80}, {u"UOMSellingPrice", 100}},
       {{u"MarkupPercentage", 25}}},
      {"markup after discount", Q, u"OELINE", inline_, {u"MarkupPercentage"},
       {{u"UOMCostPrice", 80}, {u"UOMSellingPrice", 100}, {u"DiscountPercentage", 10}}, {{u"MarkupPercentage", 12.5}}},
      {"gross adds the rounding amount after rounding", Q, u"INHEAD", inhead, {u"GrossAmount"},
       {{u"ExclusiveAmount", 10.004}, {u"RoundingAmount", 0.001}}, {{u"GrossAmount", 10.001}}},
      {"inclusive charge at rate 0", Q, u"INHEAD", inhead, {u"InclusiveCharge1AmountBs"},
       {{u"Charge1Amount", 10}, {u"Charge1GstAmount", 1.5}}, {{u"InclusiveCharge1AmountBs", 0}}},
      {"inclusive charge at a rate zero at two places", Q, u"OEHEAD", inhead, {u"InclusiveCharge1AmountBs"},
       {{u"Charge1Amount", 10}, {u"Charge1GstAmount", 1.5}, {u"ExchangeRate", 0.005}}, {{u"InclusiveCharge1AmountBs", 0}}},
      {"inclusive charge at rate 0.5", Q, u"INHEAD", inhead, {u"InclusiveCharge1AmountBs"},
       {{u"Charge1Amount", 10}, {u"Charge1GstAmount", 1.5}, {u"ExchangeRate", 0.5}}, {{u"InclusiveCharge1AmountBs", 23}}},
      {"invoiced units of a zero multiplier", Q, u"OELINE", {{u"QuantityInvoiced"}, {u"UOMMultiplier"}},
       {u"UOMQuantityInvoiced"}, {{u"QuantityInvoiced", 6}}, {{u"UOMQuantityInvoiced", 0}}},
      {"serial available", Q, u"ICTRKSRL", {{u"QuantityInStock", zvTiny}, {u"QuantityAllocated", zvTiny}},
       {u"QuantityAvailable"}, {{u"QuantityInStock", 1}, {u"QuantityAllocated", 1}}, {{u"QuantityAvailable", 0}}},
      {"tracked with a blank serial flag", Q, u"ICPROD", tracked, {u"IsTracked"}, {}, {{u"IsTracked", 1}}},
      {"not tracked", Q, u"ICPROD", tracked, {u"IsTracked"}, {{u"SerialTracked", 0, u"N"}}, {{u"IsTracked", 0}}},
      {"lot tracked", Q, u"ICPROD", tracked, {u"IsTracked"}, {{u"SerialTracked", 0, u"N"}, {u"LotTracked", 1}},
       {{u"IsTracked", 1}}},
  });
}

TEST_F(Meta80Calcs, JobsAndAssets) {
  const std::vector<Src> jcbal = {
      {u"OpeningWorkInProgressCost"}, {u"MovementWorkInProgressCost"}, {u"OpeningWorkInProgressRecovered"},
      {u"MovementWorkInProgressRecovered"}};
  const std::vector<String> wip = {u"ClosingWorkInProgressCost", u"ClosingWorkInProgressRecovered",
                                   u"OpeningWorkInProgress", u"ClosingWorkInProgress", u"MovementWorkInProgress"};
  const std::vector<Src> jctran = {{u"FullyInvoiced", zvBool},          {u"TransactionQuantity"},
                                   {u"InvoicedQuantity"},               {u"PendingInvoicedQuantity"},
                                   {u"ApprovalInvoiceDiscountPercentage"}, {u"ApprovalInvoiceSellPrice"},
                                   {u"ApprovalInvoiceSellPriceBs"},     {u"ApprovalInvoiceCostPrice"}};
  const std::vector<String> uninvoiced = {u"UninvoicedQuantity", u"UninvoicedSell", u"UninvoicedSellBs",
                                          u"UninvoicedCost"};
  const std::vector<Src> value = {{u"AssetValue"}, {u"DepreciationValue"}, {u"CostToDate"}, {u"ResidualValue"},
                                  {u"DepreciableValue"}};
  const std::vector<Src> fabal = {{u"OpeningDepreciableValue"}, {u"AdjustmentActivity"}, {u"AssetActivity"},
                                  {u"OpeningCostToDate"},       {u"AdditionActivity"},   {u"WritebackActivity"}};
  const std::vector<Src> ext = {{u"ExtendedCost"}, {u"ExtendedSellBs"}};
  Run({
      {"work in progress over-recovered", Q, u"JCJOB", {{u"WorkInProgressCost"}, {u"WorkInProgressRecovered"}},
       {u"WorkInProgress"}, {{u"WorkInProgressCost", 100}, {u"WorkInProgressRecovered", 120}},
       {{u"WorkInProgress", 0}}},
      {"work in progress", Q, u"JCJOB", {{u"WorkInProgressCost"}, {u"WorkInProgressRecovered"}}, {u"WorkInProgress"},
       {{u"WorkInProgressCost", 100}, {u"WorkInProgressRecovered", 40}}, {{u"WorkInProgress", 60}}},
      {"opening and closing work in progress", Q, u"JCBAL", jcbal, wip,
       {{u"OpeningWorkInProgressCost", 10}, {u"MovementWorkInProgressCost", 40},
        {u"OpeningWorkInProgressRecovered", 30}, {u"MovementWorkInProgressRecovered", -30}},
       {{u"OpeningWorkInProgress", 0}, {u"ClosingWorkInProgress", 50}, {u"MovementWorkInProgress", 50}}},
      {"fully invoiced", Q, u"JCTRAN", jctran, uninvoiced,
       {{u"FullyInvoiced", 1}, {u"TransactionQuantity", 4}, {u"ApprovalInvoiceSellPrice", 25},
        {u"ApprovalInvoiceCostPrice", 10}},
       {{u"UninvoicedQuantity", 0}, {u"UninvoicedSell", 0}, {u"UninvoicedSellBs", 0}, {u"UninvoicedCost", 0}}},
      {"four units uninvoiced", Q, u"JCTRAN", jctran, uninvoiced,
       {{u"TransactionQuantity", 6}, {u"InvoicedQuantity", 1}, {u"PendingInvoicedQuantity", 1},
        {u"ApprovalInvoiceSellPrice", 25}, {u"ApprovalInvoiceDiscountPercentage", 10},
        {u"ApprovalInvoiceCostPrice", 2.5}},
       {{u"UninvoicedQuantity", 4}, {u"UninvoicedSell", 90}, {u"UninvoicedCost", 10}}},
      {"pending margin", Q, u"JCPEND", ext, {u"MarginPercentage"}, {{u"ExtendedCost", 50}, {u"ExtendedSellBs", 40}},
       {{u"MarginPercentage", -25}}},
      {"asset status of nothing", Q, u"FAVALUE", value, {u"AssetStatus"}, {}, {{u"AssetStatus", 0, u"N"}}},
      {"disposed asset", Q, u"FAVALUE", value, {u"AssetStatus"}, {{u"CostToDate", 500}}, {{u"AssetStatus", 0, u"P"}}},
      {"added asset", Q, u"FAVALUE", value, {u"AssetStatus"}, {{u"AssetValue", 1000}, {u"ResidualValue", 100}},
       {{u"AssetStatus", 0, u"A"}}},
      {"depreciating asset", Q, u"FAVALUE", value, {u"AssetStatus"},
       {{u"AssetValue", 1000}, {u"DepreciationValue", 200}, {u"ResidualValue", 100}, {u"DepreciableValue", 900}},
       {{u"AssetStatus", 0, u"D"}}},
      {"fully depreciated asset", Q, u"FAVALUE", value, {u"AssetStatus"},
       {{u"AssetValue", 1000}, {u"DepreciationValue", 900}, {u"ResidualValue", 100}}, {{u"AssetStatus", 0, u"F"}}},
      {"pending asset", Q, u"FAVALUE", value, {u"AssetStatus"},
       {{u"AssetValue", 1000}, {u"DepreciationValue", 200}, {u"ResidualValue", 100}, {u"DepreciableValue", 100}},
       {{u"AssetStatus", 0, u"N"}}},
      {"closing depreciable and cost to date", Q, u"FABAL", fabal,
       {u"ClosingCostToDate", u"ClosingDepreciableValue"},
       {{u"OpeningDepreciableValue", 100}, {u"AdjustmentActivity", 10}, {u"AssetActivity", 5},
        {u"OpeningCostToDate", 100}, {u"AdditionActivity", 20}, {u"WritebackActivity", 7}},
       {{u"ClosingDepreciableValue", 115}, {u"ClosingCostToDate", 113}}},
  });
}

// With stock in transit, the editions' stock figures differ as their formulas say: the first
// edition counts transfers out against availability and transfers in towards the theoretical
// quantity; the second has no transfer quantities.
TEST_F(Meta80Calcs, EditionsDifferWithTransfers) {
  const std::vector<Val> stock = {{u"QuantityInStock", 10}, {u"QuantityAllocated", 2}, {u"QuantityTransferOut", 3},
                                  {u"QuantityTransferIn", 4}, {u"MinimumQuantity", 9}, {u"MaximumQuantity", 20}};
  const std::vector<Val> trackStock(stock.begin(), stock.begin() + 4);
  std::vector<String> firstCalcs = kStockCalcs;
  firstCalcs.push_back(u"QuantityInTransit");
  const std::vector<Src> track = {{u"QuantityInStock"}, {u"QuantityAllocated"}, {u"QuantityTransferIn"},
                                  {u"QuantityTransferOut"}};
  Run({
      {"second edition product", Q, u"ICPROD", kStock, kStockCalcs, stock,
       {{u"QuantityAvailable", 8}, {u"QuantityTheoretical", 8}, {u"QuantityRecReorder", 12}}},
      {"first edition product", H, u"ICPROD", kStock, firstCalcs, stock,
       {{u"QuantityAvailable", 5}, {u"QuantityTheoretical", 9}, {u"QuantityRecReorder", 0}, {u"QuantityInTransit", 1}}},
      {"first edition location", H, u"ICQTY", kStock, firstCalcs, stock,
       {{u"QuantityAvailable", 5}, {u"QuantityTheoretical", 9}, {u"QuantityInTransit", 1}}},
      {"second edition tracked quantity", Q, u"ICTRKQTY", track, {u"QuantityAvailable"}, trackStock,
       {{u"QuantityAvailable", 8}}},
      {"first edition tracked quantity", H, u"ICTRKUNS", track, {u"QuantityAvailable", u"QuantityInTransit"},
       trackStock,
       {{u"QuantityAvailable", 5}, {u"QuantityInTransit", 1}}},
  });
}

TEST_F(Meta80Calcs, Failures) {
  // a serial quantity that does not fit a signed byte fails the read
  TRecord serial(Q, u"ICTRKSRL", {{u"QuantityInStock", zvTiny}, {u"QuantityAllocated", zvTiny}},
                 {u"QuantityAvailable"});
  serial.Set({u"QuantityInStock", 100});
  serial.Set({u"QuantityAllocated", -100});
  EXPECT_THROW(serial.Evaluate(), ERangeError);
  // a missing source stops the open with the database error; a source of another type is an
  // assertion failure
  try {
    TRecord missing(Q, u"JCJOB", {{u"WorkInProgressCost"}}, {u"WorkInProgress"});
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "Field 'WorkInProgressRecovered' not found");
  }
  EXPECT_THROW(TRecord(Q, u"JCJOB", {{u"WorkInProgressCost"}, {u"WorkInProgressRecovered", zvLong}},
                       {u"WorkInProgress"}),
               EAssertionFailed);
  // the base-currency balance totals bind the currency balances first: both sets are needed
  EXPECT_THROW(TRecord(Q, u"ARCUST", {{u"Balance3Bs"}, {u"Balance2Bs"}, {u"Balance1Bs"}, {u"BalanceCurrentBs"}},
                       {u"BalanceTotalExclFutureBs"}),
               EDatabaseError);
  // the second edition has no transit figures
  EXPECT_THROW(TRecord(Q, u"ICTRKQTY", {{u"QuantityTransferIn"}, {u"QuantityTransferOut"}}, {u"QuantityInTransit"}),
               Exception);
}

}  // namespace
}  // namespace ledgora
