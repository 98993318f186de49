// TzvFiltSort: the filter and sort object of the table datasets. A sort may name a field by
// one of its alias names in the data dictionary; the object keeps the field's own name.
#pragma once

#include "FiltSort.h"

namespace ledgora {

class TzvFiltSort : public TFiltSort {
 public:
  explicit TzvFiltSort(TComponent* AOwner) : TFiltSort(AOwner) {}
  // The inherited parse, then every sort item that is an alias of the dataset's table takes
  // the field's own name.
  void SetSort(const String& Value) override;
  // A new object owned by AOwner with this one's contents.
  TBaseFiltSort* Clone(TComponent* AOwner) override;
};

}  // namespace ledgora
