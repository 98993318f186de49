// Colour names, colour texts, the spreadsheet palette and the colour tags of number formats.
#include "uFormatColor.h"

#include <cmath>

#include "SysUtils.h"
#include "Variant.h"
#if __has_include("VarForEx.h")
#include "VarForEx.h"
#define LEDGORA_HAS_FX_VARIANT 1
#endif

namespace ledgora {

namespace {

// 00BBGGRR values of the named colours, in table order.
const TColorNameValue NamedColors[] = {
    {u"AliceBlue", 0x00FFF8F0}, {u"AntiqueWhite", 0x00D7EBFA}, {u"Aqua", 0x00FFFF00},
    {u"Aquamarine", 0x00D4FF7F}, {u"Azure", 0x00FFFFF0}, {u"Beige", 0x00DCF5F5},
    {u"Bisque", 0x00C4E4FF}, {u"Black", 0x00000000}, {u"BlanchedAlmond", 0x00CDEBFF},
    {u"Blue", 0x00FF0000}, {u"BlueViolet", 0x00E22B8A}, {u"Brown", 0x002A2AA5},
    {u"BurlyWood", 0x0087B8DE}, {u"CadetBlue", 0x00A09E5F}, {u"Chartreuse", 0x0000FF7F},
    {u"Chocolate", 0x001E69D2}, {u"Coral", 0x00507FFF}, {u"CornflowerBlue", 0x00ED9564},
    {u"Cornsilk", 0x00DCF8FF}, {u"Crimson", 0x003C14DC}, {u"Cyan", 0x00FFFF00},
    {u"DarkBlue", 0x008B0000}, {u"DarkCyan", 0x008B8B00}, {u"DarkGoldenRod", 0x000B86B8},
    {u"DarkGray", 0x00A9A9A9}, {u"DarkGrey", 0x00A9A9A9}, {u"DarkGreen", 0x00006400},
    {u"DarkKhaki", 0x006BB7BD}, {u"DarkMagenta", 0x008B008B}, {u"DarkOliveGreen", 0x002F6B55},
    {u"Darkorange", 0x00008CFF}, {u"DarkOrchid", 0x00CC3299}, {u"DarkRed", 0x0000008B},
    {u"DarkSalmon", 0x007A96E9}, {u"DarkSeaGreen", 0x008FBC8F}, {u"DarkSlateBlue", 0x008B3D48},
    {u"DarkSlateGray", 0x004F4F2F}, {u"DarkSlateGrey", 0x004F4F2F}, {u"DarkTurquoise", 0x00D1CE00},
    {u"DarkViolet", 0x00D30094}, {u"DeepPink", 0x009314FF}, {u"DeepSkyBlue", 0x00FFBF00},
    {u"DimGray", 0x00696969}, {u"DimGrey", 0x00696969}, {u"DodgerBlue", 0x00FF901E},
    {u"FireBrick", 0x002222B2}, {u"FloralWhite", 0x00F0FAFF}, {u"ForestGreen", 0x00228B22},
    {u"Fuchsia", 0x00FF00FF}, {u"Gainsboro", 0x00DCDCDC}, {u"GhostWhite", 0x00FFF8F8},
    {u"Gold", 0x0000D7FF}, {u"GoldenRod", 0x0020A5DA}, {u"Gray", 0x00808080},
    {u"Grey", 0x00808080}, {u"Green", 0x0000FF00}, {u"GreenYellow", 0x002FFFAD},
    {u"HoneyDew", 0x00F0FFF0}, {u"HotPink", 0x00B469FF}, {u"IndianRed", 0x005C5CCD},
    {u"Indigo", 0x0082004B}, {u"Ivory", 0x00F0FFFF}, {u"Khaki", 0x008CE6F0},
    {u"Lavender", 0x00FAE6E6}, {u"LavenderBlush", 0x00F5F0FF}, {u"LawnGreen", 0x0000FC7C},
    {u"LemonChiffon", 0x00CDFAFF}, {u"LightBlue", 0x00E6D8AD}, {u"LightCoral", 0x008080F0},
    {u"LightCyan", 0x00FFFFE0}, {u"LightGoldenRodYellow", 0x00D2FAFA}, {u"LightGray", 0x00D3D3D3},
    {u"LightGrey", 0x00D3D3D3}, {u"LightGreen", 0x0090EE90}, {u"LightPink", 0x00C1B6FF},
    {u"LightSalmon", 0x007AA0FF}, {u"LightSeaGreen", 0x00AAB220}, {u"LightSkyBlue", 0x00FACE87},
    {u"LightSlateGray", 0x00998877}, {u"LightSlateGrey", 0x00998877}, {u"LightSteelBlue", 0x00DEC4B0},
    {u"LightYellow", 0x00E0FFFF}, {u"Lime", 0x0000FF00}, {u"LimeGreen", 0x0032CD32},
    {u"Linen", 0x00E6F0FA}, {u"Magenta", 0x00FF00FF}, {u"Maroon", 0x00000080},
    {u"MediumAquaMarine", 0x00AACD66}, {u"MediumBlue", 0x00CD0000}, {u"MediumOrchid", 0x00D355BA},
    {u"MediumPurple", 0x00DB7093}, {u"MediumSeaGreen", 0x0071B33C}, {u"MediumSlateBlue", 0x00EE687B},
    {u"MediumSpringGreen", 0x009AFA00}, {u"MediumTurquoise", 0x00CCD148}, {u"MediumVioletRed", 0x008515C7},
    {u"MidnightBlue", 0x00701919}, {u"MintCream", 0x00FAFFF5}, {u"MistyRose", 0x00E1E4FF},
    {u"Moccasin", 0x00B5E4FF}, {u"NavajoWhite", 0x00ADDEFF}, {u"Navy", 0x00800000},
    {u"OldLace", 0x00E6F5FD}, {u"Olive", 0x00008080}, {u"OliveDrab", 0x00238E6B},
    {u"Orange", 0x0000A5FF}, {u"OrangeRed", 0x000045FF}, {u"Orchid", 0x00D670DA},
    {u"PaleGoldenRod", 0x00AAE8EE}, {u"PaleGreen", 0x0098FB98}, {u"PaleTurquoise", 0x00EEEEAF},
    {u"PaleVioletRed", 0x009370DB}, {u"PapayaWhip", 0x00D5EFFF}, {u"PeachPuff", 0x00B9DAFF},
    {u"Peru", 0x003F85CD}, {u"Pink", 0x00CBC0FF}, {u"Plum", 0x00DDA0DD},
    {u"PowderBlue", 0x00E6E0B0}, {u"Purple", 0x00800080}, {u"Red", 0x000000FF},
    {u"RosyBrown", 0x008F8FBC}, {u"RoyalBlue", 0x00E16941}, {u"SaddleBrown", 0x0013458B},
    {u"Salmon", 0x007280FA}, {u"SandyBrown", 0x0060A4F4}, {u"SeaGreen", 0x00578B2E},
    {u"SeaShell", 0x00EEF5FF}, {u"Sienna", 0x002D52A0}, {u"Silver", 0x00C0C0C0},
    {u"SkyBlue", 0x00EBCE87}, {u"SlateBlue", 0x00CD5A6A}, {u"SlateGray", 0x00908070},
    {u"SlateGrey", 0x00908070}, {u"Snow", 0x00FAFAFF}, {u"SpringGreen", 0x007FFF00},
    {u"SteelBlue", 0x00B48246}, {u"Tan", 0x008CB4D2}, {u"Teal", 0x00808000},
    {u"Thistle", 0x00D8BFD8}, {u"Tomato", 0x004763FF}, {u"Turquoise", 0x00D0E040},
    {u"Violet", 0x00EE82EE}, {u"Wheat", 0x00B3DEF5}, {u"White", 0x00FFFFFF},
    {u"WhiteSmoke", 0x00F5F5F5}, {u"Yellow", 0x0000FFFF}, {u"YellowGreen", 0x0032CD9A},
};
static_assert(std::size(NamedColors) == 147);

// The spreadsheet format's palette, entries 1 to 56, as 00BBGGRR.
constexpr TColor Palette[56] = {
    0x00000000, 0x00FFFFFF, 0x000000FF, 0x0000FF00, 0x00FF0000, 0x0000FFFF, 0x00FF00FF, 0x00FFFF00,
    0x00000080, 0x00008000, 0x00800000, 0x00008080, 0x00800080, 0x00808000, 0x00C0C0C0, 0x00808080,
    0x00FF9999, 0x00663399, 0x00CCFFFF, 0x00FFFFCC, 0x00660066, 0x008080FF, 0x00CC6600, 0x00FFCCCC,
    0x00800000, 0x00FF00FF, 0x0000FFFF, 0x00FFFF00, 0x00800080, 0x00000080, 0x00808000, 0x00FF0000,
    0x00FFCC00, 0x00FFFFCC, 0x00CCFFCC, 0x0099FFFF, 0x00FFCC99, 0x00CC99FF, 0x00FF99CC, 0x0099CCFF,
    0x00FF6633, 0x00CCCC33, 0x0000CC99, 0x0000CCFF, 0x000099FF, 0x000066FF, 0x00996666, 0x00969696,
    0x00663300, 0x00669933, 0x00003300, 0x00003333, 0x00003399, 0x00663399, 0x00993333, 0x00333333,
};

// Six hexadecimal digits, nothing else.
bool ParseHex6(StringView S, TColor& Value) {
  if (S.size() != 6) return false;
  TColor V = 0;
  for (WideChar C : S) {
    int D;
    if (C >= u'0' && C <= u'9')
      D = C - u'0';
    else if (C >= u'A' && C <= u'F')
      D = C - u'A' + 10;
    else if (C >= u'a' && C <= u'f')
      D = C - u'a' + 10;
    else
      return false;
    V = V * 16 + D;
  }
  Value = V;
  return true;
}

}  // namespace

const std::vector<TColorNameValue>& TColorHelper::ColorNames() {
  static const std::vector<TColorNameValue> Table = [] {
    std::vector<TColorNameValue> T(std::begin(NamedColors), std::end(NamedColors));
    for (int N = 1; N <= 56; ++N) T.push_back({u"Excel Color " + IntToStr(N), Palette[N - 1]});
    for (int N = 1; N <= 56; ++N) T.push_back({u"Color " + IntToStr(N), Palette[N - 1]});
    T.push_back({u"WebGreen", 0x00008000});
    return T;
  }();
  return Table;
}

const std::vector<TColorNameValue>& TColorHelper::ExcelPalette() {
  static const std::vector<TColorNameValue> Table = [] {
    static const char16_t* const First[8] = {u"Black", u"White", u"Red",     u"Green",
                                             u"Blue",  u"Yellow", u"Magenta", u"Cyan"};
    std::vector<TColorNameValue> T;
    for (int N = 1; N <= 56; ++N) T.push_back({N <= 8 ? String(First[N - 1]) : u"Color " + IntToStr(N), Palette[N - 1]});
    return T;
  }();
  return Table;
}

bool TColorHelper::GetColorByNameEx(StringView aColorStr, const std::vector<TColorNameValue>& aColorArray,
                                    TColor& aColorFound) {
  for (const TColorNameValue& E : aColorArray)
    if (SameText(E.Name, aColorStr)) {
      aColorFound = E.Value;
      return true;
    }
  aColorFound = 0;
  return false;
}

bool TColorHelper::GetColorByColorName(StringView aColorStr, TColor& aColorFound) {
  return GetColorByNameEx(aColorStr, ColorNames(), aColorFound);
}

// "#RRGGBB" is rearranged to BBGGRR; a six-character text is then read as hexadecimal (a
// bare six-digit text is therefore already 00BBGGRR). A six-character text that is not
// hexadecimal (a six-letter name) is not found, so the name table decides.
TColor TColorHelper::GetColorByHex(StringView aColorStr, bool& aColorFound, bool aTryDecimalInt) {
  String S(aColorStr);
  if (S.size() == 7 && S[0] == u'#') S = S.substr(5, 2) + S.substr(3, 2) + S.substr(1, 2);
  aColorFound = false;
  TColor Value = 0;
  if (S.size() == 6) {
    aColorFound = ParseHex6(S, Value);
    return aColorFound ? Value : 0;
  }
  if (aTryDecimalInt) {
    aColorFound = TryStrToInt(S, Value);
    return aColorFound ? Value : 0;
  }
  return 0;
}

TColor TColorHelper::GetColorByStr(StringView aColorStr, bool& aColorFound, bool aTryDecimalInt) {
  TColor C = GetColorByHex(aColorStr, aColorFound, aTryDecimalInt);
  if (!aColorFound) aColorFound = GetColorByColorName(aColorStr, C);
  return C;
}

bool TColorHelper::GetColorByString(StringView aColorStr, TColor& aColorFound) {
  bool Found;
  aColorFound = GetColorByStr(aColorStr, Found, false);
  return Found;
}

TColor TColorHelper::StringToColor(StringView aColorStr) { return StringToColorDef(aColorStr, 0); }

TColor TColorHelper::StringToColorDef(StringView aColorStr, TColor aDefault) {
  TColor C;
  return GetColorByString(aColorStr, C) ? C : aDefault;
}

double TColorHelper::GetColorDistance(TColor aColorOne, TColor aColorTwo) {
  if (aColorOne < 0 || aColorTwo < 0) return 2;
  auto Part = [](TColor C, int Shift) { return static_cast<double>((C >> Shift) & 0xFF) / 255; };
  double R = Part(aColorOne, 0) - Part(aColorTwo, 0);
  double G = Part(aColorOne, 8) - Part(aColorTwo, 8);
  double B = Part(aColorOne, 16) - Part(aColorTwo, 16);
  return std::sqrt(R * R + G * G + B * B);
}

bool TColorHelper::GetClosestColorByColorValue(TColor aColor, String& aColorNameFound, bool aReturnSimpleHex) {
  for (const TColorNameValue& E : ColorNames())
    if (GetColorDistance(aColor, E.Value) == 0) {
      aColorNameFound = E.Name;
      return true;
    }
  String Hex = IntToHex(aColor, 6);
  if (!aReturnSimpleHex && Hex.size() >= 6) Hex = u"#" + Hex.substr(4, 2) + Hex.substr(2, 2) + Hex.substr(0, 2);
  aColorNameFound = Hex;
  return false;
}

String TColorHelper::ColorToString(TColor aColor) {
  String Name;
  GetClosestColorByColorValue(aColor, Name, false);
  return Name;
}

bool TColorHelper::GetClosestExcelColorByColorValue(TColor aColor, String& aExcelColorNameFound) {
  aExcelColorNameFound = u"Black";
  double Best = 2;
  for (const TColorNameValue& E : ExcelPalette()) {
    double D = GetColorDistance(aColor, E.Value);
    if (D < Best) {
      Best = D;
      aExcelColorNameFound = E.Name;
    }
    if (D == 0) break;
  }
  return true;
}

bool TColorHelper::GetClosestExcelColorByColorName(StringView aColorStr, TColor& aColorFound,
                                                   String& aExcelColorNameFound) {
  if (GetColorByNameEx(aColorStr, ExcelPalette(), aColorFound)) {
    aExcelColorNameFound = String(aColorStr);
    return true;
  }
  aExcelColorNameFound = u"Black";
  aColorFound = 0;
  TColor Named;
  if (!GetColorByColorName(aColorStr, Named)) return false;
  double Best = 2;
  for (const TColorNameValue& E : ExcelPalette()) {
    double D = GetColorDistance(Named, E.Value);
    if (D < Best) {
      Best = D;
      aColorFound = E.Value;
      aExcelColorNameFound = E.Name;
    }
  }
  return true;
}

// ---- Section colours ----

namespace {

struct TSections {
  String Text[3];
  bool Present[3] = {false, false, false};
};

// Up to three sections: characters up to the end or a ';' (consumed); a quoted run is copied
// whole, so a ';' inside quotes stays in its section. A section is present when it is not
// empty or ended with ';'; a section is read only when the one before it is present.
TSections SplitSections(StringView F) {
  TSections R;
  size_t Pos = 0;
  for (int S = 0; S < 3; ++S) {
    if (S > 0 && !R.Present[S - 1]) break;
    bool EndedBySemicolon = false;
    while (Pos < F.size()) {
      WideChar C = F[Pos];
      if (C == u';') {
        ++Pos;
        EndedBySemicolon = true;
        break;
      }
      if (C == u'"' || C == u'\'') {
        size_t Close = F.find(C, Pos + 1);
        size_t End = Close == StringView::npos ? F.size() : Close + 1;
        R.Text[S] += F.substr(Pos, End - Pos);
        Pos = End;
        continue;
      }
      R.Text[S] += C;
      ++Pos;
    }
    R.Present[S] = !R.Text[S].empty() || EndedBySemicolon;
  }
  return R;
}

// The trimmed text between the first '[' and the first ']' after it.
String SectionTag(const String& Section) {
  size_t Open = Section.find(u'[');
  if (Open == String::npos) return String();
  size_t Close = Section.find(u']', Open + 1);
  if (Close == String::npos || Close == Open + 1) return String();
  return Trim(StringView(Section).substr(Open + 1, Close - Open - 1));
}

}  // namespace

void TSectionColors::InitColor(TColor aColor) {
  FFormatSectionColors.fill(aColor);
  for (auto& N : FFormatSectionColorNames) N.clear();
  for (auto& N : FFormatExcelSectionColorNames) N.clear();
  FFormatSectionColorSet.fill(false);
}

void TSectionColors::InitFormat(StringView aFormat) {
  TSections S = SplitSections(aFormat);
  String Tags[3];
  for (int I = 0; I < 3; ++I)
    if (S.Present[I]) Tags[I] = SectionTag(S.Text[I]);
  if (Tags[0].empty() && Tags[1].empty() && Tags[2].empty()) return;
  auto Apply = [this](const String& Tag, TFormatSection Section, bool WithNames) {
    TColor C;
    if (Tag.empty() || !TColorHelper::GetColorByString(Tag, C)) return;
    FFormatSectionColors[Section] = C;
    FFormatSectionColorSet[Section] = true;
    if (WithNames) {
      FFormatSectionColorNames[Section] = Tag;
      TColorHelper::GetClosestExcelColorByColorValue(C, FFormatExcelSectionColorNames[Section]);
    }
  };
  // One section colours every value; two colour zero like positive values.
  Apply(Tags[0], fsPositive, true);
  if (!S.Present[1]) Apply(Tags[0], fsNegative, false);
  if (!S.Present[2]) Apply(Tags[0], fsZero, false);
  Apply(Tags[1], fsNegative, true);
  Apply(Tags[2], fsZero, true);
}

TFormatSection TSectionColors::GetFormatSection(double aValue) {
  if (aValue > 0) return fsPositive;
  if (aValue < 0) return fsNegative;
  return fsZero;  // zero and not-a-number
}

TColor TSectionColors::GetColor(double aValue) const { return FFormatSectionColors[GetFormatSection(aValue)]; }

TColor TSectionColors::GetColorEx(const Variant& aValue, TColor aDefaultColor) const {
  double Value = 0;
#ifdef LEDGORA_HAS_FX_VARIANT
  if (VarIsFX(aValue)) Value = aValue.Data().VDouble;
  else
#endif
  if (VarIsNumeric(aValue) && !VarIsNull(aValue) && !VarIsEmpty(aValue))
    Value = aValue.AsDouble();
  TFormatSection S = GetFormatSection(Value);
  return FFormatSectionColorSet[S] ? FFormatSectionColors[S] : aDefaultColor;
}

String TSectionColors::ReplaceFormatWithExcelColors(StringView aFormat) const {
  String R(aFormat);
  for (int S = fsPositive; S <= fsBlank; ++S)
    if (!FFormatSectionColorNames[S].empty())
      R = StringReplace(R, u"[" + FFormatSectionColorNames[S] + u"]", u"[" + FFormatExcelSectionColorNames[S] + u"]",
                        TReplaceFlags{rfReplaceAll, rfIgnoreCase});
  return R;
}

bool TSectionColors::IsEmpty() const {
  for (bool B : FFormatSectionColorSet)
    if (B) return false;
  return true;
}

}  // namespace ledgora
