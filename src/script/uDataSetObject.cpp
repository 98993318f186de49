// The dataset as a script object.
#include "uDataSetObject.h"

#include "uAutoFieldProperty.h"

#include "SysUtils.h"
#include "VarForEx.h"
#include "ZvServices.h"
#include "nDataSet.h"
#include "nField.h"
#include "nFloatFields.h"
#include "nIndexDataSet.h"
#include "nNumericFields.h"
#include "nStringFields.h"
#include "DomainFields.h"

namespace ledgora {

TDataSetObject::TDataSetObject() = default;
TDataSetObject::~TDataSetObject() = default;

std::shared_ptr<TDataSetObject> TDataSetObject::CreateInstance() const { return std::make_shared<TDataSetObject>(); }

std::shared_ptr<TDataSetObject> TDataSetObject::CreateExpObject(TDataSet* DataSet, const String& Name, bool Available) {
  static const TDataSetObject prototype;
  std::shared_ptr<TDataSetObject> o = prototype.CreateInstance();
  o->FDataSet = DataSet;
  o->FName = Name;
  o->FAvailable = Available;
  return o;
}

const std::vector<TPublishedProperty>& TDataSetObject::PublishedProperties() const {
  static const std::vector<TPublishedProperty> props = [] {
    const auto self = [](TRTTIInterfacedObject* O) { return static_cast<TDataSetObject*>(O); };
    std::vector<TPublishedProperty> p(4);
    p[0].Name = u"IsEmpty";
    p[0].Kind = pkBoolean;
    p[0].Get = [self](TRTTIInterfacedObject* O) { return Variant(self(O)->GetIsEmpty()); };
    p[1].Name = u"RecNo";
    p[1].Kind = pkInteger;
    p[1].Get = [self](TRTTIInterfacedObject* O) { return Variant(self(O)->GetRecNo()); };
    p[2].Name = u"RecordCount";
    p[2].Kind = pkInteger;
    p[2].Get = [self](TRTTIInterfacedObject* O) { return Variant(self(O)->GetRecordCount()); };
    p[3].Name = u"RecordMax";
    p[3].Kind = pkInteger;
    p[3].Get = [self](TRTTIInterfacedObject* O) { return Variant(self(O)->GetRecordMax()); };
    return p;
  }();
  return props;
}

bool TDataSetObject::GetIsEmpty() const { return !FDataSet || !FDataSet->GetActive() || FDataSet->IsEmpty(); }
Integer TDataSetObject::GetRecNo() const { return FAvailable && FDataSet ? FDataSet->GetRecNo() : 0; }
Integer TDataSetObject::GetRecordCount() const { return FAvailable && FDataSet ? FDataSet->GetRecordCount() : 0; }
Integer TDataSetObject::GetRecordMax() const {
  if (!FAvailable || !FDataSet) return 0;
  if (auto* i = dynamic_cast<TnIndexDataSet*>(FDataSet)) return i->RecordMax();
  return FDataSet->GetRecordCount();
}

void TDataSetObject::Resynchronise() {
  if (auto* n = dynamic_cast<TnDataSet*>(FDataSet); n && FAvailable) n->Resynchronise();
}

void TDataSetObject::AddText(const String& aTextName, TField* aCodeField, TDataSet* aTextDataset,
                             const String& aLineFieldName) {
  TTextInfo t;
  t.FTextName = aTextName;
  t.FCodeField = aCodeField;
  t.FTextDataset = aTextDataset;
  t.FTextField = aTextDataset->FieldByName(aLineFieldName.empty() ? String(u"Description") : aLineFieldName);
  t.FBreakField = aTextDataset->FieldByName(u"LineBreak");
  FTexts.push_back(std::move(t));
}

void TDataSetObject::OpenTextDatasetForProperty(const String& aName) {
  for (TTextInfo& t : FTexts)
    if (SameText(t.FTextName, aName)) {
      t.FTextDataset->Open();
      return;
    }
}

TField* TDataSetObject::FindMemberField(const String& Name, bool& Text) const {
  Text = Name.size() > 5 && Name.compare(Name.size() - 5, 5, u"_Text") == 0;
  if (!FDataSet) return nullptr;
  TField* f = FDataSet->FindField(Text ? Name.substr(0, Name.size() - 5) : Name);
  if (auto* n = dynamic_cast<TnField*>(f); n && n->GetUnViewable()) return nullptr;
  return f;
}

void TDataSetObject::EnumMembers(const TEnumMembersCallback& Callback) {
  TRTTIInterfacedObject::EnumMembers(Callback);
  if (FDataSet) {
    for (TField* f : FDataSet->Fields()) {
      auto* n = dynamic_cast<TnField*>(f);
      if (n && n->GetUnViewable()) continue;
      Callback(this, f->GetFieldName());
      // An enumeration field also offers its display text.
      if (dynamic_cast<TnEnumField*>(f)) Callback(this, f->GetFieldName() + u"_Text");
    }
  }
  for (const TTextInfo& t : FTexts) Callback(this, t.FTextName);
}

String TDataSetObject::ReadText(TTextInfo& Info) {
  const String code = Info.FCodeField->GetAsString();
  if (code == Info.FCode) return Info.FText;
  Info.FCode = code;
  Info.FText.clear();
  auto* texts = dynamic_cast<TnIndexDataSet*>(Info.FTextDataset);
  if (!texts) return Info.FText;
  struct TCancel {
    TnIndexDataSet* D;
    ~TCancel() { D->CancelRange(); }
  } cancel{texts};
  texts->SetRange(TKeyValues{Variant(code)});
  bool breakAfter = false;
  bool first = true;
  for (texts->First(); !texts->Eof(); texts->Next()) {
    if (!first) Info.FText += breakAfter ? u"\r\n" : u" ";
    Info.FText += Info.FTextField->GetAsString();
    breakAfter = Info.FBreakField->GetAsBoolean();
    first = false;
  }
  return Info.FText;
}

Variant TDataSetObject::GetMemberValue(const String& Name, const TSourcePos& Pos) {
  for (TTextInfo& t : FTexts)
    if (SameText(t.FTextName, Name)) return Variant(ReadText(t));
  Variant v;
  if (GetPropertyValue(Name, Pos, v)) return v;
  if (!FAvailable) return Variant::Null();
  if (FDataSet && FDataSet->GetActive()) return GetFieldValue(Name, Pos);
  ReportLanguageErrorFmt(u"Internal Error: %s not active", {FName}, Pos);
}

TExpressionType TDataSetObject::GetMemberType(const String& Name, const TSourcePos& Pos) {
  for (const TTextInfo& t : FTexts)
    if (SameText(t.FTextName, Name)) return etString;
  TExpressionType type;
  if (GetPropertyType(Name, Pos, type)) return type;
  if (!FAvailable) return etDynamic;
  bool text = false;
  TField* f = FindMemberField(Name, text);
  if (!f) ReportLanguageErrorFmt(u"%s does not have property %s", {FName, Name}, Pos);
  switch (f->GetDataType()) {
    case ftString: case ftFixedChar: case ftWideString: return etString;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftShortint: case ftByte:
    case ftFloat: case ftCurrency: case ftBCD:
      return etNumber;
    case ftBoolean: return etBoolean;
    case ftDate: case ftTime: case ftDateTime: return etDate;
    default: return etDynamic;
  }
}

void TDataSetObject::SetMemberValue(const String&, const Variant&, const TSourcePos& Pos) {
  ReportLanguageErrorFmt(u"Value cannot be assigned to in %s", {FName}, Pos);
}

Variant TDataSetObject::GetFieldValue(const String& Name, const TSourcePos& Pos) {
  bool text = false;
  TField* f = FindMemberField(Name, text);
  if (!f) ReportLanguageErrorFmt(u"%s does not have property %s", {FName, Name}, Pos);
  switch (f->GetDataType()) {
    case ftString: case ftFixedChar: case ftWideString: return Variant(text ? f->GetDisplayText() : f->GetAsString());
    case ftSmallint: return Variant(static_cast<SmallInt>(f->GetAsInteger()));
    case ftInteger: case ftAutoInc: return Variant(f->GetAsInteger());
    case ftWord: return Variant(static_cast<Word>(f->GetAsInteger()));
    case ftBoolean: return Variant(f->GetAsBoolean());
    case ftFloat: case ftCurrency: case ftBCD: return FloatFieldScriptValue(f);
    case ftDate: case ftTime: case ftDateTime: return Variant::FromDate(f->GetAsDateTime());
    case ftLargeint:
      if (dynamic_cast<TnLargeintField*>(f)) return Variant(static_cast<long long>(f->GetAsLargeInt()));
      return Variant(f->GetAsInteger());
    case ftVariant: return f->GetAsVariant();
    case ftShortint: return Variant(static_cast<ShortInt>(f->GetAsInteger()));
    case ftByte: return Variant(static_cast<Byte>(f->GetAsInteger()));
    default: Assert(false, u"Unsupported field datatype in TDataSetObject.GetProperty"); return Variant();
  }
}

IInterfacePtr CreateDataSetObject(const String& Name, TDataSet* DataSet) {
  return TDataSetObject::CreateExpObject(DataSet, Name);
}

bool MatchDataSetObject(const String& Name, const String& WantedName, TDataSet* DataSet, Variant& Value) {
  if (!SameText(Name, WantedName)) return true;
  Value = Variant::FromInterface(CreateDataSetObject(Name, DataSet));
  return false;
}

}  // namespace ledgora
