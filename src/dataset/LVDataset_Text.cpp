// Text helpers for filters and sorts: combining filter texts, splitting sort texts into the
// field lists of an index definition, and recognising temporary sort index names. The rest
// of the unit's services stay in LVDataset.cpp and LVDataset_Registry.cpp.
#include "LVDataset.h"

#include "Format.h"
#include "SysUtils.h"

namespace ledgora {

String CombineFilterText(const String& A, const String& Connector, const String& B) {
  if (!A.empty() && !B.empty()) return Format(u"(%s) %s (%s)", {A, Connector, B});
  return A.empty() ? B : A;
}

String JoinWithSemicolon(const String& A, const String& B) {
  if (!A.empty() && !B.empty()) return A + u";" + B;
  return A.empty() ? B : A;
}

void ParseSortFields(StringView Text, String& FieldNames, String& DescFields) {
  FieldNames.clear();
  DescFields.clear();
  bool descending = false;
  size_t start = 0;
  while (start <= Text.size()) {
    size_t end = Text.find(u';', start);
    if (end == StringView::npos) end = Text.size();
    String name = Trim(Text.substr(start, end - start));
    start = end + 1;
    if (!name.empty() && (name[0] == u'-' || name[0] == u'+')) {
      descending = name[0] == u'-';
      name = Trim(StringView(name).substr(1));
    }
    if (name.empty()) continue;
    FieldNames = JoinWithSemicolon(FieldNames, name);
    if (descending) DescFields = JoinWithSemicolon(DescFields, name);
  }
}

bool IsSortIndexName(StringView IndexName) {
  return IndexName.size() >= 5 && AnsiSameText(IndexName.substr(0, 5), u"$Sort");
}

}  // namespace ledgora
