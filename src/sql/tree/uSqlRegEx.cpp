// Regular expressions over UTF-16 text through the 16-bit PCRE2 library.
#include "uSqlRegEx.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "SysUtils.h"
#include "uQueryExceptions.h"

namespace ledgora::sql {

namespace {

String ErrorText(int Code) {
  PCRE2_UCHAR16 buf[256];
  int n = pcre2_get_error_message(Code, buf, 256);
  return n < 0 ? String(u"unknown error") : String(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(n));
}

PCRE2_SPTR16 Units(StringView S) { return reinterpret_cast<PCRE2_SPTR16>(S.data()); }

}  // namespace

struct TSqlRegEx::TImpl {
  pcre2_code* Code = nullptr;
  pcre2_match_context* Context = nullptr;
  pcre2_match_data* Data = nullptr;
  ~TImpl() {
    pcre2_match_data_free(Data);
    pcre2_match_context_free(Context);
    pcre2_code_free(Code);
  }
  // Runs one search from Start; true on a match, false when there is none; raises on limits.
  bool Run(StringView Text, size_t Start, uint32_t Options) {
    int rc = pcre2_match(Code, Units(Text), Text.size(), Start, Options, Data, Context);
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    throw ZervaneSqlException(ErrorText(rc));
  }
};

TSqlRegEx::TSqlRegEx(const String& Pattern) : FImpl(std::make_unique<TImpl>()) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  FImpl->Code = pcre2_compile(Units(Pattern), Pattern.size(), PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error,
                              &offset, nullptr);
  if (!FImpl->Code)
    throw ZervaneSqlException(ErrorText(error) + u" at offset " + UIntToStr(offset));
  FImpl->Context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(FImpl->Context, MatchLimit);
  pcre2_set_depth_limit(FImpl->Context, DepthLimit);
  FImpl->Data = pcre2_match_data_create_from_pattern(FImpl->Code, nullptr);
}

TSqlRegEx::~TSqlRegEx() = default;

bool TSqlRegEx::Search(StringView Text) { return FImpl->Run(Text, 0, 0); }

String TSqlRegEx::ReplaceAll(StringView Text, StringView Replacement) {
  String out;
  size_t pos = 0, copied = 0;
  while (pos <= Text.size() && FImpl->Run(Text, pos, 0)) {
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(FImpl->Data);
    uint32_t pairs = pcre2_get_ovector_count(FImpl->Data);
    size_t start = ov[0], end = ov[1];
    out.append(Text.substr(copied, start - copied));
    for (size_t i = 0; i < Replacement.size(); ++i) {
      WideChar c = Replacement[i];
      if (c == u'$' && i + 1 < Replacement.size() && Replacement[i + 1] >= u'0' && Replacement[i + 1] <= u'9') {
        uint32_t g = static_cast<uint32_t>(Replacement[++i] - u'0');
        if (g < pairs && ov[2 * g] != PCRE2_UNSET) out.append(Text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
      } else {
        out.push_back(c);
      }
    }
    copied = end;
    // An empty match moves on by one code unit so the scan always advances.
    pos = end > start ? end : end + 1;
  }
  if (copied < Text.size()) out.append(Text.substr(copied));
  return out;
}

}  // namespace ledgora::sql
