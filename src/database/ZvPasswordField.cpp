// The password field.
#include "ZvPasswordField.h"

#include "Strings.h"
#include "SysUtils.h"
#include "ZvCipher.h"

namespace ledgora {

TzvPasswordField::TzvPasswordField(TComponent* AOwner) : TnStringField(AOwner) {}

Integer TzvPasswordField::DataLevel() const {
  if (auto* source = dynamic_cast<const IzvDataLevelSource*>(GetDataSet())) return source->GetDataLevel();
  return CompanyDataLevel();
}

String TzvPasswordField::Encode(const String& Text) const {
  switch (PasswordType) {
    case ptNotEnc:
      return Text;
    case ptWeak:
      return Text.empty() ? String() : ScramblePassword(AnsiUpperCase(Text));
    case ptMedium:
    case ptStrong:
      return EncryptLevelString(StringToAnsi(FPrefix + Text), DataLevel());
    case ptStronger:
      return AESEncryptString(StringToAnsi(FPrefix + Text));
  }
  return Text;
}

String TzvPasswordField::Decode(const String& Stored) const {
  if (Stored.empty()) return String();
  switch (PasswordType) {
    case ptNotEnc:
      return Stored;
    case ptWeak:
      return UnscramblePassword(Stored);
    case ptMedium:
    case ptStrong:
      return AnsiToString(DecryptLevelString(Stored, DataLevel()));
    case ptStronger:
      return AnsiToString(AESDecryptString(Stored));
  }
  return Stored;
}

String TzvPasswordField::GetAsRawString() { return TnStringField::GetAsStringV(); }

String TzvPasswordField::GetAsStringV() {
  if (GetIsNull()) return String();
  const String text = Decode(GetAsRawString());
  // Only the enciphered kinds carry the prefix; the others keep the whole text.
  return AddsPrefix() ? text.substr(std::min(text.size(), FPrefix.size())) : text;
}

String TzvPasswordField::GetAsPrefix() {
  if (GetIsNull()) return String();
  return Decode(GetAsRawString()).substr(0, FPrefix.size());
}

Variant TzvPasswordField::GetAsVariantV() { return GetIsNull() ? Variant::Null() : Variant(GetAsStringV()); }

String TzvPasswordField::GetTextV(bool DisplayText) {
  if (!DisplayText) return GetAsStringV();
  if (GetIsNull()) return String();
  return String(GetAsStringV().size(), u'*');
}

void TzvPasswordField::SetAsStringV(const String& Value) {
  String text = Value;
  if (AutoTrim)
    while (!text.empty() && text.back() == u' ') text.pop_back();
  TnStringField::SetAsStringV(Encode(text));
}

Integer TzvPasswordField::GetMaxLength() const {
  return (GetSize() / 4) * 3 - static_cast<Integer>(FPrefix.size());
}

Variant TzvPasswordField::ConvertText(const String& Value) {
  if (UpperCases()) return Variant(AnsiUpperCase(Value));
  return Variant(Value);
}

bool TzvPasswordField::FilterChar(WideChar& Ch) {
  if (UpperCases()) {
    const String upper = AnsiUpperCase(String(1, Ch));
    if (!upper.empty()) Ch = upper[0];
  }
  return TnStringField::FilterChar(Ch);
}

void TzvPasswordField::GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) {
  if (!Mask.empty()) {
    TnStringField::GetMaskedDisplayText(Value, Text, Mask);
    return;
  }
  Text = GetTextV(true);
}

}  // namespace ledgora
