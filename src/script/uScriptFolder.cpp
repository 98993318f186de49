// The working folder of a script run, kept per thread.
#include "uScriptFolder.h"

#include <filesystem>
#include <optional>

#include "Strings.h"

namespace ledgora {

namespace {

thread_local std::optional<String> GRunFolder;

std::filesystem::path ToPath(const String& S) { return std::filesystem::path(StringToUTF8(S)); }
String FromPath(const std::filesystem::path& P) { return UTF8ToString(P.string()); }

}  // namespace

String ScriptWorkingFolder() {
  if (GRunFolder) return *GRunFolder;
  std::error_code ec;
  return FromPath(std::filesystem::current_path(ec));
}

String ResolveScriptPath(const String& Path) {
  const std::filesystem::path p = ToPath(Path);
  if (p.is_absolute() || Path.empty()) return Path;
  return FromPath((ToPath(ScriptWorkingFolder()) / p).lexically_normal());
}

bool SetScriptWorkingFolder(const String& Folder) {
  std::error_code ec;
  const std::filesystem::path p = ToPath(ResolveScriptPath(Folder));
  if (Folder.empty() || !std::filesystem::is_directory(p, ec)) return false;
  String s = FromPath(p.lexically_normal());
  while (s.size() > 1 && s.back() == u'/') s.pop_back();
  GRunFolder = s;
  return true;
}

TScriptFolderScope::TScriptFolderScope(const String& Folder) : FHadSaved(GRunFolder.has_value()) {
  if (FHadSaved) FSaved = *GRunFolder;
  GRunFolder.reset();
  if (!Folder.empty()) SetScriptWorkingFolder(Folder);
}

TScriptFolderScope::~TScriptFolderScope() {
  if (FHadSaved) GRunFolder = FSaved;
  else GRunFolder.reset();
}

}  // namespace ledgora
