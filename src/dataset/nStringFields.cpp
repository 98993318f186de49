// The text fields: reading, writing with trimming and strict character checks, domains.
#include "nStringFields.h"

#include <cstring>

#include "DateTime.h"
#include "LVDataset.h"
#include "Mask.h"
#include "Strings.h"
#include "SysUtils.h"
#include "nBaseDataSet.h"
#include "nDatasetServices.h"
#include "uException.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

namespace {

TFieldChars DefaultTextChars() {
  TFieldChars s;
  s.Include(Byte(9));
  for (int b = 32; b <= 255; ++b) s.Include(static_cast<Byte>(b));
  return s;
}

TFieldChars StrictBaseChars() {
  TFieldChars s;
  for (int c = '0'; c <= '9'; ++c) s.Include(static_cast<Byte>(c));
  for (int c = 'A'; c <= 'Z'; ++c) s.Include(static_cast<Byte>(c));
  return s;
}

}  // namespace

TnStringField::TnStringField(TComponent* AOwner) : TnField(AOwner) {
  SetDataType(ftString);
  TField::SetSize(20);
  FDefaultValidChars = DefaultTextChars();
  FValidChars = FDefaultValidChars;
}

void TnStringField::CheckTypeSize(Integer Value) {
  if (Value < 1 || Value > 8192) DatabaseError(SDB::InvalidFieldSize);
}

bool TnStringField::GetValue(AnsiString& Value) {
  FieldBufferScope buffer;
  char* p = reinterpret_cast<char*>(buffer.Get());
  if (!ReadData(p)) return false;
  const size_t n = strnlen(p, static_cast<size_t>(GetSize()));
  Value.assign(p, n);
  return true;
}

bool TnStringField::GetValue(String& Value) {
  AnsiString a;
  if (!GetValue(a)) return false;
  Value = AnsiToString(a);
  return true;
}

String TnStringField::GetAsStringV() {
  String s;
  GetValue(s);
  return s;
}

AnsiString TnStringField::GetAsAnsiStringV() {
  AnsiString s;
  GetValue(s);
  return s;
}

Variant TnStringField::GetAsVariantV() {
  AnsiString s;
  if (!GetValue(s)) return Variant::Null();
  return Variant(s);
}

bool TnStringField::GetAsBooleanV() {
  const String s = GetAsStringV();
  return !s.empty() && (s[0] == u'Y' || s[0] == u'y');
}

void TnStringField::SetAsBooleanV(bool Value) { SetAsStringV(Value ? u"Y" : u"N"); }

TDateTime TnStringField::GetAsDateTimeV() { return ParseDateTime(GetAsStringV(), 0, GetStartDate()); }

void TnStringField::SetAsDateTimeV(TDateTime Value) { SetAsStringV(DateTimeToStr(Value)); }

double TnStringField::GetAsFloatV() { return ParseFloat(GetAsStringV(), false); }

void TnStringField::SetAsFloatV(double Value) { SetAsStringV(FloatToStr(Value)); }

Integer TnStringField::GetAsIntegerV() { return ParseInteger(GetAsStringV(), false); }

void TnStringField::SetAsIntegerV(Integer Value) { SetAsStringV(IntToStr(Value)); }

void TnStringField::SetVarValue(const Variant& Value) { SetAsStringV(VarToStr(Value)); }

String TnStringField::GetTextV(bool DisplayText) {
  if (DisplayText && !GetEditMask().empty()) return FormatMaskText(GetEditMask(), GetAsStringV());
  return GetAsStringV();
}

Variant TnStringField::ConvertText(const String& Value) {
  if (Trim(Value).empty()) return Variant::Null();
  if (AutoTrim) {
    size_t n = Value.size();
    while (n > 0 && Value[n - 1] == u' ') --n;
    return Variant(Value.substr(0, n));
  }
  return Variant(Value);
}

void TnStringField::CheckStrict(const String& Value) {
  if (GetDataSet() && GetDataSet()->GetState() == dsFilter) return;
  if (GetStrictValidation() && !IsValidValue(Value))
    throw ETrackingFieldException(u"The Value \"%s\" contains characters not valid for %s", {Value, GetDisplayName()},
                                  this);
}

void TnStringField::SetAsStringV(const String& Value) {
  CheckStrict(Value);
  SetAsAnsiStringV(StringToAnsi(Value));
}

void TnStringField::SetAsAnsiStringV(const AnsiString& Value) {
  CheckStrict(AnsiToString(Value));
  size_t len = Value.size();
  if (AutoTrim)
    while (len > 0 && Value[len - 1] == ' ') --len;  // blanks only; tabs stay
  if (len == 0) {
    Clear();
    return;
  }
  len = std::min(len, static_cast<size_t>(GetSize()));
  FieldBufferScope buffer;
  std::memcpy(buffer.Get(), Value.data(), len);
  buffer.Get()[len] = 0;
  SetData(buffer.Get());
}

// ---- valid characters ----

void TnStringField::SetStrictValidation(bool Value) {
  if (Value != FStrictValidation) FValidationInitialised = false;
  FStrictValidation = Value;
}

void TnStringField::SetDomainName(const String& Value) {
  if (Value != FDomainName) FValidationInitialised = false;
  TnField::SetDomainName(Value);
  const auto& hook = DatasetServices().DomainHasValidCharsHook;
  FHasStrictValidationChars = hook ? hook(GetDomainName()) : false;
}

void TnStringField::InitialiseCharValidation() {
  FStrictValidChars = TFieldChars();
  const auto& hook = DatasetServices().DomainValidCharsHook;
  if (FHasStrictValidationChars && FStrictValidation) {
    if (hook) {
      TFieldChars chars = StrictBaseChars();
      for (WideChar c : hook(GetDomainName())) {
        const Variant v = ConvertText(String(1, c));
        const String t = VarIsNull(v) ? String() : VarToStr(v);
        if (t.empty()) continue;
        const int b = WideCharToAnsi(t[0]);
        if (b >= 0) chars.Include(static_cast<Byte>(b));
      }
      FValidChars = chars;
    }
    FStrictValidChars = FValidChars;
    if (!IsDesigning()) FValidChars = FStrictValidation ? FStrictValidChars : FDefaultValidChars;
  } else {
    FStrictValidation = false;
    FValidChars = FDefaultValidChars;
  }
  FValidationInitialised = true;
}

void TnStringField::InitialiseCharValidationFromDomain(StringView aDomain) {
  FStrictValidation = false;
  FValidChars = FDefaultValidChars;
  const TDatasetServices& s = DatasetServices();
  if (s.DomainHasValidCharsHook && s.DomainHasValidCharsHook(aDomain) && s.DomainValidCharsHook) {
    FStrictValidation = true;
    TFieldChars chars = StrictBaseChars();
    for (WideChar c : s.DomainValidCharsHook(aDomain)) {
      const int b = WideCharToAnsi(c);
      if (b >= 0) chars.Include(static_cast<Byte>(b));
    }
    FValidChars = chars;
    FStrictValidChars = chars;
  }
  FValidationInitialised = true;
}

bool TnStringField::FilterChar(WideChar& Ch) {
  if (!FValidationInitialised) InitialiseCharValidation();
  return TnField::FilterChar(Ch);
}

bool TnStringField::IsValidValue(const String& Value) {
  if (!GetStrictValidation() || Value.empty()) return true;
  if (!FValidationInitialised) InitialiseCharValidation();
  const Variant v = ConvertText(Value);
  const String text = VarIsNull(v) ? String() : VarToStr(v);
  for (WideChar c : text) {
    const int b = WideCharToAnsi(c);
    if (b < 0 || !FValidChars.Contains(static_cast<Byte>(b))) return false;
  }
  return true;
}

// ---- domains ----

void TnStringField::ApplyDomain() {
  const String domain = GetDomainName();
  TnBaseDataSet* ds = FrameworkDataSet();
  if (domain == u"Custom" || domain == u"Custom U") {
    if (IsCalculated() || !ds) return;
    if (ITableFieldSource* table = ds->GetTableFieldSource()) {
      const Integer size = table->RawFieldSize(GetFieldName());
      if (size > 0) TField::SetSize(size);
    }
    return;
  }
  const TDatasetServices& s = DatasetServices();
  const bool force = ForceDomainsEnabled && (!GetDataSet() || (ds && ds->GetForceDomains()));
  if (s.DomainDictionary) {
    const Integer i = s.DomainDictionary->IndexOf(domain);
    if (i >= 0) {
      if (!ValidDataType(s.DomainDictionary->FieldType(i))) ReportDomainError(u"Invalid domain %s", {domain}, this);
      if (!GetDataSet() || !GetDataSet()->GetActive()) TField::SetSize(s.DomainDictionary->Size(i));
      FDomainDisplayWidth = s.DomainDictionary->DisplayWidth(i);
      return;
    }
  }
  if (domain.size() >= 2 && (domain[0] == u'Z' || domain[0] == u'z') && domain[1] == u'_') return;
  if (s.EnumCache && s.EnumCache->EnumTypeExists(domain)) {
    if (force)
      ReportDomainError(u"Enum domain %s set on TnStringField %s.%s",
                        {domain, GetDataSet() ? GetDataSet()->GetName() : String(u"(none)"), GetFieldName()}, this);
    if (!GetDataSet() || !GetDataSet()->GetActive()) TField::SetSize(1);
    FDomainDisplayWidth = s.EnumCache->EnumDisplayWidth(domain);
    return;
  }
  if (force) ReportDomainError(u"Invalid domain %s", {domain}, this);
}

bool TnStringField::IsSizeStored() {
  TnBaseDataSet* ds = FrameworkDataSet();
  if (!GetDataSet() || (ds && ds->GetBypassStored())) return true;
  const String d = GetDomainName();
  if (IsDomainNameStored()) return d.empty() || d == u"Custom" || d == u"Custom U";
  if (ds && !ds->GetDisableDomains()) return d.empty() && GetSize() != 20;
  return true;
}

Integer TnStringField::GetDomainOrDisplayWidth() {
  const Integer dw = GetDomainDisplayWidth();
  if (GetDisplayWidth() == GetSize() && dw > 0 && dw != GetSize()) return dw;
  return TnField::GetDomainOrDisplayWidth();
}

// ---- wide strings ----

TnWideStringField::TnWideStringField(TComponent* AOwner) : TnStringField(AOwner) { SetDataType(ftWideString); }

bool TnWideStringField::GetValue(String& Value) {
  FieldBufferScope buffer;
  if (!GetData(buffer.Get())) return false;
  const Byte* p = buffer.Get();
  Value.clear();
  for (Integer i = 0; i < GetSize(); ++i) {
    const WideChar c = static_cast<WideChar>(p[2 * i] | (p[2 * i + 1] << 8));
    if (c == 0) break;
    Value.push_back(c);
  }
  return true;
}

bool TnWideStringField::GetValue(AnsiString& Value) {
  String s;
  if (!GetValue(s)) return false;
  Value = StringToAnsi(s);
  return true;
}

AnsiString TnWideStringField::GetAsAnsiStringV() { return StringToAnsi(GetAsStringV()); }

Variant TnWideStringField::GetAsVariantV() {
  String s;
  if (!GetValue(s)) return Variant::Null();
  return Variant(s);
}

void TnWideStringField::SetAsAnsiStringV(const AnsiString& Value) { SetAsStringV(AnsiToString(Value)); }

void TnWideStringField::SetAsStringV(const String& Value) {
  size_t len = Value.size();
  if (AutoTrim)
    while (len > 0 && Value[len - 1] == u' ') --len;
  if (len == 0) {
    Clear();
    return;
  }
  len = std::min(len, static_cast<size_t>(GetSize()));
  FieldBufferScope buffer;
  Byte* p = buffer.Get();
  for (size_t i = 0; i < len; ++i) {
    p[2 * i] = static_cast<Byte>(Value[i] & 0xFF);
    p[2 * i + 1] = static_cast<Byte>(Value[i] >> 8);
  }
  p[2 * len] = p[2 * len + 1] = 0;
  SetData(p);
}

// ---- case fields ----

Variant TnCaseField::ConvertText(const String& Value) {
  return Variant(IsUpperCase() ? AnsiUpperCase(Value) : AnsiLowerCase(Value));
}

bool TnCaseField::FilterChar(WideChar& Ch) {
  Ch = IsUpperCase() ? AnsiUpperChar(Ch) : AnsiLowerChar(Ch);
  return TnStringField::FilterChar(Ch);
}

void TnCaseField::SetAsStringV(const String& Value) {
  if (Value.empty()) TnStringField::SetAsStringV(Value);
  else TnStringField::SetAsStringV(VarToStr(ConvertText(Value)));
}

TnReferenceField::TnReferenceField(TComponent* AOwner) : TnStringField(AOwner) { SetAlignment(taRightJustify); }

}  // namespace ledgora
