// TClassRegistry over one sorted map guarded by a reader/writer lock, and the runtime's
// explicit initialisation.
#include "ClassRegistry.h"

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "AST.h"
#include "Token.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

struct TNameLess {
  using is_transparent = void;
  bool operator()(StringView A, StringView B) const { return CompareNamesNoCase(A, B) < 0; }
};

struct TRegistry {
  std::shared_mutex Lock;
  std::map<String, TClassHandle, TNameLess> Classes;
  std::atomic<uint64_t> Generation{0};  // raised under Lock after each change of Classes

  TRegistry() {
    Classes.emplace(u"TCommonToken", TCommonToken::StaticClass());
    Classes.emplace(u"TCommonHiddenStreamToken", TCommonHiddenStreamToken::StaticClass());
    Classes.emplace(u"TCommonAST", TCommonAST::StaticClass());
  }
};

// Built on first use (thread-safe), never at load time.
TRegistry& Registry() {
  static TRegistry Instance;
  return Instance;
}

}  // namespace

int CompareNamesNoCase(StringView A, StringView B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const WideChar a = UpCaseAscii(A[i]);
    const WideChar b = UpCaseAscii(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

bool SameNameNoCase(StringView A, StringView B) {
  return A.size() == B.size() && CompareNamesNoCase(A, B) == 0;
}

TClassHandle TClassRegistry::GetClass(StringView aClassName) {
  TRegistry& R = Registry();
  std::shared_lock Guard(R.Lock);
  auto It = R.Classes.find(aClassName);
  return It == R.Classes.end() ? nullptr : It->second;
}

void TClassRegistry::RegisterClass(StringView aClassName, TClassHandle aClass) {
  TRegistry& R = Registry();
  std::unique_lock Guard(R.Lock);
  auto It = R.Classes.find(aClassName);
  if (It != R.Classes.end()) {
    if (aClass == nullptr) {
      R.Classes.erase(It);
      R.Generation.fetch_add(1, std::memory_order_release);
    }
    return;
  }
  R.Classes.emplace(String(aClassName), aClass);
  R.Generation.fetch_add(1, std::memory_order_release);
}

uint64_t TClassRegistry::Generation() { return Registry().Generation.load(std::memory_order_acquire); }

void InitGrammarRuntime() {
  Registry();
  badToken();
  TCommonTokenCreator::Instance();
  TCommonHiddenStreamTokenCreator::Instance();
  TCommonASTCreator::Instance();
  TCommonASTWithHiddenTokensCreator::Instance();
}

}  // namespace ledgora
