// The filter language as the dataset framework sees it. Filters, user filters, the filter
// and sort objects' conditions and the scans behind locates are written in the expression
// part of the script language, which lives in a higher layer; it registers itself here at
// start and the datasets reach it only through these interfaces. Until one is registered a
// non-empty filter is refused with a clear error.
#pragma once

#include <functional>
#include <memory>

#include "nBaseDataSet.h"

namespace ledgora {

// A compiled condition. It is evaluated while its dataset shows the record being tested
// (the dataset's dsFilter state), each field node reading that record.
class IFilterCondition {
 public:
  virtual ~IFilterCondition() = default;
  virtual bool Evaluate() = 0;
  // Calls Visit for each field the condition reads (a field may come more than once).
  virtual void ForEachField(const std::function<void(TField*)>& Visit) const = 0;
};

class IFilterLanguage {
 public:
  virtual ~IFilterLanguage() = default;
  // Compiles Text, in which bare names are fields of DataSet. Errors: the language's own
  // ("Filter expression must be boolean expression", parse errors). Text is never empty.
  virtual std::unique_ptr<IFilterCondition> CreateText(TDataSet* DataSet, TFilterOptions Options,
                                                       const String& Text) = 0;
  // The condition that Fields equal Values (one per field), with the locate options'
  // partial and nearest rules.
  virtual std::unique_ptr<IFilterCondition> CreateLookup(TDataSet* DataSet, const TFieldArray& Fields,
                                                         const TKeyValues& Values, TnLocateOptions Options) = 0;
  // Value as a literal of the language: text quoted, dates between "#", numbers in the
  // invariant format, Boolean as True or False.
  virtual String Literal(const Variant& Value) = 0;
};

// The language in force; null until one is registered. Registration happens at start (or in
// tests); a null Language removes it.
void RegisterFilterLanguage(IFilterLanguage* Language);
IFilterLanguage* FilterLanguage();
// The registered language, or "No filter language is available to evaluate filters".
IFilterLanguage& CheckFilterLanguage();
// Null for an empty text; otherwise compiled by the registered language.
std::unique_ptr<IFilterCondition> CompileFilter(TDataSet* DataSet, TFilterOptions Options, const String& Text);

}  // namespace ledgora
