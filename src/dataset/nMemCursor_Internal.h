// Helpers shared by the memory cursor's two source files.
#pragma once

#include "uSpinner.h"

namespace ledgora {

// A busy section for data access in the current interrupt mode, closed on every way out.
class TnMemSpinScope {
 public:
  TnMemSpinScope() : FMode(SpinNest()) {}
  ~TnMemSpinScope() { SpinUnnest(FMode); }
  TnMemSpinScope(const TnMemSpinScope&) = delete;
  TnMemSpinScope& operator=(const TnMemSpinScope&) = delete;

 private:
  Byte FMode;
};

}  // namespace ledgora
