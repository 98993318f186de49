// Registration of the built-in functions and the result writers they share. The text functions
// are in uSqlFunctions_Text.cpp, the numeric, date and environment ones in
// uSqlFunctions_Numbers.cpp.
#include "uSqlFunctions.h"

#include "Strings.h"
#include "uDateUtils.h"
#include "uFunctionRegistry.h"
#include "uSqlEngineUtils.h"
#include "uSqlFunctions_Info.h"

namespace ledgora::sql {

namespace sqlfn {

void PutW(void* Result, Integer Size, StringView Text) {
  if (Size < 2) return;
  size_t n = std::min(Text.size(), static_cast<size_t>(Size / 2 - 1));
  std::memcpy(Result, Text.data(), n * 2);
  static_cast<char16_t*>(Result)[n] = 0;
}

void PutS(void* Result, Integer Size, AnsiStringView Text) {
  if (Size < 1) return;
  size_t n = std::min(Text.size(), static_cast<size_t>(Size - 1));
  std::memcpy(Result, Text.data(), n);
  static_cast<char*>(Result)[n] = 0;
}

void PutI(void* Result, int32_t Value) { std::memcpy(Result, &Value, 4); }
void PutF(void* Result, double Value) { std::memcpy(Result, &Value, 8); }
void PutB(void* Result, bool Value) {
  uint16_t v = Value ? 0xFFFF : 0;
  std::memcpy(Result, &v, 2);
}
void PutDate(void* Result, TDateTime Value) { PutI(Result, DateToDayNumber(Value)); }
void PutTime(void* Result, TDateTime Value) {
  auto h = DateTimeToSqlValue(Value, ftTime);
  std::memcpy(Result, h.data(), 4);
}

}  // namespace sqlfn

void RegisterBuiltInSqlFunctions(TFunctionRegistry& Registry) {
  sqlfn::RegisterTextFunctions(Registry);
  sqlfn::RegisterNumberAndDateFunctions(Registry);
}

}  // namespace ledgora::sql
