#include "uException.h"

#include "OSError.h"

namespace ledgora {

std::atomic<bool> NoLogOSErrors{true};

HelpException::HelpException(String Msg, String AHelpTopic)
    : Exception(std::move(Msg)), HelpTopic(std::move(AHelpTopic)) {}

HelpException::HelpException(const String& Fmt, std::initializer_list<TVarRec> Args, String AHelpTopic)
    : Exception(Fmt, Args), HelpTopic(std::move(AHelpTopic)) {}

TFieldNotifier::TFieldNotifier(TComponent* Field, FieldException* AException)
    : TComponent(nullptr), FException(AException), FField(Field) {
  if (Field) Field->FreeNotification(this);
}

void TFieldNotifier::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FField) {
    FField = nullptr;
    if (FException) {
      FException->FField = nullptr;
      FException->FFieldDestroyed = true;
    }
  }
}

FieldException::FieldException(String Msg, TComponent* AField) : NoLogException(std::move(Msg)) {
  SetField(AField);
}

FieldException::FieldException(const String& Fmt, std::initializer_list<TVarRec> Args, TComponent* AField)
    : NoLogException(Fmt, Args) {
  SetField(AField);
}

FieldException::FieldException(const FieldException& Other) : NoLogException(Other) {
  SetField(Other.FField);
  FFieldDestroyed = Other.FFieldDestroyed;
}

FieldException& FieldException::operator=(const FieldException& Other) {
  if (this != &Other) {
    NoLogException::operator=(Other);
    SetField(Other.FField);
    FFieldDestroyed = Other.FFieldDestroyed;
  }
  return *this;
}

// The notifier goes first: it unlinks itself from the field before the exception is gone.
FieldException::~FieldException() { FNotifier.reset(); }

void FieldException::SetField(TComponent* Value) {
  if (Value == FField) return;
  FNotifier.reset();
  if (Value) {
    FFieldDestroyed = false;
    FField = Value;
    FNotifier = std::make_unique<TFieldNotifier>(Value, this);
  } else {
    FField = nullptr;
  }
}

String OSErrorText(Cardinal Code) {
  if (Code == 0) return u"An operating system call failed";
  return Format(u"%s (code %d)", {SysErrorMessage(Code), Code});
}

void RaiseOSErrorFmt(const String& ResString, std::initializer_list<TVarRec> Args) {
  const Cardinal code = GetLastError();  // read before anything else can change it
  const String msg = Format(ResString, Args) + u" \r\n" + OSErrorText(code);
  if (NoLogOSErrors && (code == 2 || code == 3 || code == 5)) throw NoLogException(msg);
  throw Exception(msg);
}

}  // namespace ledgora
