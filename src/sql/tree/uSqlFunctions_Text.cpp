// The built-in text functions and their result-size descriptors.
#include "Strings.h"
#include "SysUtils.h"
#include "uDomains_Accounts.h"
#include "uFunctionRegistry.h"
#include "uQueryExceptions.h"
#include "uQueryTree.h"
#include "uSqlFunctions_Info.h"
#include "uSqlRegEx.h"
#include "uStrMemUtils.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora::sql::sqlfn {

namespace {

bool IsBlank(WideChar C) { return C <= 0x20; }

String TrimSides(StringView S, bool Leading, bool Trailing) {
  size_t b = 0, e = S.size();
  if (Leading)
    while (b < e && IsBlank(S[b])) ++b;
  if (Trailing)
    while (e > b && IsBlank(S[e - 1])) --e;
  return String(S.substr(b, e - b));
}

// 1-based position of Sub in S at or after From (1-based); 0 when absent or either is empty.
Integer FindFrom(StringView Sub, StringView S, size_t From) {
  if (Sub.empty() || S.empty() || From < 1) return 0;
  size_t p = S.find(Sub, From - 1);
  return p == StringView::npos ? 0 : static_cast<Integer>(p + 1);
}

String AsciiCase(String S, bool Upper) {
  for (auto& c : S) {
    if (Upper && c >= u'a' && c <= u'z') c = static_cast<WideChar>(c - 32);
    if (!Upper && c >= u'A' && c <= u'Z') c = static_cast<WideChar>(c + 32);
  }
  return S;
}

Integer SizeOf(const TArgumentExpressions& Args, size_t Index) {
  return Index < Args.size() && Args[Index] ? Args[Index]->GetDataSize() : -1;
}

class TSubStringFnInformation : public TInformationObject {
 public:
  using TInformationObject::TInformationObject;
  Integer GetReturnDataSize(const TArgumentExpressions& Args) override { return SizeOf(Args, 0); }
  // A literal start position is checked while the statement is prepared.
  void ValidateArguments(const TArgumentExpressions& Args) override {
    if (Args.size() < 2 || !Args[1] || Args[1]->GetExpType() != etValue || !Args[1]->GetPValueData()) return;
    if (Args[1]->GetDataType() == ftInteger && I(Args[1]->GetPValueData()) < 1)
      throw ZervaneSqlException(u"Start pos for SubString function must be greater than 0.");
  }
};

class TTrimFnInformation : public TInformationObject {
 public:
  using TInformationObject::TInformationObject;
  Integer GetReturnDataSize(const TArgumentExpressions& Args) override {
    return Args.empty() ? -1 : SizeOf(Args, Args.size() - 1);
  }
};

class TReplaceFnInformation : public TInformationObject {
 public:
  using TInformationObject::TInformationObject;
  Integer GetReturnDataSize(const TArgumentExpressions& Args) override {
    Integer s1 = SizeOf(Args, 0), s2 = SizeOf(Args, 1), s3 = SizeOf(Args, 2);
    if (s2 > s1 && s1 != 0) return static_cast<Integer>(double(s3) * (double(s2) / double(s1)));
    return s3;
  }
};

class TReplaceRegExFnInformation : public TInformationObject {
 public:
  using TInformationObject::TInformationObject;
  Integer GetReturnDataSize(const TArgumentExpressions& Args) override {
    Integer c1 = Args.size() > 0 && Args[0] ? Args[0]->GetFieldSize() : 0;
    Integer c3 = Args.size() > 2 && Args[2] ? Args[2]->GetFieldSize() : 0;
    return c3 == 0 ? 2 * c1 : 2 * c1 * c3;
  }
};

class TPadFnInformation : public TInformationObject {
 public:
  using TInformationObject::TInformationObject;
  Integer GetReturnDataSize(const TArgumentExpressions& Args) override {
    if (Args.size() > 1 && Args[1] && Args[1]->GetExpType() == etValue && Args[1]->GetPValueData() &&
        Args[1]->GetDataType() == ftInteger) {
      Integer n = I(Args[1]->GetPValueData());
      if (n >= 0 && n < (1 << 28)) return 2 * n + 2;
    }
    return 256;
  }
};

template <typename Info>
std::unique_ptr<TInformationObject> Make(const char16_t* Name) {
  return std::make_unique<Info>(Name);
}

}  // namespace

void RegisterTextFunctions(TFunctionRegistry& R) {
  const TFieldType S = ftString, Wd = ftWideString, In = ftInteger;
  R.RegisterFunction(u"length", {S}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutI(r, static_cast<int32_t>(std::strlen(A(a[0]))));
  });
  R.RegisterFunction(u"upper", {Wd}, 1, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (!NullIn(a, r)) PutW(r, n, AsciiCase(W(a[0]), true));
  });
  R.RegisterFunction(u"lower", {Wd}, 1, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (!NullIn(a, r)) PutW(r, n, AsciiCase(W(a[0]), false));
  });
  R.RegisterFunction(
      u"trim", {Wd, Wd}, 1, Wd,
      +[](const TArgs& a, void*& r, Integer n) {
        const void* text = a.size() == 1 ? a[0] : a[1];
        if (!text) {
          r = nullptr;
          return;
        }
        bool leading = true, trailing = true;
        if (a.size() > 1 && a[0]) {
          String mode = W(a[0]);
          if (SameText(mode, u"leading")) trailing = false;
          if (SameText(mode, u"trailing")) leading = false;
        }
        PutW(r, n, TrimSides(W(text), leading, trailing));
      },
      Make<TTrimFnInformation>(u"trim"));
  R.RegisterFunction(u"ltrim", {Wd}, 1, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (!NullIn(a, r)) PutW(r, n, TrimSides(W(a[0]), true, false));
  });
  R.RegisterFunction(u"rtrim", {Wd}, 1, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (!NullIn(a, r)) PutW(r, n, TrimSides(W(a[0]), false, true));
  });
  R.RegisterFunction(u"position", {Wd, Wd}, 2, In, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutI(r, FindFrom(W(a[0]), W(a[1]), 1));
  });
  R.RegisterFunction(u"Instr", {Wd, Wd}, 2, In, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutI(r, FindFrom(W(a[1]), W(a[0]), 1));
  });
  R.RegisterFunction(u"InstrRev", {Wd, Wd}, 2, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    String text = W(a[0]), search = W(a[1]);
    if (search.empty() || search.size() > text.size()) return PutI(r, 0);
    for (size_t start = text.size() - search.size() + 1; start >= 1; --start)
      if (text.compare(start - 1, search.size(), search) == 0) return PutI(r, static_cast<int32_t>(start));
    PutI(r, 0);
  });
  R.RegisterFunction(u"occurs", {Wd, Wd}, 2, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    String search = W(a[0]), text = W(a[1]);
    int32_t count = 0;
    for (Integer p = FindFrom(search, text, 1); p > 0; p = FindFrom(search, text, static_cast<size_t>(p) + 1)) ++count;
    PutI(r, count);
  });
  R.RegisterFunction(
      u"replace", {Wd, Wd, Wd}, 3, Wd,
      +[](const TArgs& a, void*& r, Integer n) {
        if (!Arg(a, 2)) {
          r = nullptr;
          return;
        }
        String search = a[0] ? W(a[0]) : String(), repl = a[1] ? W(a[1]) : String(), text = W(a[2]);
        if (search.empty()) return PutW(r, n, text);
        String out;
        size_t from = 0;
        for (size_t p; (p = text.find(search, from)) != String::npos; from = p + search.size())
          out.append(text, from, p - from).append(repl);
        out.append(text, from, String::npos);
        PutW(r, n, out);
      },
      Make<TReplaceFnInformation>(u"replace"));
  R.RegisterFunction(
      u"substring", {Wd, In, In}, 2, Wd,
      +[](const TArgs& a, void*& r, Integer n) {
        if (NullIn(a, r)) return;
        int32_t start = I(a[1]);
        if (start < 1) throw ZervaneSqlException(u"Start pos for SubString function must be greater than 0.");
        int32_t length = a.size() > 2 ? I(a[2]) : INT32_MAX;
        if (length < 0) throw ZervaneSqlException(u"Invalid length parameter passed to the substring function.");
        String text = W(a[0]);
        if (static_cast<size_t>(start) > text.size()) {
          r = nullptr;
          return;
        }
        PutW(r, n, StringView(text).substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
      },
      Make<TSubStringFnInformation>(u"substring"));
  R.RegisterFunction(u"Left", {Wd, In}, 2, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (NullIn(a, r)) return;
    String text = W(a[0]);
    PutW(r, n, StringView(text).substr(0, static_cast<size_t>(std::max(I(a[1]), 0))));
  });
  R.RegisterFunction(u"Right", {Wd, In}, 2, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (NullIn(a, r)) return;
    String text = W(a[0]);
    size_t k = std::min(text.size(), static_cast<size_t>(std::max(I(a[1]), 0)));
    PutW(r, n, StringView(text).substr(text.size() - k));
  });
  R.RegisterFunction(u"Mid", {Wd, In, In}, 2, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (NullIn(a, r)) return;
    String text = W(a[0]);
    size_t start = static_cast<size_t>(std::max(I(a[1]), 1));
    int32_t length = a.size() > 2 ? I(a[2]) : INT32_MAX;
    if (start > text.size() || length < 0) return PutW(r, n, String());
    PutW(r, n, StringView(text).substr(start - 1, static_cast<size_t>(length)));
  });
  for (bool left : {true, false}) {
    auto pad = left ? +[](const TArgs& a, void*& r, Integer n) {
      if (!Arg(a, 1)) {
        r = nullptr;
        return;
      }
      String padText = Arg(a, 2) ? W(a[2]) : String();
      WideChar ch = padText.empty() ? u' ' : padText[0];
      PutW(r, n, StrPadLeft(a[0] ? W(a[0]) : String(), I(a[1]), ch));
    }
                    : +[](const TArgs& a, void*& r, Integer n) {
                        if (!Arg(a, 1)) {
                          r = nullptr;
                          return;
                        }
                        String padText = Arg(a, 2) ? W(a[2]) : String();
                        WideChar ch = padText.empty() ? u' ' : padText[0];
                        PutW(r, n, StrPadRight(a[0] ? W(a[0]) : String(), I(a[1]), ch));
                      };
    const char16_t* name = left ? u"LPad" : u"RPad";
    R.RegisterFunction(name, {Wd, In, Wd}, 2, Wd, pad, Make<TPadFnInformation>(name));
  }
  R.RegisterFunction(u"Proper", {Wd}, 1, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (!NullIn(a, r)) PutW(r, n, ProperCase(W(a[0])));
  });
  R.RegisterFunction(u"Asc", {Wd}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (NullIn(a, r)) return;
    String text = W(a[0]);
    if (text.empty()) throw ZervaneSqlException(u"Argument to function Asc cannot be blank");
    PutI(r, text[0]);
  });
  R.RegisterFunction(u"Chr", {In}, 1, Wd, +[](const TArgs& a, void*& r, Integer n) {
    if (NullIn(a, r)) return;
    int32_t code = I(a[0]);
    if (code < 0 || code > 65535)
      throw ZervaneSqlException(u"Argument to function Chr must be a character code from 0 to 65535");
    PutW(r, n, String(1, static_cast<WideChar>(code)));
  });
  R.RegisterFunction(u"PadAcctNo", {S, S}, 2, S, +[](const TArgs& a, void*& r, Integer n) {
    String number = a[0] ? AnsiToString(A(a[0])) : String(), widths = a[1] ? AnsiToString(A(a[1])) : String();
    PutS(r, n, number.empty() ? AnsiString() : StringToAnsi(PadAccountNumber(number, widths, u"0")));
  });
  R.RegisterFunction(u"MatchRegEx", {Wd, Wd}, 2, ftBoolean, +[](const TArgs& a, void*& r, Integer) {
    PutB(r, a[0] && a[1] && TSqlRegEx(W(a[1])).Search(W(a[0])));
  });
  R.RegisterFunction(
      u"ReplaceRegEx", {Wd, Wd, Wd}, 3, Wd,
      +[](const TArgs& a, void*& r, Integer n) {
        if (!a[0] || !a[1]) {
          r = nullptr;
          return;
        }
        PutW(r, n, TSqlRegEx(W(a[1])).ReplaceAll(W(a[0]), a[2] ? W(a[2]) : String()));
      },
      Make<TReplaceRegExFnInformation>(u"ReplaceRegEx"));
  R.RegisterFunction(u"stringToInteger", {S}, 1, In, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutI(r, ParseIntegerAnsi(A(a[0])));
  });
  R.RegisterFunction(u"stringToNumber", {S}, 1, ftFloat, +[](const TArgs& a, void*& r, Integer) {
    if (!NullIn(a, r)) PutF(r, ParseFloatAnsi(A(a[0])));
  });
}

}  // namespace ledgora::sql::sqlfn
