// The published-property registry, property lists, by-name access and the property copy.
#include "uPropertyUtils.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "Exception.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

int CompareAscii(StringView A, StringView B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    WideChar X = A[I], Y = B[I];
    if (X >= u'a' && X <= u'z') X -= 32;
    if (Y >= u'a' && Y <= u'z') Y -= 32;
    if (X != Y) return X < Y ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

struct TRegistry {
  std::mutex Lock;
  std::map<std::type_index, std::unique_ptr<TClassInfo>> Classes;
};

TRegistry& Registry() {
  static TRegistry R;
  return R;
}

const TTypeInfo* Shared(const char16_t* Name, TTypeKind Kind) {
  // The shared types live as long as the process; they are made on first use.
  static std::mutex Lock;
  static std::map<String, std::unique_ptr<TTypeInfo>> Types;
  std::lock_guard Guard(Lock);
  auto& Slot = Types[Name];
  if (!Slot) Slot = std::make_unique<TTypeInfo>(TTypeInfo{Name, Kind});
  return Slot.get();
}

}  // namespace

TTypeKinds tkAny() {
  TTypeKinds R;
  for (int K = tkInteger; K <= tkProcedure; ++K) R.Include(static_cast<TTypeKind>(K));
  return R;
}

TTypeKinds tkStrings() { return TTypeKinds{tkString, tkLString, tkWString, tkUString}; }

const TTypeInfo* TypeInfoInteger() { return Shared(u"Integer", tkInteger); }
const TTypeInfo* TypeInfoBoolean() { return Shared(u"Boolean", tkEnumeration); }
const TTypeInfo* TypeInfoDouble() { return Shared(u"Double", tkFloat); }
const TTypeInfo* TypeInfoString() { return Shared(u"string", tkUString); }
const TTypeInfo* TypeInfoAnsiString() { return Shared(u"AnsiString", tkLString); }
const TTypeInfo* TypeInfoWideChar() { return Shared(u"WideChar", tkWChar); }
const TTypeInfo* TypeInfoInt64() { return Shared(u"Int64", tkInt64); }
const TTypeInfo* TypeInfoVariant() { return Shared(u"Variant", tkVariant); }

TPropInfo& TClassInfo::Add(const String& Name, const TTypeInfo* Type) {
  Assert(Type != nullptr);
  Props.push_back(std::make_unique<TPropInfo>());
  TPropInfo& P = *Props.back();
  P.Name = Name;
  P.PropType = Type;
  P.Owner = this;
  return P;
}

TClassInfo& RegisterClassInfo(std::unique_ptr<TClassInfo> Info) {
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  auto& Slot = R.Classes[Info->Type];
  InternalCheck(!Slot, u"Class registered twice");
  Slot = std::move(Info);
  return *Slot;
}

const TClassInfo* FindClassInfo(const std::type_info& Type) {
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  auto It = R.Classes.find(std::type_index(Type));
  return It == R.Classes.end() ? nullptr : It->second.get();
}

const TClassInfo* FindClassInfoByName(const String& ClassName) {
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  for (const auto& [Type, Info] : R.Classes)
    if (SameText(Info->ClassName, ClassName)) return Info.get();
  return nullptr;
}

const TClassInfo& FindClassInfoChecked(const std::type_info& Type) {
  const TClassInfo* Info = FindClassInfo(Type);
  Assert(Info != nullptr);
  return *Info;
}

void ClearClassInfoRegistry() {
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  R.Classes.clear();
}

const TPropInfo* FindPropInfo(const TObjectRef& Obj, const String& Name, void** Self) {
  Assert(Obj.Class != nullptr);
  void* Ptr = Obj.Ptr;
  for (const TClassInfo* C = Obj.Class; C; C = C->Parent) {
    for (const auto& P : C->Props)
      if (SameText(P->Name, Name)) {
        if (Self) *Self = Ptr;
        return P.get();
      }
    if (C->Parent) Ptr = C->ToParent(Ptr);
  }
  return nullptr;
}

const TPropInfo* FindPropInfo(const TClassInfo& Class, const String& Name) {
  for (const TClassInfo* C = &Class; C; C = C->Parent)
    for (const auto& P : C->Props)
      if (SameText(P->Name, Name)) return P.get();
  return nullptr;
}

std::vector<const TPropInfo*> GetPropInfos(const TClassInfo& Class) {
  std::vector<const TClassInfo*> Chain;
  for (const TClassInfo* C = &Class; C; C = C->Parent) Chain.push_back(C);
  std::vector<const TPropInfo*> R;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (const auto& P : (*It)->Props) {
      // A property redeclared lower down hides the one it replaces.
      auto Same = std::find_if(R.begin(), R.end(), [&](const TPropInfo* Q) { return SameText(Q->Name, P->Name); });
      if (Same != R.end())
        *Same = P.get();
      else
        R.push_back(P.get());
    }
  return R;
}

namespace {

// The pointer that Prop's accessors take, reached from Obj's own class.
void* SelfFor(const TObjectRef& Obj, const TPropInfo& Prop) {
  void* Ptr = Obj.Ptr;
  for (const TClassInfo* C = Obj.Class; C; C = C->Parent) {
    if (C == Prop.Owner) return Ptr;
    if (C->Parent) Ptr = C->ToParent(Ptr);
  }
  Assert(false);
  return nullptr;
}

}  // namespace

bool IsStoredProp(const TObjectRef& Obj, const TPropInfo& Prop) {
  return !Prop.Stored || Prop.Stored(SelfFor(Obj, Prop));
}

TPropInfoList::TPropInfoList(const TClassInfo& AClass, TTypeKinds Filter) {
  for (const TPropInfo* P : GetPropInfos(AClass))
    if (Filter.Contains(P->Kind())) FList.push_back(P);
  Assert(FList.size() <= static_cast<size_t>(MaxCount));
  std::stable_sort(FList.begin(), FList.end(),
                   [](const TPropInfo* A, const TPropInfo* B) { return CompareAscii(A->Name, B->Name) < 0; });
  FCount = static_cast<Integer>(FList.size());
  FSize = FCount * static_cast<Integer>(sizeof(void*));
}

const TPropInfo* TPropInfoList::GetItem(Integer Index) const {
  Assert(Index >= 0 && Index < FCount);
  return FList[Index];
}

void TPropInfoList::SetItem(Integer Index, const TPropInfo* Value) {
  Assert(Index >= 0 && Index < FCount);
  FList[Index] = Value;
}

void TPropInfoList::Delete(Integer Index) {
  Assert(Index >= 0 && Index < FCount);
  FList.erase(FList.begin() + Index);  // the allocation stays
  --FCount;
}

Integer TPropInfoList::IndexOf(const TPropInfo* P) const {
  for (Integer I = 0; I < FCount; ++I)
    if (FList[I] == P) return I;
  return -1;
}

Integer TPropInfoList::IndexOf(const String& PropName) const {
  for (Integer I = 0; I < FCount; ++I)
    if (SameText(FList[I]->Name, PropName)) return I;
  return -1;
}

bool TPropInfoList::Contains(const TPropInfo* P) const {
  for (Integer I = 0; I < FCount; ++I)
    if (FList[I]->PropType == P->PropType && SameText(FList[I]->Name, P->Name)) return true;
  return false;
}

void TPropInfoList::Intersect(const TPropInfoList& List) {
  for (Integer I = FCount - 1; I >= 0; --I)
    if (!List.Contains(FList[I])) Delete(I);
}

void TPropInfoList::Sort(const std::function<Integer(const TPropInfo*, const TPropInfo*)>& aCompare) {
  std::sort(FList.begin(), FList.end(), [&](const TPropInfo* A, const TPropInfo* B) { return aCompare(A, B) < 0; });
}

namespace {

// The property when it exists and its kind is one of Kinds.
const TPropInfo* PropOfKind(const TObjectRef& Instance, const String& Name, TTypeKinds Kinds, void*& Self) {
  Assert(Instance.Class != nullptr);
  const TPropInfo* P = FindPropInfo(Instance, Name, &Self);
  return P && Kinds.Contains(P->Kind()) ? P : nullptr;
}

}  // namespace

void* GetObjectPropByName(const TObjectRef& Instance, const String& PropName) {
  void* Self;
  const TPropInfo* P = PropOfKind(Instance, PropName, {tkClass}, Self);
  return P && P->GetObject ? P->GetObject(Self) : nullptr;
}

void SetObjectPropByName(const TObjectRef& Instance, const String& PropName, void* Value,
                         const std::type_info& ValueClass) {
  void* Self;
  const TPropInfo* P = PropOfKind(Instance, PropName, {tkClass}, Self);
  if (!P || !P->SetObject) return;
  Assert(Value == nullptr || P->PropType->ClassType == std::type_index(ValueClass));
  P->SetObject(Self, Value);
}

void SetBoolPropByName(const TObjectRef& Instance, const String& PropName, bool Value) {
  void* Self;
  const TPropInfo* P = FindPropInfo(Instance, PropName, &Self);
  if (P && P->PropType == TypeInfoBoolean() && P->SetValue) P->SetValue(Self, Variant(Value));
}

void SetOrdPropByName(const TObjectRef& Instance, const String& PropName, Integer Value) {
  void* Self;
  const TPropInfo* P = PropOfKind(Instance, PropName, {tkInteger, tkChar, tkEnumeration, tkWChar}, Self);
  if (P && P->SetValue) P->SetValue(Self, Variant(Value));
}

String GetStrPropByName(const TObjectRef& Instance, const String& PropName) {
  void* Self;
  const TPropInfo* P = PropOfKind(Instance, PropName, tkStrings(), Self);
  return P && P->GetValue ? P->GetValue(Self).AsString() : String();
}

void SetStrPropByName(const TObjectRef& Instance, const String& PropName, const String& Value) {
  void* Self;
  const TPropInfo* P = PropOfKind(Instance, PropName, tkStrings(), Self);
  if (P && P->SetValue) P->SetValue(Self, Variant(Value));
}

void SetMethodPropByName(const TObjectRef& Instance, const String& PropName, const std::any& Method) {
  void* Self;
  const TPropInfo* P = PropOfKind(Instance, PropName, {tkMethod}, Self);
  if (P && P->SetMethod) P->SetMethod(Self, Method);
}

void CopyProperties(const TObjectRef& Source, const TObjectRef& Dest, const String& ExcludeList, bool StoredOnly) {
  Assert(Source.Class != nullptr && Dest.Class != nullptr);
  std::vector<String> Excluded;
  for (size_t Start = 0; Start <= ExcludeList.size();) {
    size_t End = ExcludeList.find(u';', Start);
    if (End == String::npos) End = ExcludeList.size();
    Excluded.push_back(Trim(StringView(ExcludeList).substr(Start, End - Start)));
    Start = End + 1;
  }
  for (const TPropInfo* P : GetPropInfos(*Source.Class)) {
    if (SameText(P->Name, u"Name")) continue;
    if (std::any_of(Excluded.begin(), Excluded.end(), [&](const String& E) { return SameText(E, P->Name); }))
      continue;
    if (StoredOnly && !IsStoredProp(Source, *P)) continue;
    void* DestSelf;
    const TPropInfo* D = FindPropInfo(Dest, P->Name, &DestSelf);
    if (!D || D->Kind() != P->Kind() || !P->HasGetter() || !D->HasSetter()) continue;
    void* SourceSelf = SelfFor(Source, *P);
    switch (P->Kind()) {
      case tkClass:
        // A reference is copied only into a property of the same class: storing it under
        // another class's type would be a type confusion.
        if (P->PropType->ClassType == D->PropType->ClassType && P->GetObject && D->SetObject)
          D->SetObject(DestSelf, P->GetObject(SourceSelf));
        break;
      case tkMethod:
        if (P->GetMethod && D->SetMethod) D->SetMethod(DestSelf, P->GetMethod(SourceSelf));
        break;
      case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: case tkFloat: case tkString:
      case tkLString: case tkWString: case tkUString: case tkVariant: case tkInt64:
        if (P->GetValue && D->SetValue) D->SetValue(DestSelf, P->GetValue(SourceSelf));
        break;
      default:
        break;  // other kinds are left alone
    }
  }
}

}  // namespace ledgora
