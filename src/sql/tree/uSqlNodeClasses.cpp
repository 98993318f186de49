// Registration of the syntax-tree node classes with the class registry.
#include "uSqlNodeClasses.h"

#include <mutex>

#include "ClassRegistry.h"

namespace ledgora::sql {

void RegisterSqlNodeClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitGrammarRuntime();
    TClassRegistry::RegisterClass(TTessarineASTNode::StaticClass());
#define LEDGORA_REGISTER_SQL_NODE(TName) TClassRegistry::RegisterClass(TName::StaticClass());
    LEDGORA_SQL_NODE_CLASSES(LEDGORA_REGISTER_SQL_NODE)
#undef LEDGORA_REGISTER_SQL_NODE
  });
}

}  // namespace ledgora::sql
