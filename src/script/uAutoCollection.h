// Script collections: the base every collection of the object model rests on ("Item" as the
// default member, "_NewEnum" for For Each, "Count"), its enumerator, and the string list.
// The enumerator keeps its collection alive and reads the count at every step, so items
// appended during a For Each loop are visited too.
#pragma once

#include <memory>

#include "StringList.h"
#include "uAutoMethod.h"
#include "uAutomatedObject.h"

namespace ledgora {

class TAutoCollection : public TAutomatedObject {
 public:
  // CollectionType: the item type code (the result type of "Item").
  TAutoCollection(Integer CollectionType, bool ItemByName);

  virtual Integer GetCount() = 0;
  virtual TAutoDispatch* GetItemAutoDispatch() = 0;
  virtual Variant GetItem(Integer Index) = 0;
  // Collections made with ItemByName override it; the base is an assertion error.
  virtual Variant GetItemByName(const String& Name);
  virtual std::shared_ptr<IEnumVariant> NewEnum();

  Integer GetCollectionType() const { return FCollectionType; }
  bool GetItemByNameFlag() const { return FItemByName; }
  std::shared_ptr<TAutoCollection> SharedCollection() {
    return std::static_pointer_cast<TAutoCollection>(shared_from_this());
  }

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

 private:
  Integer FCollectionType;
  bool FItemByName;
};

// For Each over a collection: one item per Next.
class TAutoCollectionIterator : public IEnumVariant {
 public:
  explicit TAutoCollectionIterator(std::shared_ptr<TAutoCollection> Owner, Integer Posn = 0)
      : FOwner(std::move(Owner)), FPosn(Posn) {}
  HRESULT Next(Variant& Item) override;
  HRESULT Skip(Cardinal Count) override;
  HRESULT Reset() override {
    FPosn = 0;
    return S_OK;
  }
  HRESULT Clone(std::shared_ptr<IEnumVariant>& Enum) override;

 private:
  std::shared_ptr<TAutoCollection> FOwner;  // keeps the collection alive
  Integer FPosn;                            // 0-based position of the next item
};

// "Item", the default member: by name for a text argument on a collection indexed by name,
// else by number.
class TAutoCollectionItemRetFunction : public TAutoMethod {
 public:
  explicit TAutoCollectionItemRetFunction(TAutoCollection* Collection);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  TAutoDispatch* GetAutoDispatch() override { return FCollection->GetItemAutoDispatch(); }

 private:
  TAutoCollection* FCollection;  // not owned: the descriptor lives in its registry
};

// The interface of script string lists.
class IAutoStringList : public virtual IInterface {
 public:
  virtual TStringList* GetList() = 0;
};

using TObjectStringListFunction = std::function<void(TStringList* aCollection)>;

// Takes a string list object; anything else raises "Parameter 1 must be a StringList".
class TAutoObjectStringListFunction : public TAutoMethod {
 public:
  TAutoObjectStringListFunction(const String& Name, TObjectStringListFunction Func, const String& ArgName);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TObjectStringListFunction FFunc;
};

class TAutoStringList : public TAutoCollection, public IAutoStringList {
 public:
  TAutoStringList();
  // Takes aList over; its byte-order-mark setting stays.
  explicit TAutoStringList(std::unique_ptr<TStringList> aList);
  static std::shared_ptr<TAutoStringList> New() { return std::make_shared<TAutoStringList>(); }

  Integer GetCount() override { return FList->Count(); }
  TAutoDispatch* GetItemAutoDispatch() override;
  Variant GetItem(Integer Index) override;
  virtual void Move(Integer CurIndex, Integer NewIndex) { FList->Move(CurIndex, NewIndex); }
  TStringList* GetList() override { return FList.get(); }

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

 private:
  std::unique_ptr<TStringList> FList;
};

}  // namespace ledgora
