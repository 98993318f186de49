// The owning collection and the sortable list built on it.
#include "uSortableList.h"

#include <algorithm>

#include "Exception.h"
#include "SysUtils.h"

namespace ledgora {

Integer TCollectionItem::GetIndex() const {
  if (!FCollection) return -1;
  const auto& Items = FCollection->FItems;
  for (size_t I = 0; I < Items.size(); ++I)
    if (Items[I].get() == this) return static_cast<Integer>(I);
  return -1;
}

void TCollectionItem::SetIndex(Integer Value) {
  Integer Cur = GetIndex();
  if (Cur >= 0 && Cur != Value) {
    FCollection->MoveItem(Cur, Value);
    Changed(true);
  }
}

void TCollectionItem::Changed(bool AllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

TCollection::~TCollection() {
  // Items go without notifications: the collection's descendants are already gone.
  FItems.clear();
}

TCollectionItem* TCollection::Add() { return Insert(Count()); }

TCollectionItem* TCollection::Insert(Integer Index) {
  if (Index < 0 || Index > Count()) throw Exception(u"List index out of bounds (%d)", {Index});
  std::unique_ptr<TCollectionItem> Item = FItemClass(this);
  Item->FCollection = this;
  TCollectionItem* Raw = Item.get();
  FItems.insert(FItems.begin() + Index, std::move(Item));
  Notify(Raw, cnAdded);
  Changed();
  return Raw;
}

void TCollection::Delete(Integer Index) {
  TCollectionItem* Item = GetItem(Index);
  Notify(Item, cnDeleting);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

std::unique_ptr<TCollectionItem> TCollection::Extract(TCollectionItem* Item) {
  Integer Index = Item ? Item->GetIndex() : -1;
  if (Index < 0 || Item->FCollection != this) return nullptr;
  Notify(Item, cnExtracting);
  std::unique_ptr<TCollectionItem> Owned = std::move(FItems[Index]);
  FItems.erase(FItems.begin() + Index);
  Owned->FCollection = nullptr;
  Changed();
  return Owned;
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  try {
    while (!FItems.empty()) Delete(Count() - 1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::GetItem(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw Exception(u"List index out of bounds (%d)", {Index});
  return FItems[Index].get();
}

void TCollection::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}
void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::MoveItem(Integer CurIndex, Integer NewIndex) {
  if (NewIndex < 0 || NewIndex >= Count()) throw Exception(u"List index out of bounds (%d)", {NewIndex});
  std::unique_ptr<TCollectionItem> Item = std::move(FItems[CurIndex]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(Item));
}

void TCollection::ReorderItems(const std::vector<TCollectionItem*>& Items) {
  // Checked before anything moves: Items must be a permutation of this collection's items.
  Assert(Items.size() == FItems.size());
  std::vector<TCollectionItem*> Mine(FItems.size()), Given(Items);
  for (size_t I = 0; I < FItems.size(); ++I) Mine[I] = FItems[I].get();
  std::sort(Mine.begin(), Mine.end());
  std::sort(Given.begin(), Given.end());
  Assert(Mine == Given);
  std::vector<std::pair<TCollectionItem*, size_t>> Where(FItems.size());
  for (size_t I = 0; I < FItems.size(); ++I) Where[I] = {FItems[I].get(), I};
  std::sort(Where.begin(), Where.end());
  std::vector<std::unique_ptr<TCollectionItem>> New(FItems.size());
  for (size_t I = 0; I < Items.size(); ++I) {
    auto It = std::lower_bound(Where.begin(), Where.end(), std::make_pair(Items[I], size_t(0)));
    New[I] = std::move(FItems[It->second]);
  }
  FItems = std::move(New);
  if (FUpdateCount == 0) Update(nullptr);
}

int TzvSortableList::CompareCodes(StringView A, StringView B) {
  const int r = CompareText(A, B);
  return (r > 0) - (r < 0);
}

void TzvSortableList::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  FSorted = false;
}

void TzvSortableList::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  FSorted = false;
}

void TzvSortableList::Sort() {
  if (!FSorted && Count() >= 1) {
    SortItems();
    FSorted = true;
  }
}

void TzvSortableList::SortItems() {
  TzvSortableArray Items(Count());
  for (Integer I = 0; I < Count(); ++I) Items[I] = GetItem(I);
  QuickSort(Items, 0, Count() - 1);
  // Moving every item to its place; the closing EndUpdate reports one change (which clears
  // the sorted flag: Sort sets it afterwards), also when a move fails.
  BeginUpdate();
  try {
    ReorderItems(std::vector<TCollectionItem*>(Items.begin(), Items.end()));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Hoare partitioning around the middle element; recursion on the left part, a loop on the
// right. The pivot keeps being the same item while elements are exchanged.
void TzvSortableList::QuickSort(TzvSortableArray& SortArray, Integer L, Integer R) {
  Integer I, J, P;
  do {
    I = L;
    J = R;
    P = static_cast<Integer>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1);
    do {
      String Pivot = SortArray[P]->SortCode();
      while (CompareCodes(SortArray[I]->SortCode(), Pivot) < 0) ++I;
      while (CompareCodes(SortArray[J]->SortCode(), Pivot) > 0) --J;
      if (I <= J) {
        std::swap(SortArray[I], SortArray[J]);
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSort(SortArray, L, J);
    L = I;
  } while (I < R);
}

bool TzvSortableList::Find(const String& S, Integer& Index, bool PartialMatch) {
  Sort();
  Integer Lo = 0, Hi = Count() - 1;
  bool Result = false;
  while (Lo <= Hi) {
    Integer Mid = (Lo + Hi) >> 1;
    String Code = GetItem(Mid)->SortCode();
    if (PartialMatch) {
      size_t Comma = Code.find(u',');
      Code = Comma == String::npos ? String() : Code.substr(0, Comma);
    }
    int C = CompareCodes(Code, S);
    if (C < 0) {
      Lo = Mid + 1;
    } else {
      Hi = Mid - 1;
      if (C == 0) {
        Result = true;
        Lo = Mid;
      }
    }
  }
  Index = Lo;
  return Result;
}

}  // namespace ledgora
