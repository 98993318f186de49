// The platform's exception root and the run-time exceptions the rest of the system raises.
// Exception carries a UTF-16 message; what() gives it as UTF-8. EAbort is the silent abort:
// boundaries that report errors say nothing for it.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>

#include "Format.h"
#include "Types.h"

namespace ledgora {

class Exception : public std::exception {
 public:
  Exception() = default;
  explicit Exception(String Msg);
  // CreateFmt: the message is Format(Fmt, Args).
  Exception(const String& Fmt, std::initializer_list<TVarRec> Args);
  ~Exception() override;

  const String& Message() const { return FMessage; }
  void SetMessage(String Value);
  const char* what() const noexcept override;

 protected:
  String FMessage;

 private:
  mutable std::string FWhat;  // UTF-8 copy of FMessage made for what()
};

// The silent abort: control flow, never shown or logged.
class EAbort : public Exception {
 public:
  EAbort();
  using Exception::Exception;
};

// Text that cannot be converted to the asked type or encoding.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An assertion the system raises as behaviour: "Assertion failure" unless a text is given.
// It unwinds like any other error and never ends the process, whatever NDEBUG says.
class EAssertionFailed : public Exception {
 public:
  EAssertionFailed();
  using Exception::Exception;
};

// A consistency check of this code's own failed: a fault here rather than an assertion the
// system makes. It is an EAssertionFailed with the same texts, so it reaches callers the same
// way; the class tells the two apart where a failure is looked into.
class EInternalCheckFailed : public EAssertionFailed {
 public:
  using EAssertionFailed::EAssertionFailed;
};

// Arithmetic errors of floating-point and money values.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};
// "Invalid floating point operation": a NaN or an undefined result where a number is needed.
class EInvalidOp : public EMathError {
 public:
  EInvalidOp();
  using EMathError::EMathError;
};
// "Floating point division by zero".
class EZeroDivide : public EMathError {
 public:
  EZeroDivide();
  using EMathError::EMathError;
};
// "Floating point overflow": a result outside the range of its type (Currency among them).
class EOverflow : public EMathError {
 public:
  EOverflow();
  using EMathError::EMathError;
};

// Integer arithmetic errors.
class EIntError : public Exception {
 public:
  using Exception::Exception;
};
// "Division by zero".
class EDivByZero : public EIntError {
 public:
  EDivByZero();
  using EIntError::EIntError;
};
// "Integer overflow".
class EIntOverflow : public EIntError {
 public:
  EIntOverflow();
  using EIntError::EIntError;
};

// "Range check error": a value or index outside the range of its type or table.
class ERangeError : public Exception {
 public:
  ERangeError();
  using Exception::Exception;
};

// A caller passed an argument the routine cannot take (e.g. "Invalid characters in path").
class EArgumentException : public Exception {
 public:
  using Exception::Exception;
};

// List errors such as "List index out of bounds (%d)".
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// "Invalid class typecast": an object is not of the class a checked cast asks for.
class EInvalidCast : public Exception {
 public:
  EInvalidCast();
  using Exception::Exception;
};

// "Abstract Error": a method that a class must override was called on the base.
class EAbstractError : public Exception {
 public:
  EAbstractError();
  using Exception::Exception;
};

// "Bits index out of range": a bit set indexed outside its bits.
class EBitsError : public Exception {
 public:
  EBitsError();
  using Exception::Exception;
};

// Variant errors.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};
// "Could not convert variant of type (%s) into type (%s)".
class EVariantTypeCastError : public EVariantError {
 public:
  using EVariantError::EVariantError;
};
// "Invalid variant operation".
class EVariantInvalidOpError : public EVariantError {
 public:
  EVariantInvalidOpError();
  using EVariantError::EVariantError;
};
// "Overflow while converting variant of type (%s) into type (%s)".
class EVariantOverflowError : public EVariantError {
 public:
  using EVariantError::EVariantError;
};

// Raises EAssertionFailed ("Assertion failure", or Msg when given) when Condition is false.
void Assert(bool Condition);
void Assert(bool Condition, const String& Msg);

// Raises EInternalCheckFailed ("Assertion failure", or Msg when given) when Condition is false.
void InternalCheck(bool Condition);
void InternalCheck(bool Condition, const String& Msg);

}  // namespace ledgora
