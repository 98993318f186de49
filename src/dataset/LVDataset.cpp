// Domain enforcement, field scratch buffers and suspension of automatic calculation. The
// field-class registry is in LVDataset_Registry.cpp.
#include "LVDataset.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "Strings.h"
#include "SysUtils.h"
#include "nBaseDataSet.h"

namespace ledgora {

std::atomic<bool> ForceDomainsEnabled{true};
std::atomic<Byte> DomainErrorMode{demRaise};

namespace {

struct DomainLog {
  std::mutex Lock;
  String FileName;
  std::unique_ptr<std::ofstream> Stream;  // opened at the first message
};

DomainLog& Log() {
  static DomainLog log;
  return log;
}

bool IsSwitch(const String& Arg, StringView Name) {
  if (Arg.size() < 2 || (Arg[0] != u'-' && Arg[0] != u'/')) return false;
  return SameText(StringView(Arg).substr(1), Name);
}

void WriteLogLine(const String& Line) {
  DomainLog& log = Log();
  std::lock_guard<std::mutex> guard(log.Lock);
  if (!log.Stream) {
    if (log.FileName.empty()) return;
    log.Stream = std::make_unique<std::ofstream>(StringToUTF8(log.FileName), std::ios::binary | std::ios::trunc);
  }
  *log.Stream << StringToUTF8(Line) << "\n";
  log.Stream->flush();
}

struct FieldBufferStack {
  std::vector<std::unique_ptr<Byte[]>> Buffers;
  Integer Depth = 0;
};

FieldBufferStack& Buffers() {
  thread_local FieldBufferStack stack;
  return stack;
}

String PointerText(const void* P) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", P);
  return AnsiToString(AnsiStringView(text, std::strlen(text)));
}

}  // namespace

void InitDomainEnforcement(const std::vector<String>& Args, const String& ProgramPath) {
  bool enabled = true;
  Byte mode = demRaise;
  for (const String& a : Args)
    if (IsSwitch(a, u"NOFORCEDOMAINS")) enabled = false;
  // Tested in this order, so the file mode wins when both are given.
  for (const String& a : Args)
    if (IsSwitch(a, u"FORCEDOMAINSDEBUG")) {
      enabled = true;
      mode = demDebug;
    }
  for (const String& a : Args)
    if (IsSwitch(a, u"FORCEDOMAINSFILE")) {
      enabled = true;
      mode = demFile;
    }
  ForceDomainsEnabled = enabled;
  DomainErrorMode = mode;
  DomainLog& log = Log();
  std::lock_guard<std::mutex> guard(log.Lock);
  log.Stream.reset();
  const size_t slash = ProgramPath.find_last_of(u'/');
  const size_t dot = ProgramPath.find_last_of(u'.');
  const bool hasExt = dot != String::npos && (slash == String::npos || dot > slash);
  log.FileName = (hasExt ? ProgramPath.substr(0, dot) : ProgramPath) + u".domain";
}

void DoneDomainEnforcement() {
  DomainLog& log = Log();
  std::lock_guard<std::mutex> guard(log.Lock);
  log.Stream.reset();
}

String DomainLogFileName() {
  DomainLog& log = Log();
  std::lock_guard<std::mutex> guard(log.Lock);
  return log.FileName;
}

void ReportDomainError(StringView Fmt, std::initializer_list<TVarRec> Args, const TComponent* Component) {
  String msg = Format(Fmt, Args);
  if (Component && !Component->GetName().empty()) {
    String prefix = Component->GetName();
    const TComponent* owner = Component->GetOwner();
    if (owner && !owner->GetName().empty()) prefix = owner->GetName() + u"." + prefix;
    if (msg.find(prefix) == String::npos) msg = prefix + u": " + msg;
  }
  switch (DomainErrorMode.load()) {
    case demDebug: {
      const std::string line = StringToUTF8(msg);
      std::fprintf(stderr, "%s\n", line.c_str());
      return;
    }
    case demFile:
      WriteLogLine(msg);
      return;
    default:
      throw EDomainException(msg);
  }
}

// ---- scratch buffers ----

Byte* AllocFieldBuffer() {
  FieldBufferStack& s = Buffers();
  const Integer count = static_cast<Integer>(s.Buffers.size());
  if (s.Depth < 0 || s.Depth > count)
    throw EAssertionFailed(Format(u"Alloc Invalid FieldBufferDepth %d vs %d", {s.Depth, count}));
  ++s.Depth;
  if (static_cast<Integer>(s.Buffers.size()) < s.Depth) s.Buffers.resize(static_cast<size_t>(s.Depth));
  auto& slot = s.Buffers[static_cast<size_t>(s.Depth - 1)];
  if (!slot) slot = std::make_unique<Byte[]>(FieldBufferSize);  // value-initialised: zero-filled
  return slot.get();
}

void FreeFieldBuffer(Byte*& P) {
  FieldBufferStack& s = Buffers();
  const Integer count = static_cast<Integer>(s.Buffers.size());
  if (s.Depth <= 0 || s.Depth > count)
    throw EAssertionFailed(Format(u"Free Invalid FieldBufferDepth %d vs %d", {s.Depth, count}));
  Byte* expected = s.Buffers[static_cast<size_t>(s.Depth - 1)].get();
  if (P != expected)
    throw EAssertionFailed(Format(u"Free Invalid Pointer %s vs %s", {PointerText(P), PointerText(expected)}));
  --s.Depth;
  P = nullptr;
}

void FreeFieldBuffers() {
  FieldBufferStack& s = Buffers();
  s.Buffers.clear();
  s.Depth = 0;
}

Integer FieldBufferDepth() { return Buffers().Depth; }

// ---- automatic calculation ----

void SuspendAutoCalcFields(TDataSet* DataSet, bool& Saved) {
  Saved = DataSet->GetAutoCalcFields();
  DataSet->SetAutoCalcFields(false);
}

void RestoreAutoCalcFields(TDataSet* DataSet, bool Saved) {
  DataSet->SetAutoCalcFields(Saved);
  if (!Saved || DataSet->GetState() == dsCalcFields) return;
  auto* base = dynamic_cast<TnBaseDataSet*>(DataSet);
  if (base && base->GetInCalcFields()) return;
  DataSet->RecalculateActive();
}

}  // namespace ledgora
