// Every table, field and index that the system's modules name (CatalogueReference.txt) is in
// the catalogue, unless CatalogueExceptions.txt gives a reason; an exception that names
// something the catalogue holds, or nothing of the reference list, is stale and fails too.
#include "ZvCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {
namespace {

namespace fs = std::filesystem;

// The data file beside this source: found from the compiler's path of this file, else by
// walking up from the working folder (tests run from the build tree).
fs::path DataFile(const char* Name) {
  const fs::path here = fs::path(__FILE__).parent_path();
  if (fs::exists(here / Name)) return here / Name;
  for (fs::path dir = fs::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / here / Name)) return dir / here / Name;
    if (fs::exists(dir / "tests/dictionary" / Name)) return dir / "tests/dictionary" / Name;
    if (dir == dir.parent_path()) break;
  }
  return fs::path(Name);
}

std::vector<std::string> Lines(const char* Name) {
  std::ifstream in(DataFile(Name));
  EXPECT_TRUE(in.good()) << Name;
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

// Whether the catalogue holds the entry "table T", "field T.F" or "index T.I".
bool Holds(const TzvCatalogue& C, const std::string& Entry) {
  const size_t space = Entry.find(' ');
  const std::string kind = Entry.substr(0, space);
  const std::string rest = Entry.substr(space + 1);
  const size_t dot = rest.find('.');
  const TzvCatalogueTable* t = C.Find(UTF8ToString(rest.substr(0, dot)));
  if (t == nullptr) return false;
  if (kind == "table") return true;
  const String name = UTF8ToString(rest.substr(dot + 1));
  if (kind == "field")
    return std::any_of(t->Fields.begin(), t->Fields.end(), [&](const TzvCatalogueField& f) { return SameText(f.Name, name); });
  if (kind == "index")
    return std::any_of(t->Indexes.begin(), t->Indexes.end(),
                       [&](const TzvCatalogueIndex& x) { return SameText(x.Name, name); });
  ADD_FAILURE() << "unknown kind in '" << Entry << "'";
  return false;
}

TEST(CatalogueConsistency, EveryNamedTableFieldAndIndexIsInTheCatalogue) {
  const TzvCatalogue& c = TzvCatalogue::Default();
  const std::vector<std::string> reference = Lines("CatalogueReference.txt");
  ASSERT_GT(reference.size(), 2000u);
  std::map<std::string, std::string> exceptions;  // entry -> reason
  for (const std::string& line : Lines("CatalogueExceptions.txt")) {
    const size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << "an exception without a reason: " << line;
    EXPECT_TRUE(exceptions.emplace(line.substr(0, colon), line.substr(colon + 2)).second) << "twice: " << line;
  }
  const std::set<std::string> named(reference.begin(), reference.end());
  std::vector<std::string> missing;
  for (const std::string& entry : reference)
    if (!exceptions.count(entry) && !Holds(c, entry)) missing.push_back(entry);
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first: " << missing.front();
  for (const auto& [entry, reason] : exceptions) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(named.count(entry)) << "an exception for nothing the reference list names";
    EXPECT_FALSE(Holds(c, entry)) << "an exception for something the catalogue holds";
  }
}

// Every field and index of the catalogue names where its definition comes from.
TEST(CatalogueConsistency, EveryDefinitionNamesItsSource) {
  for (const TzvCatalogueTable* t : TzvCatalogue::Default().Tables()) {
    for (const TzvCatalogueField& f : t->Fields)
      EXPECT_FALSE(f.Source.empty()) << StringToUTF8(t->Name) << "." << StringToUTF8(f.Name);
    for (const TzvCatalogueIndex& x : t->Indexes)
      EXPECT_FALSE(x.Source.empty()) << StringToUTF8(t->Name) << " index " << StringToUTF8(x.Name);
  }
}

}  // namespace
}  // namespace ledgora
