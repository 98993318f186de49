// Start-up registration of the data dictionary: both release-80 editions and the hooks
// through which the table engine reaches the dictionary.
#pragma once

#include <vector>

#include "Types.h"

namespace ledgora {

class TzvCalcClassDef;

// Registers the second edition ("080Q") and then the first ("080H") in the version list, each
// loading its own manager, and installs the engine hooks: the domain-definition test, the key
// field of a domain definition's code domain, and the calculated fields of a table file by the
// version code in its head. Runs once per process; later calls do nothing. Call from the
// program's start before any table opens or other thread starts.
void RegisterDataDictionary();

// The calculated fields a table file receives: those its own head's version code (matched by
// version, not by what the session loaded) declares for the table; nil when that version
// declares none or no version of the code's product is registered.
const std::vector<TzvCalcClassDef*>* CalcsOfTableFile(const String& FileVersion, const String& RawTableName);

}  // namespace ledgora
