// The print stream, exception objects, break points and the run limit of a request.
#include <chrono>

#include "DateTime.h"
#include "Format.h"
#include "SysUtils.h"
#include "uReportLangRunTime.h"
#include "uReportLang_Internal.h"

namespace ledgora {

// ---- TPrintStream ----

TPrintStream::TPrintStream(TStream* Stream) : TBufferStream(Stream) {
  if (Stream) FStartLinePos = Stream->Seek(Int64(0), TSeekOrigin::soCurrent);
}

TPrintStream::TPrintStream(TStream* Stream, const TEncoding* AEncoding, bool AOwnsEncoding) : TPrintStream(Stream) {
  FEncoding = AEncoding;
  const bool standard = AEncoding == &TEncoding::ANSI() || AEncoding == &TEncoding::UTF8() ||
                        AEncoding == &TEncoding::Unicode() || AEncoding == &TEncoding::BigEndianUnicode();
  FOwnsEncoding = AOwnsEncoding && AEncoding && !standard;
}

TPrintStream::~TPrintStream() {
  try {
    if (FSeparatorNeeded && FLanguage) {
      const String& sep = FLanguage->FPrintSeparator;
      if (sep.find_first_of(u"\r\n") != String::npos) WriteSeparator();
    }
    FlushBuffer();
  } catch (...) {
    // a destructor cannot report a failed write; callers that must know call Flush first
  }
  if (FOwnsEncoding) delete FEncoding;
}

void TPrintStream::Print(const Variant& Value) { WriteValue(Value, false); }

void TPrintStream::PrintReplace(const Variant& Value) {
  RewindLine();
  WriteValue(Value, true);
}

void TPrintStream::Prepare() {
  if (FSeparatorNeeded) WriteSeparator();
}

void TPrintStream::Flush() {
  if (State() == bsWrite) FlushBuffer();
}

void TPrintStream::WriteStr(const String& aString) {
  if (aString.empty()) return;
  const std::string bytes = (FEncoding ? FEncoding : &TEncoding::ANSI())->GetBytes(aString);
  Write(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TPrintStream::MarkLineStart() {
  if (FStream) FStartLinePos = Seek(Int64(0), TSeekOrigin::soCurrent);
}

void TPrintStream::RewindLine() {
  if (!FStream) return;
  Flush();
  // The replacement must not leave the tail of a longer previous output behind: the
  // output is cut at the start of the line being replaced.
  FStream->SetSize(FStartLinePos);
  Seek(FStartLinePos, TSeekOrigin::soBeginning);
}

void TPrintStream::WriteSeparator() {
  if (FLanguage && !FLanguage->FPrintSeparator.empty()) WriteStr(FLanguage->FPrintSeparator);
  FSeparatorNeeded = false;
}

void TPrintStream::WriteDelimiter() {
  if (FLanguage && !FLanguage->FPrintDelimiter.empty()) WriteStr(FLanguage->FPrintDelimiter);
}

void TPrintStream::WriteValue(const Variant& Value, bool Replace) {
  MarkLineStart();
  const TVarType t = Value.Deref().VType() & varTypeMask;
  const bool plain = !(Value.Deref().VType() & varArray) && (t == varOleStr || t == varString || t == varUString);
  const String s = VariantToString(Value);
  bool startsBreak = false, endsBreak = false, delimited = plain;
  if (!s.empty()) {
    startsBreak = s.front() == u'\r' || s.front() == u'\n';
    endsBreak = s.back() == u'\r' || s.back() == u'\n';
    delimited = plain && s.find_first_of(u"\r\n") == String::npos;
  }
  if (FSeparatorNeeded && !startsBreak && (!Replace || FStartLinePos > 0)) WriteSeparator();
  if (delimited) WriteDelimiter();
  WriteStr(s);
  if (delimited) WriteDelimiter();
  FSeparatorNeeded = !endsBreak;
}

String TPrintStream::VariantToString(const Variant& Value) {
  const Variant& V = Value.Deref();
  if (V.VType() & varArray) return u"<array>";
  if (V.VType() >= varFirstCustom && V.VType() <= varTypeMask) return VarToStr(V);
  switch (V.VType()) {
    case varEmpty: case varNull: case varVariant: return String();
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case 0x000E:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varUInt64:
      return VarToStr(V);
    case varDate: return V.Data().VDate == 0 ? TimeToStr(0) : VarToStr(V);
    case varOleStr: case varString: case varUString: return VarToStr(V);
    case varDispatch: return V.IntfValue() ? String(u"<object>") : String();
    case varBoolean: return V.Data().VBoolean ? u"True" : u"False";
    case varUnknown: {
      IInterface* i = V.IntfValue().get();
      if (!i) return String();
      if (dynamic_cast<IExpObject*>(i)) return u"<object>";
      if (dynamic_cast<TSubStatement*>(i)) return u"<sub statement>";
      throw NoLogException(u"Unknown variant interface");
    }
    default: return Format(u"<unsupported $%x>", {Integer(V.VType())});
  }
}

Int64 TPrintStream::CopyFromStream(TStream& Source, Int64 Count, Integer BufferSize) {
  const TEncoding* from = nullptr;
  bool known = false;
  if (FEncoding) {
    if (auto* p = dynamic_cast<TPrintStream*>(&Source)) {
      from = p->FEncoding;
      known = true;
    } else if (auto* u = dynamic_cast<TUnicodeAwareFileStream*>(&Source)) {
      const Int64 pos = u->Seek(Int64(0), TSeekOrigin::soCurrent);
      u->DetectEncoding();
      u->Seek(pos, TSeekOrigin::soBeginning);
      switch (u->GetTextType()) {
        case ttUTF16LE: from = &TEncoding::Unicode(); break;
        case ttUTF16BE: from = &TEncoding::BigEndianUnicode(); break;
        case ttUTF8: from = &TEncoding::UTF8(); break;
        default: from = &TEncoding::ANSI(); break;
      }
      known = true;
    }
  }
  const bool convert = FEncoding && (!known || (from ? from : &TEncoding::ANSI()) != FEncoding);
  if (!convert) return TBufferStream::CopyFromStream(Source, Count, BufferSize);
  if (Count <= 0) {
    Source.Seek(Int64(0), TSeekOrigin::soBeginning);
    Count = Source.GetSize();
  }
  if (!from) from = &TEncoding::ANSI();
  const Int64 chunk = std::max<Int64>(1, std::min<Int64>(BufferSize, Count));
  std::string buf;
  Int64 left = Count;
  while (left > 0) {
    buf.resize(static_cast<size_t>(std::min(chunk, left)));
    const Integer n = Source.Read(buf.data(), static_cast<Integer>(buf.size()));
    if (n <= 0) break;
    buf.resize(static_cast<size_t>(n));
    const std::string out = FEncoding->GetBytes(from->GetString(buf));
    Write(out.data(), static_cast<Integer>(out.size()));
    left -= n;
  }
  return Count;
}

// ---- TExceptionObject ----

TExceptionObject::TExceptionObject(const Exception& E) : FMessage(E.Message()) {
  FExceptionClass = u"Exception";
  if (dynamic_cast<const EAbort*>(&E)) FExceptionClass = u"EAbort";
  else if (dynamic_cast<const EConvertError*>(&E)) FExceptionClass = u"EConvertError";
  else if (dynamic_cast<const NoLogException*>(&E)) FExceptionClass = u"NoLogException";
}

TExceptionObject::TExceptionObject(const EReportLanguage& E)
    : FExceptionClass(E.ClassName()), FMessage(E.Error()), FSourcePos(E.SourcePos()) {}

const std::vector<TPublishedProperty>& TExceptionObject::PublishedProperties() const {
  static const std::vector<TPublishedProperty> props = [] {
    std::vector<TPublishedProperty> p(3);
    p[0].Name = u"ExceptionClass";
    p[0].Kind = pkString;
    p[0].Get = [](TRTTIInterfacedObject* o) { return Variant(static_cast<TExceptionObject*>(o)->FExceptionClass); };
    p[1].Name = u"Message";
    p[1].Kind = pkString;
    p[1].Get = [](TRTTIInterfacedObject* o) { return Variant(static_cast<TExceptionObject*>(o)->FMessage); };
    p[2].Name = u"SourcePos";
    p[2].Kind = pkString;
    p[2].Get = [](TRTTIInterfacedObject* o) { return Variant(static_cast<TExceptionObject*>(o)->GetSourcePos()); };
    return p;
  }();
  return props;
}

String TExceptionObject::GetSourcePos() const {
  if (FSourcePos.Location.empty()) return u"Internal Application Error";
  String s = FSourcePos.Location + u" ";
  if (FSourcePos.Line != 0) s += u"Line: " + IntToStr(FSourcePos.Line) + u" ";
  if (FSourcePos.Char != 0) s += u"Char: " + IntToStr(FSourcePos.Char) + u".";
  return s;
}

// ---- TBreakPoint ----

namespace {

String FileNamePart(const String& Path) {
  const size_t p = Path.find_last_of(u"/\\");
  return p == String::npos ? Path : Path.substr(p + 1);
}

}  // namespace

TBreakPoint::TBreakPoint(const String& aFileName, const String& aLocation, Integer aLineNo) {
  FSourcePos.FileName = aFileName;
  FSourcePos.Location = aLocation;
  SetLineNo(aLineNo);
}

TBreakPoint::TBreakPoint(const TSourcePos& aSourcePos) : FSourcePos(aSourcePos) {}

TBreakPoint::TBreakPoint(const TBreakPoint* aBreakPoint)
    : FSourcePos(aBreakPoint->FSourcePos), FActive(aBreakPoint->FActive), FCondition(aBreakPoint->FCondition) {}

void TBreakPoint::SetLineNo(Integer Value) {
  if (Value < 0) throw ERangeError(u"Range check error");
  FSourcePos.Line = static_cast<Cardinal>(Value);
}

String TBreakPoint::ShortFileName() const { return FileNamePart(FSourcePos.FileName); }
String TBreakPoint::ShortLocation() const { return FileNamePart(FSourcePos.Location); }

bool TBreakPoint::IsEqualTo(const TSourcePos& aSourcePos) const {
  return FSourcePos.Line == aSourcePos.Line && SameText(ShortFileName(), FileNamePart(aSourcePos.FileName)) &&
         SameText(ShortLocation(), FileNamePart(aSourcePos.Location));
}

// ---- TTimeOutData ----

namespace {

Int64 CounterNow() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TTimeOutData::TTimeOutData() : FFrequency(1000000000) {}

void TTimeOutData::Start() { FStartCount.store(CounterNow()); }

Int64 TTimeOutData::TimeElapsed() const { return (CounterNow() - FStartCount.load()) * 1000 / FFrequency; }

bool TTimeOutData::TimedOut(Integer aFactor) const {
  if (!FDoTimeout.load()) return false;
  Integer limit;
  if (__builtin_mul_overflow(FTimeOut.load(), aFactor, &limit)) throw EIntOverflow();
  return TimeElapsed() > limit;
}

void TTimeOutData::CopyTo(TTimeOutData* aCopyOf) {
  if (!aCopyOf) return;
  std::lock_guard<std::recursive_mutex> lock(FLock);
  aCopyOf->FFrequency = FFrequency;
  aCopyOf->FStartCount.store(FStartCount.load());
  aCopyOf->FDoTimeout.store(FDoTimeout.load());
  aCopyOf->FTimeOut.store(FTimeOut.load());
  aCopyOf->FTimeOutLogged.store(FTimeOutLogged.load());
  std::lock_guard<std::recursive_mutex> lock2(aCopyOf->FLock);
  aCopyOf->FRequestUrl = FRequestUrl;
  aCopyOf->FRequestBody = FRequestBody;
}

void TTimeOutData::SetTimeOutLogged(bool Value) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FTimeOutLogged.store(Value);
}

String TTimeOutData::RequestUrl() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FRequestUrl;
}

void TTimeOutData::SetRequestUrl(const String& Value) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FRequestUrl = Value;
}

String TTimeOutData::RequestBody() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FRequestBody;
}

void TTimeOutData::SetRequestBody(const String& Value) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FRequestBody = Value;
}

}  // namespace ledgora
