#include "ZvFieldDefs.h"

#include <algorithm>
#include <cstring>

#include "Exception.h"
#include "SysUtils.h"
#include "ZvFileFormat.h"
#include "ZvServices.h"
#include "ZvUtils.h"
#include "ZvTableRules.h"

namespace ledgora {

namespace {

constexpr uint64_t kIntervalNullBits = 0xC1E0000000000000ULL;  // -2147483648.0
constexpr Cardinal kTimeNull = 0x80000000u;

String WithoutBlanks(const String& S) {
  String out;
  for (char16_t c : S)
    if (c != u' ') out.push_back(c);
  return out;
}

bool AllBlankBytes(const Byte* P, size_t N) {
  for (size_t i = 0; i < N; ++i)
    if (P[i] != ' ') return false;
  return true;
}

bool AllBlankUnits(const Byte* P, size_t Units) {
  for (size_t i = 0; i < Units; ++i)
    if (GetU16(P + 2 * i) != u' ') return false;
  return true;
}

bool AllZero(const Byte* P, size_t N) {
  for (size_t i = 0; i < N; ++i)
    if (P[i] != 0) return false;
  return true;
}

}  // namespace

bool IsSizedFieldType(TzvFieldType DataType) {
  switch (DataType) {
    case zvString: case zvVariant: case zvUString: case zvBytes: case zvVarBytes: case zvCString: case zvCUString:
      return true;
    default:
      return false;
  }
}

// ---- TzvFieldSchemaDef --------------------------------------------------------------------

TzvFieldSchemaDef::TzvFieldSchemaDef(TzvFieldSchemaDefs* FieldDefs, const String& FieldName, TzvFieldType DataType,
                                     const String& DomainName, SmallInt Size, SmallInt Heat,
                                     TFieldAttributes Attributes, TzvFieldAttributes ExAttributes,
                                     const String& RelatedField, const std::string& Dflt, Integer InsertIndex) {
  InitSchema(FieldName, DataType, DomainName, Size, Heat, Attributes, ExAttributes, RelatedField, Dflt);
  if (FieldDefs) FieldDefs->InsertAt(InsertIndex, this);
}

void TzvFieldSchemaDef::InitSchema(const String& FieldName, TzvFieldType DataType, const String& DomainName,
                                   SmallInt Size, SmallInt Heat, TFieldAttributes Attributes,
                                   TzvFieldAttributes ExAttributes, const String& RelatedField,
                                   const std::string& Dflt) {
  if (static_cast<int>(DataType) >= kzvFieldTypeCount) throw EAssertionFailed();
  FFieldName = FieldName;
  FDataType = DataType;
  FDomainName = DomainName;
  FAttributes = Attributes;
  FExAttributes = ExAttributes;
  if (FAttributes.Contains(faLink)) FExAttributes.Include(zvaUpper);
  FRelatedField = RelatedField;
  FHeat = Heat;
  if (!IsSizedFieldType(DataType))
    FSize = 0;
  else if ((DataType == zvString || DataType == zvUString) && Size <= 0)
    FSize = 1;
  else
    FSize = Size < 0 ? 0 : Size;
  FDataSize = static_cast<Integer>(StoredValueSize(FDataType, static_cast<Word>(FSize)));

  // The value of the field in a new record.
  FDfltBuffer.assign(FDataSize, '\0');
  Byte* d = reinterpret_cast<Byte*>(FDfltBuffer.data());
  if (FExAttributes.Contains(zvaDefault) && !Dflt.empty()) {
    std::memcpy(d, Dflt.data(), std::min(Dflt.size(), FDfltBuffer.size()));
  } else if (FDataType == zvString) {
    std::memset(d, ' ', FDataSize);
  } else if (FDataType == zvUString) {
    for (Integer i = 0; i < FSize; ++i) PutU16(d + 2 * i, u' ');
  } else if (FDataType == zvTime) {
    PutI32(d, static_cast<Integer>(kTimeNull));
  } else if (FDataType == zvReal && FDomainName == u"Interval") {
    for (int i = 0; i < 8; ++i) d[i] = static_cast<Byte>(kIntervalNullBits >> (8 * i));
  }
}

TzvFieldSchemaDef::~TzvFieldSchemaDef() {
  if (FFieldDefs) FFieldDefs->Detach(this);
}

TzvFieldSchemaDef* TzvFieldSchemaDef::Assign(TzvFieldSchemaDefs* FieldDefs, const TzvFieldSchemaDef& Def) {
  return new TzvFieldSchemaDef(FieldDefs, Def.FFieldName, Def.FDataType, Def.FDomainName, Def.FSize, Def.FHeat,
                               Def.FAttributes, Def.FExAttributes, Def.FRelatedField, Def.FDfltBuffer);
}

bool TzvFieldSchemaDef::IsCustom() const { return IsCustomName(FFieldName); }
bool TzvFieldSchemaDef::IsCustomDomain() const { return IsCustomName(FDomainName); }

// ---- TzvFieldSchemaDefs -------------------------------------------------------------------

TzvFieldSchemaDefs::TzvFieldSchemaDefs() = default;

TzvFieldSchemaDefs::~TzvFieldSchemaDefs() {
  // Derived lists have already cleared in their own destructor; this frees what is left.
  while (!FItems.empty()) delete FItems.back();
}

void TzvFieldSchemaDefs::InsertAt(Integer Index, TzvFieldSchemaDef* Def) {
  if (Index < 0 || Index > Count())
    FItems.push_back(Def);
  else
    FItems.insert(FItems.begin() + Index, Def);
  if (Def->IsCustom()) FCustomItems.push_back(Def);
  Def->FFieldDefs = this;
  if (Def->FFieldName.find(u' ') != String::npos) FSpaced = true;
  if (Def->FFieldKind != zvExtCalc) FDefSize += Def->FDataSize;
}

void TzvFieldSchemaDefs::Detach(TzvFieldSchemaDef* Def) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Def), FItems.end());
  FCustomItems.erase(std::remove(FCustomItems.begin(), FCustomItems.end(), Def), FCustomItems.end());
  if (Def->FFieldKind != zvExtCalc) FDefSize -= Def->FDataSize;
  Def->FFieldDefs = nullptr;
}

Integer TzvFieldSchemaDefs::IndexOf(const String& Name) const {
  const bool loose = FSpaced && Name.find(u' ') == String::npos;
  for (Integer i = 0; i < Count(); ++i) {
    const String& n = FItems[i]->FFieldName;
    if (SameText(n, Name)) return i;
    if (loose && SameText(WithoutBlanks(n), Name)) return i;
  }
  return -1;
}

TzvFieldSchemaDef* TzvFieldSchemaDefs::Find(const String& Name) const {
  const Integer i = IndexOf(Name);
  return i < 0 ? nullptr : FItems[i];
}

void TzvFieldSchemaDefs::Assign(const TzvFieldSchemaDefs& Source, bool Custom) {
  for (const TzvFieldSchemaDef* def : Source.FItems) {
    if (def->IsCustom() != Custom || def->FFieldKind == zvIntCalc) continue;
    if (IndexOf(def->FFieldName) >= 0) continue;
    TzvFieldSchemaDef::Assign(this, *def);
  }
}

void TzvFieldSchemaDefs::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

void TzvFieldSchemaDefs::ClearCustom() {
  while (!FCustomItems.empty()) delete FCustomItems.back();
}

// ---- TzvFieldDef --------------------------------------------------------------------------

TzvFieldDef::TzvFieldDef(TzvFieldDefs* FieldDefs, const String& FieldName, const String& DisplayName,
                         TzvFieldType DataType, const String& DomainName, SmallInt Size, SmallInt Heat, Integer Offset,
                         TzvFieldKind FieldKind, TFieldAttributes Attributes, TzvFieldAttributes ExAttributes,
                         const String& RelatedField, const std::string& Dflt) {
  // The schema part, not yet in a list.
  InitSchema(FieldName.empty() ? WithoutBlanks(DisplayName) : FieldName, DataType, DomainName, Size, Heat,
             Attributes, ExAttributes, RelatedField, Dflt);
  // Custom fields are shown without their prefix, and hidden where the table designer is off
  FDisplayName = DisplayName;
  if (IsCustom()) {
    FDisplayName = DisplayName.size() > 2 ? DisplayName.substr(2) : String();
    if (IzvCompanyDatabase* db = CurrentCompanyDatabase())
      if (db->CompanyNo() > 0 && !db->Available(u"TD")) FExAttributes.Include(zvaHidden);
  }
  // The place in the record.
  FOffset = Offset;
  FFieldKind = FieldKind;
  // The hidden column moves to the engine's attributes
  if (FAttributes.Contains(faHiddenCol)) {
    FAttributes.Exclude(faHiddenCol);
    FExAttributes.Include(zvaHidden);
  }
  // Rules of particular tables by field name.
  const String table = (FieldDefs && FieldDefs->FShared) ? FieldDefs->FShared->RawTableName() : String();
  if (!table.empty()) {
    if (IsHiddenByTable(table, FFieldName)) FExAttributes.Include(zvaHidden);
    const String related = TableRelatedField(table, FFieldName);
    if (!related.empty()) FRelatedField = related;
  }
  // An 8-bit text keeps its upper-case mark as the link attribute
  if (FDataType == zvString && FExAttributes.Contains(zvaUpper)) {
    FExAttributes.Exclude(zvaUpper);
    FAttributes.Include(faLink);
  }
  // Default domains of text fields.
  if (FDataType == zvString && FDomainName.empty()) {
    if (FAttributes.Contains(faFixed)) {
      FDomainName = u"Reference";
    } else if (FAttributes.Contains(faLink)) {
      IzvDictionary* dict = Dictionary();
      if (dict && dict->HasDomainDefinition(u"Upper")) FDomainName = u"Upper";
    }
  }
  // Joining the list.
  if (FieldDefs) {
    FieldDefs->Add(this);
    if (FHeat > 0) FieldDefs->FHeated = true;
  }
}

bool TzvFieldDef::IsNull(const Byte* Buffer) const {
  const Byte* p = Buffer + FOffset;
  if (FFieldKind == zvExtCalc) return p[-1] == 0;
  switch (FDataType) {
    case zvString: return AllBlankBytes(p, FSize);
    case zvUString: return AllBlankUnits(p, FSize);
    case zvCString: return p[0] == 0;
    case zvCUString: return GetU16(p) == 0;
    case zvDosDate: {
      const Word v = GetU16(p);
      return v == 0 || v == 0xFFFF;
    }
    case zvInt: return GetU16(p) == 0;
    case zvDate: return GetI32(p) == 0;
    case zvTime: return static_cast<Cardinal>(GetI32(p)) == kTimeNull;
    case zvDateTime: case zvTimestamp: return AllZero(p, 8);
    case zvReal: {
      if (FDomainName != u"Interval") return false;
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
      return bits == kIntervalNullBits;
    }
    case zvVariant: {
      const Word tag = GetU16(p);
      const size_t length = std::min<size_t>(GetU16(p + 2), static_cast<size_t>(FSize));
      if (tag == 0 || tag == 1) return true;
      if (tag == 7) return FSize >= 8 && AllZero(p + 4, 8);
      if (tag == 0x100) return AllBlankBytes(p + 4, length);
      if (tag == 0x102) return AllBlankUnits(p + 4, length / 2);
      return false;
    }
    default: return false;
  }
}

void TzvFieldDef::Clear(Byte* Buffer) const {
  switch (FFieldKind) {
    case zvData: std::memcpy(Buffer + FOffset, FDfltBuffer.data(), FDfltBuffer.size()); break;
    case zvIntCalc: break;
    case zvExtCalc: Buffer[FOffset - 1] = 0; break;
  }
}

TAlignment TzvFieldDef::Alignment() const {
  if (IsSizedFieldType(FDataType)) return FAttributes.Contains(faFixed) ? taRightJustify : taLeftJustify;
  return taRightJustify;
}

bool TzvFieldDef::IsRecordStamp() const {
  static const struct {
    const char16_t* Name;
    TzvFieldType Type;
  } kStamps[] = {{u"CreatedUserCode", zvString},  {u"CreatedDate", zvDate},   {u"CreatedTime", zvTime},
                 {u"CreatedTimestamp", zvTimestamp}, {u"ModifiedUserCode", zvString}, {u"ModifiedDate", zvDate},
                 {u"ModifiedTime", zvTime},       {u"ModifiedTimestamp", zvTimestamp}, {u"RecordRevision", zvLong},
                 {u"EditRevision", zvLong}};
  for (const auto& s : kStamps)
    if (FFieldName == s.Name && FDataType == s.Type) return true;
  return false;
}

TzvFieldDefs* TzvFieldDef::FieldDefs() const { return static_cast<TzvFieldDefs*>(FFieldDefs); }

// ---- TzvFieldDefs -------------------------------------------------------------------------

TzvFieldDefs::TzvFieldDefs(IzvFieldDefsOwner* Shared) : FShared(Shared) { FDefSize = 0; }

void TzvFieldDefs::Clear() {
  TzvFieldSchemaDefs::Clear();
  FHeated = false;
}

void TzvFieldDefs::Add(TzvFieldSchemaDef* Def) {
  auto* def = static_cast<TzvFieldDef*>(Def);
  if (def->FFieldKind == zvIntCalc) def->FOffset = FDefSize;
  TzvFieldSchemaDefs::Add(Def);
  if (def->FDataType == zvReal && !def->FDomainName.empty())
    def->FDomain = static_cast<TDomain>(GetDomainByName(def->FDomainName, true));
}

TzvFieldDef* TzvFieldDefs::FieldByName(const String& Name) const {
  TzvFieldDef* def = FindField(Name);
  if (!def) throw EDatabaseError(u"Field '%s' not found", {Name});
  return def;
}

TzvFieldDef* TzvFieldDefs::FindField(const String& Name) const { return static_cast<TzvFieldDef*>(Find(Name)); }

bool TzvFieldDefs::ExistsWithType(const String& Name, TzvFieldType DataType) const {
  const TzvFieldDef* def = FindField(Name);
  return def && def->FDataType == DataType;
}

void TzvFieldDefs::CalcOffsets(Integer DefSize) {
  FHeatOffsets.clear();
  std::vector<Integer> order(Count());
  for (Integer i = 0; i < Count(); ++i) order[i] = i;
  if (FHeated) {
    for (Integer i = 0; i < Count(); ++i) GetItem(i)->FIndex = static_cast<SmallInt>(i);
    // Higher heat first; among equal heats the later field first.
    auto before = [this](Integer a, Integer b) {
      const SmallInt ha = GetItem(a)->FHeat, hb = GetItem(b)->FHeat;
      return ha != hb ? ha > hb : a > b;
    };
    std::sort(order.begin(), order.end(), before);
    for (size_t k = 1; k < order.size(); ++k)
      if (before(order[k], order[k - 1])) throw EAssertionFailed();
  }
  TzvRecordLayout* layout = FShared ? &FShared->RecordLayout() : nullptr;
  bool autoSeen = false;
  Integer offset = DefSize;
  SmallInt heat = 32767;
  for (Integer pos : order) {
    TzvFieldDef* def = GetItem(pos);
    if (def->FFieldKind != zvData) continue;
    def->FOffset = offset;
    if (def->FHeat < heat) {
      FHeatOffsets.push_back({def->FHeat, offset});
      heat = def->FHeat;
    }
    if (layout) {
      const String& n = def->FFieldName;
      switch (def->FDataType) {
        case zvAutoInc:
          if (!autoSeen) {
            layout->AutoOffset = offset;
            layout->PrimaryField = pos;
            autoSeen = true;
          }
          break;
        case zvLong:
          if (n == u"RecordRevision") layout->RevisionOffset = offset;
          if (n == u"EditRevision") layout->EditRevisionOffset = offset;
          break;
        case zvString:
          if (n == u"CreatedUserCode") layout->Created.UserOffset = offset, layout->Created.UserSize = def->FDataSize;
          if (n == u"ModifiedUserCode") layout->Modified.UserOffset = offset, layout->Modified.UserSize = def->FDataSize;
          break;
        case zvDate:
          if (n == u"CreatedDate") layout->Created.DateOffset = offset;
          if (n == u"ModifiedDate") layout->Modified.DateOffset = offset;
          break;
        case zvTime:
          if (n == u"CreatedTime") layout->Created.TimeOffset = offset;
          if (n == u"ModifiedTime") layout->Modified.TimeOffset = offset;
          break;
        case zvTimestamp:
          if (n == u"CreatedTimestamp") layout->Created.TimestampOffset = offset;
          if (n == u"ModifiedTimestamp") layout->Modified.TimestampOffset = offset;
          break;
        default:
          break;
      }
    }
    offset += def->FDataSize;
  }
  if (offset != FDefSize) throw EAssertionFailed();
}

SmallInt TzvFieldDefs::MinHeat(Integer Offset) const {
  if (FHeatOffsets.empty()) return 0;
  SmallInt heat = FHeatOffsets.front().Heat;
  for (const auto& h : FHeatOffsets)
    if (h.Offset <= Offset) heat = h.Heat;
  return heat;
}

}  // namespace ledgora
