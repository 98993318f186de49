// The calculation classes both editions share: the signed-sum member and the stock figures,
// whose first-edition form also counts stock transfers.
#include "uMeta80Calcs.h"

#include <cstring>

#include "Exception.h"
#include "uDomains.h"
#include "uMathUtils.h"

namespace ledgora {

Integer BindField(TzvFieldDefs& FieldDefs, const char16_t* Name, TzvFieldType DataType) {
  return TzvCalc::FieldOffset(FieldDefs, Name, DataType, true);
}

double ReadReal(const Byte* Buffer, Integer Offset) {
  double d;
  std::memcpy(&d, Buffer + Offset, 8);  // stored little-endian, as this platform is
  return d;
}

void WriteReal(Byte* Buffer, Integer Offset, double Value) { std::memcpy(Buffer + Offset, &Value, 8); }

// ---- TzvSumCalc -----------------------------------------------------------------------------

TzvSumCalc::TzvSumCalc(TzvFieldDefs& FieldDefs, std::initializer_list<TzvTerm> Terms, TzvRounding Rounding,
                       std::initializer_list<TzvTerm> After)
    : TzvCalcReal(FieldDefs), FRounding(Rounding) {
  if (Terms.size() + After.size() > kMaxTerms) throw EAssertionFailed();
  for (const TzvTerm& t : Terms) {
    FOffsets[FCount] = BindField(FieldDefs, t.Field);
    FSigns[FCount++] = t.Sign;
  }
  FRounded = FCount;
  for (const TzvTerm& t : After) {
    FOffsets[FCount] = BindField(FieldDefs, t.Field);
    FSigns[FCount++] = t.Sign;
  }
}

double TzvSumCalc::Round(double X) {
  switch (FRounding) {
    case rdAmount: return RoundAmount(X);
    case rdCostPrice: return RoundCost(X);
    case rdQuantity: return RoundQuantity(X);
    case rdNone: break;
  }
  return X;
}

double TzvSumCalc::Sum(const Byte* Buffer, Integer From, Integer To) const {
  double sum = 0;
  for (Integer i = From; i < To; ++i) {
    const double v = ReadReal(Buffer, FOffsets[i]);
    // the first term starts the sum as read: 0 + -0.0 would lose the sign of a negative zero
    if (i == From)
      sum = FSigns[i] < 0 ? -v : v;
    else
      sum = FSigns[i] < 0 ? sum - v : sum + v;
  }
  return sum;
}

double TzvSumCalc::EvalReal(const Byte* Buffer) {
  double result = Round(Sum(Buffer, 0, FRounded));
  for (Integer i = FRounded; i < FCount; ++i) {
    const double v = ReadReal(Buffer, FOffsets[i]);
    result = FSigns[i] < 0 ? result - v : result + v;
  }
  return result;
}

// ---- Stock figures ------------------------------------------------------------------------------

TzvStockCalc::TzvStockCalc(TzvFieldDefs& FieldDefs, bool Transfers) : TzvCalcReal(FieldDefs), FTransfers(Transfers) {
  FNonDiminishingOfs = BindField(FieldDefs, u"NonDiminishing", zvBool);
  FInStockOfs = BindField(FieldDefs, u"QuantityInStock");
  FAllocatedOfs = BindField(FieldDefs, u"QuantityAllocated");
  FVarianceOfs = BindField(FieldDefs, u"StocktakeVariance");
  FOnOrderOfs = BindField(FieldDefs, u"QuantityOnOrder");
  FBackOrderOfs = BindField(FieldDefs, u"QuantityOnBackOrder");
  FShippedOfs = BindField(FieldDefs, u"QuantityShipped");
  FCommittedOfs = BindField(FieldDefs, u"QuantityCommitted");
  FInProductionOfs = BindField(FieldDefs, u"QuantityInProduction");
  FReturnedOfs = BindField(FieldDefs, u"QuantityReturned");
  if (Transfers) {
    FTransferInOfs = BindField(FieldDefs, u"QuantityTransferIn");
    FTransferOutOfs = BindField(FieldDefs, u"QuantityTransferOut");
  }
}

double TzvStockCalc::Available(const Byte* Buffer) const {
  double q = ReadReal(Buffer, FInStockOfs) - ReadReal(Buffer, FAllocatedOfs);
  if (FTransfers) q -= ReadReal(Buffer, FTransferOutOfs);
  return q;
}

double TzvStockCalc::Theoretical(const Byte* Buffer) const {
  // added in this order; the transfer-in quantity comes after the committed one
  double q = Available(Buffer);
  q += ReadReal(Buffer, FVarianceOfs);
  q += ReadReal(Buffer, FOnOrderOfs);
  q -= ReadReal(Buffer, FBackOrderOfs);
  q += ReadReal(Buffer, FShippedOfs);
  q -= ReadReal(Buffer, FCommittedOfs);
  if (FTransfers) q += ReadReal(Buffer, FTransferInOfs);
  q += ReadReal(Buffer, FInProductionOfs);
  q += ReadReal(Buffer, FReturnedOfs);
  return q;
}

double TzvAvailableCalc::EvalReal(const Byte* Buffer) {
  return NonDiminishing(Buffer) ? 0.0 : RoundQuantity(Available(Buffer));
}

double TzvTheoreticalCalc::EvalReal(const Byte* Buffer) {
  return NonDiminishing(Buffer) ? 0.0 : RoundQuantity(Theoretical(Buffer));
}

TzvRecReorderCalc::TzvRecReorderCalc(TzvFieldDefs& FieldDefs, bool Transfers)
    : TzvTheoreticalCalc(FieldDefs, Transfers) {
  FMinimumOfs = BindField(FieldDefs, u"MinimumQuantity");
  FMaximumOfs = BindField(FieldDefs, u"MaximumQuantity");
}

double TzvRecReorderCalc::EvalReal(const Byte* Buffer) {
  if (NonDiminishing(Buffer)) return 0.0;
  const double theoretical = RoundQuantity(Theoretical(Buffer));
  if (!QuantityLess(theoretical, ReadReal(Buffer, FMinimumOfs))) return 0.0;
  const double reorder = RoundQuantity(ReadReal(Buffer, FMaximumOfs) - theoretical);
  return reorder < 0 ? 0.0 : reorder;
}

}  // namespace ledgora
