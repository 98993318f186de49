// The user table and control settings of a database read through row tables: the system's
// SYUSER and SYCTRL, a company's COUSER and COCTRL.
#pragma once

#include <memory>

#include "ZvDatabase.h"

namespace ledgora {

// The user table of the database (SYUSER or COUSER); nil when its file is missing.
std::unique_ptr<IzvUserTable> OpenUserTable(TzvDatabase& Database);
// Shared control settings (rows without a user) of the database's control table.
TzvControlReader ControlTableReader(TzvDatabase& Database);
// Writes a shared control setting, adding its row when missing.
void WriteControlValue(TzvDatabase& Database, const String& Name, const Variant& Value);

}  // namespace ledgora
