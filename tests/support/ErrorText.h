// The message of the exception a piece of test code raises.
#pragma once

#include <string>

#include "Exception.h"
#include "Strings.h"

namespace ledgora::test {

// Runs Fn and returns the message of the exception it raises (empty when none).
template <typename F>
std::string ErrorText(F&& Fn) {
  try {
    Fn();
  } catch (const Exception& e) {
    return StringToUTF8(e.Message());
  } catch (const std::exception& e) {
    return std::string("std: ") + e.what();
  }
  return std::string();
}

}  // namespace ledgora::test
