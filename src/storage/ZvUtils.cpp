#include "ZvUtils.h"

#include <cstring>
#include <mutex>

#include "Exception.h"
#include "File.h"
#include "Strings.h"
#include "ZvCipher.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

std::mutex gHookMutex;
std::function<String(const String&)> gDomainKeyResolver;
TLookupProvider gLookupProviders[2];

bool StartsWith(const String& S, const char16_t* Prefix) { return S.rfind(Prefix, 0) == 0; }

// The leading integer of a text, not strict: optional blanks and sign, then digits; 0 when none.
Int64 LeadingInteger(const String& Text) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == u' ') ++i;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+')) negative = Text[i++] == u'-';
  Int64 v = 0;
  for (; i < Text.size() && Text[i] >= u'0' && Text[i] <= u'9'; ++i) {
    v = v * 10 + (Text[i] - u'0');
    if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;  // the stored field keeps only its low bits anyway
  }
  return negative ? -v : v;
}

double ParseReal(const String& Text) {
  // The process's decimal separator is honoured; anything unreadable stores 0.
  std::string ascii;
  const char16_t sep = FormatSettings().DecimalSeparator;
  for (char16_t c : Text) {
    if (c == sep) ascii.push_back('.');
    else if (c < 128 && c != u',') ascii.push_back(static_cast<char>(c));
  }
  char* end = nullptr;
  const double v = std::strtod(ascii.c_str(), &end);
  return end == ascii.c_str() ? 0.0 : v;
}

}  // namespace

bool TzvRange::InRange(const TKeyString& Key) const {
  auto cmp = [&Key](const TKeyString& Bound) {
    // compared over the bound's length; a shorter key compares as if cut there
    const size_t n = std::min(Key.size(), Bound.size());
    const int c = std::memcmp(Key.data(), Bound.data(), n);
    if (c != 0) return c;
    return Key.size() < Bound.size() ? -1 : 0;
  };
  if (!StartKey.empty() && cmp(StartKey) < 0) return false;
  if (!EndKey.empty() && cmp(EndKey) > 0) return false;
  return true;
}

bool IsCustomName(const String& Name) { return Name.size() > 1 && StartsWith(Name, u"Z_"); }
bool IsCustomDomain(const String& Name) { return Name == u"Custom" || Name == u"Custom U"; }
bool IsSubModuleCode(const String& Code) { return Code.size() > 2 && StartsWith(Code, u"S."); }

String TableModuleCode(const String& TableName) {
  const String code = TableName.substr(0, 2);
  return code == u"GS" ? String(u"CO") : code;
}

String NormaliseFieldName(const String& Text) {
  return AnsiToString(NormaliseName7(StringToAnsi(Text)));
}

void SetDomainKeyFieldResolver(std::function<String(const String&)> Resolver) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gDomainKeyResolver = std::move(Resolver);
}

String DomainKeyFieldName(const String& DomainName) {
  std::function<String(const String&)> resolver;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    resolver = gDomainKeyResolver;
  }
  return resolver ? resolver(DomainName) : String();
}

UInt64 SurrogateOrder(Integer Value) {
  const Cardinal u = static_cast<Cardinal>(Value);
  if (u <= 0x80000000u) return u;
  // magnitude of a negative value, computed in 64 bits so that INT32_MIN cannot overflow
  return 0x80000000ULL + static_cast<UInt64>(-static_cast<Int64>(Value));
}

int CompareRecNos(Integer A, Integer B) {
  const UInt64 a = SurrogateOrder(A), b = SurrogateOrder(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

TKeyString IncKeyString(const TKeyString& Key) {
  TKeyString k = Key;
  for (size_t i = k.size(); i-- > 0;) {
    if (static_cast<Byte>(k[i]) != 0xFF) {
      k[i] = static_cast<char>(static_cast<Byte>(k[i]) + 1);
      for (size_t j = i + 1; j < k.size(); ++j) k[j] = 0;
      return k;
    }
  }
  return Key;
}

TKeyString DecKeyString(const TKeyString& Key) {
  TKeyString k = Key;
  for (size_t i = k.size(); i-- > 0;) {
    if (static_cast<Byte>(k[i]) != 0x00) {
      k[i] = static_cast<char>(static_cast<Byte>(k[i]) - 1);
      for (size_t j = i + 1; j < k.size(); ++j) k[j] = static_cast<char>(0xFF);
      return k;
    }
  }
  return Key;
}

Integer CalcNodeOrder(Integer DataSize, Integer KeySize) {
  Assert(KeySize != 0);
  return (DataSize - 4) / (KeySize + 8) + 1;
}

AnsiString PadRightA(const AnsiString& Text, Integer Length, char Ch) {
  AnsiString s = Text;
  if (Length > 0 && s.size() < static_cast<size_t>(Length)) s.append(Length - s.size(), Ch);
  return s;
}

void StoreDefaultValue(Byte DataType, Word Size, const String& Text, Byte* Dest) {
  const size_t n = StoredValueSize(DataType, Size);
  std::memset(Dest, 0, n);
  const Int64 whole = LeadingInteger(Text);
  switch (DataType) {
    case 0: {  // string: blank-padded 8-bit text
      const AnsiString a = StringToAnsi(Text);
      for (size_t i = 0; i < n; ++i) Dest[i] = static_cast<Byte>(i < a.size() ? a[i] : ' ');
      break;
    }
    case 2: case 15: Dest[0] = static_cast<Byte>(whole); break;
    case 3: case 4: PutU16(Dest, static_cast<Word>(whole)); break;
    case 5: case 11: case 14: PutI32(Dest, static_cast<Integer>(static_cast<uint32_t>(whole))); break;
    case 6: {
      const double d = ParseReal(Text);
      std::memcpy(Dest, &d, 8);  // the platform is little-endian, as the file is
      break;
    }
    case 7: {
      String upper = Text;
      for (auto& c : upper) c = UpCaseAscii(c);
      Dest[0] = upper == u"Y" ? 1 : 0;
      break;
    }
    case 12: {
      const Int64 v = static_cast<Integer>(static_cast<uint32_t>(whole));
      for (int i = 0; i < 8; ++i) Dest[i] = static_cast<Byte>(static_cast<UInt64>(v) >> (8 * i));
      break;
    }
    case 16:
      for (size_t i = 0; i < Size; ++i) PutU16(Dest + 2 * i, i < Text.size() ? Text[i] : u' ');
      break;
    default:
      break;
  }
}

String EncodeInt24(Integer Value) {
  const char bytes[3] = {static_cast<char>(Value), static_cast<char>(Value >> 8), static_cast<char>(Value >> 16)};
  return Base64Encode(std::string_view(bytes, 3));
}

Integer DecodeInt24(const String& Text) {
  const std::string b = Base64Decode(Text.substr(0, 4));
  if (b.size() < 3) throw EConvertError(u"Invalid Base64 text");
  return static_cast<Byte>(b[0]) | (static_cast<Byte>(b[1]) << 8) | (static_cast<Byte>(b[2]) << 16);
}

String EncodeInt64(Int64 Value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(static_cast<UInt64>(Value) >> (8 * i));
  return Base64Encode(std::string_view(bytes, 8));
}

std::vector<String> SplitNames(const String& Text) {
  std::vector<String> names;
  size_t start = 0;
  while (start <= Text.size()) {
    const size_t end = std::min(Text.find(u';', start), Text.size());
    const String name = Trim(Text.substr(start, end - start));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

String IndexExtOf(const String& DataExt, const String& Default) {
  if (DataExt.size() == 4 && DataExt[0] == u'.' && UpCaseAscii(DataExt[2]) == u'D' && UpCaseAscii(DataExt[3]) == u'B')
    return DataExt.substr(0, 2) + u"NX";
  return Default;
}

String IndexFileName(const String& FileName, const String& KeyExt) {
  const size_t slash = FileName.find_last_of(u"/\\");
  const size_t dot = FileName.rfind(u'.');
  const bool hasExt = dot != String::npos && (slash == String::npos || dot > slash);
  const String base = hasExt ? FileName.substr(0, dot) : FileName;
  return base + IndexExtOf(hasExt ? FileName.substr(dot) : String(), KeyExt);
}

Integer DataFileGeneration(const String& FileName) {
  const THandle h = FileCreate(FileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  Byte buf[TzvFileHead8::kSize];
  const Integer got = FileReadAt(h, 0, buf, sizeof buf);
  FileClose(h);
  if (got != static_cast<Integer>(sizeof buf)) return 0;
  const TzvFileHead8 head = TzvFileHead8::Decode(buf);
  if (head.Signature != AnsiString("LDAT") || head.SchemaVersion <= 5) return 0;
  return head.SchemaVersion * 256 + head.Generation;
}

void SetLookupProvider(bool IsSystem, TLookupProvider Provider) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gLookupProviders[IsSystem ? 1 : 0] = std::move(Provider);
}

TLookupProvider LookupProvider(bool IsSystem) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  return gLookupProviders[IsSystem ? 1 : 0];
}

}  // namespace ledgora
