// Column references: quoted names, equality and text forms.
#include "uColumn.h"

#include "SysUtils.h"

namespace ledgora::sql {

namespace {
// The content of a double-quoted name with doubled quotes undoubled; false when not quoted.
bool Unquote(const String& Value, String& Out) {
  if (Value.empty() || Value[0] != u'"') return false;
  Out.clear();
  size_t i = 1;
  while (i < Value.size()) {
    if (Value[i] == u'"') {
      if (i + 1 < Value.size() && Value[i + 1] == u'"') {
        Out.push_back(u'"');
        i += 2;
        continue;
      }
      break;  // the closing quote
    }
    Out.push_back(Value[i++]);
  }
  return true;
}
}  // namespace

void TColumn::SetColumnName(const String& Value) {
  FColumnQuoted = Unquote(Value, FColumnName);
  if (!FColumnQuoted) FColumnName = Value;
}

void TColumn::SetColumnAlias(const String& Value) {
  FAliasQuoted = Unquote(Value, FColumnAlias);
  if (!FAliasQuoted) FColumnAlias = Value;
}

void TColumn::SetTableName(const String& Value) {
  if (!Unquote(Value, FTableName)) FTableName = Value;
}

bool TColumn::IsEqual(const TColumn& Other) const {
  if (FTableName == Other.FTableName && FColumnName == Other.FColumnName) return true;
  if (!FTableName.empty() || !Other.FTableName.empty()) return false;
  return (!Other.FColumnAlias.empty() && FColumnName == Other.FColumnAlias) ||
         (!FColumnAlias.empty() && FColumnAlias == Other.FColumnName);
}

String TColumn::ToText() const { return FTableName.empty() ? FColumnName : FTableName + u"." + FColumnName; }

String TColumn::ToString(Integer, const String&) const {
  if (!FColumnAlias.empty()) return FColumnAlias;
  String s;
  for (const String* part : {&Catalog, &Schema, &FTableName})
    if (!part->empty()) s += *part + u".";
  s += FColumnName + Format(u":%d ", {ColumnSize});
  if (LeftPadded) s += u"<LPAD>";
  if (OrderColumnIndex >= 0) s += Format(u" %d ", {OrderColumnIndex}) + (IsDescending ? u"desc" : u"asc");
  return s;
}

std::unique_ptr<TColumn> TColumn::Clone() const {
  auto c = std::make_unique<TColumn>();
  c->Catalog = Catalog;
  c->Schema = Schema;
  c->ColumnIndex = ColumnIndex;
  c->ColumnSize = ColumnSize;
  c->ColumnScale = ColumnScale;
  c->DataSize = DataSize;
  c->DomainName = DomainName;
  c->LeftPadded = LeftPadded;
  c->Required = Required;
  c->IsUpper = IsUpper;
  c->IsDescending = IsDescending;
  c->OrderColumnIndex = OrderColumnIndex;
  c->Table = Table;
  c->SrcField = SrcField;
  c->FTableName = FTableName;
  c->FColumnName = FColumnName;
  c->FColumnAlias = FColumnAlias;
  c->FColumnQuoted = FColumnQuoted;
  c->FAliasQuoted = FAliasQuoted;
  return c;
}

}  // namespace ledgora::sql
