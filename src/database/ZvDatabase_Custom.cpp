// The company's custom tables in the loaded dictionary.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Strings.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvMetaData.h"

namespace ledgora {

void TzvDatabase::RefreshCustomDataDictionary() {
  if (FDataPath.empty()) return;
  TzvMetaManager& meta = MetaManager();
  // without the designer's module in the dictionary there is nothing to declare them under
  if (meta.Modules.FindItem(u"TD") == nullptr) return;
  std::vector<String> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(StringToUTF8(FDataPath), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const String name = UpperCase(UTF8ToString(it->path().filename().string()));
    if (name.size() > 4 && name.ends_with(u".LDB")) names.push_back(name);
  }
  // folder order is arbitrary: declare in name order so that every process lists them alike
  std::sort(names.begin(), names.end());
  for (const String& name : names)
    if (meta.Idents.Find(name) == nullptr) meta.Idents.Add(u"TD", name, name.substr(0, name.size() - 4), itCustomFile);
  meta.Idents.Reindex();
}

}  // namespace ledgora
