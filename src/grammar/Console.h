// Diagnostic output of the runtime: TConsole, whose three writers pass text to replaceable
// handlers (rule traces go to the output writer, error and warning reports to the error
// writer, nothing writes to the warning writer), the formatter that prefixes an error with
// its file, line and column, and TParseErrorList, the list of errors a recogniser reports,
// which the caller reads after a parse.
//
// Threads: each thread has its own console (Console()), so a handler attached around one
// parse receives only the lines of recognisers running on that thread, and parses on other
// threads neither see nor disturb it. No handler is attached at first: output is discarded
// until one is. The formatter is process-wide, set at start and read-only afterwards.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "RuntimeTypes.h"

namespace ledgora {

// A handler taking one piece of text.
using TWriteEvent = std::function<void(const String&)>;

// Named apart from the platform's persistence writer, which shares the name.
namespace grammar {

class TWriter {
 public:
  // Passes aStr to the handler when one is attached, else does nothing.
  void Write(const String& aStr) const;
  // aStr, then a line feed and a carriage return (in that order), as one piece.
  void WriteLine(const String& aStr) const;

  TWriteEvent FWriteEvent;
};

}  // namespace grammar

class TConsole {
 public:
  // To the output writer.
  void Write(const String& aStr) const { FOut.Write(aStr); }
  void WriteLine(const String& aStr) const { FOut.WriteLine(aStr); }

  const grammar::TWriter& Out() const { return FOut; }
  const grammar::TWriter& Error() const { return FError; }
  const grammar::TWriter& Warning() const { return FWarning; }

  const TWriteEvent& GetErrorWriteEvent() const { return FError.FWriteEvent; }
  void SetErrorWriteEvent(TWriteEvent Value) { FError.FWriteEvent = std::move(Value); }
  void SetOutWriteEvent(TWriteEvent Value) { FOut.FWriteEvent = std::move(Value); }
  void SetWarningWriteEvent(TWriteEvent Value) { FWarning.FWriteEvent = std::move(Value); }

 private:
  grammar::TWriter FOut;      // trace output
  grammar::TWriter FError;    // error and warning reports
  grammar::TWriter FWarning;  // attachable; nothing writes to it
};

// The calling thread's console.
TConsole& Console();

// Attaches a handler to the calling thread's error writer for the life of the object and puts
// the previous handler back when it ends, also when the parse fails.
class TErrorWriteScope {
 public:
  explicit TErrorWriteScope(TWriteEvent Handler);
  ~TErrorWriteScope();
  TErrorWriteScope(const TErrorWriteScope&) = delete;
  TErrorWriteScope& operator=(const TErrorWriteScope&) = delete;

 private:
  TWriteEvent FSaved;
};

class TFileLineFormatter {
 public:
  virtual ~TFileLineFormatter() = default;
  // The process-wide formatter (a TDefaultFileLineFormatter unless replaced).
  static TFileLineFormatter* getFormatter();
  // Replaces the reference; the previous formatter is not freed and the new one must live
  // until the program ends. Meant for start-up, before any recogniser runs.
  static void setFormatter(TFileLineFormatter* f);
  virtual String getFormatString(StringView fileName, Integer line, Integer column) const = 0;
};

class TDefaultFileLineFormatter : public TFileLineFormatter {
 public:
  // "file:" when there is a file name; then, when line is not -1, "line " (only without a
  // file name), the line, ":column" when column is not -1, and ":"; always a final blank.
  String getFormatString(StringView fileName, Integer line, Integer column) const override;
};

class RecognitionException;

// One reported problem. Line and Column are -1 when the position is not known.
struct TParseError {
  String FileName;
  Integer Line = -1;
  Integer Column = -1;
  String Message;   // the error's own text, without the position
  String Text;      // the whole line as written to the error writer
  bool Warning = false;

  // A report without a position: "<file>: error: <text>" ("warning: " for a warning; no file
  // part without a file name).
  static TParseError Plain(const String& FileName, const String& Message, bool Warning);
};

// The problems a scanner and its parser reported during a parse, in order. A parser creates
// one and shares it with the scanner it reads from.
class TParseErrorList {
 public:
  void Add(const RecognitionException& ex);
  void Add(TParseError Item) { FItems.push_back(std::move(Item)); }
  void Clear() { FItems.clear(); }

  // Errors only; warnings do not count.
  Integer ErrorCount() const;
  bool HasErrors() const { return ErrorCount() > 0; }
  const std::vector<TParseError>& Items() const { return FItems; }
  // Every error's Text, one per line (line feed separated).
  String ErrorText() const;

 private:
  std::vector<TParseError> FItems;
};

}  // namespace ledgora
