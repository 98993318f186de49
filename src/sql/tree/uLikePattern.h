// The compiled form of a LIKE pattern and its matcher.
//
// Compiling drops escape characters, collapses runs of "%" and marks every position of the
// match text as a literal (0), any one character "_" (1) or any run "%" (2); "%_" is then
// normalised to "_%" so a "%" is never followed by "_". Matching compares UTF-16 code units
// exactly (no case folding) and must consume the whole value.
//
// The matcher never recurses: it keeps the last "%" seen and, on a mismatch, restarts one
// value character further after it. Its time is bounded by the pattern's length times the
// value's, whatever the number of "%" in the pattern.
#pragma once

#include <vector>

#include "Types.h"

namespace ledgora::sql {

class TLikePattern {
 public:
  // EscapeChar empty for none; only its first character counts. An escape character at the
  // very end of the pattern escapes nothing and is dropped.
  void Compile(const String& Pattern, const String& EscapeChar);
  bool Match(StringView Value) const;

  const String& GetPattern() const { return FPattern; }
  const String& GetLike() const { return FLike; }  // the match text
  Integer GetFirstWildCard() const { return FFirstWildCard; }
  const std::vector<Integer>& GetWildCardType() const { return FWildCardType; }

  // Static equivalences the planner rewrites by.
  bool IsEquivalentToEqualsPredicate() const;  // value = GetLike()
  bool IsEquivalentToFalsePredicate() const { return FPattern.empty(); }
  bool IsEquivalentToNotNullPredicate() const;
  // value starts with the prefix (the first GetFirstWildCard() characters of the pattern)
  bool IsEquivalentToBetweenPredicate() const;
  String BetweenPrefix() const { return FPattern.substr(0, static_cast<size_t>(std::max(FFirstWildCard, 0))); }

 private:
  String FPattern;
  String FLike;
  Integer FFirstWildCard = -1;  // position in FLike of the first wildcard; -1 for none
  std::vector<Integer> FWildCardType;  // one entry per character of FPattern
};

}  // namespace ledgora::sql
