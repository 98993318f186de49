// The collection base, its enumerator, the "Item" member and the string list.
#include "uAutoCollection.h"

#include "SysUtils.h"
#include "uAutoProperty.h"
#include "uException.h"
#include "uScriptFolder.h"

namespace ledgora {

// ---- TAutoCollection ----

TAutoCollection::TAutoCollection(Integer CollectionType, bool ItemByName)
    : FCollectionType(CollectionType), FItemByName(ItemByName) {}

Variant TAutoCollection::GetItemByName(const String&) {
  Assert(false, u"Collection is not indexed by name");
  return Variant();
}

std::shared_ptr<IEnumVariant> TAutoCollection::NewEnum() {
  return std::make_shared<TAutoCollectionIterator>(SharedCollection());
}

void TAutoCollection::CreateAutomationTypes(TAutoDispatch* AutoDispatch) {
  TAutomatedObject::CreateAutomationTypes(AutoDispatch);
  AutoDispatch->AddAutoType(new TAutoCollectionItemRetFunction(this));
  auto* newEnum = new TAutoObjectUnknownRetFunction(u"_NewEnum", [this] { return Variant::FromInterface(NewEnum()); });
  newEnum->SetDispID(DISPID_NEWENUM);
  AutoDispatch->AddUndocAutoType(newEnum);
  AutoDispatch->AddAutoType(new TAutoObjectIntegerRetFunction(u"Count", [this] { return GetCount(); }));
}

// ---- the enumerator ----

HRESULT TAutoCollectionIterator::Next(Variant& Item) {
  Item = Variant();
  const bool delivered = FPosn < FOwner->GetCount();
  if (delivered) Item = FOwner->GetItem(FPosn);
  ++FPosn;
  return delivered ? S_OK : S_FALSE;
}

HRESULT TAutoCollectionIterator::Skip(Cardinal Count) {
  FPosn += static_cast<Integer>(Count);
  return FPosn >= FOwner->GetCount() ? S_FALSE : S_OK;
}

HRESULT TAutoCollectionIterator::Clone(std::shared_ptr<IEnumVariant>& Enum) {
  Enum = std::make_shared<TAutoCollectionIterator>(FOwner, FPosn);
  return S_OK;
}

// ---- Item ----

TAutoCollectionItemRetFunction::TAutoCollectionItemRetFunction(TAutoCollection* Collection)
    : TAutoMethod(u"Item", ataNormalOnly), FCollection(Collection) {
  Assert(Collection != nullptr);
  AddArg(u"Index", Collection->GetItemByNameFlag() ? varVariant : varInteger);
  FReturnType = Collection->GetCollectionType();
  SetDispID(DISPID_VALUE);
}

HRESULT TAutoCollectionItemRetFunction::Invoke(TDispParams& Params, Variant* VarResult) {
  Variant index;
  // Any of the text types: program texts arrive in their own type.
  if (FCollection->GetItemByNameFlag() && !Params.rgvarg.empty() && VarIsStr(Params.rgvarg[0].Deref())) {
    const HRESULT code = DispGetParam(Params, 0, varOleStr, index);
    if (code < 0) return code;
    if (VarResult) *VarResult = FCollection->GetItemByName(VarToStr(index));
    return S_OK;
  }
  const HRESULT code = DispGetParam(Params, 0, varInteger, index);
  if (code < 0) return code;
  const Variant item = FCollection->GetItem(index.AsInteger());
  if (VarResult) *VarResult = item;
  return S_OK;
}

// ---- string-list argument ----

TAutoObjectStringListFunction::TAutoObjectStringListFunction(const String& Name, TObjectStringListFunction Func,
                                                             const String& ArgName)
    : TAutoMethod(Name, ataNormalOnly), FFunc(std::move(Func)) {
  Assert(static_cast<bool>(FFunc));
  AddArg(ArgName, varDispatch);
}

HRESULT TAutoObjectStringListFunction::Invoke(TDispParams& Params, Variant*) {
  Variant v;
  const HRESULT code = DispGetParam(Params, 0, varDispatch, v);
  if (code < 0) return code;
  auto* list = dynamic_cast<IAutoStringList*>(v.IntfValue().get());
  if (!list) throw NoLogException(u"Parameter 1 must be a StringList");
  FFunc(list->GetList());
  return S_OK;
}

// ---- TAutoStringList ----

TAutoStringList::TAutoStringList() : TAutoStringList(std::make_unique<TStringList>()) { FList->SetWriteBOM(false); }

TAutoStringList::TAutoStringList(std::unique_ptr<TStringList> aList)
    : TAutoCollection(varString, false), FList(std::move(aList)) {
  FList->SetStrictDelimiter(true);
}

TAutoDispatch* TAutoStringList::GetItemAutoDispatch() {
  Assert(false, u"A string has no members");
  return nullptr;
}

Variant TAutoStringList::GetItem(Integer Index) {
  if (FList->Count() == 0 || Index < 0 || Index >= FList->Count())
    throw NoLogException(u"Invalid fields collection index %d, must be between 0 and %d", {Index, FList->Count() - 1});
  return Variant(FList->Get(Index));
}

void TAutoStringList::CreateAutomationTypes(TAutoDispatch* D) {
  TAutoCollection::CreateAutomationTypes(D);
  TStringList* l = FList.get();
  // Comma text always uses the comma and the double quote; Delimiter keeps its value.
  const auto withComma = [l](auto Fn) {
    const WideChar delimiter = l->GetDelimiter(), quote = l->GetQuoteChar();
    l->SetDelimiter(u',');
    l->SetQuoteChar(u'"');
    struct TRestore {
      TStringList* L;
      WideChar D, Q;
      ~TRestore() {
        L->SetDelimiter(D);
        L->SetQuoteChar(Q);
      }
    } restore{l, delimiter, quote};
    return Fn();
  };
  D->AddAutoType(new TAutoStringProperty(
      u"CommaText", [l, withComma] { return withComma([l] { return l->GetDelimitedText(); }); },
      [l, withComma](const String& V) { withComma([&] { l->SetDelimitedText(V); return 0; }); }));
  D->AddAutoType(new TAutoStringProperty(
      u"Delimiter", [l] { return String(1, l->GetDelimiter()); },
      [l](const String& V) {
        if (V.size() != 1) throw NoLogException(u"Delimiter must be a single character");
        l->SetDelimiter(V[0]);
      }));
  D->AddAutoType(new TAutoStringProperty(u"DelimitedText", [l] { return l->GetDelimitedText(); },
                                         [l](const String& V) { l->SetDelimitedText(V); }));
  D->AddAutoType(new TAutoStringProperty(u"Text", [l] { return l->GetText(); }, [l](const String& V) { l->SetText(V); }));
  D->AddAutoType(new TAutoObjectStringParamIntRetMethod(u"Add", [l](const String& V) { return l->Add(V); }, u"Text"));
  D->AddAutoType(new TAutoObject2StringMethod(
      u"AddPair", [l](const String& N, const String& V) { l->Add(N + u"=" + V); }, u"Name", u"Value"));
  D->AddAutoType(new TAutoObjectStringListFunction(u"AddStrings", [l](TStringList* S) { l->AddStrings(*S); },
                                                   u"StringList"));
  D->AddAutoType(new TAutoObjectStringMethod(u"Append", [l](const String& V) { l->Append(V); }, u"Text"));
  D->AddAutoType(new TAutoObjectMethod(u"Clear", [l] { l->Clear(); }));
  D->AddAutoType(new TAutoObjectIntegerMethod(u"Delete", [l](Integer I) { l->Delete(I); }, u"Index"));
  D->AddAutoType(new TAutoObject2IntMethod(u"Exchange", [l](Integer A, Integer B) { l->Exchange(A, B); }, u"Index1",
                                           u"Index2"));
  D->AddAutoType(new TAutoObjectStringParamIntRetMethod(u"IndexOf", [l](const String& V) { return l->IndexOf(V); },
                                                        u"Text"));
  D->AddAutoType(new TAutoObjectStringParamIntRetMethod(
      u"IndexOfName", [l](const String& V) { return l->IndexOfName(V); }, u"Name"));
  D->AddAutoType(new TAutoObjectIntStringMethod(u"Insert", [l](Integer I, const String& V) { l->Insert(I, V); },
                                                u"Index", u"Text"));
  D->AddAutoType(new TAutoObjectStringMethod(
      u"LoadFromFile", [l](const String& F) { l->LoadFromFile(ResolveScriptPath(F)); }, u"FileName"));
  D->AddAutoType(new TAutoObject2IntMethod(u"Move", [this](Integer A, Integer B) { Move(A, B); }, u"CurrentIndex",
                                           u"NewIndex"));
  D->AddAutoType(new TAutoObjectStringMethod(
      u"SaveToFile", [l](const String& F) { l->SaveToFile(ResolveScriptPath(F)); }, u"FileName"));
  D->AddAutoType(new TAutoObjectMethod(u"Sort", [l] { l->Sort(); }));
  D->AddAutoType(new TAutoObjectIntParamStringRetFunction(u"Name", [l](Integer I) { l->Get(I); return l->GetName(I); },
                                                          u"Index"));
  D->AddAutoType(new TAutoObjectIntParamStringRetFunction(
      u"Value", [l](Integer I) { l->Get(I); return l->GetValueFromIndex(I); }, u"Index"));
}

}  // namespace ledgora
