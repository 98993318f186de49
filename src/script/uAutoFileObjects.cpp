// TextFile and Directory, and the factory of the utility objects.
//
// Text types:   OpenFile                         CreateFile
//   -1          detected from the byte-order mark  ttAnsi
//    0          ttAnsi                           ttAnsi
//    1          ttUTF16LE                        ttUTF16LE
//    2          ttUTF16BE                        ttUTF16BE
//    3          ttUTF8                           ttUTF8 without a mark
//    4          unknown                          ttUTF8 with a mark
#include "uAutoFileObjects.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "DateTime.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uAutoCollection.h"
#include "uAutoMethod.h"
#include "uAutoProperty.h"
#include "uException.h"
#include "uScriptFolder.h"
#include "uStream.h"

namespace ledgora {

namespace {

Integer CheckedInt32(Int64 Value) {
  if (Value > 2147483647) throw ERangeError();
  return static_cast<Integer>(Value);
}

[[noreturn]] void UnknownTextType(Integer TextType) { throw NoLogException(u"Unknown Text Type %d", {TextType}); }

}  // namespace

// ---- TextFile ----

TAutoTextStream::TAutoTextStream() = default;
TAutoTextStream::~TAutoTextStream() = default;

void TAutoTextStream::CheckNotOpen() const {
  if (FStream) throw Exception(u"File is already open");
}

void TAutoTextStream::CheckOpen() const {
  if (!FStream) throw Exception(u"No file open");
}

void TAutoTextStream::CreateFile(const String& Value, Integer TextType) {
  CheckNotOpen();
  FStream = TBufferStream::CreateFromFile<TTextStream>(ResolveScriptPath(Value), fmCreate);
  FStream->SetTextType(ttAnsi);
  switch (TextType) {
    case -1: case 0: FStream->SetTextType(ttAnsi); break;
    case 1: FStream->SetTextType(ttUTF16LE); break;
    case 2: FStream->SetTextType(ttUTF16BE); break;
    case 3: FStream->SetTextType(ttUTF8); break;
    case 4:
      FStream->SetTextType(ttUTF8);
      FStream->SetIncludeUtf8Bom(true);
      break;
    default: UnknownTextType(TextType);
  }
}

void TAutoTextStream::OpenFile(const String& FileName, bool Append, Integer TextType) {
  CheckNotOpen();
  FStream = TBufferStream::CreateFromFile<TTextStream>(ResolveScriptPath(FileName), fmOpenReadWrite);
  switch (TextType) {
    case -1: break;  // detected on opening
    case 0: FStream->SetTextType(ttAnsi); break;
    case 1: FStream->SetTextType(ttUTF16LE); break;
    case 2: FStream->SetTextType(ttUTF16BE); break;
    case 3: FStream->SetTextType(ttUTF8); break;
    default: UnknownTextType(TextType);
  }
  if (Append) FStream->Seek(Int64(0), soEnd);
}

void TAutoTextStream::CreateAutomationTypes(TAutoDispatch* D) {
  TAutomatedObject::CreateAutomationTypes(D);
  D->AddAutoType(new TAutoObjectMethod(u"Close", [this] { FStream.reset(); }));
  D->AddAutoType(new TCreateFileMethod(this));
  const auto write = [this](bool Line) {
    return [this, Line](const Variant& V) {
      CheckOpen();
      if (V.VType() != varNull) FStream->PutString(VarToStr(V));
      if (Line) FStream->PutEndOfLine();
    };
  };
  D->AddAutoType(new TAutoObjectValueMethod(u"Write", write(false), u"Value"));
  D->AddAutoType(new TAutoObjectValueMethod(u"WriteLn", write(true), u"Value"));
  D->AddAutoType(new TOpenFileMethod(this));
  D->AddAutoType(new TAutoIntegerProperty(u"Size", [this] {
    CheckOpen();
    return CheckedInt32(FStream->GetSize());
  }, nullptr));
  D->AddAutoType(new TAutoIntegerProperty(
      u"Position",
      [this] {
        CheckOpen();
        return CheckedInt32(FStream->GetPosition());
      },
      [this](Integer V) {
        CheckOpen();
        FStream->SetPosition(V);
      }));
  D->AddAutoType(new TAutoObjectFunction(u"EOF", [this] {
    CheckOpen();
    // A seek to the end leaves no buffered window for IsEof to look at.
    return FStream->GetPosition() >= FStream->GetSize() || FStream->IsEof();
  }));
  D->AddAutoType(new TAutoObjectStringFunction(
      u"FileExists",
      [](const String& F) {
        std::error_code ec;
        const auto p = std::filesystem::path(StringToUTF8(ResolveScriptPath(F)));
        return std::filesystem::exists(p, ec) && !std::filesystem::is_directory(p, ec);
      },
      u"FileName"));
  D->AddAutoType(new TAutoObjectStringRetFunction(u"ReadLn", [this] {
    CheckOpen();
    return FStream->GetLine();
  }));
}

TOpenFileMethod::TOpenFileMethod(TAutoTextStream* TextStream) : TAutoMethod(u"OpenFile", ataNormalOnly), FTextStream(TextStream) {
  AddArg(u"FileName", varOleStr);
  AddArg(u"Append", varBoolean, true);
  AddArg(u"Type", varInteger, true);
}

HRESULT TOpenFileMethod::Invoke(TDispParams& Params, Variant*) {
  Variant name, append(false), type(-1);
  HRESULT code = DispGetParam(Params, 0, varOleStr, name);
  if (code >= 0 && CallArgCount(Params) > 1) code = DispGetParam(Params, 1, varBoolean, append);
  if (code >= 0 && CallArgCount(Params) > 2) code = DispGetParam(Params, 2, varInteger, type);
  if (code < 0) return code;
  FTextStream->OpenFile(VarToStr(name), append.AsBoolean(), type.AsInteger());
  return S_OK;
}

TCreateFileMethod::TCreateFileMethod(TAutoTextStream* TextStream)
    : TAutoMethod(u"CreateFile", ataNormalOnly), FTextStream(TextStream) {
  AddArg(u"FileName", varOleStr);
  AddArg(u"Type", varInteger, true);
}

HRESULT TCreateFileMethod::Invoke(TDispParams& Params, Variant*) {
  Variant name, type(-1);
  HRESULT code = DispGetParam(Params, 0, varOleStr, name);
  if (code >= 0 && CallArgCount(Params) == 2) code = DispGetParam(Params, 1, varInteger, type);
  if (code < 0) return code;
  FTextStream->CreateFile(VarToStr(name), type.AsInteger());
  return S_OK;
}

// ---- folders ----

TScriptFolders& ScriptFolders() {
  static TScriptFolders folders;
  return folders;
}

namespace {

std::mutex GOutputFolderLock;
String GOutputFolder;

}  // namespace

String DefaultOutputFolder() {
  std::lock_guard<std::mutex> guard(GOutputFolderLock);
  return GOutputFolder;
}

void SetDefaultOutputFolder(const String& Value) {
  std::lock_guard<std::mutex> guard(GOutputFolderLock);
  GOutputFolder = Value;
}

// ---- Directory ----

// One directory search: the entries of a folder matching a mask, in the order the folder
// lists them, with "." and ".." first as the platform's search reports them.
struct TAutoDirectory::TSearch {
  std::vector<std::string> Names;  // matching names, filtered lazily
  std::string Folder;
  size_t Next = 0;
  bool Open = false;
  // The last entry found; kept after a failed step.
  String Name;
  Int64 Size = 0;
  Integer Attributes = 0;
  double Date = 0;
};

namespace {

constexpr Integer faReadOnly = 1, faHidden = 2, faSysFile = 4, faDirectory = 16, faArchive = 32;

}  // namespace

TAutoDirectory::TAutoDirectory() : FSearch(std::make_unique<TSearch>()) {}
TAutoDirectory::~TAutoDirectory() = default;

bool TAutoDirectory::FindFirst(const String& FilePath) {
  FFinding = true;
  TSearch& s = *FSearch;
  s.Open = false;
  s.Names.clear();
  s.Next = 0;
  const std::filesystem::path full(StringToUTF8(ResolveScriptPath(FilePath)));
  s.Folder = full.parent_path().string();
  const std::string mask = full.filename().string();
  std::error_code ec;
  std::filesystem::directory_iterator it(s.Folder.empty() ? "/" : s.Folder, ec);
  if (ec) return false;
  std::vector<std::string> names = {".", ".."};
  for (const auto& e : it) names.push_back(e.path().filename().string());
  for (std::string& n : names)
    if (fnmatch(mask.c_str(), n.c_str(), 0) == 0 || mask == "*.*" || mask == "*") s.Names.push_back(std::move(n));
  s.Open = true;
  return FindNext();
}

bool TAutoDirectory::FindNext() {
  TSearch& s = *FSearch;
  if (!FFinding || !s.Open) return false;
  while (s.Next < s.Names.size()) {
    const std::string& n = s.Names[s.Next++];
    struct stat st;
    if (::stat((s.Folder + "/" + n).c_str(), &st) != 0) continue;
    Integer attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= faDirectory;
    else attrs |= faArchive;
    if (n.size() > 1 && n[0] == '.' && n != "..") attrs |= faHidden;
    if (!(st.st_mode & S_IWUSR)) attrs |= faReadOnly;
    // Hidden, system and folder entries are reported only when asked for.
    if ((attrs & (faHidden | faSysFile | faDirectory)) & ~FAttributes) continue;
    s.Name = UTF8ToString(n);
    s.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<Int64>(st.st_size);
    s.Attributes = attrs;
    s.Date = UTCToLocal(UnixToDateTime(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9 / 86400.0);
    return true;
  }
  s.Open = false;  // nothing more: the search is closed
  return false;
}

std::shared_ptr<TAutomatedObject> TAutoDirectory::GetFileList(const String& FileMask) {
  auto list = TAutoStringList::New();
  for (bool found = FindFirst(FileMask); found; found = FindNext()) list->GetList()->Add(FSearch->Name);
  FSearch->Open = false;
  return list;
}

void TAutoDirectory::CreateAutomationTypes(TAutoDispatch* D) {
  TAutomatedObject::CreateAutomationTypes(D);
  D->AddAutoType(new TAutoObjectStringDispatchRetFunction(
      u"GetFileList", [this](const String& M) { return GetFileList(M)->AsVariant(); }, u"FileMask"));
  D->AddAutoType(new TAutoObjectStringFunction(u"FindFirst", [this](const String& P) { return FindFirst(P); },
                                               u"FilePath"));
  D->AddAutoType(new TAutoObjectFunction(u"FindNext", [this] { return FindNext(); }));
  D->AddAutoType(new TAutoPIntegerProperty(u"FindAttributes", &FAttributes));
  D->AddAutoType(new TAutoStringProperty(u"FileName", [this] { return FSearch->Name; }, nullptr));
  D->AddAutoType(new TAutoIntegerProperty(u"Size", [this] { return CheckedInt32(FSearch->Size); }, nullptr));
  D->AddAutoType(new TAutoIntegerProperty(u"Attributes", [this] { return FSearch->Attributes; }, nullptr));
  D->AddAutoType(new TAutoDateTimeProperty(u"Date", [this] { return FSearch->Date; }, nullptr));
  // The run's own folder; the process's working folder never changes.
  D->AddAutoType(new TAutoStringProperty(u"Directory", [] { return ScriptWorkingFolder(); },
                                         [](const String& V) { SetScriptWorkingFolder(V); }));
  D->AddAutoType(new TAutoStringProperty(u"OutputDirectory", [] { return DefaultOutputFolder(); },
                                         [](const String& V) { SetDefaultOutputFolder(V); }));
  D->AddAutoType(new TAutoStringProperty(u"SystemDirectory", [] {
    return ScriptFolders().SystemDirectory ? ScriptFolders().SystemDirectory() : String();
  }, nullptr));
  D->AddAutoType(new TAutoStringProperty(u"DataDirectory", [] {
    return ScriptFolders().DataDirectory ? ScriptFolders().DataDirectory() : String();
  }, nullptr));
  D->AddAutoType(new TAutoObject2StringFunction(
      u"RenameFile",
      [](const String& From, const String& To) {
        const std::string from = StringToUTF8(ResolveScriptPath(From)), to = StringToUTF8(ResolveScriptPath(To));
        // RENAME_NOREPLACE: an existing target is refused, never replaced.
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
      },
      u"FileNameFrom", u"FileNameTo"));
  D->AddAutoType(new TAutoObjectStringFunction(
      u"DeleteFile", [](const String& F) { return ::unlink(StringToUTF8(ResolveScriptPath(F)).c_str()) == 0; },
      u"FileName"));
  D->AddAutoType(new TAutoObjectStringFunction(
      u"MakeDirectory", [](const String& F) { return ::mkdir(StringToUTF8(ResolveScriptPath(F)).c_str(), 0777) == 0; },
      u"DirectoryName"));
  D->AddAutoType(new TAutoObjectStringFunction(
      u"DirectoryExists",
      [](const String& F) {
        std::error_code ec;
        return std::filesystem::is_directory(std::filesystem::path(StringToUTF8(ResolveScriptPath(F))), ec);
      },
      u"DirectoryName"));
}

Variant CreateUtilityObject(const String& Name) {
  if (SameText(Name, u"TextFile")) return std::make_shared<TAutoTextStream>()->AsVariant();
  if (SameText(Name, u"Directory")) return std::make_shared<TAutoDirectory>()->AsVariant();
  if (SameText(Name, u"StringList")) return TAutoStringList::New()->AsVariant();
  return Variant();
}

}  // namespace ledgora
