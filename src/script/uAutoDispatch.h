// The automation registry: the catalogue of one object's script members (descriptors derived
// from TAutoType) and the dispatcher that answers the object's late-bound calls.
//
// Member ids: a descriptor answers to its 1-based position in the registry unless it carries
// a manual id (0 for a default member, -4 for an enumerator). Names resolve to ids through a
// type description built once per availability mode, at the first dispatch call in that mode;
// descriptors added later never enter it, so they are reached by position only.
//
// States of one mode's description: not built -> built (with a description, or without one
// when the registry was empty or a step failed). BuildTypeInfo makes the move and marks the
// mode built before anything can fail, so a failed build is never retried.
#pragma once

#include <array>
#include <functional>
#include <unordered_map>
#include <memory>
#include <vector>

#include "Exception.h"
#include "uAutomation.h"

namespace ledgora {

enum TAutoTypeAvailability { ataNormal = 0, ataPostLine = 1 };

// One byte: bit 0 the normal model, bit 1 the post-line model.
struct TAutoTypeAvailabilitySet {
  Byte Bits = 0;
  constexpr TAutoTypeAvailabilitySet() = default;
  constexpr TAutoTypeAvailabilitySet(std::initializer_list<TAutoTypeAvailability> Modes) {
    for (TAutoTypeAvailability m : Modes) Bits = static_cast<Byte>(Bits | (1u << m));
  }
  constexpr bool Contains(TAutoTypeAvailability M) const { return (Bits >> M) & 1u; }
  constexpr bool Empty() const { return Bits == 0; }
  constexpr bool Overlaps(TAutoTypeAvailabilitySet O) const { return (Bits & O.Bits) != 0; }
};

constexpr TAutoTypeAvailabilitySet ataNormalOnly{ataNormal};
constexpr TAutoTypeAvailabilitySet ataBoth{ataNormal, ataPostLine};

constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
constexpr Word PARAMFLAG_FIN = 0x1;
constexpr Word PARAMFLAG_FOUT = 0x2;

// An interface identity; only compared within this process. The null identity is the one a
// late-bound caller passes.
struct TDispInterfaceID {
  UInt64 Hi = 0;
  UInt64 Lo = 0;
  bool IsNull() const { return Hi == 0 && Lo == 0; }
};

// The automation runtime's error for a failing step of building a type description.
class EOleSysError : public Exception {
 public:
  EOleSysError(const String& Msg, HRESULT Code) : Exception(Msg), FErrorCode(Code) {}
  HRESULT ErrorCode() const { return FErrorCode; }

 private:
  HRESULT FErrorCode;
};

class TAutoDispatch;
class TAutoTypeInfo;

// The base of every member descriptor.
class TAutoType {
 public:
  explicit TAutoType(TAutoTypeAvailabilitySet AutoTypeAvail) : FAutoTypeAvailability(AutoTypeAvail) {}
  virtual ~TAutoType();
  TAutoType(const TAutoType&) = delete;
  TAutoType& operator=(const TAutoType&) = delete;

  virtual String GetName() const = 0;
  void SetDispID(Integer Id) {
    FDispID = Id;
    FManualDispID = true;
  }

  Integer DispID() const { return FDispID; }
  bool ManualDispID() const { return FManualDispID; }
  TAutoTypeAvailabilitySet GetAutoTypeAvailability() const { return FAutoTypeAvailability; }
  bool GetNonDocumented() const { return FNonDocumented; }
  void SetNonDocumented(bool Value) { FNonDocumented = Value; }
  TAutoDispatch* GetOwner() const { return FOwner; }

 private:
  friend class TAutoDispatch;
  TAutoDispatch* FOwner = nullptr;  // the registry holding this descriptor; not owned
  Integer FDispID = 0;              // meaningful only with FManualDispID
  TAutoTypeAvailabilitySet FAutoTypeAvailability;  // never empty once registered
  bool FNonDocumented = false;
  bool FManualDispID = false;
};

using TAutoTypeArray = std::vector<TAutoType*>;

// A value a script attached to an object under a name of its own.
class TUserProperty {
 public:
  explicit TUserProperty(const String& aName) : FPropertyName(aName) {}
  const String& GetName() const { return FPropertyName; }
  const Variant& GetValue() const { return FValue; }
  void SetValue(const Variant& Value) { FValue = Value; }

 private:
  String FPropertyName;  // as first given
  Variant FValue;
};

// The same callback the engine enumerates its objects with; Sender is the enumerating registry.
using TEnumObjectsCallBack = std::function<void(void* Sender, const String& ObjectName)>;

class TAutoDispatch : public ILedgoraDispatch {
 public:
  explicit TAutoDispatch(bool SuppressProps = false);
  ~TAutoDispatch() override;
  TAutoDispatch(const TAutoDispatch&) = delete;
  TAutoDispatch& operator=(const TAutoDispatch&) = delete;

  // Takes ownership at once, also when the call fails: a duplicate name with an overlapping
  // availability frees the descriptor and raises "Duplicated automated object".
  void AddAutoType(TAutoType* AutoType);
  void AddAutoType(std::unique_ptr<TAutoType> AutoType) { AddAutoType(AutoType.release()); }
  void AddUndocAutoType(TAutoType* AutoType);
  void AddUndocAutoType(std::unique_ptr<TAutoType> AutoType) { AddUndocAutoType(AutoType.release()); }
  void ClearAutoTypes();

  TAutoType* FindAutoType(StringView Name) const;
  bool AutoTypeExists(StringView Name) const { return FindAutoType(Name) != nullptr; }
  // Name may be a dotted path through members that hand out objects.
  TAutoType* Find(StringView Name) const;
  TUserProperty* FindUserProperty(StringView aName) const;
  void SetUserProperty(const String& aName, const Variant& aValue);

  TAutoTypeAvailability GetAutoTypeMode() const;
  void SetAutoTypeMode(TAutoTypeAvailability Value);
  TAutoTypeAvailabilitySet GetAutoTypeModesAvailable() const { return FAutoTypeModesAvailable; }
  void SetAutoTypeModesAvailable(TAutoTypeAvailabilitySet Value) { FAutoTypeModesAvailable = Value; }
  // The parent is not owned and may go first (a collection dropped while one of its items
  // lives on): a parent that is gone no longer counts.
  TAutoDispatch* GetParent() const { return FParentAlive.expired() ? nullptr : FParent; }
  void SetParent(TAutoDispatch* Value) {
    FParent = Value;
    FParentAlive = Value ? std::weak_ptr<const int>(Value->FAlive) : std::weak_ptr<const int>();
  }
  bool GetSuppressPropertyHelpers() const { return FSuppressPropertyHelpers; }
  void SetSuppressPropertyHelpers(bool Value) { FSuppressPropertyHelpers = Value; }
  const TAutoTypeArray& GetAutoTypes() const { return FAutoTypes; }
  const String& GetTypeName() const { return FTypeName; }

  // Callbacks in registration order for documented members of the current mode.
  void EnumProperties(const TEnumObjectsCallBack& CallBack);
  void EnumMethods(const TEnumObjectsCallBack& CallBack);
  void EnumEvents(const TEnumObjectsCallBack& CallBack);

  // IDispatch / ILedgoraDispatch
  HRESULT GetTypeInfoCount(Integer& Count) override;
  HRESULT GetTypeInfo(Integer Index, std::shared_ptr<ITypeInfo>& Info) override;
  HRESULT GetIDsOfNames(const String& Name, Integer& DispID) override;
  HRESULT Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult,
                 TExcepInfo* ExcepInfo) override;
  void InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) override;
  // The full dispatch entry point; ArgErr receives the failing argument position of a fetch.
  HRESULT Invoke(Integer DispID, const TDispInterfaceID& IID, Integer LocaleID, Word Flags, TDispParams& Params,
                 Variant* VarResult, TExcepInfo* ExcepInfo, Cardinal* ArgErr);

  // The description of the current mode, built on first need; empty when the mode has none.
  std::shared_ptr<TAutoTypeInfo> CurrentTypeInfo();
  // The same without sharing, for the per-call paths.
  TAutoTypeInfo* CurrentTypeInfoRef();

  // The HTML reference of this registry's members (uAutoDocumentation.cpp): the member table
  // appended to Out. FormTitle is not used.
  void Document(const String& FullFormName, const String& FormTitle, String& Out);
  // Writes the page to a new temporary file and hands it to the viewer hook; when it cannot be
  // shown the file is deleted and the error passed on.
  void ShowDocumentation(const String& Title, bool Popup, const String& VarName);

  static String TypeString(Integer DataType);
  static String NumericSubTypeName(Integer DataType);
  static String VariantToScriptLiteral(const Variant& Value);
  static void CheckOleResult(const String& Step, HRESULT Code);

  // Test hooks: the process-wide counter that numbers type descriptions.
  static Integer TypeNameCounter();
  static void SetTypeNameCounter(Integer Value);

 private:
  void BuildTypeInfo();
  TAutoType* Resolve(Integer DispID) const;
  // Steps shared by both entry points once the member is resolved; throws program errors.
  HRESULT Execute(TAutoType* Member, Word Flags, TDispParams& Params, Variant* VarResult, Cardinal& ArgErr,
                  bool Convert);

  bool FSuppressPropertyHelpers = false;
  std::vector<std::unique_ptr<TUserProperty>> FUserProperties;  // creation order
  TAutoTypeArray FAutoTypes;                                   // owned, registration order
  TAutoTypeAvailability FAutoTypeMode = ataNormal;
  TAutoTypeAvailabilitySet FAutoTypeModesAvailable = ataNormalOnly;
  std::array<bool, 2> FInitialised{};                          // per mode: description built
  std::array<std::shared_ptr<TAutoTypeInfo>, 2> FTypeInfo;     // per mode; empty when none
  TAutoDispatch* FParent = nullptr;                            // not owned
  std::weak_ptr<const int> FParentAlive;                       // expires with the parent
  std::shared_ptr<const int> FAlive = std::make_shared<const int>(0);
  String FTypeName;                                            // "Internal<n>" after the first build
};

// The standard argument fetch: position Position of the call (a named argument whose id is
// the position stands in for it), coerced to VarType. DISP_E_PARAMNOTFOUND when missing,
// DISP_E_TYPEMISMATCH (ArgErr set) when it cannot be coerced.
HRESULT DispGetParam(const TDispParams& Params, Integer Position, TVarType VarType, Variant& Value,
                     Cardinal* ArgErr = nullptr);

// Program values to automation values: 8-bit and program texts become automation text.
Variant ProgramToAutomationValue(const Variant& Value);

// One function of a type description, with its names (function name first).
struct TAutoFuncEntry {
  TFuncDesc Desc;
  Integer ResultType = 0;
  std::vector<Integer> ParamTypes;
  std::vector<String> Names;
};

// Our own type description of one mode: the function list in the order the registry built it
// and a case-insensitive name index.
class TAutoTypeInfo : public ITypeInfo {
 public:
  HRESULT GetFuncDesc(Integer Index, TFuncDesc& Desc) override;
  HRESULT FindFuncDesc(Integer MemId, TFuncDesc& Desc) override;
  HRESULT GetIDsOfNames(const String& Name, Integer& DispID) const;
  const std::vector<TAutoFuncEntry>& Functions() const { return FFunctions; }
  HRESULT AddFuncDesc(Integer Index, const TAutoFuncEntry& Entry);
  HRESULT SetFuncAndParamNames(Integer Index, const std::vector<String>& Names);

 private:
  void Reindex();

  std::vector<TAutoFuncEntry> FFunctions;
  // Upper-cased function names and member ids to the first function carrying them; rebuilt
  // after each change (descriptions are built once and then only read).
  std::unordered_map<String, size_t> FByName;
  std::unordered_map<Integer, size_t> FById;
};

// The per-mode type libraries: a description per registry type name, for the documentation
// writers. Filled on the one thread that runs scripts; guarded all the same.
class TAutoTypeLibrary {
 public:
  static TAutoTypeLibrary& ForMode(TAutoTypeAvailability Mode);
  std::shared_ptr<TAutoTypeInfo> CreateTypeInfo(const String& TypeName);
  void DeleteTypeInfo(const String& TypeName);
  std::shared_ptr<TAutoTypeInfo> FindTypeInfo(const String& TypeName) const;
  std::vector<String> TypeNames() const;

 private:
  struct TImpl;
  TAutoTypeLibrary();
  ~TAutoTypeLibrary();
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ledgora
