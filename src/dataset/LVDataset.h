// Process-wide services of the dataset framework: the domain-enforcement switch and its
// error reporter, the per-thread stack of field scratch buffers, suspension of automatic
// calculated fields, and the registry of field classes by domain name.
//
// Enforcement state: ForceDomainsEnabled and DomainErrorMode are set once at start by
// InitDomainEnforcement (from the command line) and read afterwards; other units may clear
// the switch for a while (ForceDomainsSuspender). Modes: raise EDomainException (default),
// write to the debug output (standard error), or append to the domain log beside the
// program ("<program>.domain", created empty at the first message).
//
// Scratch buffers: each thread has its own stack; buffer n serves nesting depth n + 1, so a
// copy whose events copy again gets its own buffer. Buffers stay for reuse until
// FreeFieldBuffers. AllocFieldBuffer/FreeFieldBuffer must pair up (FieldBufferScope does it).
//
// Registry: filled at start (RegisterDomainFieldClass), read afterwards; a lock makes a late
// registration safe but start-up is where it belongs.
#pragma once

#include <atomic>
#include <vector>

#include "DB.h"
#include "Exception.h"
#include "Types.h"

namespace ledgora {

class TnField;

// A domain problem: fields or copies of different business domains.
class EDomainException : public Exception {
 public:
  using Exception::Exception;
};

enum TDomainErrorMode : Byte { demRaise = 0, demDebug = 1, demFile = 2 };

extern std::atomic<bool> ForceDomainsEnabled;
extern std::atomic<Byte> DomainErrorMode;

// Reads the switches NOFORCEDOMAINS, FORCEDOMAINSDEBUG and FORCEDOMAINSFILE (after "-" or
// "/", any case) from Args (the arguments after the program name). ProgramPath names the
// running program; the domain log is that path with its extension replaced by ".domain".
void InitDomainEnforcement(const std::vector<String>& Args, const String& ProgramPath);
// Closes the domain log (program end).
void DoneDomainEnforcement();
// The domain log's file name, empty before InitDomainEnforcement.
String DomainLogFileName();

// Clears ForceDomainsEnabled for its lifetime and restores the previous value.
class ForceDomainsSuspender {
 public:
  ForceDomainsSuspender() : FSaved(ForceDomainsEnabled.exchange(false)) {}
  ~ForceDomainsSuspender() { ForceDomainsEnabled = FSaved; }
  ForceDomainsSuspender(const ForceDomainsSuspender&) = delete;
  ForceDomainsSuspender& operator=(const ForceDomainsSuspender&) = delete;

 private:
  bool FSaved;
};

// Reports a domain problem by DomainErrorMode. The message is Fmt with Args, prefixed by
// "Owner.Name: " (the component's name, with its owner's when it has one) unless the message
// already holds that prefix.
void ReportDomainError(StringView Fmt, std::initializer_list<TVarRec> Args, const TComponent* Component);

// ---- field scratch buffers ----

constexpr Integer FieldBufferSize = 16386;
Byte* AllocFieldBuffer();
// P must be the buffer of the current depth ("Free Invalid Pointer %p vs %p"); P becomes null.
void FreeFieldBuffer(Byte*& P);
// Frees the calling thread's buffers; the depth must be 0.
void FreeFieldBuffers();
Integer FieldBufferDepth();

// Takes a buffer for its lifetime, so that an exception leaves the depth balanced.
class FieldBufferScope {
 public:
  FieldBufferScope() : FBuffer(AllocFieldBuffer()) {}
  ~FieldBufferScope() { FreeFieldBuffer(FBuffer); }
  FieldBufferScope(const FieldBufferScope&) = delete;
  FieldBufferScope& operator=(const FieldBufferScope&) = delete;
  Byte* Get() const { return FBuffer; }

 private:
  Byte* FBuffer;
};

// ---- automatic calculation ----

void SuspendAutoCalcFields(TDataSet* DataSet, bool& Saved);
// Restores AutoCalcFields; when it was on, recalculates the current record once unless the
// dataset is calculating already.
void RestoreAutoCalcFields(TDataSet* DataSet, bool Saved);

// ---- field classes by domain ----

// A field class reference: creates a field of the class and tests membership of a field.
struct TnFieldClassInfo {
  const char16_t* ClassName;
  TnField* (*Create)(TComponent* AOwner);
  bool (*IsInstance)(const TField* Field);
};

template <typename T>
const TnFieldClassInfo* FieldClassOf() {
  static const TnFieldClassInfo info{
      T::ClassNameStatic(), [](TComponent* AOwner) -> TnField* { return new T(AOwner); },
      [](const TField* F) { return dynamic_cast<const T*>(F) != nullptr; }};
  return &info;
}

// Appends a domain name with its class (an empty name only creates the registry).
void RegisterDomainFieldClass(const String& DomainName, const TnFieldClassInfo* FieldClass);
// The class for a domain: the enumeration field class for a registered enumeration type,
// else the registered class, else null. Null for an empty name.
const TnFieldClassInfo* GetDomainFieldClass(StringView DomainName);
// A TnField's own domain name, or the name of the first entry whose class the field is.
String GetFieldDomainName(TField* Field);
// Empties the registry (program end and tests).
void ClearDomainFieldClasses();

// ---- filter and sort text helpers ----

// "(A) Connector (B)" when both are set; else whichever is set.
String CombineFilterText(const String& A, const String& Connector, const String& B);
// A;B when both are set; else whichever is set.
String JoinWithSemicolon(const String& A, const String& B);
// Splits a sort text ("Code;-Date;Amount;+Name") into its field names and its descending
// names. A "-" name and the unsigned names after it are descending until a "+" name; names
// before any sign are ascending. Blanks around names are dropped, empty names skipped.
void ParseSortFields(StringView Text, String& FieldNames, String& DescFields);
// Names of temporary sort indexes begin with "$Sort" (any case).
bool IsSortIndexName(StringView IndexName);

// ---- description lookups ----

class TnIndexDataSet;
class TnStringField;

// Dest takes Source's origin when it has none of its own.
void CopyFieldOrigin(TField* Source, TField* Dest);
// A field is relevant when it is visible (with CheckVisible) or read by its dataset's filter.
bool FieldIsRelevant(TField* Field, bool CheckVisible);
// Opens LookupTable and caches its fields of the key's and description's names in the two
// fields' Tag; the description takes the lookup field's label when it has none of its own.
void InitDescLookup(TnField* KeyField, TnStringField* DescField, TnIndexDataSet* LookupTable);
// Sets DescField to the description of KeyField's code in LookupTable (Default when the code
// is missing); nothing unless Force or the description is relevant. Lookup field names
// default to the two fields' own names.
void CalcDescLookup(TnField* KeyField, TnStringField* DescField, TnIndexDataSet* LookupTable, bool Force,
                    const String& Default, const String& LookupKeyName = String(),
                    const String& LookupDescName = String());

}  // namespace ledgora
