// Ordered lists of query-tree expressions with a dictionary that finds them by their identity
// text, so that "is this expression already selected" and "which select item does this ORDER
// BY item name" are answered by text, not by identity. The list does not own its expressions
// (they belong to their statement); texts are keyed trimmed and without regard to case.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "uQueryTree.h"

namespace ledgora::sql {

class TExpressionList {
 public:
  TExpressionList() = default;
  // The same expressions in the same order, without dictionary entries until Refresh.
  explicit TExpressionList(const TExpressionList& Source);
  TExpressionList& operator=(const TExpressionList&) = delete;

  Integer Count() const { return static_cast<Integer>(FList.size()); }
  TExpression* GetExpression(Integer Index) const { return FList.at(static_cast<size_t>(Index)); }
  Integer IndexOf(const TExpression* Expression) const;  // by identity; -1 when absent

  void AddExpression(TExpression* Expression, bool AddToDictionary = true);
  void InsertExpression(TExpression* Expression, Integer Index);
  // Removes the expression and the whole dictionary entry of its text.
  void DeleteExpression(Integer Index);
  // Raises "Expression not found in ExpressionList" when Old is not in the list.
  void SubstituteExpression(TExpression* Old, TExpression* New);
  void Append(const TExpressionList& Other);
  // Adds each expression whose text is not yet a key, repeats inside Other included.
  void AppendUnique(const TExpressionList& Other);

  bool Exists(const String& ExpressionText) const;  // the text as given, untrimmed
  bool Exists(const TExpression* Expression) const;
  // The Index-th expression (in the order added) filed under the trimmed text; none otherwise.
  TExpression* FindByText(const String& ExpressionText, Integer Index = 0) const;
  // True for none; else same count and the same texts position by position.
  bool Equals(const TExpressionList* Other) const;
  // Files every expression again under its current text (after casts changed the texts).
  void Refresh();
  // The aggregates found in each expression (an aggregate is taken whole).
  std::unique_ptr<TExpressionList> GetAggregateExpressions() const;
  void BindParams(const std::vector<TSqlParam>& Params, bool ResetTypes);
  bool GetBindNeedsRebuild() const;
  String ToString(Integer Level, const String& Id) const;

 private:
  static String KeyOf(const String& Text);
  void File(TExpression* Expression);

  std::vector<TExpression*> FList;
  std::unordered_map<String, std::vector<TExpression*>> FSortedDict;  // lower-cased trimmed text
};

}  // namespace ledgora::sql
