// TzvPasswordField: a text field that stores its value scrambled or enciphered, by kind:
//   ptNotEnc    the text as typed
//   ptWeak      upper-cased and put through the fixed scramble (hides nothing from a reader
//               of the code; kept for the stored files that use it)
//   ptMedium    Prefix + text enciphered with the string cipher of the data level (upper case)
//   ptStrong    the same, case kept
//   ptStronger  Prefix + text enciphered with the strongest string cipher, case kept
// The data level is the table file's when the field's dataset says (IzvDataLevelSource),
// else the company database's. The display text is one star per character.
#pragma once

#include "nStringFields.h"

namespace ledgora {

enum TzvPasswordType : Byte { ptNotEnc, ptWeak, ptMedium, ptStrong, ptStronger };

// A dataset whose rows live in a table file of a data level of its own.
class IzvDataLevelSource {
 public:
  virtual ~IzvDataLevelSource() = default;
  virtual Integer GetDataLevel() const = 0;
};

// The open company's data level, 0 without one.
Integer CompanyDataLevel();

class TzvPasswordField : public TnStringField {
 public:
  explicit TzvPasswordField(TComponent* AOwner);
  static const char16_t* ClassNameStatic() { return u"TzvPasswordField"; }
  const char16_t* ClassName() const override { return ClassNameStatic(); }

  TzvPasswordType PasswordType = ptWeak;
  const String& GetPrefix() const { return FPrefix; }
  void SetPrefix(const String& Value) { FPrefix = Value; }
  // The stored (encoded) text.
  String GetAsRawString();
  // The first Length(Prefix) characters of the decoded text.
  String GetAsPrefix();
  // (Size div 4) * 3 - Length(Prefix): what fits once enciphered.
  Integer GetMaxLength() const override;
  Variant ConvertText(const String& Value) override;
  using TnField::ConvertText;
  bool FilterChar(WideChar& Ch) override;
  void GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask) override;
  using TnStringField::GetMaskedDisplayText;

 protected:
  String GetAsStringV() override;
  Variant GetAsVariantV() override;
  String GetTextV(bool DisplayText) override;
  void SetAsStringV(const String& Value) override;

 private:
  bool UpperCases() const { return PasswordType == ptWeak || PasswordType == ptMedium; }
  bool AddsPrefix() const { return PasswordType >= ptMedium; }
  Integer DataLevel() const;
  String Encode(const String& Text) const;
  String Decode(const String& Stored) const;

  String FPrefix;
};

}  // namespace ledgora
