// The business exception family and the routine that turns a failed OS call into an exception.
// NoLogException and everything below it are the user's or the data's doing: reported to
// the caller, never written to the diagnostic log.
#pragma once

#include <atomic>
#include <memory>

#include "Component.h"
#include "Exception.h"
#include "Types.h"

namespace ledgora {

class HelpException : public Exception {
 public:
  explicit HelpException(String Msg, String AHelpTopic = String());
  HelpException(const String& Fmt, std::initializer_list<TVarRec> Args, String AHelpTopic = String());
  String HelpTopic;  // may be empty; the worker only carries it
};

class NoLogException : public HelpException {
 public:
  using HelpException::HelpException;
};

class FieldException;

// Watches one field for destruction on behalf of one FieldException. Owner-less; the
// exception owns it and frees it when the field changes or the exception goes.
class TFieldNotifier : public TComponent {
 public:
  TFieldNotifier(TComponent* Field, FieldException* AException);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  FieldException* FException;  // the owning exception
  TComponent* FField;           // the watched field; null once it is destroyed
};

// An error about one dataset field, so that the caller can focus that field. Fields are
// components; Field is either null or a live field: when the field is destroyed while the
// exception lives, Field becomes null and FieldDestroyed true. A copy of the exception
// (the language copies exceptions when it throws them) watches the same field itself.
class FieldException : public NoLogException {
 public:
  FieldException(String Msg, TComponent* AField);
  FieldException(const String& Fmt, std::initializer_list<TVarRec> Args, TComponent* AField);
  FieldException(const FieldException& Other);
  FieldException& operator=(const FieldException& Other);
  ~FieldException() override;

  TComponent* GetField() const { return FField; }
  // Moves the watch: the old notifier is freed; a new one watches Value when not null.
  void SetField(TComponent* Value);
  bool GetFieldDestroyed() const { return FFieldDestroyed; }

 private:
  friend class TFieldNotifier;
  std::unique_ptr<TFieldNotifier> FNotifier;  // at most one; exists exactly while FField is set
  TComponent* FField = nullptr;
  bool FFieldDestroyed = false;
};

// A field error after which a data control keeps the text the user typed.
class FieldExceptionNoReset : public FieldException {
 public:
  using FieldException::FieldException;
};

// A lot or serial value with characters not allowed for it:
// "The Value \"%s\" contains characters not valid for %s".
class ETrackingFieldException : public FieldException {
 public:
  using FieldException::FieldException;
};

class LockException : public NoLogException {
 public:
  using NoLogException::NoLogException;
};

class ESessionException : public Exception {
 public:
  using Exception::Exception;
};

class ESnapshotException : public ESessionException {
 public:
  using ESessionException::ESessionException;
};

class EDemonstrationException : public Exception {
 public:
  using Exception::Exception;
};

// True at start; the session sets it to the opposite of its debug setting.
extern std::atomic<bool> NoLogOSErrors;

// The system's message text for the code with the code after it ("There is not enough space
// on the disk. (code 112)"), or "An operating system call failed" for code 0.
String OSErrorText(Cardinal Code);

// Raises for the OS call that just failed: Format(ResString, Args) + " \r\n" + OSErrorText.
// With NoLogOSErrors on, codes 2, 3 and 5 raise NoLogException; otherwise Exception.
[[noreturn]] void RaiseOSErrorFmt(const String& ResString, std::initializer_list<TVarRec> Args);

}  // namespace ledgora
