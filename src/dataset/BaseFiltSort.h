// Filter and sort objects: how a user wants a dataset narrowed and ordered, apart from the
// dataset's own filter and index. A TBaseFiltSort holds either filter items (field,
// operator, criteria) or one free-form advanced filter, never both in force, and four sort
// lists (group, pre-, main and post sorts, in the order they make the sort). It turns its
// items into a filter-language condition, describes itself in readable text for report
// headings, and converts to and from JSON (scripts, the web interface) and stream lines.
//
// BaseFiltSort.cpp holds the lists and readable/stream forms; BaseFiltSort_Json.cpp the
// JSON forms; BaseFiltSort_Filter.cpp the criteria reader and the conditions.
#pragma once

#include <functional>
#include <vector>

#include "Component.h"
#include "DB.h"
#include "Types.h"

namespace ledgora {

class TnDataSet;
class TStream;

enum TFiltOp {
  foNoOp, foEqual, foLiteralEqual, foLess, foLessEqual, foGreat, foGreatEqual, foNotEqual, foNotEqualM,
  foLiteralNotEqual, foPlusMinus, foInside, foOutside, foContain, foNotContain
};

// The text users type for an operator ("", "=", "==", "<", ... "#*").
String FiltOpText(TFiltOp Op);
// The operator whose text equals Text without trailing blanks (case-sensitive); foNoOp when
// none does.
TFiltOp FiltOpFromText(StringView Text);

struct TFiltItem {
  String FieldName;
  TFiltOp FiltOp = foNoOp;
  String Criteria;
  // "FieldName Op Criteria" as a heading shows it.
  String AsText() const;
};

struct TSortItem {
  String FieldName;
  bool Descending = false;
};

class TSortItems {
 public:
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TSortItem& operator[](Integer Index) { return FItems.at(static_cast<size_t>(Index)); }
  const TSortItem& operator[](Integer Index) const { return FItems.at(static_cast<size_t>(Index)); }
  const std::vector<TSortItem>& Items() const { return FItems; }
  TSortItem& Add(const String& FieldName, bool Descending = false);
  void Clear() { FItems.clear(); }
  bool Empty() const { return FItems.empty(); }
  // Position of the first item named Name (any case); -1 when none.
  Integer IndexOf(StringView Name) const;
  // One ascending item per name of the ";"-list (blanks dropped, empty names skipped).
  void SetSortFields(StringView Value);
  // Marks the named items descending; a name that is no item raises "Field '%s' not found"
  // (items before it stay marked).
  void SetSortDescFields(StringView Value);
  // From a sort text with "+" and "-" direction switches.
  void SetSort(StringView Value);

 private:
  std::vector<TSortItem> FItems;
};

class TBaseFiltSort;
using TFiltSortEvent = std::function<void(TBaseFiltSort* Sender)>;

class TBaseFiltSort : public TComponent {
 public:
  explicit TBaseFiltSort(TComponent* AOwner);
  ~TBaseFiltSort() override;

  // Copies selection, filters and the four sort lists of another object.
  void Assign(const TBaseFiltSort& Source);

  TnDataSet* GetDataSet() const { return FDataSet; }
  virtual void SetDataSet(TnDataSet* Value);

  // ---- filter ----
  bool GetAnySelection() const { return FAnySelection; }
  void SetAnySelection(bool Value) { FAnySelection = Value; }
  bool GetFilterable() const { return FFilterable; }
  void SetFilterable(bool Value) { FFilterable = Value; }
  const std::vector<TFiltItem>& GetFilters() const { return FFilters; }
  // Copies the items and clears the advanced filter.
  void SetFilters(const std::vector<TFiltItem>& Value);
  TFiltItem& AddFilter(const String& FieldName, TFiltOp Op, const String& Criteria);
  const String& GetAdvancedFilter() const { return FAdvancedFilter; }
  // Also the setter of Filter: a different text, or an empty one while items exist, becomes
  // the advanced filter and clears the items.
  virtual void SetAdvancedFilter(const String& Value);
  // The advanced filter, else the items' conditions joined by " And " (" Or " with
  // AnySelection); empty without items.
  String GetFilter() const;
  // The condition of one item, in parentheses; empty when it gives none.
  String ItemAsString(const TFiltItem& Item) const;

  // ---- sort ----
  bool GetSortable() const { return FSortable; }
  void SetSortable(bool Value) { FSortable = Value; }
  TIndexOptions GetSortOptions() const { return FSortOptions; }
  void SetSortOptions(TIndexOptions Value) { FSortOptions = Value; }
  TSortItems& Sorts() { return FSorts; }
  TSortItems& GroupSorts() { return FGroupSorts; }
  TSortItems& PreSorts() { return FPreSorts; }
  TSortItems& PostSorts() { return FPostSorts; }
  // The main sorts as a sort text: "-" where the direction turns descending, "+" where it
  // turns back.
  String GetAutoSort() const;
  // Replaces the main sorts from a sort text; SortOptions becomes [ixDescending] when any
  // item is descending, else empty.
  virtual void SetSort(const String& Value);
  // Names of all group, pre-, main and post sort items (descending ones only), ";"-joined;
  // a field's grid sort override takes the place of its name when it names a field.
  String GetSortFields() const;
  String GetSortDescFields() const;
  void SetSortFields(const String& Value) { FSorts.SetSortFields(Value); }
  void SetSortDescFields(const String& Value) { FSorts.SetSortDescFields(Value); }

  // ---- state ----
  // No advanced filter, filter item, main or pre-sort item.
  bool IsEmpty() const;
  // Clears selection, filters, options and main sorts; group, pre- and post sorts stay.
  void Reset();
  bool AllDescending() const;

  // ---- forms ----
  // Parse errors of the JSON reader and "Not a value" leave the object unchanged.
  String GetFilterJson() const;
  virtual void SetFilterJson(const String& Value);
  String GetAutoSortJson() const;
  virtual void SetSortJson(const String& Value);
  // SetSortJson, then the change notification.
  void AssignSortJson(const String& Value);
  String TextFilter() const;
  String TextSorting() const;
  // TextFilter, then "\r" and TextSorting when there is a filter; else TextSorting.
  String Text() const;
  // Appends Text on a new line of aText; nothing when the object is empty.
  void AddFilterText(String& aText) const;
  // Numbered lines under a filter id (filters only) or lines under a prefix (filters, then
  // the sort).
  void WriteToStream(TStream* aStream, Integer aFiltId) const;
  void WriteToStream(TStream* aStream, const String& aPrefix) const;

  // ---- applying ----
  // A copy owned by AOwner; here a plain description.
  virtual TBaseFiltSort* Clone(TComponent* AOwner);
  // What the object does to a dataset; a plain description does nothing. The applying
  // kind is TFiltSort.
  virtual void Apply(TnDataSet*) {}
  virtual void Append(TnDataSet*) {}
  virtual void ApplySort(TnDataSet*) {}
  virtual String AddSortIndex(TnDataSet*) { return String(); }

  TFiltSortEvent OnApply, OnAutoApply, OnFilterSortChange, OnFilterSortReset;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  String RecordName() const;
  void DoFilterSortChange();

 private:
  String FAdvancedFilter;
  bool FFilterable = true;
  bool FAnySelection = false;
  std::vector<TFiltItem> FFilters;
  bool FSortable = true;
  TIndexOptions FSortOptions{ixCaseInsensitive};
  TSortItems FGroupSorts, FPreSorts, FSorts, FPostSorts;
  TnDataSet* FDataSet = nullptr;
};

}  // namespace ledgora
