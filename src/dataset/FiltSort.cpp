// TFiltSort: applying a filter and sort object to an indexed dataset.
#include "FiltSort.h"

#include "LVDataset.h"
#include "SysUtils.h"
#include "nIndexDataSet.h"

namespace ledgora {

TFiltSort::TFiltSort(TComponent* AOwner) : TBaseFiltSort(AOwner) {}

TBaseFiltSort* TFiltSort::Clone(TComponent* AOwner) {
  auto* copy = new TFiltSort(AOwner);
  copy->Assign(*this);
  return copy;
}

TnIndexDataSet* TFiltSort::IndexedDataSet(TnDataSet* DataSet) const {
  auto* indexed = dynamic_cast<TnIndexDataSet*>(DataSet ? DataSet : GetDataSet());
  Assert(indexed != nullptr, u" TFiltSort is for TnIndexDataSet");
  return indexed;
}

void TFiltSort::Apply(TnDataSet* DataSet) {
  TnIndexDataSet* ds = IndexedDataSet(DataSet);
  ds->SetUserFilter(GetFilter());
  ds->SetFiltered(true);
  ApplySort(ds);
  if (OnApply) OnApply(this);
}

void TFiltSort::Append(TnDataSet* DataSet) {
  if (auto* ds = dynamic_cast<TnIndexDataSet*>(GetDataSet())) {
    const String filter = GetFilter();
    if (!filter.empty() && filter != ds->GetUserFilter())
      ds->SetUserFilter(CombineFilterText(ds->GetUserFilter(), u"and", filter));
    if (!filter.empty()) ds->SetFiltered(true);
    ApplySort(DataSet ? DataSet : ds);
  } else if (GetDataSet()) {
    ApplySort(GetDataSet());
  }
  if (OnApply) OnApply(this);
}

void TFiltSort::ApplySort(TnDataSet* DataSet) {
  if (!GetSortable()) return;
  TnIndexDataSet* ds = IndexedDataSet(DataSet);
  if (GroupSorts().Empty() && PreSorts().Empty() && Sorts().Empty() && PostSorts().Empty()) {
    ds->CancelSort();
    return;
  }
  if (ds->ApplySort(GetSortFields(), GetSortOptions(), GetSortDescFields())) static_cast<TDataSet*>(ds)->DataEvent(deDataSetChange, 0);
}

String TFiltSort::AddSortIndex(TnDataSet* DataSet) {
  TnIndexDataSet* ds = IndexedDataSet(DataSet);
  if (GroupSorts().Empty() && PreSorts().Empty() && Sorts().Empty() && PostSorts().Empty()) return String();
  const String name = ds->UniqueSortIndexName();
  TIndexOptions options = GetSortOptions();
  options.Exclude(ixUnique);
  ds->AddIndex(name, GetSortFields(), options, GetSortDescFields());
  return name;
}

}  // namespace ledgora
