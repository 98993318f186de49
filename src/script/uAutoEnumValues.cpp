// The allowed values of enumeration-bound properties, as the script documentation lists
// them: "A (First), B (Second)", control codes as "Chr(9) (Tab)".
#include "uAutoFieldProperty.h"

#include "DomainFields.h"
#include "SysUtils.h"
#include "uEnumCache.h"

namespace ledgora {
namespace {

// Walks the cached codes of EnumType narrowed by FilterText; code #0 is the type's "none"
// entry, left out unless KeepCodeZero.
String EnumCodesText(const String& EnumType, const String& FilterText, bool KeepCodeZero) {
  String result;
  struct TCancelRange {
    ~TCancelRange() { ClearEnumCacheRange(); }
  } cancel;
  SetEnumCacheRange(EnumType, FilterText);
  TnIndexDataSet* cache = SharedEnumCacheTable();
  TField* codeField = cache->FieldByName(EnumCodeValueFieldName);
  TField* nameField = cache->FieldByName(EnumCodeNameFieldName);
  for (cache->First(); !cache->Eof(); cache->Next()) {
    const String code = codeField->GetAsString();
    const char16_t c = code.empty() ? u'\0' : code[0];
    if (c == u'\0' && !KeepCodeZero) continue;
    if (!result.empty()) result += u", ";
    if (c < 32) result += u"Chr(" + IntToStr(static_cast<int>(c)) + u")";
    else result += c;
    result += u" (" + nameField->GetAsString() + u")";
  }
  return result;
}

}  // namespace

String TAutoProperty::EnumValuesText(const String& FullFormName, TField* Field) {
  auto* e = dynamic_cast<TnEnumField*>(Field);
  if (!e) return String();
  const String type = e->GetEnumType();
  // The rule forms are the only places where the "not set" code of the rule parts is offered.
  const bool rulePart = type == u"SPWho" || type == u"SPWhat" || type == u"SPWhere";
  const bool ruleForm = FullFormName == u"SPSelectRuleForm" || FullFormName == u"SPRuleListReport";
  return EnumCodesText(type, rulePart && !ruleForm ? String(u"CodeValue <> \"N\"") : String(), false);
}

String TAutoStringEnumProperty::GetValuesText(const String&) const { return EnumCodesText(FEnum, String(), true); }

String TAutoBaseFieldProperty::GetValuesText(const String& FullFormName) const {
  return EnumValuesText(FullFormName, FField);
}

}  // namespace ledgora
