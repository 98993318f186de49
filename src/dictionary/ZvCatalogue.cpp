#include "ZvCatalogue.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>

#include "Exception.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvField.h"

namespace ledgora {

const std::vector<std::pair<std::string_view, std::string_view>>& CatalogueFiles();  // generated

namespace {

namespace json = boost::json;

constexpr std::string_view kDomainsFile = "domains.json";

struct TNamed {
  const char* Name;
  TzvFieldType Type;
};
constexpr TNamed kTypes[] = {
    {"String", zvString},   {"DosDate", zvDosDate},     {"Byte", zvByte},         {"Word", zvWord},
    {"Int", zvInt},         {"Long", zvLong},           {"Real", zvReal},         {"Bool", zvBool},
    {"Date", zvDate},       {"Time", zvTime},           {"DateTime", zvDateTime}, {"AutoInc", zvAutoInc},
    {"Huge", zvHuge},       {"Variant", zvVariant},     {"RowID", zvRowID},       {"Tiny", zvTiny},
    {"UString", zvUString}, {"Bytes", zvBytes},         {"VarBytes", zvVarBytes}, {"Timestamp", zvTimestamp},
    {"CString", zvCString}, {"CUString", zvCUString},   {"CBool", zvCBool}};

// Where a fault was found; every message names both.
struct TWhere {
  String File;
  String Entry;
  [[noreturn]] void Fail(const String& Fault) const {
    throw EDatabaseError(u"Catalogue '%s' entry '%s': %s", {File, Entry, Fault});
  }
};

String Text(const json::string& S) { return UTF8ToString(std::string_view(S.data(), S.size())); }

const json::object& AsObject(const json::value& V, const TWhere& W, const char* What) {
  if (!V.is_object()) W.Fail(S(What) + u" is not an object");
  return V.get_object();
}

// A member that must be a string; nullopt when absent and not Required.
std::optional<String> Str(const json::object& O, const char* Key, const TWhere& W, bool Required = false) {
  const json::value* v = O.if_contains(Key);
  if (v == nullptr) {
    if (Required) W.Fail(u"missing \"" + S(Key) + u"\"");
    return std::nullopt;
  }
  if (!v->is_string()) W.Fail(u"\"" + S(Key) + u"\" is not a string");
  return Text(v->get_string());
}

const json::array* Arr(const json::object& O, const char* Key, const TWhere& W) {
  const json::value* v = O.if_contains(Key);
  if (v == nullptr) return nullptr;
  if (!v->is_array()) W.Fail(u"\"" + S(Key) + u"\" is not a list");
  return &v->get_array();
}

std::vector<String> StrList(const json::object& O, const char* Key, const TWhere& W) {
  std::vector<String> out;
  if (const json::array* a = Arr(O, Key, W))
    for (const json::value& v : *a) {
      if (!v.is_string()) W.Fail(u"\"" + S(Key) + u"\" holds a value that is not a string");
      out.push_back(Text(v.get_string()));
    }
  return out;
}

SmallInt SizeOf(const json::object& O, const TWhere& W) {
  const json::value* v = O.if_contains("size");
  if (v == nullptr) return 0;
  if (!v->is_int64() || v->get_int64() < 0 || v->get_int64() > 0x7FFF) W.Fail(u"bad \"size\"");
  return static_cast<SmallInt>(v->get_int64());
}

bool NeedsSize(TzvFieldType T) {
  switch (T) {
    case zvString: case zvUString: case zvCString: case zvCUString: case zvBytes: case zvVarBytes: case zvVariant:
      return true;
    default:
      return false;
  }
}

// Includes the member named Name of Table in Target; false when Table does not name it.
template <typename E, size_t N, typename S>
bool IncludeNamed(const std::pair<const char16_t*, E> (&Table)[N], const String& Name, S& Target) {
  for (const auto& [n, e] : Table)
    if (Name == n) {
      Target.Include(e);
      return true;
    }
  return false;
}

void ParseAttribute(const String& Name, TzvCatalogueField& F, const TWhere& W) {
  static const std::pair<const char16_t*, TFieldAttribute> plain[] = {
      {u"HiddenCol", faHiddenCol}, {u"ReadOnly", faReadonly}, {u"Required", faRequired},
      {u"Link", faLink},           {u"UnNamed", faUnNamed},   {u"Fixed", faFixed}};
  static const std::pair<const char16_t*, TzvFieldAttribute> extra[] = {
      {u"Upper", zvaUpper},     {u"Hidden", zvaHidden},           {u"Duplicatable", zvaDuplicatable},
      {u"Lookup", zvaLookup},   {u"Description", zvaDescription}, {u"Encrypted", zvaEncrypted}};
  if (!IncludeNamed(plain, Name, F.Attributes) && !IncludeNamed(extra, Name, F.ExAttributes))
    W.Fail(u"unknown attribute '" + Name + u"' of field '" + F.Name + u"'");
}

void ParseIndexOption(const String& Name, TzvCatalogueIndex& X, const TWhere& W) {
  static const std::pair<const char16_t*, TIndexOption> plain[] = {
      {u"Primary", ixPrimary}, {u"Unique", ixUnique}, {u"Descending", ixDescending},
      {u"CaseInsensitive", ixCaseInsensitive}};
  static const std::pair<const char16_t*, TzvIndexOption> extra[] = {
      {u"ExcludeNull", zixExcludeNull}, {u"Conditional", zixConditional}, {u"Clustered", zixClustered},
      {u"Hidden", zixHidden},           {u"Encrypted", zixEncrypted}};
  if (!IncludeNamed(plain, Name, X.Options) && !IncludeNamed(extra, Name, X.ZvOptions))
    W.Fail(u"unknown option '" + Name + u"' of index '" + X.Name + u"'");
}

// The stored bytes of F's default; nullopt when its text is no value of the field's type.
// Numbers are read in the JSON form (a "." for the decimals), whatever the locale.
std::optional<std::string> DefaultBytes(const TzvCatalogueField& F) {
  TzvFieldDef def(nullptr, F.Name, F.Name, F.DataType, F.Domain, F.Size, 0, 0, zvData, F.Attributes, {}, F.Related,
                  std::string());
  std::vector<Byte> buf(static_cast<size_t>(def.FDataSize) + 16, 0);
  TzvField field;
  field.Using(buf.data()).Using(&def);
  const std::string text = StringToUTF8(F.Default);
  const char* end = text.data() + text.size();
  switch (F.DataType) {
    case zvString: case zvUString: case zvCString: case zvCUString:
      field.SetAsString(F.Default);
      break;
    case zvReal: {
      double v = 0;
      const auto r = std::from_chars(text.data(), end, v);
      if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
      field.SetAsFloat(v);
      break;
    }
    case zvByte: case zvWord: case zvInt: case zvLong: case zvTiny: case zvHuge: {
      long long v = 0;
      const auto r = std::from_chars(text.data(), end, v);
      if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
      // the range of the stored width: a value outside would wrap
      long long lo = INT64_MIN, hi = INT64_MAX;
      switch (F.DataType) {
        case zvByte: lo = 0; hi = 255; break;
        case zvTiny: lo = -128; hi = 127; break;
        case zvWord: lo = 0; hi = 65535; break;
        case zvInt: lo = -32768; hi = 32767; break;
        case zvLong: lo = INT32_MIN; hi = INT32_MAX; break;
        default: break;
      }
      if (v < lo || v > hi) return std::nullopt;
      field.SetAsLargeInt(v);
      break;
    }
    case zvBool: case zvCBool:
      if (!SameText(F.Default, u"True") && !SameText(F.Default, u"False")) return std::nullopt;
      field.SetAsBoolean(SameText(F.Default, u"True"));
      break;
    default:
      return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(def.FDataSize));
}

class TParser {
 public:
  TzvCatalogue::TFiles Files;
  std::vector<TzvCatalogueDomain> Domains;
  std::vector<std::pair<String, TzvCatalogueTable>> Templates;  // name -> fields and indexes
  std::vector<TzvCatalogueTable> Tables;

  json::value Load(std::string_view File, std::string_view Text) {
    json::stream_parser p;
    json::error_code ec;
    const size_t used = p.write(Text.data(), Text.size(), ec);
    if (!ec) p.finish(ec);
    if (ec) {
      // the line the parser stopped on
      const size_t at = std::min(used, Text.size());
      const auto line = std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
      throw EDatabaseError(u"Catalogue '%s' entry '(file)': malformed JSON at line %d: %s",
                           {UTF8ToString(File), static_cast<Integer>(line), UTF8ToString(ec.message())});
    }
    return p.release();
  }

  const TzvCatalogueDomain* FindDomain(const String& Name) const {
    for (const TzvCatalogueDomain& d : Domains)
      if (SameText(d.Name, Name)) return &d;
    return nullptr;
  }

  TzvCatalogueField Field(const json::value& V, const TWhere& W) {
    const json::object& o = AsObject(V, W, "a field");
    TzvCatalogueField f;
    f.Name = *Str(o, "name", W, true);
    if (f.Name.empty()) W.Fail(u"a field without a name");
    f.Domain = Str(o, "domain", W).value_or(String());
    f.Related = Str(o, "related", W).value_or(String());
    f.Editions = Str(o, "editions", W).value_or(String());
    f.Source = Str(o, "source", W).value_or(String());
    f.Size = SizeOf(o, W);
    if (std::optional<String> type = Str(o, "type", W)) {
      if (!FieldTypeOfName(StringToUTF8(*type), f.DataType))
        W.Fail(u"unknown type '" + *type + u"' of field '" + f.Name + u"'");
    } else {
      // types by domain: a field that names a domain and no type takes the domain's
      const TzvCatalogueDomain* d = f.Domain.empty() ? nullptr : FindDomain(f.Domain);
      if (d == nullptr) W.Fail(u"field '" + f.Name + u"' has no type and no known domain");
      f.DataType = d->DataType;
      if (!o.contains("size")) f.Size = d->Size;
    }
    if (NeedsSize(f.DataType) ? f.Size <= 0 : f.Size != 0)
      W.Fail(u"bad size " + IntToStr(f.Size) + u" for the type of field '" + f.Name + u"'");
    for (const String& a : StrList(o, "attributes", W)) ParseAttribute(a, f, W);
    if (std::optional<String> dflt = Str(o, "default", W)) {
      f.Default = *dflt;
      f.ExAttributes.Include(zvaDefault);
      std::optional<std::string> bytes;
      try {
        bytes = DefaultBytes(f);
      } catch (const Exception&) {
        // a value out of the type's range
      }
      if (!bytes) W.Fail(u"bad default '" + f.Default + u"' of field '" + f.Name + u"'");
      f.DefaultBytes = std::move(*bytes);
    }
    return f;
  }

  TzvCatalogueIndex Index(const json::value& V, const TWhere& W) {
    const json::object& o = AsObject(V, W, "an index");
    TzvCatalogueIndex x;
    x.Name = *Str(o, "name", W, true);
    x.Fields = *Str(o, "fields", W, true);
    x.Source = Str(o, "source", W).value_or(String());
    for (const String& n : StrList(o, "options", W)) ParseIndexOption(n, x, W);
    return x;
  }

  // Fields and indexes of a table or template; checks names and key fields.
  void Body(const json::object& O, TzvCatalogueTable& T, const TWhere& W) {
    // names are unique within a table, without regard to case
    auto append = [&W](auto& List, auto Item, const char16_t* What) {
      for (const auto& e : List)
        if (SameText(e.Name, Item.Name)) W.Fail(String(What) + u" '" + Item.Name + u"' declared twice");
      List.push_back(std::move(Item));
    };
    if (const json::array* a = Arr(O, "fields", W))
      for (const json::value& v : *a) append(T.Fields, Field(v, W), u"field");
    if (const json::array* a = Arr(O, "indexes", W))
      for (const json::value& v : *a) append(T.Indexes, Index(v, W), u"index");
    for (const TzvCatalogueIndex& x : T.Indexes) {
      size_t at = 0;
      do {
        const size_t semi = x.Fields.find(u';', at);
        const String key = Trim(x.Fields.substr(at, semi == String::npos ? String::npos : semi - at));
        const auto f = std::find_if(T.Fields.begin(), T.Fields.end(),
                                    [&](const TzvCatalogueField& g) { return SameText(g.Name, key); });
        if (f == T.Fields.end()) W.Fail(u"index '" + x.Name + u"' over missing field '" + key + u"'");
        // an index must hold in every edition of the table
        bool everywhere = f->Editions.empty();
        if (!everywhere && !T.Editions.empty()) {
          everywhere = true;
          for (WideChar e : T.Editions) everywhere = everywhere && f->InEdition(e);
        }
        if (!everywhere) W.Fail(u"index '" + x.Name + u"' over field '" + key + u"' of fewer editions");
        at = semi == String::npos ? String::npos : semi + 1;
      } while (at != String::npos);
    }
  }

  void DomainsFile(std::string_view File, std::string_view Text) {
    const json::value root = Load(File, Text);
    TWhere w{UTF8ToString(File), u"(file)"};
    const json::object& o = AsObject(root, w, "the file");
    if (const json::array* a = Arr(o, "domains", w))
      for (const json::value& v : *a) {
        TWhere dw = w;
        const json::object& d = AsObject(v, dw, "a domain");
        TzvCatalogueDomain dom;
        dom.Name = *Str(d, "name", dw, true);
        dw.Entry = dom.Name;
        const String type = *Str(d, "type", dw, true);
        if (!FieldTypeOfName(StringToUTF8(type), dom.DataType)) dw.Fail(u"unknown type '" + type + u"'");
        dom.Size = SizeOf(d, dw);
        if (FindDomain(dom.Name)) dw.Fail(u"duplicate domain");
        Domains.push_back(std::move(dom));
      }
    if (const json::array* a = Arr(o, "templates", w))
      for (const json::value& v : *a) {
        TWhere tw = w;
        const json::object& t = AsObject(v, tw, "a template");
        TzvCatalogueTable tpl;
        tpl.Name = *Str(t, "name", tw, true);
        tw.Entry = u"template " + tpl.Name;
        for (const auto& [n, _] : Templates)
          if (SameText(n, tpl.Name)) tw.Fail(u"duplicate template");
        Body(t, tpl, tw);
        Templates.emplace_back(tpl.Name, std::move(tpl));
      }
  }

  void ModuleFile(std::string_view File, std::string_view Text) {
    const json::value root = Load(File, Text);
    TWhere w{UTF8ToString(File), u"(file)"};
    const json::object& o = AsObject(root, w, "the file");
    const String module = *Str(o, "module", w, true);
    const json::array* tables = Arr(o, "tables", w);
    if (tables == nullptr) w.Fail(u"missing \"tables\"");
    for (const json::value& v : *tables) {
      TWhere tw = w;
      const json::object& t = AsObject(v, tw, "a table");
      TzvCatalogueTable table;
      table.Name = *Str(t, "name", tw, true);
      tw.Entry = table.Name;
      if (table.Name.empty()) tw.Fail(u"a table without a name");
      table.Module = module;
      table.File = w.File;
      table.RecordName = Str(t, "record", tw).value_or(table.Name);
      table.Kind = Str(t, "kind", tw).value_or(u"data");
      table.Editions = Str(t, "editions", tw).value_or(String());
      table.Template = Str(t, "template", tw).value_or(String());
      for (const TzvCatalogueTable& other : Tables)
        if (SameText(other.Name, table.Name)) tw.Fail(u"duplicate table (also in '" + other.File + u"')");
      if (!table.Template.empty()) {
        const auto tpl = std::find_if(Templates.begin(), Templates.end(),
                                      [&](const auto& p) { return SameText(p.first, table.Template); });
        if (tpl == Templates.end()) tw.Fail(u"unknown template '" + table.Template + u"'");
        table.Fields = tpl->second.Fields;
        table.Indexes = tpl->second.Indexes;
      }
      Body(t, table, tw);
      Tables.push_back(std::move(table));
    }
  }
};

}  // namespace

bool FieldTypeOfName(std::string_view Name, TzvFieldType& Type) {
  for (const TNamed& t : kTypes)
    if (Name == t.Name) {
      Type = t.Type;
      return true;
    }
  return false;
}

const char* FieldTypeName(TzvFieldType Type) {
  for (const TNamed& t : kTypes)
    if (t.Type == Type) return t.Name;
  return "?";
}

TzvCatalogue TzvCatalogue::Parse(const TFiles& Files) {
  TParser p;
  for (const auto& [name, text] : Files)
    if (name == kDomainsFile) p.DomainsFile(name, text);
  for (const auto& [name, text] : Files)
    if (name != kDomainsFile) p.ModuleFile(name, text);
  TzvCatalogue c;
  c.FTables = std::move(p.Tables);
  c.FDomains = std::move(p.Domains);
  for (size_t i = 0; i < c.FTables.size(); ++i) c.FByName.emplace_back(AnsiUpperCase(c.FTables[i].Name), i);
  std::sort(c.FByName.begin(), c.FByName.end());
  return c;
}

const TzvCatalogue& TzvCatalogue::Default() {
  // Parsed once; a failure is kept and raised again on every call, so no caller sees a
  // catalogue that was only partly read.
  static std::once_flag once;
  static TzvCatalogue catalogue;
  static String failure;
  std::call_once(once, [] {
    try {
      catalogue = Parse(CatalogueFiles());
    } catch (const Exception& e) {
      failure = e.Message();
    }
  });
  if (!failure.empty()) throw EDatabaseError(failure);
  return catalogue;
}

const TzvCatalogueTable* TzvCatalogue::Find(const String& TableName) const {
  const String key = AnsiUpperCase(TableName);
  const auto it = std::lower_bound(FByName.begin(), FByName.end(), key,
                                   [](const auto& P, const String& K) { return P.first < K; });
  return it != FByName.end() && it->first == key ? &FTables[it->second] : nullptr;
}

const TzvCatalogueTable& TzvCatalogue::Table(const String& TableName) const {
  const TzvCatalogueTable* t = Find(TableName);
  if (t == nullptr) throw EDatabaseError(u"Table '%s' is not in the catalogue", {TableName});
  return *t;
}

std::vector<const TzvCatalogueTable*> TzvCatalogue::Tables(WideChar Product) const {
  std::vector<const TzvCatalogueTable*> out;
  for (const TzvCatalogueTable& t : FTables)
    if (Product == 0 || t.InEdition(Product)) out.push_back(&t);
  return out;
}

const TzvCatalogueDomain* TzvCatalogue::FindDomain(const String& Name) const {
  for (const TzvCatalogueDomain& d : FDomains)
    if (SameText(d.Name, Name)) return &d;
  return nullptr;
}

void TzvCatalogueTable::SchemaDefs(WideChar Product, TzvFieldSchemaDefs& Defs, TzvIndexSchemaDefs& IndexDefs) const {
  for (const TzvCatalogueField& f : Fields) {
    if (!f.InEdition(Product)) continue;
    new TzvFieldSchemaDef(&Defs, f.Name, f.DataType, f.Domain, f.Size, 0, f.Attributes, f.ExAttributes, f.Related,
                          f.DefaultBytes);
  }
  for (const TzvCatalogueIndex& x : Indexes) {
    auto* d = new TzvIndexSchemaDef(&IndexDefs, x.Name, x.Fields, x.Options, {}, x.ZvOptions);
    d->UpdateIndexDesc();
  }
}

}  // namespace ledgora
