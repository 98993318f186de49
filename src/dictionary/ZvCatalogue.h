// The table catalogue: one declarative entry per table file of the company and system
// databases (fields with type, size, domain and attributes; indexes with their key fields and
// options), read from JSON files compiled into the library and parsed once on first use.
//
// Files: "domains.json" holds the field domains (a type and size per domain name, used by
// fields that give a domain but no type) and the templates of the table families (control,
// change-log, delta, delta-field, link, memo, memo-line, category and word tables); every
// other file holds the tables of one module. A table that names a template gets the template's
// fields and indexes first, then its own. Tables and fields may be limited to editions by
// product letter ("H", "Q"); without a limit they belong to every edition.
//
// Every error names the file and the entry it found the fault in; a catalogue that fails to
// parse is never half used.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "DBTypes.h"
#include "Types.h"
#include "ZvFieldDefs.h"
#include "ZvIndexSchema.h"

namespace ledgora {

struct TzvCatalogueField {
  String Name;
  TzvFieldType DataType = zvString;
  SmallInt Size = 0;              // declared size of text and byte types; 0 for fixed types
  String Domain;
  String Related;
  TFieldAttributes Attributes;
  TzvFieldAttributes ExAttributes;  // zvaDefault set exactly when Default is given
  String Default;                 // text form of the value of a new record
  std::string DefaultBytes;       // Default as the field stores it
  String Editions;                // product letters; empty: every edition of the table
  String Source;                  // what the definition was built from ("relation", "template CTRL")
  bool InEdition(WideChar Product) const { return Editions.empty() || Editions.find(Product) != String::npos; }
};

struct TzvCatalogueIndex {
  String Name;
  String Fields;  // key field names separated by ";"
  TIndexOptions Options;
  TzvIndexOptions ZvOptions;
  String Source;
};

struct TzvCatalogueTable {
  String Name;
  String Module;
  String RecordName;
  String Kind;      // identifier type: "private", "data", "memo", "public"
  String Template;  // family template the table was built on; empty: none
  String Editions;  // product letters; empty: every edition
  String File;      // the catalogue file that declares it
  std::vector<TzvCatalogueField> Fields;  // template fields first
  std::vector<TzvCatalogueIndex> Indexes;

  bool InEdition(WideChar Product) const { return Editions.empty() || Editions.find(Product) != String::npos; }
  // Appends the table's stored fields of Product's edition to Defs and its indexes to
  // IndexDefs (which must be bound to Defs, and are resolved against it).
  void SchemaDefs(WideChar Product, TzvFieldSchemaDefs& Defs, TzvIndexSchemaDefs& IndexDefs) const;
};

struct TzvCatalogueDomain {
  String Name;
  TzvFieldType DataType = zvString;
  SmallInt Size = 0;
};

class TzvCatalogue {
 public:
  using TFiles = std::vector<std::pair<std::string_view, std::string_view>>;  // {file name, JSON text}

  // The compiled-in catalogue, parsed on the first call (thread-safe); a parse failure
  // raises on every call.
  static const TzvCatalogue& Default();
  // Parses Files: "domains.json" first, whatever its place in the list. Raises
  // EDatabaseError "Catalogue '<file>' entry '<entry>': <fault>".
  static TzvCatalogue Parse(const TFiles& Files);

  // Case-insensitive; nil when absent.
  const TzvCatalogueTable* Find(const String& TableName) const;
  // Raises EDatabaseError "Table '%s' is not in the catalogue" when absent.
  const TzvCatalogueTable& Table(const String& TableName) const;
  // The tables of Product's edition in file and declaration order; every table when Product is 0.
  std::vector<const TzvCatalogueTable*> Tables(WideChar Product = 0) const;
  const TzvCatalogueDomain* FindDomain(const String& Name) const;
  const std::vector<TzvCatalogueDomain>& Domains() const { return FDomains; }

 private:
  std::vector<TzvCatalogueTable> FTables;
  std::vector<TzvCatalogueDomain> FDomains;
  std::vector<std::pair<String, size_t>> FByName;  // upper-cased name -> index in FTables, sorted
};

// Parses a field type name as the catalogue writes it ("String", "Real", "AutoInc", ...);
// false when the name is unknown.
bool FieldTypeOfName(std::string_view Name, TzvFieldType& Type);
const char* FieldTypeName(TzvFieldType Type);

}  // namespace ledgora
