// TBaseFiltSort: the item lists, the sort texts, the readable text for headings and the
// stream lines. JSON forms are in BaseFiltSort_Json.cpp, conditions in
// BaseFiltSort_Filter.cpp.
#include "BaseFiltSort.h"

#include "LVDataset.h"
#include "SysUtils.h"
#include "nDataSet.h"
#include "nField.h"
#include "uStream.h"

namespace ledgora {

namespace {

constexpr const char16_t* kFiltOpTexts[] = {u"",   u"=",  u"==", u"<",  u"<=", u">",  u">=", u"<>",
                                            u"#",  u"##", u"+-", u"[]", u"][", u"*",  u"#*"};

// Calls Visit for each name of a ";"-list, blanks dropped, empty names skipped.
template <class F>
void ForEachName(StringView List, F Visit) {
  size_t start = 0;
  while (start <= List.size()) {
    size_t end = List.find(u';', start);
    if (end == StringView::npos) end = List.size();
    const String name = Trim(List.substr(start, end - start));
    start = end + 1;
    if (!name.empty()) Visit(name);
  }
}

}  // namespace

String FiltOpText(TFiltOp Op) { return kFiltOpTexts[Op]; }

TFiltOp FiltOpFromText(StringView Text) {
  const String text = TrimRight(Text);
  for (Integer i = foEqual; i <= foNotContain; ++i)
    if (text == kFiltOpTexts[i]) return static_cast<TFiltOp>(i);
  return foNoOp;
}

String TFiltItem::AsText() const { return FieldName + u" " + FiltOpText(FiltOp) + u" " + Criteria; }

// ---- sort items ----

TSortItem& TSortItems::Add(const String& FieldName, bool Descending) {
  FItems.push_back({FieldName, Descending});
  return FItems.back();
}

Integer TSortItems::IndexOf(StringView Name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (AnsiSameText(FItems[i].FieldName, Name)) return static_cast<Integer>(i);
  return -1;
}

void TSortItems::SetSortFields(StringView Value) {
  FItems.clear();
  ForEachName(Value, [this](const String& Name) { Add(Name); });
}

void TSortItems::SetSortDescFields(StringView Value) {
  ForEachName(Value, [this](const String& Name) {
    const Integer i = IndexOf(Name);
    if (i < 0) DatabaseErrorFmt(SDB::FieldNotFound, {Name});
    FItems[static_cast<size_t>(i)].Descending = true;
  });
}

void TSortItems::SetSort(StringView Value) {
  String names, desc;
  ParseSortFields(Value, names, desc);
  SetSortFields(names);
  SetSortDescFields(desc);
}

// ---- the object ----

TBaseFiltSort::TBaseFiltSort(TComponent* AOwner) : TComponent(AOwner) {
  if (auto* ds = dynamic_cast<TnDataSet*>(AOwner)) SetDataSet(ds);
}

TBaseFiltSort::~TBaseFiltSort() {
  Destroying();
  // The link stays for the component's own destruction, which tells the dataset that this
  // object goes (a dataset that owns one forgets it then).
  FDataSet = nullptr;
}

void TBaseFiltSort::SetDataSet(TnDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  if (FDataSet) FDataSet->FreeNotification(this);
}

TBaseFiltSort* TBaseFiltSort::Clone(TComponent* AOwner) {
  auto* copy = new TBaseFiltSort(AOwner);
  copy->Assign(*this);
  return copy;
}

void TBaseFiltSort::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

void TBaseFiltSort::Assign(const TBaseFiltSort& Source) {
  FAnySelection = Source.FAnySelection;
  FFilterable = Source.FFilterable;
  FFilters = Source.FFilters;
  FAdvancedFilter = Source.FAdvancedFilter;
  FSortable = Source.FSortable;
  FSortOptions = Source.FSortOptions;
  FGroupSorts = Source.FGroupSorts;
  FPreSorts = Source.FPreSorts;
  FSorts = Source.FSorts;
  FPostSorts = Source.FPostSorts;
}

void TBaseFiltSort::SetFilters(const std::vector<TFiltItem>& Value) {
  FFilters = Value;
  FAdvancedFilter.clear();
}

TFiltItem& TBaseFiltSort::AddFilter(const String& FieldName, TFiltOp Op, const String& Criteria) {
  FAdvancedFilter.clear();
  FFilters.push_back({FieldName, Op, Criteria});
  return FFilters.back();
}

void TBaseFiltSort::SetAdvancedFilter(const String& Value) {
  if (Value != FAdvancedFilter || (Value.empty() && !FFilters.empty())) {
    FAdvancedFilter = Value;
    FFilters.clear();
  }
}

String TBaseFiltSort::GetFilter() const {
  if (!FAdvancedFilter.empty()) return FAdvancedFilter;
  String result;
  for (const TFiltItem& item : FFilters) {
    const String condition = ItemAsString(item);
    if (condition.empty()) continue;
    if (!result.empty()) result += FAnySelection ? u" Or " : u" And ";
    result += condition;
  }
  return result;
}

bool TBaseFiltSort::IsEmpty() const {
  return FAdvancedFilter.empty() && FFilters.empty() && FSorts.Empty() && FPreSorts.Empty();
}

void TBaseFiltSort::Reset() {
  FAnySelection = false;
  FFilters.clear();
  FAdvancedFilter.clear();
  FSortOptions = TIndexOptions();
  FSorts.Clear();
}

bool TBaseFiltSort::AllDescending() const {
  if (!FSortOptions.Contains(ixDescending)) return false;
  for (const TSortItems* list : {&FGroupSorts, &FPreSorts, &FSorts, &FPostSorts})
    for (const TSortItem& item : list->Items())
      if (!item.Descending) return false;
  return true;
}

String TBaseFiltSort::GetAutoSort() const {
  String result;
  bool descending = false;  // the first name follows an ascending one
  for (const TSortItem& item : FSorts.Items()) {
    if (!result.empty()) result += u';';
    if (item.Descending != descending) result += item.Descending ? u'-' : u'+';
    descending = item.Descending;
    result += item.FieldName;
  }
  return result;
}

void TBaseFiltSort::SetSort(const String& Value) {
  FSortOptions = TIndexOptions();
  FSorts.SetSort(Value);
  for (const TSortItem& item : FSorts.Items())
    if (item.Descending) FSortOptions = TIndexOptions{ixDescending};
}

namespace {

// A sort name, or the grid sort override of the dataset's field of that name when the
// override names a field.
String SortName(TnDataSet* DataSet, const String& Name) {
  if (!DataSet) return Name;
  auto* field = dynamic_cast<TnField*>(DataSet->FindField(Name));
  if (field && !field->GridSortOverride.empty() && DataSet->FindField(field->GridSortOverride))
    return field->GridSortOverride;
  return Name;
}

}  // namespace

String TBaseFiltSort::GetSortFields() const {
  String result;
  for (const TSortItems* list : {&FGroupSorts, &FPreSorts, &FSorts, &FPostSorts})
    for (const TSortItem& item : list->Items()) result = JoinWithSemicolon(result, SortName(FDataSet, item.FieldName));
  return result;
}

String TBaseFiltSort::GetSortDescFields() const {
  String result;
  for (const TSortItems* list : {&FGroupSorts, &FPreSorts, &FSorts, &FPostSorts})
    for (const TSortItem& item : list->Items())
      if (item.Descending) result = JoinWithSemicolon(result, SortName(FDataSet, item.FieldName));
  return result;
}

void TBaseFiltSort::AssignSortJson(const String& Value) {
  SetSortJson(Value);
  DoFilterSortChange();
}

void TBaseFiltSort::DoFilterSortChange() {
  if (OnFilterSortChange) OnFilterSortChange(this);
}

// ---- readable text ----

String TBaseFiltSort::RecordName() const { return FDataSet ? FDataSet->GetRecordName() : String(); }

String TBaseFiltSort::TextFilter() const {
  if (!FAdvancedFilter.empty()) return RecordName() + u" Filtered By: " + FAdvancedFilter;
  if (FFilters.empty()) return String();
  String result = RecordName() + u" Filtered By: " + FFilters.front().AsText();
  for (size_t i = 1; i < FFilters.size(); ++i) result += u"\r" + String(20, u' ') + FFilters[i].AsText();
  return result;
}

String TBaseFiltSort::TextSorting() const {
  if (!FSortable) return String();
  String result;
  for (const TSortItems* list : {&FSorts, &FPreSorts})
    for (const TSortItem& item : list->Items()) {
      result += result.empty() ? RecordName() + u" Sorted By: " : String(u", ");
      result += item.FieldName;
      if (item.Descending) result += u" Desc";
    }
  return result;
}

String TBaseFiltSort::Text() const {
  const String filter = TextFilter();
  // A filter line is always followed by the line break, even with no sorting after it.
  return filter.empty() ? TextSorting() : filter + u"\r" + TextSorting();
}

void TBaseFiltSort::AddFilterText(String& aText) const {
  if (IsEmpty()) return;
  if (!aText.empty()) aText += u'\r';
  aText += Text();
}

// ---- stream lines ----

void TBaseFiltSort::WriteToStream(TStream* aStream, Integer aFiltId) const {
  TTextStream out(aStream);
  if (FAnySelection) out.FormatLn(u"FilterAnySelection=%d", {aFiltId});
  if (!FAdvancedFilter.empty()) {
    out.FormatLn(u"AdvancedFilter=%d,\"%s\"", {aFiltId, TTextStream::Escape(FAdvancedFilter)});
    out.FlushBuffer();
    return;
  }
  for (const TFiltItem& item : FFilters)
    out.FormatLn(u"Filter=%d,%s,%d,\"%s\"",
                 {aFiltId, item.FieldName, static_cast<Integer>(item.FiltOp), TTextStream::Escape(item.Criteria)});
  out.FlushBuffer();
}

void TBaseFiltSort::WriteToStream(TStream* aStream, const String& aPrefix) const {
  TTextStream out(aStream);
  if (FAnySelection) out.PutLine(aPrefix + u"FilterAnySelection=True");
  if (!FAdvancedFilter.empty()) {
    out.PutLine(aPrefix + u"AdvancedFilter=\"" + TTextStream::Escape(FAdvancedFilter) + u"\"");
  } else {
    for (const TFiltItem& item : FFilters)
      out.PutLine(aPrefix + Format(u"Filter=%s,%d,\"%s\"", {item.FieldName, static_cast<Integer>(item.FiltOp),
                                                             TTextStream::Escape(item.Criteria)}));
  }
  const String sort = GetAutoSort();
  if (!sort.empty()) out.PutLine(u"Sort=\"" + sort + u"\"");
  out.FlushBuffer();
}

}  // namespace ledgora
