// User regular expressions of SQL statements (SIMILAR TO and the regular-expression
// functions): Perl-style patterns searched unanchored in UTF-16 text.
//
// A statement's pattern is outside input, so every search runs under a match limit and a
// depth limit: a pattern that would take exponential time fails with an engine error instead
// of hanging the statement. Compile errors and limit failures raise ZervaneSqlException with
// the library's message.
#pragma once

#include <memory>

#include "Types.h"

namespace ledgora::sql {

class TSqlRegEx {
 public:
  explicit TSqlRegEx(const String& Pattern);
  TSqlRegEx(const TSqlRegEx&) = delete;
  TSqlRegEx& operator=(const TSqlRegEx&) = delete;
  ~TSqlRegEx();

  // True when the pattern matches somewhere in Text.
  bool Search(StringView Text);
  // Text with every match replaced by Replacement, in which "$0" to "$9" stand for the match
  // and its groups (an unset or missing group is empty); any other character is literal.
  String ReplaceAll(StringView Text, StringView Replacement);

  // The limits every search runs under.
  static constexpr uint32_t MatchLimit = 1000000;
  static constexpr uint32_t DepthLimit = 10000;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ledgora::sql
