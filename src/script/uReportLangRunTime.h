// Run-time pieces of the engine: the print stream that turns Print values into encoded
// text, the exception object a Catch variable receives, break points, and the run limit of
// a request (TTimeOutData), shared between the request thread and the worker's watchdog.
#pragma once

#include <atomic>
#include <mutex>

#include "Encoding.h"
#include "uReportLangNodes.h"
#include "uStream.h"

namespace ledgora {

class TPrintStream : public TBufferStream {
 public:
  explicit TPrintStream(TStream* Stream);
  TPrintStream(TStream* Stream, const TEncoding* AEncoding, bool AOwnsEncoding);
  ~TPrintStream() override;

  TReportLanguage* Language() const { return FLanguage; }
  void SetLanguage(TReportLanguage* Value) { FLanguage = Value; }
  const TEncoding* Encoding() const { return FEncoding; }

  void Print(const Variant& Value);
  void PrintReplace(const Variant& Value);
  void Prepare();
  void Flush();
  void WriteStr(const String& aString);
  static String VariantToString(const Variant& Value);
  Int64 CopyFromStream(TStream& Source, Int64 Count, Integer BufferSize) override;

 private:
  void WriteValue(const Variant& Value, bool Replace);
  void MarkLineStart();
  void RewindLine();
  void WriteSeparator();
  void WriteDelimiter();

  const TEncoding* FEncoding = nullptr;
  bool FOwnsEncoding = false;
  Int64 FStartLinePos = 0;
  TReportLanguage* FLanguage = nullptr;
  bool FSeparatorNeeded = false;
};

class TExceptionObject : public TExpObject {
 public:
  explicit TExceptionObject(const Exception& E);
  explicit TExceptionObject(const EReportLanguage& E);
  String ObjectName() const override { return u"Exception"; }
  const std::vector<TPublishedProperty>& PublishedProperties() const override;
  const String& ExceptionClass() const { return FExceptionClass; }
  const String& Message() const { return FMessage; }
  const TSourcePos& SourcePosition() const { return FSourcePos; }
  String GetSourcePos() const;

 private:
  String FExceptionClass;
  String FMessage;
  TSourcePos FSourcePos;
};

class TBreakPoint {
 public:
  TBreakPoint(const String& aFileName, const String& aLocation, Integer aLineNo);
  explicit TBreakPoint(const TSourcePos& aSourcePos);
  explicit TBreakPoint(const TBreakPoint* aBreakPoint);

  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  const String& Condition() const { return FCondition; }
  void SetCondition(const String& Value) { FCondition = Value; }
  const String& FileName() const { return FSourcePos.FileName; }
  void SetFileName(const String& Value) { FSourcePos.FileName = Value; }
  const String& Location() const { return FSourcePos.Location; }
  void SetLocation(const String& Value) { FSourcePos.Location = Value; }
  Integer LineNo() const { return static_cast<Integer>(FSourcePos.Line); }
  // A range error for a negative line.
  void SetLineNo(Integer Value);
  String ShortFileName() const;
  String ShortLocation() const;
  const TSourcePos& SourcePos() const { return FSourcePos; }
  void SetSourcePos(const TSourcePos& Value) { FSourcePos = Value; }

  bool IsEqualTo(const TSourcePos& aSourcePos) const;
  bool IsEqualTo(const TBreakPoint* aBreakPoint) const { return IsEqualTo(aBreakPoint->FSourcePos); }

 private:
  TSourcePos FSourcePos;
  bool FActive = false;
  String FCondition;
};

// The run limit of one request. The fields the request thread and the watchdog both read
// without the lock (DoTimeout, TimeOut, the start count, TimeOutLogged) are atomic; the
// texts are written and copied under the lock, which the same thread may enter again.
class TTimeOutData {
 public:
  TTimeOutData();
  void AcquireLock() { FLock.lock(); }
  void ReleaseLock() { FLock.unlock(); }
  void Start();
  Int64 TimeElapsed() const;
  // Whether more than TimeOut x aFactor milliseconds passed since Start (EIntOverflow when
  // the product leaves 32 bits); false while DoTimeout is off.
  bool TimedOut(Integer aFactor) const;
  void CopyTo(TTimeOutData* aCopyOf);

  Int64 StartCount() const { return FStartCount.load(); }
  bool DoTimeout() const { return FDoTimeout.load(); }
  void SetDoTimeout(bool Value) { FDoTimeout.store(Value); }
  Integer TimeOut() const { return FTimeOut.load(); }
  void SetTimeOut(Integer Value) { FTimeOut.store(Value); }
  bool TimeOutLogged() const { return FTimeOutLogged.load(); }
  void SetTimeOutLogged(bool Value);
  String RequestUrl();
  void SetRequestUrl(const String& Value);
  String RequestBody();
  void SetRequestBody(const String& Value);

 private:
  Int64 FFrequency;  // counter ticks per second
  std::atomic<Int64> FStartCount{0};
  std::atomic<bool> FDoTimeout{false};
  std::atomic<Integer> FTimeOut{0};
  std::atomic<bool> FTimeOutLogged{false};
  String FRequestUrl;
  String FRequestBody;
  std::recursive_mutex FLock;
};

}  // namespace ledgora
