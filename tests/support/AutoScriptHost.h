// A script host whose scripts see named objects: TScriptHost with an engine that answers
// FindObject from a table, for tests and benchmarks of automation objects.
#pragma once

#include <map>

#include "ScriptHost.h"
#include "SysUtils.h"

namespace ledgora::test {

class TObjectsLanguage : public TFunctionalLanguage {
 public:
  std::map<String, Variant> Objects;  // names compared without regard to case at lookup
  Variant FindObject(const String& Name) override {
    for (const auto& [n, v] : Objects)
      if (SameText(n, Name)) return v;
    return TFunctionalLanguage::FindObject(Name);
  }
};

class TAutoScriptHost : public TScriptHost {
 public:
  TAutoScriptHost() {
    auto engine = std::make_unique<TObjectsLanguage>();
    FObjects = engine.get();
    Engine = std::move(engine);
  }
  ~TAutoScriptHost() { FObjects->Objects.clear(); }
  void SetObject(const String& Name, const Variant& Value) { FObjects->Objects[Name] = Value; }

 private:
  TObjectsLanguage* FObjects;
};

}  // namespace ledgora::test
