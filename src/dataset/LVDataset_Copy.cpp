// The copy primitive and the copies by field name; maps, values and clones are in
// LVDataset_Maps.cpp, LVDataset_Values.cpp and LVDataset_Clone.cpp.
#include "LVDataset_Copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DomainFields.h"
#include "LVDataset.h"
#include "Strings.h"
#include "SysUtils.h"
#include "nDataSet.h"
#include "nFloatFields.h"
#include "uException.h"
#include "uMathUtils.h"

namespace ledgora {

namespace {

[[noreturn]] void CopyError(bool UserErrors, StringView Fmt, std::initializer_list<TVarRec> Args) {
  if (UserErrors) throw NoLogException(String(Fmt), Args);
  throw Exception(String(Fmt), Args);
}

constexpr StringView TypesDoNotMatch = u"Field types do not match - copying %s (%s) to %s (%s)";

// A side takes part in the domain check unless its business dataset says otherwise.
bool DomainsForced(TField* Field) {
  auto* ds = dynamic_cast<TnDataSet*>(Field->GetDataSet());
  return !ds || (ds->GetForceDomains() && !ds->GetDisableDomains());
}

TnField* AsFramework(TField* Field) {
  auto* f = dynamic_cast<TnField*>(Field);
  if (!f) throw EInvalidCast(u"Invalid class typecast");
  return f;
}

void CheckDomains(TField* Source, TField* Dest) {
  if (!ForceDomainsEnabled || !DomainsForced(Source) || !DomainsForced(Dest)) return;
  for (TField* f : {Source, Dest})
    if (f->GetDataType() == ftInteger || f->GetDataType() == ftAutoInc) return;
  const String sourceDomain = AsFramework(Source)->GetDomainName();
  const String destDomain = AsFramework(Dest)->GetDomainName();
  if (SameText(sourceDomain, destDomain) || AreDomainSynonyms(sourceDomain, destDomain)) return;
  ReportDomainError(TypesDoNotMatch, {QualifiedFieldName(Source), sourceDomain, QualifiedFieldName(Dest), destDomain},
                    Dest);
}

// Copies the text in Buffer between the 8-bit and UTF-16 forms, cut at the destination's size.
void CopyConvertedText(TField* Source, TField* Dest, Byte* Buffer) {
  Source->GetData(Buffer);
  const size_t destSize = static_cast<size_t>(std::max(Dest->GetSize(), 0));
  if (Dest->GetDataType() == ftString) {
    // UTF-16 source: its units up to the terminating zero.
    const size_t units = static_cast<size_t>(Source->GetDataSize()) / 2;
    String text;
    for (size_t i = 0; i < units; ++i) {
      char16_t c;
      std::memcpy(&c, Buffer + i * 2, 2);
      if (c == 0) break;
      text += c;
    }
    AnsiString ansi = StringToAnsi(text);
    if (ansi.size() > destSize) ansi.resize(destSize);
    std::memset(Buffer, 0, static_cast<size_t>(Dest->GetDataSize()));
    std::memcpy(Buffer, ansi.data(), ansi.size());
  } else {
    const size_t bytes = std::min(static_cast<size_t>(std::max(Source->GetSize(), 0)), FieldBufferSize - size_t{1});
    AnsiString ansi(reinterpret_cast<const char*>(Buffer), strnlen(reinterpret_cast<const char*>(Buffer), bytes));
    String text = AnsiToString(ansi);
    if (text.size() > destSize) text.resize(destSize);
    std::memset(Buffer, 0, static_cast<size_t>(Dest->GetDataSize()));
    std::memcpy(Buffer, text.data(), text.size() * 2);
  }
  Dest->SetData(Buffer);
}

}  // namespace

bool IsTextFieldType(TFieldType T) { return T == ftString || T == ftWideString; }
bool IsIntegerFieldType(TFieldType T) {
  return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftShortint || T == ftByte;
}
bool IsFloatFieldType(TFieldType T) { return T == ftFloat || T == ftCurrency; }
bool IsDateTimeFieldType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

String QualifiedFieldName(const TField* Field) {
  String name = Field->GetName().empty() ? Field->GetFieldName() : Field->GetName();
  if (const TComponent* owner = Field->GetOwner(); owner && !owner->GetName().empty())
    name = owner->GetName() + u"." + name;
  return name;
}

bool DataSizesCompatible(TField* Source, TField* Dest) {
  if (Source->GetDataSize() == Dest->GetDataSize()) return true;
  auto* a = dynamic_cast<TnStringField*>(Source);
  auto* b = dynamic_cast<TnStringField*>(Dest);
  if (!a || !b) return false;
  const bool wideA = dynamic_cast<TnWideStringField*>(a) != nullptr;
  const bool wideB = dynamic_cast<TnWideStringField*>(b) != nullptr;
  if (wideA == wideB) return false;
  return wideA ? a->GetDataSize() == 2 * b->GetDataSize() : b->GetDataSize() == 2 * a->GetDataSize();
}

void CopyFieldValue(TField* Source, TField* Dest, bool UserErrors, bool Force) {
  const TFieldType st = Source->GetDataType(), dt = Dest->GetDataType();
  if (!Force && !DataSizesCompatible(Source, Dest)) {
    const String sn = UserErrors ? Source->GetFieldName() : QualifiedFieldName(Source);
    const String dn = UserErrors ? Dest->GetFieldName() : QualifiedFieldName(Dest);
    if (st == dt)
      CopyError(UserErrors, u"Field sizes do not match - copying %s (%d chars) to %s (%d chars)",
                {sn, Source->GetSize(), dn, Dest->GetSize()});
    CopyError(UserErrors, TypesDoNotMatch, {sn, FieldTypeName(st), dn, FieldTypeName(dt)});
  }
  if (IsTextFieldType(st) != IsTextFieldType(dt) || (st == ftVariant) != (dt == ftVariant))
    CopyError(UserErrors, TypesDoNotMatch,
              {QualifiedFieldName(Source), FieldTypeName(st), QualifiedFieldName(Dest), FieldTypeName(dt)});
  if (!Force) CheckDomains(Source, Dest);
  if (Source->GetIsNull()) {
    Dest->Clear();
    return;
  }
  if (st == ftVariant) {
    Dest->SetAsVariant(Source->GetAsVariant());
    return;
  }
  Assert(Source->GetDataSize() <= FieldBufferSize);
  // A forced copy may meet a larger destination: it must not read past the scratch area.
  Assert(Dest->GetDataSize() <= FieldBufferSize);
  FieldBufferScope scope;
  Byte* buffer = scope.Get();
  // The scratch area keeps bytes of earlier copies: clear what this copy may read, so a
  // shorter source never hands stale bytes to the destination.
  std::memset(buffer, 0, static_cast<size_t>(std::max(Source->GetDataSize(), Dest->GetDataSize())));
  if (IsTextFieldType(st) && st != dt) {
    CopyConvertedText(Source, Dest, buffer);
    return;
  }
  Source->GetData(buffer);
  // Text cut to a smaller destination still ends within the destination's size.
  if (dt == ftString && Dest->GetSize() >= 0) buffer[Dest->GetSize()] = 0;
  else if (dt == ftWideString && Dest->GetSize() >= 0) std::memset(buffer + Dest->GetSize() * 2, 0, 2);
  Dest->SetData(buffer);
}

void CopyFieldValueIfChanged(TnField* Source, TField* Dest, bool UserErrors, bool Force) {
  if (!FieldValuesEqual(Source, Dest)) CopyFieldValue(Source, Dest, UserErrors, Force);
}

void CopyFieldByName(TField* SourceField, TDataSet* Dest, bool UserErrors, bool Force) {
  TField* dest = Dest->FindField(SourceField->GetFieldName());
  if (!dest && UserErrors) {
    for (TField* f : Dest->Fields()) {
      String compact;
      for (WideChar c : f->GetFieldName())
        if (c != u' ') compact += c;
      if (SameText(compact, SourceField->GetFieldName())) {
        dest = f;
        break;
      }
    }
  }
  if (!dest) return;
  if (dest->GetFieldKind() == fkData || (dest->GetFieldKind() == fkCalculated && Dest->GetState() == dsCalcFields))
    CopyFieldValue(SourceField, dest, UserErrors, Force);
}

TAutoCalcSuspender::TAutoCalcSuspender(TDataSet* DataSet) : FDataSet(DataSet) {
  if (FDataSet) SuspendAutoCalcFields(FDataSet, FSaved);
}

TAutoCalcSuspender::~TAutoCalcSuspender() noexcept(false) {
  if (!FDataSet) return;
  if (std::uncaught_exceptions() > FExceptions) {
    FDataSet->SetAutoCalcFields(FSaved);  // no recalculation on the way out of an error
    return;
  }
  RestoreAutoCalcFields(FDataSet, FSaved);
}

void CopyFieldsByName(TDataSet* Source, TDataSet* Dest, bool UserErrors, bool Force) {
  TAutoCalcSuspender suspend(Dest);
  for (TField* f : Source->Fields()) CopyFieldByName(f, Dest, UserErrors, Force);
}

void CopyFieldsByNameEx(TDataSet* Source, TDataSet* Dest, const std::vector<String>& ForceNames, bool SkipCustom) {
  TAutoCalcSuspender suspend(Dest);
  for (TField* f : Source->Fields()) {
    if (SkipCustom) {
      auto* nf = dynamic_cast<TnField*>(f);
      if (nf && nf->GetCustomField()) continue;
    }
    const bool force = std::any_of(ForceNames.begin(), ForceNames.end(),
                                   [&](const String& n) { return SameText(n, f->GetFieldName()); });
    CopyFieldByName(f, Dest, false, force);
  }
}

void CopyCalcFieldsFrom(TDataSet* Source, TDataSet* Dest) {
  for (TField* f : Dest->Fields()) {
    if (f->GetFieldKind() != fkCalculated) continue;
    if (TField* s = Source->FindField(f->GetFieldName())) CopyFieldValue(s, f, false, false);
  }
}

void SetIntegerIfChanged(TField* Field, Integer Value) {
  if (Field->GetAsInteger() != Value) Field->SetAsInteger(Value);
}

void SetStringIfChanged(TField* Field, const String& Value) {
  if (Field->GetAsString() != Value) Field->SetAsString(Value);
}

void SetFloatIfChanged(TField* Field, double Value) {
  auto* f = dynamic_cast<TnFloatField*>(Field);
  if (!f) {
    const double current = Field->GetAsFloat();
    if (std::isnan(current) || std::isnan(Value) || current != Value) Field->SetAsFloat(Value);
    return;
  }
  if (!f->UseRounding || !f->EqualFloat(Value)) f->SetAsFloat(Value);
}

}  // namespace ledgora
