// Expression lists and their text dictionary.
#include "uExpressionList.h"

#include <algorithm>

#include "Exception.h"
#include "SysUtils.h"

namespace ledgora::sql {

TExpressionList::TExpressionList(const TExpressionList& Source) : FList(Source.FList) {}

String TExpressionList::KeyOf(const String& Text) { return AnsiLowerCase(Text); }

void TExpressionList::File(TExpression* Expression) {
  String text = Trim(Expression->ToText());
  if (text.empty()) return;
  FSortedDict[KeyOf(text)].push_back(Expression);
}

Integer TExpressionList::IndexOf(const TExpression* Expression) const {
  auto it = std::find(FList.begin(), FList.end(), Expression);
  return it == FList.end() ? -1 : static_cast<Integer>(it - FList.begin());
}

void TExpressionList::AddExpression(TExpression* Expression, bool AddToDictionary) {
  FList.push_back(Expression);
  if (AddToDictionary) File(Expression);
}

void TExpressionList::InsertExpression(TExpression* Expression, Integer Index) {
  FList.insert(FList.begin() + Index, Expression);
  File(Expression);
}

void TExpressionList::DeleteExpression(Integer Index) {
  TExpression* e = FList.at(static_cast<size_t>(Index));
  FList.erase(FList.begin() + Index);
  FSortedDict.erase(KeyOf(Trim(e->ToText())));
}

void TExpressionList::SubstituteExpression(TExpression* Old, TExpression* New) {
  Integer i = IndexOf(Old);
  if (i < 0) throw Exception(u"Expression not found in ExpressionList");
  DeleteExpression(i);
  if (New) InsertExpression(New, i);
}

void TExpressionList::Append(const TExpressionList& Other) {
  for (TExpression* e : Other.FList) AddExpression(e);
}

void TExpressionList::AppendUnique(const TExpressionList& Other) {
  for (TExpression* e : Other.FList)
    if (!Exists(e->ToText())) AddExpression(e);
}

bool TExpressionList::Exists(const String& ExpressionText) const { return FSortedDict.count(KeyOf(ExpressionText)) > 0; }

bool TExpressionList::Exists(const TExpression* Expression) const {
  return FSortedDict.count(KeyOf(Trim(Expression->ToText()))) > 0;
}

TExpression* TExpressionList::FindByText(const String& ExpressionText, Integer Index) const {
  auto it = FSortedDict.find(KeyOf(Trim(ExpressionText)));
  if (it == FSortedDict.end() || Index < 0 || static_cast<size_t>(Index) >= it->second.size()) return nullptr;
  return it->second[static_cast<size_t>(Index)];
}

bool TExpressionList::Equals(const TExpressionList* Other) const {
  if (!Other) return true;
  if (Other->Count() != Count()) return false;
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i]->ToText() != Other->FList[i]->ToText()) return false;
  return true;
}

void TExpressionList::Refresh() {
  FSortedDict.clear();
  for (TExpression* e : FList) File(e);
}

std::unique_ptr<TExpressionList> TExpressionList::GetAggregateExpressions() const {
  auto out = std::make_unique<TExpressionList>();
  for (TExpression* root : FList) {
    std::vector<TExpression*> work{root};
    while (!work.empty()) {
      TExpression* e = work.back();
      work.pop_back();
      if (e->GetIsAggregate()) {
        out->AddExpression(e);
        continue;
      }
      if (e->GetRight()) work.push_back(e->GetRight());
      if (e->GetLeft()) work.push_back(e->GetLeft());
    }
  }
  return out;
}

void TExpressionList::BindParams(const std::vector<TSqlParam>& Params, bool ResetTypes) {
  for (TExpression* e : FList) e->BindParams(Params, ResetTypes);
}

bool TExpressionList::GetBindNeedsRebuild() const {
  return std::any_of(FList.begin(), FList.end(), [](const TExpression* e) { return e->GetBindNeedsRebuild(); });
}

String TExpressionList::ToString(Integer Level, const String& Id) const {
  String s = String(static_cast<size_t>(std::max(Level, 0)), u' ') + Id + u" ";
  for (TExpression* e : FList) s += e->ToString(Level + 1, String());
  return s;
}

}  // namespace ledgora::sql
