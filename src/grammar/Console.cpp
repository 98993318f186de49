#include "Console.h"

#include <atomic>

#include "RecognitionException.h"

namespace ledgora {

void grammar::TWriter::Write(const String& aStr) const {
  if (FWriteEvent) FWriteEvent(aStr);
}

void grammar::TWriter::WriteLine(const String& aStr) const {
  if (FWriteEvent) FWriteEvent(aStr + u"\n\r");
}

TConsole& Console() {
  thread_local TConsole Instance;
  return Instance;
}

TErrorWriteScope::TErrorWriteScope(TWriteEvent Handler) : FSaved(Console().GetErrorWriteEvent()) {
  Console().SetErrorWriteEvent(std::move(Handler));
}

TErrorWriteScope::~TErrorWriteScope() { Console().SetErrorWriteEvent(std::move(FSaved)); }

namespace {

TDefaultFileLineFormatter& DefaultFormatter() {
  static TDefaultFileLineFormatter Instance;
  return Instance;
}

std::atomic<TFileLineFormatter*> CurrentFormatter{nullptr};

}  // namespace

TFileLineFormatter* TFileLineFormatter::getFormatter() {
  TFileLineFormatter* f = CurrentFormatter.load(std::memory_order_acquire);
  return f != nullptr ? f : &DefaultFormatter();
}

void TFileLineFormatter::setFormatter(TFileLineFormatter* f) { CurrentFormatter.store(f, std::memory_order_release); }

String TDefaultFileLineFormatter::getFormatString(StringView fileName, Integer line, Integer column) const {
  String Result;
  if (!fileName.empty()) {
    Result += fileName;
    Result += u':';
  }
  if (line != -1) {
    if (fileName.empty()) Result += u"line ";
    Result += Format(u"%d", {line});
    if (column != -1) Result += Format(u":%d", {column});
    Result += u':';
  }
  Result += u' ';
  return Result;
}

TParseError TParseError::Plain(const String& FileName, const String& Message, bool Warning) {
  TParseError Item;
  Item.FileName = FileName;
  Item.Message = Message;
  Item.Warning = Warning;
  const String Kind = Warning ? u"warning: " : u"error: ";
  Item.Text = FileName.empty() ? Kind + Message : FileName + u": " + Kind + Message;
  return Item;
}

void TParseErrorList::Add(const RecognitionException& ex) {
  TParseError Item;
  Item.FileName = ex.getFilename();
  Item.Line = ex.getLine();
  Item.Column = ex.getColumn();
  Item.Message = ex.getErrorMessage();
  Item.Text = ex.ToString();
  FItems.push_back(std::move(Item));
}

Integer TParseErrorList::ErrorCount() const {
  Integer n = 0;
  for (const TParseError& Item : FItems) {
    if (!Item.Warning) ++n;
  }
  return n;
}

String TParseErrorList::ErrorText() const {
  String Result;
  for (const TParseError& Item : FItems) {
    if (Item.Warning) continue;
    if (!Result.empty()) Result += u'\n';
    Result += Item.Text;
  }
  return Result;
}

}  // namespace ledgora
