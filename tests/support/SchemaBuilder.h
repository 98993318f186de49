// Test schemas with named fields: AddField names only what differs from a plain field (no
// domain, no size, no attributes, no default), AddIndex adds an index and fills in its key
// description.
//
//   AddField(fields, u"Code", zvString, FieldSpec().Size(8).Domain(u"Code").Attributes({faRequired}));
//   AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
#pragma once

#include <string>

#include "Types.h"
#include "ZvFieldDefs.h"
#include "ZvIndexSchema.h"

namespace ledgora::test {

// What a field has beyond a plain one; each setter names one property.
class FieldSpec {
 public:
  FieldSpec& Size(SmallInt V) { FSize = V; return *this; }
  FieldSpec& Domain(const String& V) { FDomain = V; return *this; }
  FieldSpec& Attributes(TFieldAttributes V) { FAttributes = V; return *this; }
  FieldSpec& ExAttributes(TzvFieldAttributes V) { FExAttributes = V; return *this; }
  FieldSpec& Heat(SmallInt V) { FHeat = V; return *this; }
  FieldSpec& Related(const String& V) { FRelated = V; return *this; }
  FieldSpec& Dflt(const std::string& V) { FDflt = V; return *this; }

  SmallInt FSize = 0;
  String FDomain;
  TFieldAttributes FAttributes;
  TzvFieldAttributes FExAttributes;
  SmallInt FHeat = 0;
  String FRelated;
  std::string FDflt;
};

// Appends the field to Fields, which owns it.
inline TzvFieldSchemaDef* AddField(TzvFieldSchemaDefs& Fields, const String& Name, TzvFieldType Type,
                                   const FieldSpec& Spec = {}) {
  return new TzvFieldSchemaDef(&Fields, Name, Type, Spec.FDomain, Spec.FSize, Spec.FHeat, Spec.FAttributes,
                               Spec.FExAttributes, Spec.FRelated, Spec.FDflt);
}

// Appends the index to Indexes, which owns it, with its key description made from the fields.
inline TzvIndexSchemaDef* AddIndex(TzvIndexSchemaDefs& Indexes, const String& Name, const String& KeyFields,
                                   TIndexOptions Options = {}, TzvIndexOptions ZvOptions = {},
                                   TnIndexOptions ExOptions = {}) {
  auto* def = new TzvIndexSchemaDef(&Indexes, Name, KeyFields, Options, ExOptions, ZvOptions);
  def->UpdateIndexDesc();
  return def;
}

}  // namespace ledgora::test
