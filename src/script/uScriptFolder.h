// The working folder of a script run. Scripts read and set it through the Directory object
// and the utility objects resolve relative paths against it; the process's own working folder
// never changes, because the web service runs several script runs at once on its threads.
// It belongs to the thread that runs the script: a run starts it with TScriptFolderScope.
#pragma once

#include "Types.h"

namespace ledgora {

// The current run's folder (absolute, without trailing separator); the process's working
// folder when no run set one.
String ScriptWorkingFolder();
// Sets the run's folder when Folder names an existing folder (relative to the current one);
// false, with nothing changed, otherwise.
bool SetScriptWorkingFolder(const String& Folder);
// Path made absolute against the run's folder; an absolute path stays as it is.
String ResolveScriptPath(const String& Path);

// Gives one script run its own folder, starting from Folder (empty: the process's folder),
// and restores the previous one at the end.
class TScriptFolderScope {
 public:
  explicit TScriptFolderScope(const String& Folder = String());
  ~TScriptFolderScope();
  TScriptFolderScope(const TScriptFolderScope&) = delete;
  TScriptFolderScope& operator=(const TScriptFolderScope&) = delete;

 private:
  String FSaved;
  bool FHadSaved;
};

}  // namespace ledgora
