// Start-up registration of the data dictionary: both release-80 editions and the hooks
// through which the table engine reaches the dictionary.
#pragma once

namespace ledgora {

// Registers the second edition ("080Q") and then the first ("080H") in the version list, each
// loading its own manager, and installs the engine hooks: the domain-definition test, the key
// field of a domain definition's code domain, and the calculated fields of a table file by the
// version code in its head. Runs once per process; later calls do nothing. Call from the
// program's start before any table opens or other thread starts.
void RegisterDataDictionary();

}  // namespace ledgora
