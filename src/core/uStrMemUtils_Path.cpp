// Paths, file names and environment names: see uStrMemUtils_Path.h.
#include "uStrMemUtils_Path.h"

#include <cstdlib>

#include "Exception.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uStrMemUtils.h"

namespace ledgora {

namespace {


// Finds Sub in S from Start ignoring the case of ASCII letters.
size_t FindNoCase(StringView S, StringView Sub, size_t Start) {
  if (Sub.empty() || S.size() < Sub.size()) return StringView::npos;
  for (size_t i = Start; i + Sub.size() <= S.size(); ++i) {
    size_t k = 0;
    while (k < Sub.size() && UpCaseAscii(S[i + k]) == UpCaseAscii(Sub[k])) ++k;
    if (k == Sub.size()) return i;
  }
  return StringView::npos;
}

bool GetEnv(StringView Name, String& Value) {
  if (Name.empty() || Name.find(u'\0') != StringView::npos || Name.find(u'=') != StringView::npos)
    return false;
  const char* v = std::getenv(StringToUTF8(Name).c_str());
  if (!v) return false;
  Value = UTF8ToString(v);
  return true;
}

// %NAME% references expanded from the environment; an unknown name or an unpaired '%'
// stays as written.
String ExpandPercentReferences(StringView Text) {
  String r;
  size_t i = 0;
  while (i < Text.size()) {
    const size_t open = Text.find(u'%', i);
    if (open == StringView::npos) break;
    const size_t close = Text.find(u'%', open + 1);
    if (close == StringView::npos) break;
    r.append(Text.substr(i, open - i));
    String value;
    if (close > open + 1 && GetEnv(Text.substr(open + 1, close - open - 1), value)) {
      r.append(value);
      i = close + 1;
    } else {
      r.append(Text.substr(open, close - open));  // keep "%NAME"; the closing '%' may open the next
      i = close;
    }
  }
  r.append(Text.substr(i < Text.size() ? i : Text.size()));
  return r;
}

// Splits at every '%' as a strict delimited list: spaces do not split, a piece that starts
// with a double quote runs to its closing quote ("" inside stands for one quote).
std::vector<String> SplitPercent(StringView Text) {
  std::vector<String> pieces;
  size_t i = 0;
  for (;;) {
    String piece;
    if (i < Text.size() && Text[i] == u'"') {
      ++i;
      while (i < Text.size()) {
        if (Text[i] == u'"') {
          if (i + 1 < Text.size() && Text[i + 1] == u'"') {
            piece.push_back(u'"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        piece.push_back(Text[i++]);
      }
      while (i < Text.size() && Text[i] != u'%') piece.push_back(Text[i++]);
    } else {
      while (i < Text.size() && Text[i] != u'%') piece.push_back(Text[i++]);
    }
    pieces.push_back(std::move(piece));
    if (i >= Text.size()) break;
    ++i;  // the '%'
  }
  return pieces;
}

}  // namespace

bool IsPathRelative(StringView Path) {
  if (Path.find(u'\0') != StringView::npos) throw EArgumentException(u"Invalid characters in path");
  return Path.empty() || Path[0] != PathDelim;
}

String AddTrailingSlash(StringView Path) {
  String r(Path);
  if (r.empty() || r.back() != PathDelim) r.push_back(PathDelim);
  return r;
}

String RemoveTrailingSlash(StringView Path) {
  if (!Path.empty() && Path.back() == PathDelim) Path.remove_suffix(1);
  return String(Path);
}

String StripDotBackslash(StringView Path) {
  if (Path.size() >= 2 && Path[0] == u'.' && Path[1] == PathDelim) Path.remove_prefix(2);
  return String(Path);
}

String CombinePath(StringView Folder, StringView Name) {
  if (Folder.find(u'\0') != StringView::npos) throw EArgumentException(u"Invalid characters in path");
  if (!IsPathRelative(Name)) return String(Name);
  return AddTrailingSlash(Folder) + StripDotBackslash(Name);
}

String RemoveFolderPrefix(StringView Path, StringView Folder) {
  const String f = AddTrailingSlash(Folder);
  if (Path.size() >= f.size() && FindNoCase(Path.substr(0, f.size()), f, 0) == 0)
    return String(Path.substr(f.size()));
  return String(Path);
}

String MakeValidFileName(StringView Text) {
  String r(Text.size(), u'\0');
  size_t n = 0;
  for (WideChar c : Text) {
    if ((c >= 1 && c <= 31) || StringView(u"\"*/:<>?\\|").find(c) != StringView::npos) continue;
    r[n++] = c;
  }
  while (n > 0 && (r[n - 1] == u' ' || r[n - 1] == u'.')) --n;
  r.resize(n);
  const size_t dot = r.rfind(u'.');
  const String base = dot == String::npos ? r : r.substr(0, dot);
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"CLOCK$", u"NUL"})
    if (base == device) return String();
  if (base.size() == 4 && base[3] >= u'1' && base[3] <= u'9') {
    const String head = UpperCase(base.substr(0, 3));
    if (head == u"COM" || head == u"LPT") return String();
  }
  return r;
}

String MakeValidSheetName(StringView Text, Integer MaxLen) {
  String r = RemoveChars(Text, u"/\\[]*?:");
  if (MaxLen > 0 && r.size() > static_cast<size_t>(MaxLen)) r.resize(static_cast<size_t>(MaxLen));
  return r;
}

String AfterDoubleSlash(StringView Text) {
  const size_t at = Text.find(u"//");
  if (at == StringView::npos) return String(Text);
  return String(Text.substr(at + 2));
}

String GetEnvironmentExpanded(StringView Name) {
  String value;
  if (!GetEnv(Name, value)) return String();
  if (value.find(u'%') != String::npos) return ExpandPercentReferences(value);
  return value;
}

void ListPercentNames(StringView Text, std::vector<String>& List, bool Bare) {
  if (Text.find(u'%') == StringView::npos) return;
  const std::vector<String> pieces = SplitPercent(Text);
  for (size_t i = 1; i < pieces.size(); i += 2)
    List.push_back(Bare ? pieces[i] : u"%" + pieces[i] + u"%");
}

String ExpandEnvironmentNames(StringView Text, const std::vector<String>* Names,
                              const std::vector<String>* Allowed) {
  String r(Text);
  if (Text.find(u'%') == StringView::npos || !Names || Names->empty()) return r;
  for (const String& entry : *Names) {
    const String name = RemoveChars(entry, u"%");
    if (Allowed) {
      bool found = false;
      for (const String& a : *Allowed)
        if (SameText(a, name)) found = true;
      if (!found) continue;
    }
    const String placeholder = u"%" + name + u"%";
    if (FindNoCase(r, placeholder, 0) == StringView::npos) continue;
    const String value = GetEnvironmentExpanded(name);
    size_t at = FindNoCase(r, placeholder, 0);
    while (at != StringView::npos) {
      r.replace(at, placeholder.size(), value);
      at = FindNoCase(r, placeholder, at + value.size());
    }
  }
  return r;
}

bool InsertEnvironmentNames(String& Text, const std::vector<String>& Names) {
  const String* bestName = nullptr;
  String bestValue;
  size_t bestAt = 0;
  for (const String& name : Names) {
    const String value = GetEnvironmentExpanded(name);
    if (value.empty() || value.size() <= bestValue.size()) continue;  // earlier entry wins ties
    const size_t at = Text.find(value);
    if (at == String::npos) continue;
    bestName = &name;
    bestValue = value;
    bestAt = at;
  }
  if (!bestName) return false;
  String before = Text.substr(0, bestAt);
  String after = Text.substr(bestAt + bestValue.size());
  InsertEnvironmentNames(before, Names);
  InsertEnvironmentNames(after, Names);
  Text = before + u"%" + *bestName + u"%" + after;
  return true;
}

}  // namespace ledgora
