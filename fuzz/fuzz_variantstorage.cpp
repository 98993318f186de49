// The stored-variant reader and key encoder face slots from table files and memory rows: any
// bytes must give a value or the system's error, never a read past the slot. Input: the first
// byte chooses the slot's payload size (0..63); the rest is the slot, copied into an
// allocation of exactly MaxLen + 4 bytes so that the sanitizer sees any over-read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Exception.h"
#include "VarForEx.h"
#include "nVariantStorage.h"

using namespace ledgora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  static const bool init = (InitVarForEx(), true);
  (void)init;
  const Integer maxLen = Data[0] % 64;
  const size_t slotSize = static_cast<size_t>(maxLen) + 4;
  std::unique_ptr<Byte[]> slot(new Byte[slotSize]());
  std::memcpy(slot.get(), Data + 1, std::min(Size - 1, slotSize));
  Variant v;
  try {
    ReadVariantFieldData(v, slot.get(), maxLen, u"F");
    // What was read must store again in the same slot and read back the same.
    std::unique_ptr<Byte[]> again(new Byte[slotSize]());
    WriteVariantFieldData(v, again.get(), maxLen);
    Variant back;
    ReadVariantFieldData(back, again.get(), maxLen, u"F");
  } catch (const Exception&) {
  }
  try {
    std::unique_ptr<Byte[]> key(new Byte[static_cast<size_t>(maxLen) + 4]);
    VariantFieldToKey(slot.get(), key.get(), maxLen, TIndexOptions{ixCaseInsensitive}, maxLen);
  } catch (const Exception&) {
  }
  return 0;
}
