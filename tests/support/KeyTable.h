// A table held in memory for the index tests: field definitions laid out on first use, its
// index definitions, blank records and the keys of a record.
#pragma once

#include <vector>

#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvIndexDef.h"
#include "ZvIndexKeys.h"

namespace ledgora::test {

struct TKeyTable {
  TKeyTable() : FIndexes(&FFields, 13) {}
  TzvFieldDef* Add(const String& Name, TzvFieldType Type, SmallInt Size = 0) {
    return new TzvFieldDef(&FFields, Name, Name, Type, String(), Size, 0, 0, zvData, {}, {}, String(), "");
  }
  std::vector<Byte> NewRecord() {
    if (!FLaidOut) FFields.CalcOffsets(0), FLaidOut = true;
    std::vector<Byte> rec(FFields.FDefSize, 0);
    for (Integer i = 0; i < FFields.Count(); ++i) FFields.GetItem(i)->Clear(rec.data());
    return rec;
  }
  TzvField& F(std::vector<Byte>& Rec, const String& Name) {
    return FField.Using(Rec.data()).Using(FFields.FieldByName(Name));
  }
  // Every index's key of Rec, in a buffer first filled with 0xCC.
  std::vector<Byte> Keys(const std::vector<Byte>& Rec) {
    std::vector<Byte> buf(FIndexes.FKeyBufSize, 0xCC);
    MakeKeys(FIndexes, Rec.data(), buf.data(), nullptr);
    return buf;
  }
  TzvFieldDefs FFields;
  TzvIndexDefs FIndexes;
  TzvField FField;
  bool FLaidOut = false;
};

}  // namespace ledgora::test
