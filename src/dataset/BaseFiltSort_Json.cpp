// The JSON forms of a filter and sort object: the filter form (advanced filter, or the
// selection and its items) and the sort form (the main sorts). Every text is written by the
// JSON escaping rules, so names and criteria with quotes, backslashes or control characters
// stay valid JSON; for ordinary texts the output is the same bytes as always. Readers parse
// the whole text and check every member before the object changes.
#include <boost/json.hpp>

#include "BaseFiltSort.h"
#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

namespace json = boost::json;

String JsonEscape(StringView Text) {
  static const char16_t kHex[] = u"0123456789abcdef";
  String result;
  result.reserve(Text.size());
  for (char16_t c : Text) {
    switch (c) {
      case u'"': result += u"\\\""; break;
      case u'\\': result += u"\\\\"; break;
      case u'\b': result += u"\\b"; break;
      case u'\f': result += u"\\f"; break;
      case u'\n': result += u"\\n"; break;
      case u'\r': result += u"\\r"; break;
      case u'\t': result += u"\\t"; break;
      default:
        if (c < 0x20) {
          result += u"\\u00";
          result += kHex[c >> 4];
          result += kHex[c & 15];
        } else {
          result += c;
        }
    }
  }
  return result;
}

json::value ParseJson(const String& Text) {
  boost::system::error_code ec;
  json::value v = json::parse(StringToUTF8(Text), ec);
  if (ec) throw Exception(UTF8ToString(ec.message()));
  return v;
}

const json::object& AsObject(const json::value& V) {
  if (!V.is_object()) throw Exception(String(u"Not an object"));
  return V.get_object();
}

// A member read as a value; objects and arrays are no values. A missing member reads as
// an empty one.
const json::value* Member(const json::object& O, const char* Name) {
  auto it = O.find(Name);
  if (it == O.end()) return nullptr;
  if (it->value().is_object() || it->value().is_array()) throw Exception(String(u"Not a value"));
  return &it->value();
}

String MemberText(const json::object& O, const char* Name) {
  const json::value* v = Member(O, Name);
  if (!v || v->is_null()) return String();
  if (v->is_string()) return UTF8ToString(std::string_view(v->get_string()));
  if (v->is_bool()) return v->get_bool() ? u"True" : u"False";
  return UTF8ToString(json::serialize(*v));
}

bool MemberBool(const json::object& O, const char* Name) {
  const json::value* v = Member(O, Name);
  if (!v || v->is_null()) return false;
  if (v->is_bool()) return v->get_bool();
  if (v->is_int64()) return v->get_int64() != 0;
  if (v->is_uint64()) return v->get_uint64() != 0;
  if (v->is_double()) return v->get_double() != 0;
  return SameText(UTF8ToString(std::string_view(v->get_string())), u"True");
}

// The array member Name; absent gives null.
const json::array* ArrayMember(const json::object& O, const char* Name) {
  auto it = O.find(Name);
  if (it == O.end() || it->value().is_null()) return nullptr;
  if (!it->value().is_array()) throw Exception(String(u"Not an array"));
  return &it->value().get_array();
}

}  // namespace

String TBaseFiltSort::GetFilterJson() const {
  if (!FAdvancedFilter.empty()) return u"{\"AdvancedFilter\":\"" + JsonEscape(FAdvancedFilter) + u"\"}";
  if (FFilters.empty()) return String();
  String result = u"{\"AnySelection\": ";
  result += FAnySelection ? u"true" : u"false";
  result += u",\"Filters\":[";
  for (size_t i = 0; i < FFilters.size(); ++i) {
    const TFiltItem& item = FFilters[i];
    if (i) result += u',';
    result += u"{\"FieldName\":\"" + JsonEscape(item.FieldName) + u"\",\"Op\":\"" + JsonEscape(FiltOpText(item.FiltOp)) +
              u"\",\"Criteria\":\"" + JsonEscape(item.Criteria) + u"\"}";
  }
  return result + u"]}";
}

void TBaseFiltSort::SetFilterJson(const String& Value) {
  if (Trim(Value).empty()) {
    FAdvancedFilter.clear();
    FFilters.clear();
    return;
  }
  const json::value parsed = ParseJson(Value);
  const json::object& root = AsObject(parsed);
  if (root.contains("AdvancedFilter")) {
    SetAdvancedFilter(MemberText(root, "AdvancedFilter"));
    FFilters.clear();
    return;
  }
  const bool hasAny = root.contains("AnySelection");
  const bool any = MemberBool(root, "AnySelection");
  std::vector<TFiltItem> items;
  if (const json::array* filters = ArrayMember(root, "Filters"))
    for (const json::value& element : *filters) {
      const json::object& o = AsObject(element);
      items.push_back({MemberText(o, "FieldName"), FiltOpFromText(MemberText(o, "Op")), MemberText(o, "Criteria")});
    }
  if (hasAny) FAnySelection = any;
  FAdvancedFilter.clear();
  FFilters = std::move(items);
}

String TBaseFiltSort::GetAutoSortJson() const {
  if (FSorts.Empty()) return String();
  String result = u"{\"Sorts\": [";
  for (Integer i = 0; i < FSorts.Count(); ++i) {
    if (i) result += u',';
    result += u"{\"FieldName\":\"" + JsonEscape(FSorts[i].FieldName) + u"\"";
    if (FSorts[i].Descending) result += u",\"Descending\":true";
    result += u'}';
  }
  return result + u"]}";
}

void TBaseFiltSort::SetSortJson(const String& Value) {
  TSortItems sorts;
  bool descending = false;
  if (!Trim(Value).empty()) {
    const json::value parsed = ParseJson(Value);
    if (const json::array* list = ArrayMember(AsObject(parsed), "Sorts"))
      for (const json::value& element : *list) {
        const json::object& o = AsObject(element);
        const bool desc = MemberBool(o, "Descending");
        sorts.Add(MemberText(o, "FieldName"), desc);
        descending = descending || desc;
      }
  }
  FSortOptions.Exclude(ixDescending);
  if (descending) FSortOptions.Include(ixDescending);
  FSorts = std::move(sorts);
}

}  // namespace ledgora
