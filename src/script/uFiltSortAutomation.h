// The script side of a filter and sort object: "Sort", "SortJSON", "Filter", "FilterJSON",
// "Edit" and, when customisable, "LoadCustomisation", kept in a component that the object owns.
// A script change applies the object at once when its dataset is open: through its
// OnAutoApply when set, else as the indexed dataset's user filter.
#pragma once

#include <functional>
#include <vector>

#include "uAutomatedObject.h"

namespace ledgora {

class TBaseFiltSort;

class TFiltSortAutomation : public TAutomatedComponent {
 public:
  static TFiltSortAutomation* Of(TBaseFiltSort* FiltSort);
  explicit TFiltSortAutomation(TBaseFiltSort* FiltSort);

  bool GetCustomisable() const { return FCustomisable; }
  void SetCustomisable(bool Value) { FCustomisable = Value; }
  bool GetAutoDelayApply() const { return FAutoDelayApply; }
  void SetAutoDelayApply(bool Value) { FAutoDelayApply = Value; }
  std::function<void(const String& User, Integer Index)> OnDoCustomise;

  // Applies a script change (see the top of this file), then tells the object it changed.
  void AutoApply();
  // The editor; an internal error when no editor is installed (the worker has none).
  bool Edit(const std::vector<String>& Params);

 protected:
  void CreateAutomationTypes(TAutoDispatch* AutoDispatch) override;

 private:
  TBaseFiltSort* FFiltSort;  // the owner
  bool FCustomisable = false;
  bool FAutoDelayApply = false;
};

// The filter and sort editor of the user-interface layer; empty in the worker.
using TFiltSortEditor = std::function<bool(TBaseFiltSort* FiltSort, const std::vector<String>& Params)>;
TFiltSortEditor& FiltSortEditor();

// A filter and sort object as a member of another object.
class TAutoFilterMethod : public TAutoMethod {
 public:
  TAutoFilterMethod(const String& Name, TBaseFiltSort* Filter, bool Customisable);
  HRESULT Invoke(TDispParams& Params, Variant* VarResult) override;
  TAutoDispatch* GetAutoDispatch() override;

 private:
  TBaseFiltSort* FFilter;
};

}  // namespace ledgora
