// Field lists.
#include "uFieldList.h"

#include "DB.h"
#include "Format.h"
#include "SysUtils.h"
#include "nField.h"
#include "nNumericFields.h"

namespace ledgora {

Integer TnFieldListItem::GetDomainOrDisplayWidth() const {
  return DomainDisplayWidth != 0 && DomainDisplayWidth > DisplayWidth ? DomainDisplayWidth : DisplayWidth;
}

void TnFieldListItem::Assign(const TnFieldListItem& Source) {
  DisplayLabel = Source.DisplayLabel;
  FieldName = Source.FieldName;
  DisplayWidth = Source.DisplayWidth;
  DomainDisplayWidth = Source.DomainDisplayWidth;
  Group = Source.Group;
  Visible = Source.Visible;
  Total = Source.Total;
  LabelWidth = Source.LabelWidth;
  Row = Source.Row;
  LabelVisible = Source.LabelVisible;
  FreezeExcel = Source.FreezeExcel;
  Changed(false);
}

String TnFieldListItem::GetSortCode() const {
  if (Visible) return Format(u"DoNotSort%8d", {ID});
  return u"Sort" + DisplayLabel;
}

TnFieldList::TnFieldList()
    : TzvSortableList([](TCollection* C) { return std::make_unique<TnFieldListItem>(C); }) {}

TnFieldListItem* TnFieldList::NewItem() {
  auto* item = static_cast<TnFieldListItem*>(TCollection::Add());
  item->ID = FNextID++;
  return item;
}

Integer TnFieldList::FindField(StringView FieldName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(GetItem(i)->FieldName, FieldName)) return i;
  return -1;
}

TnFieldListItem* TnFieldList::AddField(TField* Field) {
  TnFieldListItem* item = NewItem();
  item->DisplayLabel = Field->GetDisplayName();
  item->FieldName = Field->GetFieldName();
  item->DisplayWidth = Field->GetDisplayWidth();
  item->Visible = Field->GetVisible();
  if (auto* f = dynamic_cast<TnField*>(Field)) {
    item->Group = f->GetGroup();
    item->DomainDisplayWidth = SameText(f->GetDomainName(), u"Custom") ? f->GetDisplayWidth() : f->GetDomainDisplayWidth();
    item->LabelWidth = f->GetLabelWidth();
    item->Row = f->GetRow() > 0 ? f->GetRow() : 1;
    auto* numeric = dynamic_cast<TnNumericField*>(f);
    item->Total = numeric ? numeric->Total : false;
    item->LabelVisible = f->LabelVisible;
    item->FreezeExcel = f->FreezeExcel;
  }
  return item;
}

TnFieldListItem* TnFieldList::Add(const String& FieldName, const String& DisplayLabel, Integer FieldWidth, bool Total,
                                  bool Visible, Integer LabelWidth, Integer Row, bool LabelVisible, bool FreezeExcel) {
  TnFieldListItem* item = NewItem();
  item->FieldName = FieldName;
  item->DisplayLabel = DisplayLabel;
  item->DisplayWidth = FieldWidth;
  item->Total = Total;
  item->Visible = Visible;
  item->LabelWidth = LabelWidth;
  item->Row = Row;
  item->LabelVisible = LabelVisible;
  item->FreezeExcel = FreezeExcel;
  return item;
}

void BuildFieldList(std::unique_ptr<TnFieldList>& List, TDataSet* DataSet) {
  if (List) List->Clear();
  else List = std::make_unique<TnFieldList>();
  for (TField* field : DataSet->Fields()) {
    auto* f = dynamic_cast<TnField*>(field);
    if (f && !f->GetUnViewable() && !f->NonCustomisable) List->AddField(f);
  }
  List->Sort();
}

}  // namespace ledgora
