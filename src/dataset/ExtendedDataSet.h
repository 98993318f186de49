// What data controls ask a dataset for to enable their insert, delete, move-up and move-down
// commands. The memory tables and the stored tables implement it.
#pragma once

#include "DB.h"

namespace ledgora {

class IExtendedDataSet {
 public:
  virtual ~IExtendedDataSet() = default;
  virtual bool CheckCanInsert() = 0;
  virtual bool CheckCanDelete() = 0;
  virtual bool CheckCanSwapUp() = 0;
  virtual bool CheckCanSwapDown() = 0;
  virtual void Duplicate() = 0;
  // Moves the current row up (gmPrior) or down (gmNext) in native order.
  virtual void SwapRecord(TGetMode Direction) = 0;
  virtual void RefreshCursorState() = 0;
};

}  // namespace ledgora
