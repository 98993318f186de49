// The SQL dialect's own scalar functions, registered in the function registry while the
// program initialises, before any statement is prepared.
#pragma once

namespace ledgora::sql {

class TFunctionRegistry;

// Registers every built-in function; a name already registered keeps its first definition.
void RegisterBuiltInSqlFunctions(TFunctionRegistry& Registry);

}  // namespace ledgora::sql
