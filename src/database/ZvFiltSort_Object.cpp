#include "ZvFiltSort_Object.h"

#include "ZvFiltSort.h"
#include "ZvMetaData.h"
#include "ZvMemTable.h"
#include "ZvTable.h"

namespace ledgora {

namespace {

class TSortItemsView : public IzvSortItems {
 public:
  explicit TSortItemsView(TSortItems& Items) : FItems(Items) {}
  Integer Count() const override { return FItems.Count(); }
  String GetFieldName(Integer Index) const override { return FItems[Index].FieldName; }
  void SetFieldName(Integer Index, const String& Value) override { FItems[Index].FieldName = Value; }

 private:
  TSortItems& FItems;
};

class TDataSetView : public IzvFiltSortDataSet {
 public:
  explicit TDataSetView(TnDataSet* DataSet) : FDataSet(DataSet) {}
  bool GetZvTableName(String& TableName) const override {
    if (const auto* table = dynamic_cast<const TzvCustomTable*>(FDataSet)) {
      TableName = table->GetTableName();
      return true;
    }
    // A memory table resolves the aliases of the table whose layout it carries.
    if (const auto* mem = dynamic_cast<const TzvMemTable*>(FDataSet); mem && !mem->GetTableName().empty()) {
      TableName = mem->GetTableName();
      return true;
    }
    return false;
  }

 private:
  TnDataSet* FDataSet;
};

// The dictionary's alias list, by sorted position.
class TAliasView : public IzvFieldAliasList {
 public:
  explicit TAliasView(TzvFieldAliasList& List) : FList(List) {}
  Integer FindFirst(const String& TableName) const override { return FList.FindFirst(TableName); }
  Integer FindByAliasName(const String& TableName, const String& Alias) const override {
    Integer index;
    return FList.TzvMetaList<TzvFieldAliasItem>::Find(TableName + u"," + Alias, index) ? index : -1;
  }
  String FieldNameAt(Integer Position) const override { return FList.SortedItem(Position)->FFieldName; }

 private:
  TzvFieldAliasList& FList;
};

}  // namespace

void TzvFiltSort::SetSort(const String& Value) {
  TFiltSort::SetSort(Value);
  if (GetDataSet() == nullptr) return;
  TSortItemsView sorts(Sorts());
  TDataSetView dataSet(GetDataSet());
  TAliasView aliases(MetaManager().FieldAlias);
  ResolveSortAliases(&dataSet, sorts, &aliases);
}

TBaseFiltSort* TzvFiltSort::Clone(TComponent* AOwner) {
  auto* copy = new TzvFiltSort(AOwner);
  copy->Assign(*this);
  return copy;
}

}  // namespace ledgora
