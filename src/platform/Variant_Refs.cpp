// Variant references: interface values (varUnknown, varDispatch), one-dimensional arrays
// (varArray with the element kind) and by-reference values (varByRef with the kind of the
// value referred to). The conversions and arithmetic of plain kinds stay in Variant.cpp.
//
// Arrays are shared between copies of a value until one copy writes: MutableArray copies
// the elements first, so assigning an array value gives the receiver its own elements
// without copying them up front.
#include <new>

#include "Variant.h"

namespace ledgora {

IInterface::~IInterface() = default;

Variant Variant::FromInterface(std::shared_ptr<IInterface> Intf, bool Dispatch) {
  Variant v;
  v.FData.VType = Dispatch ? varDispatch : varUnknown;
  v.FRef = std::move(Intf);
  return v;
}

Variant Variant::CreateArray(Integer Low, Integer High, TVarType ElemType) {
  if (High < Low - 1) throw ERangeError(u"Range check error");
  auto a = std::make_shared<TVarArray>();
  a->ElemType = ElemType;
  a->LowBound = Low;
  const size_t count = static_cast<size_t>(static_cast<Int64>(High) - Low + 1);
  Variant init;
  switch (ElemType) {
    case varDouble: init = Variant(0.0); break;
    case varOleStr: init = Variant(String()); init.FData.VType = varOleStr; break;
    case varDate: init = Variant::FromDate(0); break;
    case varBoolean: init = Variant(false); break;
    case varDispatch: init = Variant::FromInterface(nullptr, true); break;
    case varUnknown: init = Variant::FromInterface(nullptr, false); break;
    default: break;
  }
  a->Items.assign(count, init);
  Variant v;
  v.FData.VType = static_cast<TVarType>(varArray | ElemType);
  v.FRef = std::move(a);
  return v;
}

Variant Variant::FromRef(Variant* Target) {
  Variant v;
  v.FData.VType = static_cast<TVarType>(Target->VType() | varByRef);
  v.FData.VPointer = Target;
  return v;
}

const Variant& Variant::Deref() const {
  const Variant* t = RefTarget();
  return t ? *t : *this;
}

const TVarArray* Variant::ArrayValue() const {
  const Variant& v = Deref();
  if (!(v.FData.VType & varArray)) return nullptr;
  return static_cast<const TVarArray*>(v.FRef.get());
}

TVarArray* Variant::MutableArray() {
  Variant* v = RefTarget() ? RefTarget() : this;
  if (!(v->FData.VType & varArray)) return nullptr;
  if (v->FRef.use_count() > 1) v->FRef = std::make_shared<TVarArray>(*static_cast<TVarArray*>(v->FRef.get()));
  return static_cast<TVarArray*>(v->FRef.get());
}

namespace {

[[noreturn]] void BadIndex() { throw ERangeError(u"Variant or safe array index out of bounds"); }

[[noreturn]] void NotArray() { throw EVariantError(u"Variant is not an array"); }

}  // namespace

const Variant& VarArrayGet(const Variant& A, Integer Index) {
  const TVarArray* a = A.ArrayValue();
  if (!a) NotArray();
  const Int64 i = static_cast<Int64>(Index) - a->LowBound;
  if (i < 0 || i >= static_cast<Int64>(a->Items.size())) BadIndex();
  return a->Items[static_cast<size_t>(i)];
}

void VarArrayPut(Variant& A, Integer Index, const Variant& Value) {
  const TVarArray* ro = A.ArrayValue();
  if (!ro) NotArray();
  const Int64 i = static_cast<Int64>(Index) - ro->LowBound;
  if (i < 0 || i >= static_cast<Int64>(ro->Items.size())) BadIndex();
  TVarArray* a = A.MutableArray();
  Variant& slot = a->Items[static_cast<size_t>(i)];
  switch (a->ElemType) {
    case varVariant: slot = Value.Deref(); break;
    case varDispatch:
    case varUnknown:
      if (VarIsClear(Value)) slot = Variant::FromInterface(nullptr, a->ElemType == varDispatch);
      else slot = Value.Deref();
      break;
    default: slot = VarAsType(Value, a->ElemType); break;
  }
}

Integer VarArrayLowBound(const Variant& A) {
  const TVarArray* a = A.ArrayValue();
  if (!a) NotArray();
  return a->LowBound;
}

Integer VarArrayHighBound(const Variant& A) {
  const TVarArray* a = A.ArrayValue();
  if (!a) NotArray();
  return a->HighBound();
}

bool VarIsArray(const Variant& V) { return V.ArrayValue() != nullptr; }

}  // namespace ledgora
