// Argument and result helpers shared by the built-in function routines.
#pragma once

#include <cstring>
#include <vector>

#include "DateTime.h"
#include "Types.h"

namespace ledgora::sql::sqlfn {

using TArgs = std::vector<const void*>;

inline String W(const void* P) { return String(static_cast<const char16_t*>(P)); }
inline const char* A(const void* P) { return static_cast<const char*>(P); }
inline int32_t I(const void* P) {
  int32_t v;
  std::memcpy(&v, P, 4);
  return v;
}
inline double F(const void* P) {
  double v;
  std::memcpy(&v, P, 8);
  return v;
}
inline const void* Arg(const TArgs& Args, size_t Index) { return Index < Args.size() ? Args[Index] : nullptr; }
// True (and the result made NULL) when any of the given arguments is NULL.
inline bool NullIn(const TArgs& Args, void*& Result) {
  for (const void* a : Args)
    if (!a) {
      Result = nullptr;
      return true;
    }
  return false;
}

// Text results are cut to the reserved size, terminating zero included.
void PutW(void* Result, Integer Size, StringView Text);
void PutS(void* Result, Integer Size, AnsiStringView Text);
void PutI(void* Result, int32_t Value);
void PutF(void* Result, double Value);
void PutB(void* Result, bool Value);
void PutDate(void* Result, TDateTime Value);  // day number
void PutTime(void* Result, TDateTime Value);  // milliseconds of the day

void RegisterTextFunctions(class TFunctionRegistry& Registry);
void RegisterNumberAndDateFunctions(class TFunctionRegistry& Registry);

}  // namespace ledgora::sql::sqlfn
