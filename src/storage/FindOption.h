// How a key search places the cursor when the key is not present: exactly on it, on the next
// key or on the prior one. Shared by the table cursors and the memory cursors.
#pragma once

namespace ledgora {

enum TnFindOption { fnExact, fnNext, fnPrior };

}  // namespace ledgora
