// Unaligned reads and writes of the fixed-size parts of engine values (values sit at any
// offset inside rows and buffers).
#pragma once

#include <cstring>

namespace ledgora::sql::sqlvalue {

template <typename T>
T Load(const void* P) {
  T v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

template <typename T>
void Store(void* P, T V) {
  std::memcpy(P, &V, sizeof V);
}

}  // namespace ledgora::sql::sqlvalue
