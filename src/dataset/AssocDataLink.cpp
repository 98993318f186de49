// TAssocDataLink and the copies between currency and format settings.
#include "AssocDataLink.h"

#include "nDataSet.h"
#include "nFloatFields.h"

namespace ledgora {

namespace {

bool Editing(TDataSet* DataSet) {
  const TDataSetState s = DataSet->GetState();
  return s == dsEdit || s == dsInsert || s == dsSetKey;
}

// The sixteen members both records share, copied one way or the other.
template <class From, class To>
void CopySharedFormats(const From& F, To& T) {
  T.CurrencyString = F.CurrencyString;
  T.CurrencyFormat = F.CurrencyFormat;
  T.NegCurrFormat = F.NegCurrFormat;
  T.ThousandSeparator = F.ThousandSeparator;
  T.DecimalSeparator = F.DecimalSeparator;
  T.CurrencyDecimals = F.CurrencyDecimals;
  T.DateSeparator = F.DateSeparator;
  T.TimeSeparator = F.TimeSeparator;
  T.ListSeparator = F.ListSeparator;
  T.ShortDateFormat = F.ShortDateFormat;
  T.LongDateFormat = F.LongDateFormat;
  T.TimeAMString = F.TimeAMString;
  T.TimePMString = F.TimePMString;
  T.ShortTimeFormat = F.ShortTimeFormat;
  T.LongTimeFormat = F.LongTimeFormat;
  T.TwoDigitYearCenturyWindow = F.TwoDigitYearCenturyWindow;
}

}  // namespace

TAssocDataLink::TAssocDataLink(TField* SourceField, TField* AssocField)
    : FSourceField(SourceField), FAssocField(AssocField) {}

void TAssocDataLink::RecordChanged(TField* Field) {
  TDataSet* assoc = FAssocField->GetDataSet();
  const bool sameDataSet = assoc == FSourceField->GetDataSet();
  if (Field != FSourceField && !(Field == nullptr && sameDataSet)) return;
  if (!assoc) return;
  if (Editing(assoc)) {
    assoc->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FAssocField));
  } else if (!sameDataSet) {
    if (auto* business = dynamic_cast<TnDataSet*>(assoc)) business->RecordChanged();
  }
  if (auto* money = dynamic_cast<TnCurrencyField*>(FAssocField)) money->RefreshCurrencySettings();
}

void TAssocDataLink::DataSetChanged() {
  TDataSet* assoc = FAssocField->GetDataSet();
  if (assoc && assoc != FSourceField->GetDataSet() && Editing(assoc))
    assoc->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FAssocField));
}

void CurrencyToFormatSettings(const TCurrencySettings& Currency, TFormatSettings& Format) {
  CopySharedFormats(Currency, Format);
}

void FormatToCurrencySettings(const TFormatSettings& Format, TCurrencySettings& Currency) {
  CopySharedFormats(Format, Currency);
}

}  // namespace ledgora
