// The data-access layer's field-type codes as the SQL engine uses them: an engine value's data
// type is one of these codes, and the codes appear in the engine's messages by position in its
// name tables. The codes themselves are the platform's.
#pragma once

#include "DBTypes.h"
