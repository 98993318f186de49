// The HTML reference of script objects and the text descriptions of the type libraries.
// AutoDocumenting tells other units that an object model is being walked for documentation
// or for ObjectProperties rather than used; it belongs to the thread doing the walk.
#pragma once

#include <functional>
#include <vector>

#include "uAutoDispatch.h"

namespace ledgora {

bool& AutoDocumenting();
// Saves AutoDocumenting, sets it, and restores the saved value at the end.
class TAutoDocumentingScope {
 public:
  TAutoDocumentingScope() : FSaved(AutoDocumenting()) { AutoDocumenting() = true; }
  ~TAutoDocumentingScope() { AutoDocumenting() = FSaved; }

 private:
  bool FSaved;
};

String PlusImagePath();
String MinusImagePath();
void SetDocumentImagePaths(const String& Plus, const String& Minus);

// Hooks installed at start by the layers above; empty until then.
struct TDocumentationHooks {
  std::function<std::vector<String>(const String& ClassName)> ClassEvents;
  std::function<String(const String& Domain)> DomainSetting;
  std::function<String(const String& Domain)> DomainLabel;
  std::function<bool()> CompanyOpen;
  // Shows a written page; raises when it cannot (the worker refuses forms).
  std::function<void(const String& FileName, const String& Caption, bool Popup)> ShowPage;
};
TDocumentationHooks& DocumentationHooks();

// Writes the whole page; on failure the file is deleted and the error passed on.
bool WriteObjectDocumentation(const String& FileName, TAutoDispatch* Registry, const String& Title,
                              const String& VarName);

// The text description of one mode's type library: one line per registry type name and one
// per function ("  propget Name(Index: Variant): String [id 5]"). With the "TLB" switch the
// program writes both next to itself, named after the program and the mode.
String TypeLibraryText(TAutoTypeAvailability Mode);
void SaveTypeLibraries(const String& ProgramPath);

// The script functions ObjectProperties and DocumentObject.
void RegisterAutomationFunctions();

}  // namespace ledgora
