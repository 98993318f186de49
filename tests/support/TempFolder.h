// A fresh folder under /tmp for one test, removed with everything in it when it goes, also
// where a test took away the owner's rights on something inside.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ledgora::test {

class TempFolder {
 public:
  // Prefix names the folder (/tmp/<Prefix>-XXXXXX) so a left-over one shows whose it is.
  explicit TempFolder(const std::string& Prefix = "ledgora") {
    std::string tmpl = "/tmp/" + Prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
    FPath = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    GiveBackRights(FPath, ec);
    std::filesystem::remove_all(FPath, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  // A name inside the folder.
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  // Owner rights on every folder below, so that everything in them can be removed.
  static void GiveBackRights(const std::filesystem::path& Folder, std::error_code& Ec) {
    namespace fs = std::filesystem;
    fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, Ec);
    for (fs::directory_iterator it(Folder, Ec), end; !Ec && it != end; it.increment(Ec)) {
      if (it->is_directory(Ec) && !it->is_symlink(Ec)) GiveBackRights(it->path(), Ec);
    }
    Ec.clear();
  }

  std::string FPath;
};

}  // namespace ledgora::test
