#include "Exception.h"

#include "Strings.h"

namespace ledgora {

Exception::Exception(String Msg) : FMessage(std::move(Msg)) {}
Exception::Exception(const String& Fmt, std::initializer_list<TVarRec> Args) : FMessage(Format(Fmt, Args)) {}
Exception::~Exception() = default;

void Exception::SetMessage(String Value) {
  FMessage = std::move(Value);
  FWhat.clear();
}

const char* Exception::what() const noexcept {
  try {
    if (FWhat.empty()) FWhat = StringToUTF8(FMessage);
    return FWhat.c_str();
  } catch (...) {
    return "Exception";
  }
}

EAbort::EAbort() : Exception(u"Operation aborted") {}
EAssertionFailed::EAssertionFailed() : Exception(u"Assertion failure") {}
EInvalidOp::EInvalidOp() : EMathError(u"Invalid floating point operation") {}
EZeroDivide::EZeroDivide() : EMathError(u"Floating point division by zero") {}
EOverflow::EOverflow() : EMathError(u"Floating point overflow") {}
EDivByZero::EDivByZero() : EIntError(u"Division by zero") {}
EIntOverflow::EIntOverflow() : EIntError(u"Integer overflow") {}
ERangeError::ERangeError() : Exception(u"Range check error") {}
EInvalidCast::EInvalidCast() : Exception(u"Invalid class typecast") {}
EAbstractError::EAbstractError() : Exception(u"Abstract Error") {}
EBitsError::EBitsError() : Exception(u"Bits index out of range") {}
EVariantInvalidOpError::EVariantInvalidOpError() : EVariantError(u"Invalid variant operation") {}

void Assert(bool Condition) {
  if (!Condition) throw EAssertionFailed();
}

void Assert(bool Condition, const String& Msg) {
  if (!Condition) throw EAssertionFailed(Msg);
}

void InternalCheck(bool Condition) {
  if (!Condition) throw EInternalCheckFailed(u"Assertion failure");
}

void InternalCheck(bool Condition, const String& Msg) {
  if (!Condition) throw EInternalCheckFailed(Msg);
}

}  // namespace ledgora
