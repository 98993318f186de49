// The calculation classes of the release-80 dictionaries and the per-edition class lookups.
//
// Each declared class binds its source fields by name once, when its table opens (a missing
// source: EDatabaseError "Field '%s' not found"; another type: EAssertionFailed), and then
// reads raw record bytes at the bound offsets. Most members add signed real fields in a fixed
// order and round the sum one of four ways; TzvSumCalc does that from a term list. The members
// with tests, dates, text or integer results have classes of their own.
#pragma once

#include <initializer_list>

#include "ZvCalcs.h"

namespace ledgora {

// How a result is rounded: company amount or cost-price decimals (through the base class's
// decimals, so "FX" domains use the record's currency), quantity decimals, or not at all.
enum TzvRounding : Byte { rdNone, rdAmount, rdCostPrice, rdQuantity };

struct TzvTerm {
  const char16_t* Field;
  int Sign;  // +1 or -1
};

// Adds the terms left to right (each bound as a required zvReal field) and rounds the sum;
// then adds the After terms to the rounded sum without rounding again.
class TzvSumCalc : public TzvCalcReal {
 public:
  TzvSumCalc(TzvFieldDefs& FieldDefs, std::initializer_list<TzvTerm> Terms, TzvRounding Rounding,
             std::initializer_list<TzvTerm> After = {});
  double EvalReal(const Byte* Buffer) override;

 protected:
  double Round(double X);
  double Sum(const Byte* Buffer, Integer From, Integer To) const;

  static constexpr Integer kMaxTerms = 12;
  Integer FOffsets[kMaxTerms];
  int FSigns[kMaxTerms];
  Integer FCount = 0;
  Integer FRounded = 0;  // the first FRounded terms are summed and rounded
  TzvRounding FRounding;
};

// A required source field's offset.
Integer BindField(TzvFieldDefs& FieldDefs, const char16_t* Name, TzvFieldType DataType = zvReal);
double ReadReal(const Byte* Buffer, Integer Offset);
void WriteReal(Byte* Buffer, Integer Offset, double Value);

// Stock figures of a product (or a product at a location). With transfers, the available and
// theoretical quantities also count the quantities transferred in and out.
class TzvStockCalc : public TzvCalcReal {
 public:
  TzvStockCalc(TzvFieldDefs& FieldDefs, bool Transfers);
  bool NonDiminishing(const Byte* Buffer) const { return Buffer[FNonDiminishingOfs] != 0; }
  double Available(const Byte* Buffer) const;
  double Theoretical(const Byte* Buffer) const;

 protected:
  bool FTransfers;
  Integer FNonDiminishingOfs, FInStockOfs, FAllocatedOfs, FVarianceOfs, FOnOrderOfs, FBackOrderOfs, FShippedOfs,
      FCommittedOfs, FInProductionOfs, FReturnedOfs, FTransferInOfs = -1, FTransferOutOfs = -1;
};

class TzvAvailableCalc : public TzvStockCalc {
 public:
  TzvAvailableCalc(TzvFieldDefs& FieldDefs, bool Transfers) : TzvStockCalc(FieldDefs, Transfers) {}
  double EvalReal(const Byte* Buffer) override;
};

class TzvTheoreticalCalc : public TzvStockCalc {
 public:
  TzvTheoreticalCalc(TzvFieldDefs& FieldDefs, bool Transfers) : TzvStockCalc(FieldDefs, Transfers) {}
  double EvalReal(const Byte* Buffer) override;
};

class TzvRecReorderCalc : public TzvTheoreticalCalc {
 public:
  TzvRecReorderCalc(TzvFieldDefs& FieldDefs, bool Transfers);
  double EvalReal(const Byte* Buffer) override;

 private:
  Integer FMinimumOfs, FMaximumOfs;
};

// The calculation class of a declaration by its class name, for each edition; nil when the
// edition declares no class of that name.
const TzvCalcClass* QuennetCalcClass(const char16_t* Name);
const TzvCalcClass* HalvexCalcClass(const char16_t* Name);

}  // namespace ledgora
