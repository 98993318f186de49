// The dataset's registry and members: navigation, editing, field properties, Fields,
// OldValues and TriggerField, the index members (IndexName, Find, FindExact, SetRangeStart,
// SetRangeEnd, SetRange) and Item by key or record number.
#include "uDataSetAutomation.h"

#include "SysUtils.h"
#include "nDataSet.h"
#include "nField.h"
#include "nIndexDataSet.h"
#include "BaseFiltSort.h"
#include "uAutoFieldObjects.h"
#include "uFiltSortAutomation.h"
#include "uException.h"

namespace ledgora {

namespace {

// ---- index members ----

TnIndexDataSet* Indexed(TnDataSet* D) { return dynamic_cast<TnIndexDataSet*>(D); }

void AddFourValues(TAutoMethod* M, std::vector<TAutoMethodArg>& Args) {
  (void)M;
  Args.push_back({u"Value1", varVariant, false});
  for (const char16_t* n : {u"Value2", u"Value3", u"Value4"}) Args.push_back({n, varVariant, true});
}

// The call's arguments in the script's order, each read with its own type.
HRESULT ReadAllArguments(TDispParams& Params, std::vector<Variant>& Values) {
  Values.assign(static_cast<size_t>(CallArgCount(Params)), Variant());
  for (size_t i = 0; i < Values.size(); ++i) {
    const Variant& given = Params.rgvarg[Params.rgvarg.size() - 1 - i].Deref();
    const HRESULT code = DispGetParam(Params, static_cast<Integer>(i), static_cast<TVarType>(given.VType() & varTypeMask), Values[i]);
    if (code < 0) return code;
  }
  return S_OK;
}

class TAutoIndexNameProperty : public TAutoStringProperty {
 public:
  explicit TAutoIndexNameProperty(TnIndexDataSet* Dataset)
      : TAutoStringProperty(u"IndexName", [Dataset] { return Dataset->GetIndexName(); },
                            [Dataset](const String& V) { Dataset->SetIndexName(V); }),
        FDataset(Dataset) {}
  String GetValuesText(const String&) const override {
    TIndexDefs& defs = FDataset->IndexDefs();
    if (defs.Count() == 0) return String();
    String out = u"<TABLE BORDER=0 CELLPADDING=2 CELLSPACING=0>\r\n"
                 u"<THEAD><TR><TH ALIGN=\"LEFT\"><SMALL>Value</SMALL></TH><TH ALIGN=\"LEFT\"><SMALL>Index Fields</SMALL>"
                 u"</TH></TR></THEAD><TBODY>\r\n";
    for (Integer i = 0; i < defs.Count(); ++i)
      out += u"<TR><TD><SMALL>" + defs.GetItem(i)->Name + u"</SMALL></TD><TD><SMALL>" + defs.GetItem(i)->Fields +
             u"</SMALL></TD></TR>\r\n";
    return out + u"</TBODY></TABLE>";
  }

 private:
  TnIndexDataSet* FDataset;
};

class TAutoFindFunction : public TAutoMethod {
 public:
  TAutoFindFunction(TDataSetAutomation* Owner, TnIndexDataSet* Dataset, bool Exact)
      : TAutoMethod(Exact ? u"FindExact" : u"Find", ataNormalOnly), FOwnerObject(Owner), FDataset(Dataset), FExact(Exact) {
    AddFourValues(this, FArgs);
    FReturnType = varBoolean;
  }
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override {
    const Integer n = CallArgCount(Params);
    if (n == 0) throw NoLogException(u"No parameters passed to method");
    if (FDataset->GetIndexName().empty()) throw NoLogException(u"No index selected");
    if (n > FDataset->GetIndexFieldCount()) {
      if (!FDataset->GetActive()) throw NoLogException(u"Table %s is not active", {FDataset->GetName()});
      throw NoLogException(u"Too many parameters passed to method (more than available indexed fields)");
    }
    std::vector<Variant> values;
    const HRESULT code = ReadAllArguments(Params, values);
    if (code < 0) return code;
    bool found = false;
    if (FDataset->GetActive()) {
      FOwnerObject->NavigationCheck();
      TFieldArray fields;
      for (Integer i = 0; i < n; ++i) fields.push_back(FDataset->GetIndexField(i));
      found = FDataset->LocateEx(fields, values, FExact ? TnLocateOptions{} : TnLocateOptions{nloNearestKey});
    }
    if (VarResult) *VarResult = Variant(found);
    return S_OK;
  }

 private:
  TDataSetAutomation* FOwnerObject;
  TnIndexDataSet* FDataset;
  bool FExact;
};

// SetRangeStart, SetRangeEnd (Start false) and SetRange (Full).
class TAutoSetRangeFunction : public TAutoMethod {
 public:
  TAutoSetRangeFunction(TDataSetAutomation* Owner, TnIndexDataSet* Dataset, const String& Name, bool Start, bool Full)
      : TAutoMethod(Name, ataNormalOnly), FOwnerObject(Owner), FDataset(Dataset), FStart(Start), FFull(Full) {
    AddFourValues(this, FArgs);
  }
  HRESULT Invoke(TDispParams& Params, Variant*) override {
    const Integer n = CallArgCount(Params);
    if (n == 0) throw NoLogException(u"No parameters passed to method");
    if (n > FDataset->GetIndexFieldCount())
      throw NoLogException(u"Too many parameters passed to method (more than available indexed fields)");
    std::vector<Variant> values;
    const HRESULT code = ReadAllArguments(Params, values);
    if (code < 0 || !FDataset->GetActive()) return code;
    FOwnerObject->NavigationCheck();
    // The start key waits in the automation object until SetRangeEnd applies both limits
    // through the dataset's own range call, which sets each key's values and field count.
    if (FFull) {
      FDataset->SetRange(values, values);
    } else if (FStart) {
      FOwnerObject->PendingRangeStart() = values;
    } else {
      FDataset->SetRange(FOwnerObject->PendingRangeStart(), values);
      FOwnerObject->PendingRangeStart().clear();
    }
    return S_OK;
  }

 private:
  TDataSetAutomation* FOwnerObject;
  TnIndexDataSet* FDataset;
  bool FStart;
  bool FFull;
};

// ---- Item ----

// One record of a dataset, by key text or record number. The watcher clears the dataset
// reference when the dataset goes.
class TnDatasetArrayItem : public TAutomatedObject {
 public:
  TnDatasetArrayItem(TnDataSet* Dataset, const String& Key, Integer RecNo, bool ReadOnlyFields)
      : FDataset(Dataset), FKey(Key), FRecNo(RecNo), FReadOnlyFields(ReadOnlyFields) {
    Assert(RecNo >= 0 || !Key.empty(), u"Invalid key in TnDatasetArrayItem.Create");
    if (FDataset) FWatch = std::make_unique<TComponentWatcher>(nullptr, &FWatched);
  }
  ~TnDatasetArrayItem() override { FWatch.reset(); }

  TnDataSet* Dataset() {
    if (!FWatched) throw NoLogException(u"Table object has been destroyed");
    return FDataset;
  }
  // Moves the dataset to this item's record; false for a key without a match.
  bool MoveTo(const String& KeyField) {
    TnDataSet* d = Dataset();
    if (FRecNo < 0) return d->Locate(KeyField, Variant(FKey), TLocateOptions());
    d->SetRecNo(FRecNo);
    return true;
  }
  const String& Key() const { return FKey; }

 protected:
  void CreateAutomationTypes(TAutoDispatch* D) override;

 private:
  TnDataSet* FDataset;
  TComponent* FWatched = FDataset;
  String FKey;
  Integer FRecNo;  // -1 for an item addressed by key
  bool FReadOnlyFields;
  std::unique_ptr<TComponentWatcher> FWatch;
};

class TnDatasetArrayItemField : public TAutoFieldProperty {
 public:
  TnDatasetArrayItemField(TField* Field, bool ForceReadOnly, TnDatasetArrayItem* Item, const String& KeyField)
      : TAutoFieldProperty(Field, ForceReadOnly), FArrayItem(Item), FKeyField(KeyField) {}
  Variant GetValue() override {
    TnDataSet* d = FArrayItem->Dataset();
    d->Resynchronise();
    if (!FArrayItem->MoveTo(FKeyField)) return Variant::Null();
    return TAutoFieldProperty::GetValue();
  }
  void SetValue(const Variant& Value) override {
    TnDataSet* d = FArrayItem->Dataset();
    const TBookmark mark = d->GetBookmark();
    struct TBack {
      TnDataSet* D;
      const TBookmark& M;
      ~TBack() {
        try {
          D->GotoBookmark(M);
        } catch (const Exception&) {  // the record may be gone; the write's outcome stands
        }
      }
    } back{d, mark};
    d->Resynchronise();
    if (!FArrayItem->MoveTo(FKeyField))
      throw NoLogException(u"Table object has no matching key value \"%s\"", {FArrayItem->Key()});
    if (!d->CanModify()) throw NoLogException(u"Table object is not editable");
    d->Edit();
    try {
      TAutoFieldProperty::SetValue(Value);
    } catch (...) {
      d->Cancel();
      throw;
    }
    d->Post();
  }

 private:
  TnDatasetArrayItem* FArrayItem;  // the object whose registry holds this descriptor
  String FKeyField;
};

void TnDatasetArrayItem::CreateAutomationTypes(TAutoDispatch* D) {
  // Unlike other automated objects a record registers no inherited members.
  if (!FDataset) return;
  const String key = TDataSetAutomation::Of(FDataset)->GetAutomationArrayFieldName();
  for (TField* f : FDataset->Fields()) {
    auto* n = dynamic_cast<TnField*>(f);
    if (n && n->GetUnViewable()) continue;
    D->AddAutoType(new TnDatasetArrayItemField(f, FReadOnlyFields, this, key));
  }
}

class TnDatasetArrayAccess : public TAutoMethod {
 public:
  explicit TnDatasetArrayAccess(TnDataSet* Dataset) : TAutoMethod(u"Item", ataNormalOnly), FDataset(Dataset) {
    AddArg(u"Index", varOleStr);
    FReturnType = varDispatch;
    SetDispID(DISPID_VALUE);
  }
  String ParamListText() const override { return u"[Number|String]: " + TAutoDispatch::TypeString(FReturnType); }
  TAutoDispatch* GetAutoDispatch() override {
    if (!FDocItem) FDocItem = std::make_shared<TnDatasetArrayItem>(nullptr, String(), 0, false);
    return FDocItem->GetAutoDispatch();
  }
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override {
    TDataSetAutomation* a = TDataSetAutomation::Of(FDataset);
    const bool readOnly = a->GetAutomationFlags().Contains(amReadOnlyFields);
    std::shared_ptr<TnDatasetArrayItem> item;
    Variant arg;
    if (!Params.rgvarg.empty() && VarIsStr(Params.rgvarg.back().Deref())) {
      const HRESULT code = DispGetParam(Params, 0, varOleStr, arg);
      if (code < 0) return code;
      FDataset->Resynchronise();
      if (!FDataset->Locate(a->GetAutomationArrayFieldName(), arg, TLocateOptions())) return E_INVALIDARG;
      item = std::make_shared<TnDatasetArrayItem>(FDataset, VarToStr(arg), -1, readOnly);
    } else {
      const HRESULT code = DispGetParam(Params, 0, varInteger, arg);
      if (code < 0) return code;
      FDataset->Resynchronise();
      const Integer n = arg.AsInteger();
      if (n < 1 || n > FDataset->GetRecordCount()) return static_cast<HRESULT>(0x8002000Bu);  // DISP_E_BADINDEX
      item = std::make_shared<TnDatasetArrayItem>(FDataset, String(), n, readOnly);
    }
    item->GetAutoDispatch()->SetParent(GetOwner());
    if (VarResult) *VarResult = item->AsVariant();
    return S_OK;
  }

 private:
  TnDataSet* FDataset;
  std::shared_ptr<TnDatasetArrayItem> FDocItem;
};

constexpr const char16_t* AutomationName = u"__ScriptAutomation";

}  // namespace

// ---- TDataSetAutomation ----

TDataSetAutomation::TDataSetAutomation(TnDataSet* DataSet) : TAutomatedComponent(DataSet), FDataSet(DataSet) {
  SetName(AutomationName);
}

TDataSetAutomation::~TDataSetAutomation() = default;

TDataSetAutomation* TDataSetAutomation::Of(TnDataSet* DataSet) {
  for (int i = 0; i < DataSet->GetComponentCount(); ++i)
    if (auto* a = dynamic_cast<TDataSetAutomation*>(DataSet->GetComponent(i))) return a;
  return new TDataSetAutomation(DataSet);
}

Variant TDataSetAutomation::ScriptObject(TnDataSet* DataSet) { return TComponentProxy::Create(Of(DataSet)); }

bool TDataSetAutomation::HasAutoDispatch() { return AutoDispatchBuilt(); }

HRESULT TDataSetAutomation::Invoke(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult,
                                   TExcepInfo* ExcepInfo) {
  try {
    FDataSet->Resynchronise();
  } catch (const Exception& e) {
    if (ExcepInfo) {
      ExcepInfo->bstrSource = u"Ledgora";
      ExcepInfo->bstrDescription = e.Message();
      ExcepInfo->scode = DISP_E_EXCEPTION;
    }
    return DISP_E_EXCEPTION;
  }
  return TAutomatedComponent::Invoke(DispID, Flags, Params, VarResult, ExcepInfo);
}

void TDataSetAutomation::InvokeLedgora(Integer DispID, Word Flags, TDispParams& Params, Variant* VarResult) {
  FDataSet->Resynchronise();
  TAutomatedComponent::InvokeLedgora(DispID, Flags, Params, VarResult);
}

TOldValuesObject* TDataSetAutomation::OldValues(bool AutoPostingDataset, TAutoDispatch* Parent) {
  if (!FOldValues) {
    FOldValues = new TOldValuesObject(FDataSet, AutoPostingDataset);
    FOldValues->GetAutoDispatch()->SetParent(Parent);
  }
  return FOldValues;
}

void TDataSetAutomation::NavigationCheck() {
  if (!FDataSet->GetActive() || FDataSet->GetState() == dsBrowse) return;
  if (FAutomationFlags.Contains(amAutoSave)) FDataSet->CheckBrowseMode();
  else throw NoLogException(u"Cannot navigate with changes made to %s", {FDataSet->GetRecordName()});
}

void TDataSetAutomation::CreateAutomationTypes(TAutoDispatch* D) {
  D->SetAutoTypeModesAvailable(ataBoth);
  if (!FAutomationFlags.Contains(amMaster)) TAutomatedComponent::CreateAutomationTypes(D);
  TnDataSet* ds = FDataSet;
  if (FAutomationFlags.Contains(amNavigatable)) {
    const auto move = [this, ds](void (TDataSet::*Op)()) {
      return [this, ds, Op] {
        if (!ds->GetActive()) return;
        NavigationCheck();
        (ds->*Op)();
      };
    };
    D->AddAutoType(new TAutoObjectMethod(u"First", move(&TDataSet::First)));
    D->AddAutoType(new TAutoObjectMethod(u"Last", move(&TDataSet::Last)));
    D->AddAutoType(new TAutoObjectMethod(u"Next", move(&TDataSet::Next)));
    D->AddAutoType(new TAutoObjectMethod(u"Prev", move(&TDataSet::Prior)));
    D->AddAutoType(new TAutoObjectFunction(u"BOF", [ds] { return ds->Bof(); }));
    D->AddAutoType(new TAutoObjectFunction(u"EOF", [ds] { return ds->Eof(); }));
    D->AddAutoType(new TAutoIntegerProperty(u"RecNo", [ds] { return ds->GetRecNo(); }, [ds](Integer V) { ds->SetRecNo(V); }));
    D->AddAutoType(new TAutoIntegerProperty(u"RecordCount", [ds] { return ds->GetRecordCount(); }, nullptr));
    // Deferring the refresh to the end of a post-lines event waits for the event runner; until
    // then the post-line model refreshes at once like the normal one.
    D->AddAutoType(new TAutoObjectMethod(u"Refresh", [ds] { ds->Refresh(); }, ataBoth));
  }
  if (FAutomationFlags.Contains(amEditable)) {
    D->AddAutoType(new TAutoObjectMethod(u"Edit", [ds] { ds->Edit(); }));
    D->AddAutoType(new TAutoObjectFunction(u"Editing", [ds] { return ds->GetState() == dsEdit || ds->GetState() == dsInsert; }));
    D->AddAutoType(new TAutoObjectMethod(u"Save", [ds] { ds->Post(); }));
    D->AddAutoType(new TAutoObjectMethod(u"Cancel", [ds] { ds->Cancel(); }));
  }
  if (FAutomationFlags.Contains(amInsertable)) {
    D->AddAutoType(new TAutoObjectMethod(u"Insert", [ds] { ds->Insert(); }));
    D->AddAutoType(new TAutoObjectMethod(u"Append", [ds] { ds->Append(); }));
    D->AddAutoType(new TAutoObjectMethod(u"Delete", [ds] { ds->Delete(); }));
  }
  if (FAutomationFlags.Contains(amFields)) {
    for (TField* f : ds->Fields()) {
      auto* n = dynamic_cast<TnField*>(f);
      if (!n) throw EInvalidCast(u"Invalid class typecast");
      if (n->GetUnViewable()) continue;
      try {
        D->AddAutoType(new TAutoFieldProperty(f, FAutomationFlags.Contains(amReadOnlyFields)));
      } catch (const Exception&) {  // a name taken already, or a type scripts cannot read: skipped
      }
    }
    if (!D->AutoTypeExists(u"GetFieldDomain"))
      D->AddAutoType(new TAutoObjectStringParamStringRetMethod(
          u"GetFieldDomain", [ds](const String& Name) { return dynamic_cast<TnField*>(ds->FieldByName(Name))->GetDomainName(); },
          u"FieldName"));
  }
  if (FAutomationFlags.Contains(amFieldsProperty)) D->AddAutoType(new TAutoFieldsMethod(ds));
  if (FAutomationFlags.Contains(amOldValues)) {
    D->AddAutoType(new TAutoOldValuesMethod(ds, true));
    D->AddAutoType(new TAutoTriggerFieldMethod(ds));
  }
  if (FAutomationFlags.Contains(amArrayAccess)) {
    if (FAutomationArrayFieldName.empty()) {
      const String name = ds->GetOwner() ? ds->GetOwner()->GetName() + u"." + ds->GetName() : ds->GetName();
      throw Exception(name + u" has amArrayAccess specified with no AutomationArrayFieldName defined");
    }
    D->AddAutoType(new TnDatasetArrayAccess(ds));
  }
  if (TnIndexDataSet* ix = Indexed(ds)) {
    if (FAutomationFlags.Contains(amFilterable)) {
      // The indexed dataset's filter and sort object, made on first need and owned by it.
      TBaseFiltSort* filter = nullptr;
      for (int i = 0; i < ix->GetComponentCount() && !filter; ++i) filter = dynamic_cast<TBaseFiltSort*>(ix->GetComponent(i));
      if (!filter) {
        filter = new TBaseFiltSort(ix);
        filter->SetDataSet(ix);
      }
      D->AddAutoType(new TAutoFilterMethod(u"FilterSort", filter, false));
    }
    if (FAutomationFlags.Contains(amIndexable)) {
      D->AddAutoType(new TAutoIndexNameProperty(ix));
      D->AddAutoType(new TAutoFindFunction(this, ix, true));
      D->AddAutoType(new TAutoFindFunction(this, ix, false));
      D->AddAutoType(new TAutoSetRangeFunction(this, ix, u"SetRangeStart", true, false));
      D->AddAutoType(new TAutoSetRangeFunction(this, ix, u"SetRangeEnd", false, false));
      D->AddAutoType(new TAutoSetRangeFunction(this, ix, u"SetRange", true, true));
      D->AddAutoType(new TAutoObjectMethod(u"CancelRange", [ix] {
        if (ix->GetActive()) ix->CancelRange();
      }));
    }
    if (FAutomationFlags.Contains(amNavigatable))
      D->AddAutoType(new TAutoIntegerProperty(u"RecordMax", [ix] { return ix->RecordMax(); }, nullptr));
  }
  if (OnCreateAutomationTypes) OnCreateAutomationTypes(D);
}

}  // namespace ledgora

namespace ledgora {

namespace {

// Letters, digits and "_" remain; whatever stands before the first letter or "_" goes.
String RecordNameIdentifier(const String& Name) {
  String out;
  for (char16_t c : Name) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    const bool digit = c >= u'0' && c <= u'9';
    if (letter || (digit && !out.empty())) out += c;
  }
  return out;
}

}  // namespace

TAutoDataset::TAutoDataset(TnDataSet* Dataset)
    : TAutoDataset(Dataset, RecordNameIdentifier((Assert(Dataset && !Dataset->GetRecordName().empty()),
                                                  Dataset->GetRecordName()))) {}

TAutoDataset::TAutoDataset(TnDataSet* Dataset, const String& Name) : TAutoMethod(Name, ataBoth), FDataset(Dataset) {
  Assert(Dataset && Dataset->GetActive(), u"The dataset of a dataset member must be open");
  FReturnType = varDispatch;
}

TAutoDispatch* TAutoDataset::GetAutoDispatch() {
  TAutoDispatch* d = TDataSetAutomation::Of(FDataset)->GetAutoDispatch();
  d->SetParent(GetOwner());
  return d;
}

HRESULT TAutoDataset::Invoke(TDispParams& Params, Variant* VarResult) {
  if (CallArgCount(Params) > 0) return DISP_E_BADPARAMCOUNT;
  if (!VarResult) return S_OK;
  GetAutoDispatch();
  *VarResult = TDataSetAutomation::ScriptObject(FDataset);
  return S_OK;
}

TAutoDelayedDataset::TAutoDelayedDataset(TnDataSet* Dataset, const String& Name, String* Code)
    : TAutoDataset(Dataset, Name), FCode(Code) {
  Assert(Code != nullptr, u"A delayed dataset member needs a code variable");
}

HRESULT TAutoDelayedDataset::Invoke(TDispParams& Params, Variant* VarResult) {
  if (!FCode->empty()) {
    auto* keyField = reinterpret_cast<TField*>(FDataset->GetTag());
    Assert(keyField != nullptr, u"A delayed dataset needs its key field in its Tag");
    // Empty the variable only once the record is found: a failed search is tried again.
    FDataset->CheckLocate(keyField->GetFieldName(), TKeyValues{Variant(*FCode)});
    FCode->clear();
  }
  return TAutoDataset::Invoke(Params, VarResult);
}

TAutoObjectCustomisationMethod::TAutoObjectCustomisationMethod(const String& Name, TLoadCustomisationMethod Method,
                                                               bool UserCodeOptional)
    : TAutoMethod(Name, ataBoth), FMethod(std::move(Method)) {
  Assert(static_cast<bool>(FMethod));
  AddArg(u"UserCode", varString, UserCodeOptional);
  AddArg(u"Index", varInteger, true);
}

HRESULT TAutoObjectCustomisationMethod::Invoke(TDispParams& Params, Variant*) {
  Variant user{String()}, index{0};
  HRESULT code = S_OK;
  if (CallArgCount(Params) > 0 || !FArgs[0].Optional) code = DispGetParam(Params, 0, varOleStr, user);
  if (code >= 0 && CallArgCount(Params) > 1) code = DispGetParam(Params, 1, varInteger, index);
  if (code < 0) return code;
  FMethod(VarToStr(user), index.AsInteger());
  return S_OK;
}

TAutoMethod* NewLoadCustomisationMethod(TLoadCustomisationMethod Method) {
  return new TAutoObjectCustomisationMethod(u"LoadCustomisation", std::move(Method), false);
}

TAutoMethod* NewSaveCustomisationMethod(TLoadCustomisationMethod Method) {
  return new TAutoObjectCustomisationMethod(u"SaveCustomisation", std::move(Method), true);
}

TAutoMethod* NewLoadCustomisationJSONMethod(TLoadCustomisationJSONMethod Method) {
  Assert(static_cast<bool>(Method));
  auto* m = new TAutoObjectStringMethod(u"LoadCustomisationJSON", std::move(Method), u"Filename");
  return m;
}

}  // namespace ledgora
