// The number mask engine: sections, domain names, currency symbols, scaling, padding.
#include "uNumberMask.h"

#include <cmath>

#include "SysUtils.h"
#include "uNumberPicture.h"

namespace ledgora {

namespace {

bool IsMoney(TDomain D) { return D >= dmAmount && D <= dmSellPrice; }
bool IsPercent(TDomain D) {
  return D == dmDiscount || D == dmMarkup || D == dmTaxRate || D == dmPercent || D == dmPercent1 || D == dmPercent2;
}

struct Section {
  String Lead, Number, Trail;
  bool Present = false;
  bool HasName = false;
  Integer Scaling = 0;
  String Joined() const { return Lead + Number + Trail; }
};

// Splits Mask at ";" outside quotes into up to three sections; a section is present when it
// has text or is closed by ";".
void SplitSections(StringView Mask, Section (&S)[3]) {
  int index = 0;
  String current;
  WideChar quote = 0;
  for (WideChar c : Mask) {
    if (quote) {
      if (c == quote) quote = 0;
      current.push_back(c);
      continue;
    }
    if (c == u'"' || c == u'\'') quote = c;
    if (c == u';' && index < 2) {
      S[index].Number = current;
      S[index].Present = true;
      current.clear();
      ++index;
      continue;
    }
    current.push_back(c);
  }
  S[index].Number = current;
  S[index].Present = !current.empty() || index == 0;
}

// Leading quoted part, number part and trailing part by double quotes.
void SplitParts(Section& S) {
  const String text = S.Joined();
  S.Lead.clear();
  S.Trail.clear();
  S.Number = text;
  if (text.find(u'"') == String::npos) return;
  bool inQuote = false;
  Integer first = -1, last = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const WideChar c = text[i];
    if (c == u'"') {
      inQuote = !inQuote;
      if (!inQuote && first < 0) {
        // A closing quote counts as outside.
        first = static_cast<Integer>(i);
      }
      if (!inQuote) last = static_cast<Integer>(i);
      continue;
    }
    if (!inQuote) {
      if (first < 0) first = static_cast<Integer>(i);
      last = static_cast<Integer>(i);
    }
  }
  if (first < 0) return;  // an unclosed quote: the whole section is the number part
  S.Lead = text.substr(0, static_cast<size_t>(first));
  S.Number = text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
  S.Trail = text.substr(static_cast<size_t>(last + 1));
}

String Upper(StringView S) { return UpperCase(S); }

// The first domain name found in Text, longest names first, ignoring case; Pos is its
// 0-based position.
TDomain FindDomainName(StringView Text, size_t& Pos) {
  const String upper = Upper(Text);
  for (TDomain d : DomainsByNameLength()) {
    if (d == dmUnknown) continue;
    const String name = Upper(DomainNames[static_cast<size_t>(d)]);
    if (name.empty()) continue;
    const size_t p = upper.find(name);
    if (p != String::npos) {
      Pos = p;
      return d;
    }
  }
  return dmUnknown;
}

// Removes "#", "0", "." and "%" outside the double-quoted run (first to last quote) of Piece.
String CleanPiece(StringView Piece) {
  const size_t q1 = Piece.find(u'"');
  const size_t q2 = Piece.rfind(u'"');
  String r;
  for (size_t i = 0; i < Piece.size(); ++i) {
    const WideChar c = Piece[i];
    const bool quoted = q1 != StringView::npos && q2 != q1 && i >= q1 && i <= q2;
    if (!quoted && (c == u'#' || c == u'0' || c == u'.' || c == u'%')) continue;
    r.push_back(c);
  }
  return r;
}

String CleanAroundName(StringView Number, size_t Pos, size_t NameLength) {
  return CleanPiece(Number.substr(0, Pos)) + String(Number.substr(Pos, NameLength)) +
         CleanPiece(Number.substr(Pos + NameLength));
}

// Replaces every occurrence of Name (ignoring case) by With.
String ReplaceAllNoCase(const String& Text, StringView Name, const String& With) {
  const String upper = Upper(Text), upperName = Upper(Name);
  String r;
  size_t from = 0;
  for (;;) {
    const size_t p = upper.find(upperName, from);
    if (p == String::npos) break;
    r += Text.substr(from, p - from) + With;
    from = p + Name.size();
  }
  return r + Text.substr(from);
}

void ReplaceFirst(String& Text, StringView From, StringView To) {
  const size_t p = Text.find(From);
  if (p != String::npos) Text.replace(p, From.size(), To);
}

// Currency symbol substitution at the 0-based position K of a "$" (npos: nothing).
String SubstituteCurrency(const String& Text, size_t K, const String& Symbol, bool Substituting) {
  if (K == String::npos) return Text;
  if (Text.find(u'"') == String::npos) {
    String r;
    if (Substituting) r = Text.substr(0, K) + Symbol;
    else r = Text.substr(0, K);
    for (size_t i = K; i < Text.size(); ++i)
      if (Text[i] != u'$') r.push_back(Text[i]);
    if (!Substituting) {
      String all;
      for (WideChar c : Text)
        if (c != u'$') all.push_back(c);
      return all;
    }
    return r;
  }
  String r;
  bool inQuote = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const WideChar c = Text[i];
    if (c == u'"') inQuote = !inQuote;
    if (c == u'$' && !inQuote) {
      if (i == K && Substituting) r += Symbol;
      continue;
    }
    r.push_back(c);
  }
  return r;
}

String Quote(StringView Text) { return u"\"" + String(Text) + u"\""; }

bool IsPlaceholder(WideChar C) { return C == u'#' || C == u'0' || C == u'?'; }

// Spreadsheet formats write the symbol quoted; a '$' in single quotes loses them.
String SubstituteQuotedCurrency(const String& Text, size_t K, const String& Symbol, bool Substituting) {
  const String quoted = Symbol.empty() ? String() : Quote(Symbol);
  if (K == String::npos) return Text;
  String t = Text;
  if (t.find(u'"') == String::npos && K > 0 && K + 1 < t.size() && t[K - 1] == u'\'' && t[K + 1] == u'\'') {
    t.erase(K + 1, 1);
    t.erase(K - 1, 1);
    --K;
  }
  return SubstituteCurrency(t, K, quoted, Substituting);
}

// Grouping written the way spreadsheets read it (see FormatMaskToExcelFormat).
String NormaliseGrouping(const String& Number, WideChar Thousand, double Value) {
  if (Number.find(u',') == String::npos || Number.find_first_of(u"#0") == String::npos) return Number;
  Section s;
  s.Number = Number;
  SplitParts(s);
  // Scaling commas come back after the last placeholder; grouping commas are rebuilt.
  const String& n = s.Number;
  Integer scaling = 0;
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i] != u',') continue;
    const bool last = i + 1 == n.size();
    if (i > 0 && IsPlaceholder(n[i - 1]) && !last && !IsPlaceholder(n[i + 1]) && n[i + 1] != u',') ++scaling;
    else if (i > 0 && n[i - 1] == u',' && scaling > 0) ++scaling;
    else if (last && i > 0 && (IsPlaceholder(n[i - 1]) || n[i - 1] == u',')) ++scaling;
  }
  String plain;
  for (WideChar c : n)
    if (c != u',') plain.push_back(c);
  const size_t lastPh = plain.find_last_of(u"#0?");
  if (scaling > 0 && lastPh != String::npos) plain.insert(lastPh + 1, static_cast<size_t>(scaling), u',');
  String text = s.Lead + plain + s.Trail;
  const size_t dot = text.find(u'.');
  String whole = dot == String::npos ? text : text.substr(0, dot);
  const String rest = dot == String::npos ? String() : text.substr(dot);
  auto adjacent = [&] {
    for (size_t i = 0; i + 1 < whole.size(); ++i)
      if ((whole[i] == u'#' || whole[i] == u'0') && (whole[i + 1] == u'#' || whole[i + 1] == u'0')) return true;
    return false;
  };
  if (!adjacent()) {
    const size_t first = whole.find_first_of(u"#0");
    if (first != String::npos) {
      whole.insert(first, u"#");
    } else {
      whole += u"#";
      whole.insert(whole.size() - 1, u"#");
    }
  }
  if (Thousand == 0) return whole + rest;
  const size_t end = whole.find_last_of(u"#0");
  if (end == String::npos) return whole + rest;
  size_t start = end;
  while (start > 0 && (whole[start - 1] == u'#' || whole[start - 1] == u'0')) --start;
  size_t run = end - start + 1;
  if (Thousand == u',') {
    while (run < 4) {
      whole.insert(start, u"#");
      ++run;
    }
    whole.insert(start + run - 3, u",");
    return whole + rest;
  }
  size_t width = (run + 2) / 3 * 3;
  const double a = std::fabs(Value);
  const Integer digits = static_cast<Integer>(std::floor(std::log10(std::max(a, 1.0)))) + 1;
  const size_t digitsWidth = static_cast<size_t>((digits + 2) / 3 * 3);
  if (a >= 1000 && digitsWidth > width) width = digitsWidth;
  String group = String(width - run, u'#') + whole.substr(start, run);
  const String sep = Thousand == u' ' ? String(u" ") : Quote(String(1, Thousand));
  for (Integer g = 1; g <= (digits - 1) / 3; ++g) {
    const size_t at = group.size() - static_cast<size_t>(g) * 3 - static_cast<size_t>(g - 1) * sep.size();
    group.insert(at, sep);
  }
  return whole.substr(0, start) + group + whole.substr(end + 1) + rest;
}

}  // namespace

TFormatSettings CurrencyToFormatSettings(const TCurrencySettings& Settings) {
  TFormatSettings fs = FormatSettings();
  fs.CurrencyString = Settings.CurrencyString;
  fs.CurrencyFormat = Settings.CurrencyFormat;
  fs.NegCurrFormat = Settings.NegCurrFormat;
  fs.ThousandSeparator = Settings.ThousandSeparator;
  fs.DecimalSeparator = Settings.DecimalSeparator;
  fs.CurrencyDecimals = Settings.CurrencyDecimals;
  return fs;
}

bool IsZeroAtDecimals(double Value, Integer N) {
  if (N < 0 || N > 15) return Value == 0;
  const double a = std::fabs(Value);
  if (a < 9e-16) return true;
  if (a >= 1) return false;
  const String picture = N == 0 ? String(u"0") : u"0." + String(static_cast<size_t>(N), u'0');
  return SameText(FormatPicture(picture, Value, TFormatSettings::Invariant()), picture);
}

String FormatMaskToExcelFormat(StringView Mask, const TCurrencySettings* Settings, const TSectionColors* Colors,
                               double Value) {
  if (Mask.empty()) return String();
  const TFormatSettings fs = Settings ? CurrencyToFormatSettings(*Settings) : FormatSettings();
  const String symbol = Settings ? Settings->CurrencyString : fs.CurrencyString;
  Section sec[3];
  SplitSections(Mask, sec);
  bool noOwnNegative = false;
  if (!sec[1].Present) {
    sec[1] = sec[0];
    sec[1].Present = true;
    noOwnNegative = true;
  }
  for (Section& s : sec)
    if (s.Present) SplitParts(s);
  for (Integer role = 0; role < 3; ++role) {
    Section& s = sec[role];
    if (!s.Present) break;
    const size_t dollar = s.Number.find(u'$');
    const bool hasDollar = dollar != String::npos;
    const bool hasComma = s.Number.find(u',') != String::npos;
    size_t p = 0;
    const TDomain d = FindDomainName(s.Number, p);
    if (d == dmUnknown) {
      if (role == 1 && noOwnNegative) {
        s = Section();
        continue;
      }
      s.Number = SubstituteQuotedCurrency(s.Number, dollar, symbol, true);
      const WideChar thousand = !hasComma ? WideChar(0) : Settings ? Settings->ThousandSeparator : u',';
      s.Number = NormaliseGrouping(s.Number, thousand, Value);
      continue;
    }
    const String name(DomainNames[static_cast<size_t>(d)]);
    const size_t comma = s.Number.find(u',');
    const bool commaBefore = comma != String::npos && comma < p;
    const String section = s.Joined();
    s.Number = CleanAroundName(s.Number, p, name.size());
    if (IsMoney(d)) {
      const bool substitute = hasDollar || (Settings && !Settings->CurrencyString.empty());
      const WideChar thousand = Settings ? Settings->ThousandSeparator : WideChar(0);
      const String pic = DefaultDomainMask(d, role, fs, Settings, hasDollar, commaBefore,
                                           s.Number.find(u'-') != String::npos, false, section);
      s.Number = ReplaceAllNoCase(s.Number, name, pic);
      if (role == 1 && hasDollar) {
        ReplaceFirst(s.Number, u"$,", u",$");
        ReplaceFirst(s.Number, u"$-", u"-$");
      }
      s.Number = SubstituteQuotedCurrency(s.Number, s.Number.find(u'$'), symbol, substitute);
      s.Number = NormaliseGrouping(s.Number, thousand, Value);
    } else {
      s.Number = SubstituteQuotedCurrency(s.Number, s.Number.find(u'$'), symbol, true);
      s.Number = ReplaceAllNoCase(s.Number, name, DefaultDomainMask(d, role, fs, Settings, true, false, false, false, section));
      s.Number = NormaliseGrouping(s.Number, Settings ? Settings->ThousandSeparator : u',', Value);
    }
  }
  const bool neg = sec[1].Present && !sec[1].Number.empty();
  const bool zero = sec[2].Present && !sec[2].Number.empty();
  String r;
  if (!neg && !zero) r = sec[0].Joined();
  else if (neg && !zero) r = sec[0].Joined() + u";" + sec[1].Joined();
  else if (!neg && zero && !sec[0].Number.empty())
    r = sec[0].Joined() + u";-" + sec[0].Joined() + u";" + sec[2].Joined();
  else r = sec[0].Joined() + u";" + sec[1].Joined() + u";" + sec[2].Joined();
  if (Colors && !Colors->IsEmpty()) r = Colors->ReplaceFormatWithExcelColors(r);
  return r;
}

String ApplyBlankMask(StringView Text, StringView BlankMask) {
  String r(Text);
  for (size_t i = 0; i < r.size() && i < BlankMask.size(); ++i)
    if (BlankMask[i] != u' ') r[i] = u' ';
  return r;
}

String DefaultDomainMask(TDomain Domain, Integer Role, const TFormatSettings& FS, const TCurrencySettings* CS,
                         bool NoCurrency, bool CommaBeforeName, bool MinusInSection, bool AlignNegative,
                         StringView SectionText) {
  Integer d;
  if (CS && Domain == dmAmount) d = CS->AmountDecimals;
  else if (CS && Domain == dmPrice) d = std::max(CS->CostPriceDecimals, CS->SellPriceDecimals);
  else if (CS && Domain == dmCostPrice) d = CS->CostPriceDecimals;
  else if (CS && Domain == dmSellPrice) d = CS->SellPriceDecimals;
  else d = GetDomainDecimals(Domain);
  const Byte curFormat = CS ? CS->CurrencyFormat : FS.CurrencyFormat;
  const Byte negFormat = CS ? CS->NegCurrFormat : FS.NegCurrFormat;
  const WideChar thousand = CS ? CS->ThousandSeparator : FS.ThousandSeparator;
  String cs = NoCurrency ? String() : (CS ? CS->CurrencyString : FS.CurrencyString);
  const String s = NoCurrency ? String() : String(u" ");
  const bool quoted = !NoCurrency && !SameText(cs, u"$");

  const String name(DomainNames[static_cast<size_t>(Domain)]);
  const size_t namePos = SectionText.find(name);
  bool parentheses = false;
  if (namePos != StringView::npos && SectionText.find(u'(') != StringView::npos &&
      SectionText.find(u')') != StringView::npos) {
    Integer depth = 0;
    Integer lastOpen = -1;
    for (size_t i = 0; i < SectionText.size() && !parentheses; ++i) {
      if (SectionText[i] == u'(') {
        ++depth;
        lastOpen = static_cast<Integer>(i);
      } else if (SectionText[i] == u')') {
        --depth;
        if (depth % 2 == 0 && lastOpen >= 0 && static_cast<size_t>(lastOpen) < i &&
            static_cast<size_t>(lastOpen) < namePos)
          parentheses = true;
      }
    }
  }
  const size_t firstMinus = SectionText.find(u'-');
  const bool sectionMinus = namePos != StringView::npos && firstMinus != StringView::npos;
  const bool minusAfter = sectionMinus && namePos < firstMinus;
  const String m = (MinusInSection || parentheses) ? String() : String(u"-");
  const bool moneyLike = IsMoney(Domain) || Domain == dmRate;

  auto paddingSuffix = [&]() -> String {
    if (parentheses) return AlignNegative ? u"_)" : u"";
    if (sectionMinus && minusAfter) return negFormat == 13 && !s.empty() ? u"_-_ " : u"_-";
    return String();
  };

  if (Role == 2) {
    String text = quoted && !m.empty() ? Quote(m) : m;
    for (Integer i = 0; i < d; ++i) text += u"_0";
    if (moneyLike) text += paddingSuffix();
    if (IsPercent(Domain)) text += u"_%";
    return text;
  }
  String R = u"0";
  if (d > 0) R += u"." + String(static_cast<size_t>(d), u'0');
  if (moneyLike && thousand != 0 && !CommaBeforeName) R = u"," + R;

  // Pieces around R: literal text quoted as one run when the symbol is quoted.
  auto build = [&](std::initializer_list<String> pieces) {
    String out, literal;
    auto flush = [&] {
      if (literal.empty()) return;
      out += quoted ? Quote(literal) : literal;
      literal.clear();
    };
    for (const String& p : pieces) {
      if (p == u"\x01") {
        flush();
        out += R;
      } else {
        literal += p;
      }
    }
    flush();
    return out;
  };
  const String r = u"\x01";
  if (moneyLike) {
    if (Role == 0) {
      String text;
      switch (curFormat) {
        case 0: text = build({cs, r}); break;
        case 1: text = build({r, cs}); break;
        case 2: text = build({cs, s, r}); break;
        case 3: text = build({r, s, cs}); break;
        default: text = R; break;
      }
      return text + paddingSuffix();
    }
    if (!parentheses && !sectionMinus) {
      switch (negFormat) {
        case 0: return build({u"(", cs, r, u")"});
        case 1: return build({m, cs, r});
        case 2: return build({cs, m, r});
        case 3: return build({cs, r, m});
        case 4: return build({u"(", r, cs, u")"});
        case 5: return build({m, r, cs});
        case 6: return build({r, m, cs});
        case 7: return build({r, cs, m});
        case 8: return build({m, r, s, cs});
        case 9: return build({m, cs, s, r});
        case 10: return build({r, s, cs, m});
        case 11: return build({cs, s, r, m});
        case 12: return build({cs, s, m, r});
        case 13: return build({r, m, s, cs});
        case 14: return build({u"(", cs, s, r, u")"});
        case 15: return build({u"(", r, s, cs, u")"});
        default: return R;
      }
    }
    if (negFormat <= 3) return cs + R;
    if (negFormat <= 7) return R + cs;
    if (negFormat == 9 || negFormat == 11 || negFormat == 12 || negFormat == 14) return cs + s + R;
    return R + s + cs;
  }
  if (IsPercent(Domain)) return (Role == 1 ? m : String()) + R + u"%";
  return (Role == 1 ? m : String()) + R;
}

String FormatNumberMask(double Value, StringView Mask, String& BlankMask, const TCurrencySettings* Settings,
                        bool RemoveCurrency) {
  if (Mask.empty()) return FormatGeneral(Value, FormatSettings());
  // 1. settings and symbol
  TFormatSettings fs = Settings ? CurrencyToFormatSettings(*Settings) : FormatSettings();
  const String symbol = Settings ? Settings->CurrencyString : fs.CurrencyString;
  // 2. sections
  Section sec[3];
  SplitSections(Mask, sec);
  bool noOwnNegative = false;
  if (!sec[1].Present) {
    sec[1] = sec[0];
    sec[1].Present = true;
    noOwnNegative = true;
  }
  bool groupingWanted = false, alignNegative = false, moneyUsed = false;
  for (Section& s : sec)
    if (s.Present) SplitParts(s);
  // 5. the negative section decides whether positive values leave room for a sign
  {
    size_t p;
    const TDomain d = FindDomainName(sec[1].Number, p);
    if (d != dmUnknown) {
      const size_t len = DomainNames[static_cast<size_t>(d)].size();
      const String cleaned = CleanAroundName(sec[1].Number, p, len);
      const size_t minus = cleaned.find(u'-');
      if (IsMoney(d) && minus != String::npos && minus > p) alignNegative = true;
    } else if (sec[1].Number.size() > 1 && sec[1].Number.find(u'-') == sec[1].Number.size() - 1) {
      alignNegative = true;
    }
  }
  // 6. domain names and currency symbols
  for (Integer role = 0; role < 3; ++role) {
    Section& s = sec[role];
    if (!s.Present) break;
    const size_t dollar = s.Number.find(u'$');
    const bool hasDollar = dollar != String::npos;
    size_t p = 0;
    const TDomain d = FindDomainName(s.Number, p);
    if (d != dmUnknown) {
      s.HasName = true;
      const String name(DomainNames[static_cast<size_t>(d)]);
      const size_t comma = s.Number.find(u',');
      const bool commaBefore = comma != String::npos && comma < p;
      if (!groupingWanted) groupingWanted = commaBefore;
      const String section = s.Joined();
      s.Number = CleanAroundName(s.Number, p, name.size());
      if (IsMoney(d)) {
        moneyUsed = true;
        const bool substitute =
            hasDollar || (!RemoveCurrency && Settings && !Settings->CurrencyString.empty());
        const String pic = DefaultDomainMask(d, role, fs, Settings, hasDollar || RemoveCurrency, commaBefore,
                                             s.Number.find(u'-') != String::npos, alignNegative, section);
        s.Number = ReplaceAllNoCase(s.Number, name, pic);
        if (role == 1 && hasDollar) {
          ReplaceFirst(s.Number, u"$,", u",$");
          ReplaceFirst(s.Number, u"$-", u"-$");
        }
        s.Number = SubstituteCurrency(s.Number, s.Number.find(u'$'), symbol, substitute);
      } else {
        s.Number = SubstituteCurrency(s.Number, s.Number.find(u'$'), symbol, true);
        const String pic = DefaultDomainMask(d, role, fs, Settings, true, false, false, false, section);
        s.Number = ReplaceAllNoCase(s.Number, name, pic);
      }
    } else if (role == 1 && noOwnNegative) {
      s = Section();
    } else {
      s.Number = SubstituteCurrency(s.Number, dollar, symbol, true);
      if (role == 0 && alignNegative) {
        if (!s.Number.empty() && s.Number.back() == u')') s.Number.insert(s.Number.size() - 1, u"_)");
        else s.Number += u"_)";
      }
    }
  }
  // 9. scaling commas
  for (Section& s : sec) {
    if (!s.Present) continue;
    const size_t d = s.Number.find_last_of(u"#0?");
    bool groupingComma = false;
    if (d != String::npos) {
      groupingComma = s.Number.substr(0, d + 1).find(u',') != String::npos;
      size_t e = d + 1;
      while (e < s.Number.size() && s.Number[e] == u',') ++e;
      s.Scaling = static_cast<Integer>(e - d - 1);
      s.Number.erase(d + 1, e - d - 1);
    }
    if (!s.HasName && !groupingWanted && groupingComma) groupingWanted = true;
  }
  // 10. colour brackets; 11. padding
  for (Section& s : sec) {
    if (!s.Present) break;
    const size_t open = s.Number.find(u'[');
    const size_t close = s.Number.find(u']');
    if (open != String::npos && close != String::npos && close > open + 1) s.Number.erase(open, close - open + 1);
    String out;
    for (size_t i = 0; i < s.Number.size(); ++i) {
      const WideChar c = s.Number[i];
      if ((c == u'"' || c == u'\'') && i + 1 < s.Number.size()) {
        const size_t q = s.Number.find(c, i + 1);
        const size_t stop = q == String::npos ? s.Number.size() - 1 : q;
        out += s.Number.substr(i, stop - i + 1);
        i = stop;
        continue;
      }
      if (c == u'_' && i + 1 < s.Number.size()) {
        const WideChar x = s.Number[++i];
        if (x == u'"') out += String(u"'\t\"'");
        else out += u"\"\t" + String(1, x) + u"\"";
        continue;
      }
      out.push_back(c);
    }
    s.Number = out;
  }
  // 12. separators
  if (moneyUsed) {
    if (groupingWanted) {
      fs.ThousandSeparator = Settings ? Settings->ThousandSeparator : WideChar(0);
      fs.DecimalSeparator = Settings ? Settings->DecimalSeparator : u'.';
    } else if (RemoveCurrency) {
      fs.ThousandSeparator = 0;
      fs.DecimalSeparator = u'.';
    }
  } else if (groupingWanted) {
    fs.ThousandSeparator = Settings ? Settings->ThousandSeparator : u',';
    fs.DecimalSeparator = Settings ? Settings->DecimalSeparator : u'.';
  } else {
    fs.ThousandSeparator = 0;
    fs.DecimalSeparator = u'.';
  }
  // 13. scaling
  double scaled = Value;
  if (Value > 0)
    for (Integer i = 0; i < sec[0].Scaling; ++i) scaled *= 0.001;
  else if (Value < 0)
    for (Integer i = 0; i < sec[1].Scaling; ++i) scaled *= 0.001;
  // 14. the picture
  String picture = sec[0].Joined();
  if (sec[1].Present && (!sec[1].Joined().empty() || (sec[2].Present && !sec[2].Joined().empty())))
    picture += u";" + (sec[1].Joined().empty() ? u"-" + sec[0].Joined() : sec[1].Joined());
  if (sec[2].Present && !sec[2].Joined().empty()) picture += u";" + sec[2].Joined();
  // 15. format; a value that shows as zero takes the zero section
  bool scientific;
  Integer decimals;
  String text = FormatPictureEx(picture, scaled, fs, scientific, decimals);
  if (!scientific && sec[2].Present && !sec[2].Joined().empty() && scaled != 0 && IsZeroAtDecimals(scaled, decimals))
    text = FormatPictureEx(picture, 0, fs, scientific, decimals);
  // 16. the blank mask
  if (text.find(u'\t') == String::npos) {
    BlankMask.clear();
    return text;
  }
  String plain, blank;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\t' && i + 1 < text.size()) {
      plain.push_back(text[++i]);
      blank.push_back(text[i]);
    } else if (text[i] != u'\t') {
      plain.push_back(text[i]);
      blank.push_back(u' ');
    }
  }
  BlankMask = blank;
  return plain;
}

}  // namespace ledgora
