// TAssocDataLink: keeps a dependent (associated) field up to date with the field it depends
// on. When the source field changes, the associated field's display is refreshed (its
// dataset signals a field change while editing, or re-reads the record when it is another
// dataset), and a money field re-reads the settings of its currency code.
//
// CurrencyToFormatSettings and FormatToCurrencySettings copy the formatting members that
// currency settings and format settings share: money layout and separators, date, time and
// list formats. Nothing else moves.
#pragma once

#include "DB.h"
#include "Format.h"
#include "uDomains.h"

namespace ledgora {

class TAssocDataLink : public TDataLink {
 public:
  // The link's data source is attached to SourceField's dataset by the caller.
  TAssocDataLink(TField* SourceField, TField* AssocField);
  TField* GetSourceField() const { return FSourceField; }
  TField* GetAssocField() const { return FAssocField; }

 protected:
  void DataSetChanged() override;
  void RecordChanged(TField* Field) override;

 private:
  TField* FSourceField;  // the field whose changes are watched
  TField* FAssocField;   // the field to refresh
};

void CurrencyToFormatSettings(const TCurrencySettings& Currency, TFormatSettings& Format);
void FormatToCurrencySettings(const TFormatSettings& Format, TCurrencySettings& Currency);

}  // namespace ledgora
