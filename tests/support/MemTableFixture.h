// Memory tables for tests and benchmarks: fields added by class before opening, and rows
// appended from values.
#pragma once

#include "nMemTable.h"

namespace ledgora::test {

// A data field of class T owned by (and bound to) Table.
template <class T>
T* AddMemField(TnCustomMemTable& Table, const String& Name, Integer Size = -1) {
  auto* f = new T(&Table);
  f->SetFieldName(Name);
  if (Size >= 0) f->SetSize(Size);
  f->SetDataSet(&Table);
  return f;
}

// Appends and posts one record; Null variants leave the field null.
inline void AppendMemRow(TnCustomMemTable& Table, const std::vector<TField*>& Fields, const TKeyValues& Values) {
  Table.Append();
  for (size_t i = 0; i < Fields.size(); ++i)
    if (!VarIsClear(Values[i])) Fields[i]->SetAsVariant(Values[i]);
  Table.Post();
}

}  // namespace ledgora::test
