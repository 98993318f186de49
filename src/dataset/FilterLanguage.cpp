// The registration point of the filter language.
#include "FilterLanguage.h"

#include <atomic>

namespace ledgora {

namespace {
std::atomic<IFilterLanguage*> GLanguage{nullptr};
}  // namespace

void RegisterFilterLanguage(IFilterLanguage* Language) { GLanguage.store(Language); }

IFilterLanguage* FilterLanguage() { return GLanguage.load(); }

IFilterLanguage& CheckFilterLanguage() {
  IFilterLanguage* language = GLanguage.load();
  if (!language) throw Exception(String(u"No filter language is available to evaluate filters"));
  return *language;
}

std::unique_ptr<IFilterCondition> CompileFilter(TDataSet* DataSet, TFilterOptions Options, const String& Text) {
  if (Text.empty()) return nullptr;
  return CheckFilterLanguage().CreateText(DataSet, Options, Text);
}

}  // namespace ledgora
