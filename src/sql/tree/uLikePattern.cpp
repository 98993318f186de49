// LIKE pattern compilation, equivalences and matching.
#include "uLikePattern.h"

namespace ledgora::sql {

namespace {
constexpr Integer kLiteral = 0;
constexpr Integer kOne = 1;
constexpr Integer kRun = 2;

bool EndsWithBlank(StringView S) { return !S.empty() && S.back() <= u' '; }
}  // namespace

void TLikePattern::Compile(const String& Pattern, const String& EscapeChar) {
  FPattern = Pattern;
  FFirstWildCard = -1;
  FLike.clear();
  FWildCardType.assign(Pattern.size(), kLiteral);
  bool escaped = false, afterRun = false;
  const bool hasEscape = !EscapeChar.empty();
  const WideChar escape = hasEscape ? EscapeChar[0] : 0;
  for (WideChar c : Pattern) {
    const auto i = static_cast<Integer>(FLike.size());
    if (escaped) {
      escaped = afterRun = false;
    } else if (hasEscape && c == escape) {
      escaped = true;
      continue;
    } else if (c == u'_') {
      FWildCardType[static_cast<size_t>(i)] = kOne;
      if (FFirstWildCard < 0) FFirstWildCard = i;
    } else if (c == u'%') {
      if (afterRun) continue;  // a run of "%" counts once
      FWildCardType[static_cast<size_t>(i)] = kRun;
      if (FFirstWildCard < 0) FFirstWildCard = i;
      afterRun = true;
    } else {
      afterRun = false;
    }
    FLike.push_back(c);
  }
  // "%_" matches what "_%" matches; moving the kinds keeps a literal or the end after a "%".
  for (size_t p = 0; p + 1 < FLike.size(); ++p)
    if (FWildCardType[p] == kRun && FWildCardType[p + 1] == kOne) {
      FWildCardType[p] = kOne;
      FWildCardType[p + 1] = kRun;
    }
}

bool TLikePattern::Match(StringView Value) const {
  const size_t m = FLike.size(), n = Value.size();
  size_t p = 0, v = 0;
  size_t runP = SIZE_MAX, runV = 0;  // the last "%" and the value position it resumes from
  while (v < n) {
    if (p < m && FWildCardType[p] == kRun) {
      runP = p++;
      runV = v;
    } else if (p < m && (FWildCardType[p] == kOne || FLike[p] == Value[v])) {
      ++p;
      ++v;
    } else if (runP != SIZE_MAX) {
      p = runP + 1;
      v = ++runV;
    } else {
      return false;
    }
  }
  while (p < m && FWildCardType[p] == kRun) ++p;
  return p == m;
}

bool TLikePattern::IsEquivalentToEqualsPredicate() const {
  return !FPattern.empty() && FFirstWildCard == -1 && !EndsWithBlank(FPattern);
}

bool TLikePattern::IsEquivalentToNotNullPredicate() const {
  return FPattern.size() == 1 && (FPattern[0] == u'%' || FPattern[0] == u'_');
}

bool TLikePattern::IsEquivalentToBetweenPredicate() const {
  return FFirstWildCard >= 1 && FFirstWildCard == static_cast<Integer>(FPattern.size()) - 1 &&
         FLike[static_cast<size_t>(FFirstWildCard)] == u'%' && !EndsWithBlank(BetweenPrefix());
}

}  // namespace ledgora::sql
