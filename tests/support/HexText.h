// Bytes as lower-case hex text and back, for comparing byte layouts in test failures.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Types.h"

namespace ledgora::test {

inline std::string Hex(const Byte* Data, size_t Size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(2 * Size);
  for (size_t i = 0; i < Size; ++i) {
    out.push_back(digits[Data[i] >> 4]);
    out.push_back(digits[Data[i] & 15]);
  }
  return out;
}

inline std::string Hex(const std::vector<Byte>& Data) { return Hex(Data.data(), Data.size()); }

// Two hex digits a byte; the text must have an even length.
inline std::vector<Byte> Bytes(const std::string& HexText) {
  std::vector<Byte> out;
  for (size_t i = 0; i + 1 < HexText.size(); i += 2)
    out.push_back(static_cast<Byte>(std::stoi(HexText.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace ledgora::test
