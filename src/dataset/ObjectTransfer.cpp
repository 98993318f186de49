// Object and record transfer. Slot formats (after the slot's flag byte):
//   string        Size + 1 bytes of ANSI text, zero-filled after the text
//   wide string   Size + 1 UTF-16 units, zero-filled after the text
//   small int, word, boolean   16 bits (true is -1)
//   integer, auto-increment    32 bits
//   short int, byte            8 bits
//   float, currency            the double (a currency slot holds its value as a double)
//   large integer              64 bits
// A memo has no slot bytes: its text lives in the record's in-record blob stream of the
// field, as UTF-16 without byte order mark, and travels to and from a string list property.
#include "ObjectTransfer.h"

#include <cstring>

#include "Stream.h"
#include "StringList.h"
#include "Strings.h"
#include "nBaseDataSet.h"
#include "nFieldDefs.h"

namespace ledgora {

namespace {

bool IsOrdinal(TTypeKind K) { return K == tkInteger || K == tkChar || K == tkEnumeration || K == tkWChar; }

// The property for a stored field, or null when the field is skipped.
const TPropInfo* PropertyFor(TField* Field, const TObjectRef& Obj, void** Self, bool Reading) {
  if (Field->GetFieldNo() < 1 || Field->GetFieldKind() == fkInternalCalc) return nullptr;
  const TPropInfo* p = FindPropInfo(Obj, Field->GetFieldName(), Self);
  if (!p) return nullptr;
  if (Reading ? !p->HasGetter() : !p->HasSetter()) return nullptr;
  return p;
}

template <class T>
void Put(Byte* Slot, T Value) {
  std::memcpy(Slot, &Value, sizeof Value);
}

Int64 CheckedOrdinal(const Variant& V, Int64 Low, Int64 High) {
  const Int64 n = V.AsInt64();
  if (n < Low || n > High) throw ERangeError();
  return n;
}

// The field's in-record blob stream: blob fields are numbered in field order.
TMemoryStream* MemoStream(TnBaseDataSet* DataSet, TField* Field, TRecordBuffer Buffer) {
  Integer index = 0;
  for (TField* f : DataSet->Fields()) {
    if (f == Field) break;
    if (f->IsBlob()) ++index;
  }
  TMemoryStream* stream = DataSet->GetBufferStream(Buffer, index);
  Assert(stream != nullptr, u"The record has no stream for its memo");
  return stream;
}

void CheckStringListProperty(const TPropInfo* Prop) {
  Assert(Prop->Kind() == tkClass && Prop->PropType->ClassType == typeid(TStringList));
}

}  // namespace

void CopyObjectToRecord(TnBaseDataSet* DataSet, const TnFieldDefs& Defs, const TObjectRef& Obj, TRecordBuffer Buffer) {
  for (TField* field : DataSet->Fields()) {
    void* self = nullptr;
    const TPropInfo* prop = PropertyFor(field, Obj, &self, true);
    if (!prop) continue;
    const TnFieldDef* def = Defs.GetItem(field->GetFieldNo() - 1);
    const TTypeKind kind = prop->Kind();
    Byte* slot = Buffer + def->GetOffset();
    Byte* value = slot + 1;
    if (def->GetDataType() == ftMemo) {
      CheckStringListProperty(prop);
      const auto* list = static_cast<const TStringList*>(prop->GetObject(self));
      const String text = list ? list->GetText() : String();
      TMemoryStream* stream = MemoStream(DataSet, field, Buffer);
      stream->Clear();
      stream->WriteBuffer(text.data(), static_cast<Integer>(text.size() * sizeof(char16_t)));
      stream->SetPosition(0);
      slot[0] = 1;
      continue;
    }
    const Variant v = prop->GetValue(self);
    switch (def->GetDataType()) {
      case ftString: {
        Assert(tkStrings().Contains(kind));
        const AnsiString text = StringToAnsi(v.AsString());
        std::memset(value, 0, static_cast<size_t>(def->GetSize()) + 1);
        std::memcpy(value, text.data(), std::min<size_t>(text.size(), def->GetSize()));
        break;
      }
      case ftWideString: {
        Assert(tkStrings().Contains(kind));
        const String text = v.AsString();
        std::memset(value, 0, (static_cast<size_t>(def->GetSize()) + 1) * 2);
        std::memcpy(value, text.data(), std::min<size_t>(text.size(), def->GetSize()) * 2);
        break;
      }
      case ftSmallint:
        Assert(IsOrdinal(kind));
        Put(value, static_cast<int16_t>(CheckedOrdinal(v, -32768, 32767)));
        break;
      case ftInteger:
      case ftAutoInc:
        Assert(IsOrdinal(kind));
        Put(value, static_cast<int32_t>(CheckedOrdinal(v, INT32_MIN, INT32_MAX)));
        break;
      case ftWord:
        Assert(IsOrdinal(kind));
        Put(value, static_cast<uint16_t>(CheckedOrdinal(v, 0, 65535)));
        break;
      case ftShortint:
        Assert(IsOrdinal(kind));
        Put(value, static_cast<int8_t>(CheckedOrdinal(v, -128, 127)));
        break;
      case ftByte:
        Assert(IsOrdinal(kind));
        Put(value, static_cast<uint8_t>(CheckedOrdinal(v, 0, 255)));
        break;
      case ftBoolean:
        Assert(prop->PropType == TypeInfoBoolean());
        Put(value, static_cast<int16_t>(v.AsBoolean() ? -1 : 0));
        break;
      case ftFloat:
      case ftCurrency:
        // A currency slot holds a double like a float slot; the value is kept to the
        // ten-thousandth the field shows.
        Assert(kind == tkFloat);
        Put(value, def->GetDataType() == ftCurrency ? v.AsCurrency().ToDouble() : v.AsDouble());
        break;
      case ftLargeint:
        Assert(kind == tkInt64);
        Put(value, static_cast<int64_t>(v.AsInt64()));
        break;
      default:
        DatabaseErrorFmt(u"Field '%s' is of an unsupported type", {def->GetName()});
    }
    slot[0] = 1;
  }
}

void CopyRecordToObject(TnBaseDataSet* DataSet, const TObjectRef& Obj, TRecordBuffer Buffer) {
  for (TField* field : DataSet->Fields()) {
    void* self = nullptr;
    const TPropInfo* prop = PropertyFor(field, Obj, &self, false);
    if (!prop) continue;
    const TTypeKind kind = prop->Kind();
    switch (field->GetDataType()) {
      case ftMemo: {
        CheckStringListProperty(prop);
        TMemoryStream* stream = MemoStream(DataSet, field, Buffer ? Buffer : DataSet->ActiveBuffer());
        String text(static_cast<size_t>(stream->GetSize()) / sizeof(char16_t), u'\0');
        if (!text.empty()) std::memcpy(text.data(), stream->Memory(), text.size() * sizeof(char16_t));
        TStringList list;
        list.SetText(text);
        prop->SetObject(self, &list);
        break;
      }
      case ftString:
      case ftWideString:
        Assert(tkStrings().Contains(kind));
        prop->SetValue(self, Variant(field->GetAsString()));
        break;
      case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftShortint: case ftByte:
        Assert(IsOrdinal(kind));
        prop->SetValue(self, Variant(field->GetAsInteger()));
        break;
      case ftBoolean:
        Assert(prop->PropType == TypeInfoBoolean());
        prop->SetValue(self, Variant(field->GetAsBoolean()));
        break;
      case ftFloat:
        Assert(kind == tkFloat);
        prop->SetValue(self, Variant(field->GetAsFloat()));
        break;
      case ftCurrency:
        Assert(kind == tkFloat);
        prop->SetValue(self, Variant(field->GetAsCurrency()));
        break;
      case ftLargeint:
        Assert(kind == tkInt64);
        prop->SetValue(self, Variant(static_cast<long long>(field->GetAsLargeInt())));
        break;
      default:
        DatabaseErrorFmt(u"Field '%s' is of an unsupported type", {field->GetFieldName()});
    }
  }
}

}  // namespace ledgora
