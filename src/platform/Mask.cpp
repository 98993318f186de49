// Edit-mask parsing and the display of values through a mask.
#include "Mask.h"

#include "Format.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

bool IsInputChar(WideChar C) {
  switch (C) {
    case u'L':
    case u'l':
    case u'A':
    case u'a':
    case u'C':
    case u'c':
    case u'0':
    case u'9':
    case u'#':
      return true;
    default:
      return false;
  }
}

// A ";" at Pos that separates sections (not written as "\;").
bool IsSeparator(StringView Mask, size_t Pos) {
  if (Mask[Pos] != u';') return false;
  size_t escapes = 0;
  while (escapes < Pos && Mask[Pos - escapes - 1] == u'\\') ++escapes;
  return escapes % 2 == 0;
}

}  // namespace

TEditMaskParts SplitEditMask(StringView EditMask) {
  TEditMaskParts parts;
  const size_t n = EditMask.size();
  // The flag and blank sections are one character each, so they are found from the end.
  if (n >= 4 && IsSeparator(EditMask, n - 2) && IsSeparator(EditMask, n - 4)) {
    parts.Pattern = String(EditMask.substr(0, n - 4));
    parts.SaveLiterals = EditMask[n - 3] != u'0';
    parts.Blank = EditMask[n - 1];
  } else if (n >= 2 && IsSeparator(EditMask, n - 2)) {
    parts.Pattern = String(EditMask.substr(0, n - 2));
    parts.SaveLiterals = EditMask[n - 1] != u'0';
  } else {
    parts.Pattern = String(EditMask);
  }
  return parts;
}

String FormatMaskText(StringView EditMask, StringView Value) {
  const TEditMaskParts parts = SplitEditMask(EditMask);
  const StringView pattern = parts.Pattern;
  enum { kAsTyped, kUpper, kLower } caseMode = kAsTyped;
  String out;
  size_t v = 0;
  auto literal = [&](WideChar C) {
    out.push_back(C);
    if (parts.SaveLiterals && v < Value.size() && Value[v] == C) ++v;
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const WideChar c = pattern[i];
    if (c == u'<' && i + 1 < pattern.size() && pattern[i + 1] == u'>') {
      caseMode = kAsTyped;
      ++i;
    } else if (c == u'>') {
      caseMode = kUpper;
    } else if (c == u'<') {
      caseMode = kLower;
    } else if (c == u'!') {
      // alignment while editing only
    } else if (c == u'\\') {
      if (i + 1 < pattern.size()) literal(pattern[++i]);
    } else if (IsInputChar(c)) {
      WideChar ch = v < Value.size() ? Value[v++] : u' ';
      if (caseMode == kUpper) ch = AnsiUpperChar(ch);
      else if (caseMode == kLower) ch = AnsiLowerChar(ch);
      out.push_back(ch);
    } else if (c == u':') {
      literal(FormatSettings().TimeSeparator);
    } else if (c == u'/') {
      literal(FormatSettings().DateSeparator);
    } else if (c == u'_') {
      literal(u' ');
    } else {
      literal(c);
    }
  }
  return out;
}

}  // namespace ledgora
