// Byte, BCD and blob fields.
#include "nBinaryFields.h"

#include <cstring>
#include <memory>

#include "Format.h"
#include "Stream.h"
#include "StringList.h"
#include "SysUtils.h"
#include "uException.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

// ---- BCD ----

void CurrToBCD(Currency Value, TBcd& Bcd, Integer Precision, Integer Decimals) {
  Bcd = TBcd();
  if (Decimals < 0) Decimals = 0;
  if (Decimals > 4) Decimals = 4;
  // A precision of 0 (what the field passes unless a descendant sets one) means the widest.
  if (Precision <= 0 || Precision > 32) Precision = 32;
  const int64_t raw = Value.Raw();
  UInt64 mag = raw < 0 ? 0 - static_cast<UInt64>(raw) : static_cast<UInt64>(raw);
  for (Integer i = Decimals; i < 4; ++i) mag /= 10;  // drops the places beyond Decimals
  char digits[24];
  Integer n = 0;
  do {
    digits[n++] = static_cast<char>(mag % 10);
    mag /= 10;
  } while (mag != 0);
  Integer prec = std::max(n, Decimals + 1);
  if (prec > Precision) prec = Precision;
  Bcd.Precision = static_cast<Byte>(prec);
  Bcd.SignSpecialPlaces = static_cast<Byte>(Decimals | (raw < 0 ? 0x80 : 0));
  for (Integer i = 0; i < prec; ++i) {
    const Integer fromRight = prec - 1 - i;
    const Byte d = fromRight < n ? static_cast<Byte>(digits[fromRight]) : 0;
    if (i % 2 == 0) Bcd.Fraction[i / 2] = static_cast<Byte>(d << 4);
    else Bcd.Fraction[i / 2] |= d;
  }
}

bool BCDToCurr(const TBcd& Bcd, Currency& Value) {
  const Integer prec = Bcd.Precision;
  const Integer places = Bcd.SignSpecialPlaces & 0x3F;
  if (prec > 64 || places > prec) return false;
  // Whole digits first, then up to four decimals; the fifth rounds half away from zero.
  __int128 acc = 0;
  bool roundUp = false;
  const Integer whole = prec - places;
  for (Integer i = 0; i < prec; ++i) {
    const Byte b = Bcd.Fraction[i / 2];
    const Integer d = i % 2 == 0 ? b >> 4 : b & 0x0F;
    if (d > 9) return false;
    const Integer place = i - whole;  // 0 = first decimal
    if (place < 4) {
      acc = acc * 10 + d;
      if (acc > static_cast<__int128>(INT64_MAX) * 10) return false;
    } else if (place == 4) {
      roundUp = d >= 5;
    }
  }
  for (Integer p = std::min(places, 4); p < 4; ++p) acc *= 10;
  if (roundUp) ++acc;
  if (Bcd.SignSpecialPlaces & 0x80) acc = -acc;
  if (acc > INT64_MAX || acc < INT64_MIN) return false;
  Value = Currency::FromRaw(static_cast<int64_t>(acc));
  return true;
}

void BcdToBytes(const TBcd& Bcd, Byte* Data) {
  Data[0] = Bcd.Precision;
  Data[1] = Bcd.SignSpecialPlaces;
  std::memcpy(Data + 2, Bcd.Fraction, 32);
}

TBcd BytesToBcd(const Byte* Data) {
  TBcd b;
  b.Precision = Data[0];
  b.SignSpecialPlaces = Data[1];
  std::memcpy(b.Fraction, Data + 2, 32);
  return b;
}

// ---- byte fields ----

void TnBinaryField::CheckTypeSize(Integer Value) {
  if (Value == 0) DatabaseError(SDB::InvalidFieldSize);
}

String TnBinaryField::GetAsStringV() {
  const Integer n = DataSizeOf();
  std::vector<Byte> b(static_cast<size_t>(n), 0);
  if (!GetData(b.data())) return String();
  // Two bytes per character, little-endian; an odd last byte takes a character of its own.
  String s(static_cast<size_t>(n), u'\0');
  for (Integer i = 0; i < n; ++i) {
    const size_t c = static_cast<size_t>(i / 2);
    if (i % 2 == 0) s[c] = b[static_cast<size_t>(i)];
    else s[c] = static_cast<WideChar>(s[c] | (b[static_cast<size_t>(i)] << 8));
  }
  return s;
}

void TnBinaryField::SetAsStringV(const String& Value) {
  const Integer n = DataSizeOf();
  std::vector<Byte> b(static_cast<size_t>(n), 0);
  // The text's storage is its UTF-16 bytes. A text of exactly DataSize characters gives its
  // first DataSize bytes; any other text only min(DataSize, length) of them, zeros after.
  const size_t avail = static_cast<Integer>(Value.size()) == n ? Value.size() * 2 : Value.size();
  for (size_t i = 0; i < static_cast<size_t>(n) && i < avail; ++i)
    b[i] = static_cast<Byte>(i % 2 == 0 ? Value[i / 2] & 0xFF : Value[i / 2] >> 8);
  SetData(b.data());
}

Variant TnBinaryField::GetAsVariantV() {
  // Byte arrays arrive with the script engine's array variants; until then the bytes travel
  // as 8-bit text of the same length.
  const Integer n = DataSizeOf();
  std::vector<Byte> b(static_cast<size_t>(n), 0);
  if (!GetData(b.data())) return Variant::Null();
  return Variant(AnsiString(reinterpret_cast<const char*>(b.data()), b.size()));
}

void TnBinaryField::SetVarValue(const Variant& Value) {
  if (VarType(Value) != varString || static_cast<Integer>(Value.AnsiValue().size()) != DataSizeOf())
    DatabaseErrorFmt(u"Invalid variant type or size for field '%s'", {GetDisplayName()});
  SetData(Value.AnsiValue().data());
}

TnBytesField::TnBytesField(TComponent* AOwner) : TnBinaryField(AOwner) {
  SetDataType(ftBytes);
  TField::SetSize(16);
}

TnVarBytesField::TnVarBytesField(TComponent* AOwner) : TnBytesField(AOwner) { SetDataType(ftVarBytes); }

// ---- TnBCDField ----

TnBCDField::TnBCDField(TComponent* AOwner) : TnNumericField(AOwner) {
  SetDataType(ftBCD);
  TField::SetSize(4);
  TFieldChars s;
  s.Include(Byte('+'));
  s.Include(Byte('-'));
  for (int c = '0'; c <= '9'; ++c) s.Include(static_cast<Byte>(c));
  const int d = WideCharToAnsi(FormatSettings().DecimalSeparator);
  if (d >= 0) s.Include(static_cast<Byte>(d));
  FValidChars = s;
}

void TnBCDField::CheckTypeSize(Integer Value) {
  if (Value > 32) DatabaseError(SDB::InvalidFieldSize);
}

void TnBCDField::SetCurrency(bool Value) {
  if (Value == FCurrency) return;
  FCurrency = Value;
  PropertyChanged(false);
}

bool TnBCDField::GetValue(Currency& Value) {
  Byte b[BcdSize];
  Value = Currency();
  if (!ReadData(b)) return false;
  if (!BCDToCurr(BytesToBcd(b), Value))
    throw FieldException(u"Value of field '%s' is out of range", {GetDisplayName()}, this);
  return true;
}

Currency TnBCDField::GetAsCurrencyV() {
  Currency c;
  GetValue(c);
  return c;
}

Integer TnBCDField::GetAsIntegerV() {
  const int64_t r = Round(GetAsCurrencyV());
  if (r < INT32_MIN || r > INT32_MAX) throw ERangeError();
  return static_cast<Integer>(r);
}

String TnBCDField::GetAsStringV() {
  Currency c;
  return GetValue(c) ? CurrToStr(c) : String();
}

Variant TnBCDField::GetAsVariantV() {
  Currency c;
  return GetValue(c) ? Variant(c) : Variant::Null();
}

void TnBCDField::CheckMinMax(Currency Value) {
  if ((MinMaxCheck == mmMinimum || MinMaxCheck == mmBoth) && Value < MinValue)
    throw FieldException(u"Field '%s' must be greater than or equal to %f", {GetDisplayName(), MinValue.ToDouble()},
                         this);
  if ((MinMaxCheck == mmMaximum || MinMaxCheck == mmBoth) && Value > MaxValue)
    throw FieldException(u"Field '%s' must be less than or equal to %f", {GetDisplayName(), MaxValue.ToDouble()},
                         this);
}

void TnBCDField::SetAsCurrencyV(Currency Value) {
  CheckMinMax(Value);
  TBcd bcd;
  CurrToBCD(Value, bcd, Precision, GetSize());
  Byte b[BcdSize];
  BcdToBytes(bcd, b);
  SetData(b);
}

Variant TnBCDField::ConvertText(const String& Value) {
  if (Value.empty()) return Variant::Null();
  return Variant(Currency(ParseFloat(Value, false)));
}

String TnBCDField::GetTextV(bool DisplayText) {
  Byte b[BcdSize];
  if (!GetData(b)) return String();
  Currency c;
  if (!BCDToCurr(BytesToBcd(b), c)) return u"BCD overflow";
  if (!FDisplayFormat.empty()) return FormatWithDisplayFormat(FDisplayFormat, c.ToDouble());
  if (FCurrency)
    return CurrToStrF(c, DisplayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
  return CurrToStrF(c, ffGeneral, 0);
}

// ---- blobs ----

TnBlobField::TnBlobField(TComponent* AOwner) : TnField(AOwner) { SetDataType(ftBlob); }

TnMemoField::TnMemoField(TComponent* AOwner) : TnBlobField(AOwner) {
  SetDataType(ftMemo);
  Transliterate = true;
}

TnGraphicField::TnGraphicField(TComponent* AOwner) : TnBlobField(AOwner) { SetDataType(ftGraphic); }

void TnBlobField::SetBlobType(TFieldType Value) {
  if (Value >= ftBlob && Value <= ftWideMemo && IsBlobType(Value)) SetDataType(Value);
}

Integer TnBlobField::GetBlobSize() {
  std::unique_ptr<TStream> s(GetDataSet()->CreateBlobStream(this, bmRead));
  const Int64 n = s->GetSize();
  if (n > INT32_MAX) throw ERangeError();
  return static_cast<Integer>(n);
}

bool TnBlobField::GetModified() {
  return FModified && GetDataSet() && FModifiedRecord == GetDataSet()->GetActiveRecord();
}

void TnBlobField::SetModified(bool Value) {
  FModified = Value;
  if (Value && GetDataSet()) FModifiedRecord = GetDataSet()->GetActiveRecord();
}

bool TnBlobField::GetIsNullV() {
  if (GetModified()) return GetBlobSize() == 0;
  return TnField::GetIsNullV();
}

String TnBlobField::GetAsStringV() {
  std::unique_ptr<TStream> s(GetDataSet()->CreateBlobStream(this, bmRead));
  const Int64 n = s->GetSize();
  String text(static_cast<size_t>(n / 2), u'\0');
  std::vector<Byte> b(static_cast<size_t>(n));
  s->SetPosition(0);
  if (n > 0) s->ReadBuffer(b.data(), static_cast<Integer>(n));
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<WideChar>(b[2 * i] | (b[2 * i + 1] << 8));
  return text;
}

void TnBlobField::SetAsStringV(const String& Value) {
  std::unique_ptr<TStream> s(GetDataSet()->CreateBlobStream(this, bmWrite));
  std::vector<Byte> b(Value.size() * 2);
  for (size_t i = 0; i < Value.size(); ++i) {
    b[2 * i] = static_cast<Byte>(Value[i] & 0xFF);
    b[2 * i + 1] = static_cast<Byte>(Value[i] >> 8);
  }
  if (!b.empty()) s->WriteBuffer(b.data(), static_cast<Integer>(b.size()));
}

void TnBlobField::Assign(TField* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* blob = dynamic_cast<TnBlobField*>(Source)) {
    std::unique_ptr<TStream> s(blob->GetDataSet()->CreateBlobStream(blob, bmRead));
    LoadFromStream(*s);
    return;
  }
  SetAsVariant(Source->GetAsVariant());
}

void TnBlobField::Assign(const TStringList& Source) { SetAsStringV(Source.GetText()); }

void TnBlobField::AssignTo(TStringList& Dest) { Dest.SetText(GetAsStringV()); }

void TnBlobField::Clear() { std::unique_ptr<TStream> s(GetDataSet()->CreateBlobStream(this, bmWrite)); }

void TnBlobField::FreeBuffers() {
  if (!FModified) return;
  if (GetDataSet()) GetDataSet()->CloseBlob(this);
  FModified = false;
}

void TnBlobField::LoadFromStream(TStream& Stream) {
  std::unique_ptr<TStream> s(GetDataSet()->CreateBlobStream(this, bmWrite));
  Stream.SetPosition(0);
  s->CopyFrom(Stream, 0, 1048576);
}

void TnBlobField::SaveToStream(TStream& Stream) {
  std::unique_ptr<TStream> s(GetDataSet()->CreateBlobStream(this, bmRead));
  if (s->GetSize() > 0) Stream.CopyFrom(*s, 0, 1048576);
}

void TnBlobField::LoadFromFile(const String& FileName) {
  TFileStream file(FileName, fmOpenRead);
  LoadFromStream(file);
}

void TnBlobField::SaveToFile(const String& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(file);
}

}  // namespace ledgora
