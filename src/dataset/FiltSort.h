// TFiltSort: the filter and sort object that applies itself to an indexed dataset, as the
// dataset's user filter and temporary sort. Every indexed dataset owns one on demand.
#pragma once

#include "BaseFiltSort.h"

namespace ledgora {

class TnIndexDataSet;

class TFiltSort : public TBaseFiltSort {
 public:
  explicit TFiltSort(TComponent* AOwner);

  // A new object owned by AOwner with this one's contents.
  TBaseFiltSort* Clone(TComponent* AOwner) override;
  // DataSet (null: the object's own, which must be indexed) takes Filter as its user filter,
  // is filtered, and takes the sort; then OnApply.
  void Apply(TnDataSet* DataSet) override;
  // Combines Filter with the dataset's user filter ("and") instead of replacing it.
  void Append(TnDataSet* DataSet) override;
  // The four sort lists as the dataset's temporary sort; no lists cancel it. Only when
  // Sortable.
  void ApplySort(TnDataSet* DataSet) override;
  // A permanent "$Sort" index over the sort lists; its name, or empty without sorts.
  String AddSortIndex(TnDataSet* DataSet) override;

 private:
  TnIndexDataSet* IndexedDataSet(TnDataSet* DataSet) const;
};

}  // namespace ledgora
