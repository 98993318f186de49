// Field lists: detached snapshots of a dataset's field layout (caption, widths, group, row,
// label settings, visibility, total and freeze flags). Sorted, the visible fields come first
// in the order they were added and the hidden ones follow by caption.
#pragma once

#include <memory>

#include "uSortableList.h"

namespace ledgora {

class TDataSet;
class TField;

class TnFieldListItem : public TzvSortableItem {
 public:
  using TzvSortableItem::TzvSortableItem;
  // DomainDisplayWidth when it is set and wider than DisplayWidth, else DisplayWidth.
  Integer GetDomainOrDisplayWidth() const;
  void Assign(const TnFieldListItem& Source);

  String DisplayLabel;
  String FieldName;
  Integer DisplayWidth = 0;
  Integer DomainDisplayWidth = 0;  // 0: the domain asks for none
  Integer Group = 0;
  bool Visible = false;
  bool Total = false;
  Integer LabelWidth = 0;
  Integer Row = 0;  // at least 1 for items made from framework fields
  bool LabelVisible = false;
  bool FreezeExcel = false;
  Integer ID = 0;  // grows with every addition to the list, also across Clear

 protected:
  // Visible: "DoNotSort" and the ID in 8 places; hidden: "Sort" and the caption.
  String GetSortCode() const override;
};

class TnFieldList : public TzvSortableList {
 public:
  TnFieldList();
  TnFieldListItem* GetItem(Integer Index) const { return static_cast<TnFieldListItem*>(TCollection::GetItem(Index)); }
  void SetItem(Integer Index, const TnFieldListItem& Value) { GetItem(Index)->Assign(Value); }
  // The index of the first item of that field name (any case); -1 when none.
  Integer FindField(StringView FieldName) const;
  TnFieldListItem* AddField(TField* Field);
  TnFieldListItem* Add(const String& FieldName, const String& DisplayLabel, Integer FieldWidth, bool Total,
                       bool Visible, Integer LabelWidth, Integer Row, bool LabelVisible, bool FreezeExcel);

 private:
  TnFieldListItem* NewItem();
  Integer FNextID = 1;
};

// Clears List (creating it when null) and adds the dataset's framework fields that are
// neither unviewable nor non-customisable, in field order; then sorts.
void BuildFieldList(std::unique_ptr<TnFieldList>& List, TDataSet* DataSet);

}  // namespace ledgora
