// The TextFile and Directory objects of scripts. Relative paths resolve against the script
// run's working folder (uScriptFolder.h), never the process's.
//
// TextFile states: closed -> open (CreateFile, OpenFile) -> closed (Close, or the end of the
// object). An unknown text type leaves the file open, so that Close still closes it.
// Directory states: no search -> searching (FindFirst, GetFileList); it never goes back.
#pragma once

#include <functional>
#include <memory>

#include "uAutoMethod.h"
#include "uAutomatedObject.h"

namespace ledgora {

class TTextStream;

class TAutoTextStream : public TAutomatedObject {
 public:
  TAutoTextStream();
  ~TAutoTextStream() override;

  // TextType -1 is the default of each operation (see the members' table in the .cpp).
  void CreateFile(const String& Value, Integer TextType);
  void OpenFile(const String& FileName, bool Append, Integer TextType);
  void CheckNotOpen() const;
  void CheckOpen() const;

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

 private:
  std::unique_ptr<TTextStream> FStream;  // the open file; empty while closed
};

class TOpenFileMethod : public TAutoMethod {
 public:
  explicit TOpenFileMethod(TAutoTextStream* TextStream);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TAutoTextStream* FTextStream;
};

class TCreateFileMethod : public TAutoMethod {
 public:
  explicit TCreateFileMethod(TAutoTextStream* TextStream);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;

 private:
  TAutoTextStream* FTextStream;
};

// Folders of the session that the Directory object reports; empty until a host sets them.
struct TScriptFolders {
  std::function<String()> SystemDirectory;  // with its trailing separator
  std::function<String()> DataDirectory;
};
TScriptFolders& ScriptFolders();
// The process-wide default output folder.
String DefaultOutputFolder();
void SetDefaultOutputFolder(const String& Value);

class TAutoDirectory : public TAutomatedObject {
 public:
  TAutoDirectory();
  ~TAutoDirectory() override;

  bool FindFirst(const String& FilePath);
  bool FindNext();
  std::shared_ptr<TAutomatedObject> GetFileList(const String& FileMask);

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

 private:
  struct TSearch;
  Integer FAttributes = 0;  // hidden 2, system 4 and directory 16 entries need their bit here
  bool FFinding = false;    // set by the first search, for the object's life
  std::unique_ptr<TSearch> FSearch;
};

// The object factory of CreateObject for "TextFile", "Directory" and "StringList"; Empty for
// another name.
Variant CreateUtilityObject(const String& Name);

}  // namespace ledgora
