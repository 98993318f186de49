// Script members of filter and sort objects.
#include "uFiltSortAutomation.h"

#include "BaseFiltSort.h"
#include "nDataSet.h"
#include "nIndexDataSet.h"
#include "uAutoProperty.h"
#include "uDataSetAutomation.h"
#include "uException.h"

namespace ledgora {

TFiltSortEditor& FiltSortEditor() {
  static TFiltSortEditor editor;
  return editor;
}

TFiltSortAutomation::TFiltSortAutomation(TBaseFiltSort* FiltSort) : TAutomatedComponent(FiltSort), FFiltSort(FiltSort) {}

TFiltSortAutomation* TFiltSortAutomation::Of(TBaseFiltSort* FiltSort) {
  for (int i = 0; i < FiltSort->GetComponentCount(); ++i)
    if (auto* a = dynamic_cast<TFiltSortAutomation*>(FiltSort->GetComponent(i))) return a;
  return new TFiltSortAutomation(FiltSort);
}

void TFiltSortAutomation::AutoApply() {
  TnDataSet* ds = FFiltSort->GetDataSet();
  if (ds && ds->GetActive()) {
    if (!FAutoDelayApply) {
      if (FFiltSort->OnAutoApply) {
        FFiltSort->OnAutoApply(FFiltSort);
      } else if (auto* ix = dynamic_cast<TnIndexDataSet*>(ds)) {
        ix->SetUserFilter(FFiltSort->GetFilter());
        ix->SetFiltered(!FFiltSort->GetFilter().empty());
      }
    } else if (FFiltSort->OnApply) {
      FFiltSort->OnApply(FFiltSort);
    }
  }
  if (FFiltSort->OnFilterSortChange) FFiltSort->OnFilterSortChange(FFiltSort);
}

bool TFiltSortAutomation::Edit(const std::vector<String>& Params) {
  Assert(static_cast<bool>(FiltSortEditor()), u"No filter and sort editor is available");
  return FiltSortEditor()(FFiltSort, Params);
}

namespace {

class TAutoFilterEditMethod : public TAutoMethod {
 public:
  explicit TAutoFilterEditMethod(TFiltSortAutomation* Owner) : TAutoMethod(u"Edit", ataNormalOnly), FOwnerObject(Owner) {
    AddArg(u"FieldName", varOleStr);
    AddArg(u"Operator", varOleStr);
    AddArg(u"Value", varOleStr);
    FReturnType = varBoolean;
  }
  String ParamListText() const override { return u"[FieldName: String, Operator: String, Criteria: String]*"; }
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override {
    std::vector<String> params;
    for (Integer i = 0; i < CallArgCount(Params); ++i) {
      Variant v;
      const HRESULT code = DispGetParam(Params, i, varOleStr, v);
      if (code < 0) return code;
      params.push_back(VarToStr(v));
    }
    const bool accepted = FOwnerObject->Edit(params);
    if (accepted) FOwnerObject->AutoApply();
    if (VarResult) *VarResult = Variant(accepted);
    return S_OK;
  }

 private:
  TFiltSortAutomation* FOwnerObject;
};

}  // namespace

void TFiltSortAutomation::CreateAutomationTypes(TAutoDispatch* D) {
  TAutomatedComponent::CreateAutomationTypes(D);
  TBaseFiltSort* f = FFiltSort;
  const auto changed = [this](auto Set) {
    return [this, Set](const String& V) {
      Set(V);
      AutoApply();
    };
  };
  D->AddAutoType(new TAutoStringProperty(u"Sort", [f] { return f->GetAutoSort(); },
                                         changed([f](const String& V) { f->SetSort(V); })));
  D->AddAutoType(new TAutoStringProperty(u"SortJSON", [f] { return f->GetAutoSortJson(); },
                                         changed([f](const String& V) { f->SetSortJson(V); })));
  D->AddAutoType(new TAutoStringProperty(u"Filter", [f] { return f->GetFilter(); },
                                         changed([f](const String& V) { f->SetAdvancedFilter(V); })));
  D->AddAutoType(new TAutoStringProperty(u"FilterJSON", [f] { return f->GetFilterJson(); },
                                         changed([f](const String& V) { f->SetFilterJson(V); })));
  D->AddAutoType(new TAutoFilterEditMethod(this));
  if (FCustomisable)
    D->AddUndocAutoType(NewLoadCustomisationMethod([this](const String& User, Integer Index) {
      if (Index != 0 && Index != 1)
        throw NoLogException(u"Invalid value for parameter \"Index\". Valid values are either 0 or 1.");
      if (OnDoCustomise) OnDoCustomise(User, Index);
    }));
}

TAutoFilterMethod::TAutoFilterMethod(const String& Name, TBaseFiltSort* Filter, bool Customisable)
    : TAutoMethod(Name, ataBoth), FFilter(Filter) {
  Assert(Filter != nullptr);
  FReturnType = varDispatch;
  TFiltSortAutomation::Of(Filter)->SetCustomisable(Customisable);
}

TAutoDispatch* TAutoFilterMethod::GetAutoDispatch() {
  TAutoDispatch* d = TFiltSortAutomation::Of(FFilter)->GetAutoDispatch();
  d->SetParent(GetOwner());
  return d;
}

HRESULT TAutoFilterMethod::Invoke(TDispParams& Params, Variant* VarResult) {
  if (CallArgCount(Params) > 0) return DISP_E_BADPARAMCOUNT;
  if (!VarResult) return S_OK;
  GetAutoDispatch();
  *VarResult = TComponentProxy::Create(TFiltSortAutomation::Of(FFilter));
  return S_OK;
}

}  // namespace ledgora
