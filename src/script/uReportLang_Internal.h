// Helpers shared by the engine's units (not part of the library's interface).
#pragma once

#include "uReportLangStatements.h"

namespace ledgora {

// True when the running thread has too little stack left for another level of parsing or
// evaluation; the caller then ends the text with a language error instead of overflowing.
bool StackNearlyFull();

// Case-insensitive (ASCII) name equality, the rule of every script name.
inline bool SameName(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    WideChar a = A[i], b = B[i];
    if (a == b) continue;
    if (a >= u'a' && a <= u'z') a = static_cast<WideChar>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<WideChar>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Null, Empty, and interfaces or dispatch references that are nil.
bool IsNoObject(const Variant& V);
// The script object behind a value (nullptr when none).
IExpObject* ExpObjectOf(const Variant& V);
// Language error for a program error of a member call: keeps the message, adds Pos.
[[noreturn]] void RaiseAsLanguageError(const TSourcePos& Pos);

inline constexpr const char16_t* SRecursionDepth = u"Recursion depth exceeded";
inline constexpr const char16_t* SNestedTooDeeply = u"Statement or expression nested too deeply";
// Parse rules nested beyond this are refused; also a tree whose height passes it.
inline constexpr Integer MaxParseNesting = 1000;
// Sub activations through all call sites together.
inline constexpr Integer MaxCallDepth = 3000;

}  // namespace ledgora
