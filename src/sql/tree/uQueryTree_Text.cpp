// The two text forms of expressions: the multi-line debug dump (ToString) and the one-line
// identity text (ToText) by which expression lists key their entries. Structure, binding and
// buffers are in uQueryTree.cpp.
#include <cstring>
#include <typeinfo>
#include <vector>

#include "SysUtils.h"
#include "uColumn.h"
#include "uQueryTree.h"
#include "uSqlEngineUtils.h"

namespace ledgora::sql {

namespace {

const char16_t* const CRLF = u"\r\n";

bool IsParenthesisedKind(TExpType T) {
  switch (T) {
    case etNot:
    case etAnd:
    case etOr:
    case etCount:
    case etSum:
    case etMin:
    case etMax:
    case etAvg:
      return true;
    default:
      return false;
  }
}

}  // namespace

String TExpression::ValueText() const {
  const Byte* value = GetPValueData();
  // Room for the whole text of a string value; 255 characters for everything else.
  Integer size = 510;
  if (value && FDataType == ftString && value[0] != 0)
    size = static_cast<Integer>(std::strlen(reinterpret_cast<const char*>(value)) + 1) * 2;
  else if (value && FDataType == ftWideString && (value[0] != 0 || value[1] != 0))
    size = static_cast<Integer>(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(value)) + 1) * 2;
  std::vector<WideChar> buf(static_cast<size_t>(size / 2) + 1, 0);
  ConvertToString(value, buf.data(), FDataType, ftWideString, size, false);
  return String(buf.data());
}

String TExpression::ToString(Integer Level, const String& Id) const {
  String s = CRLF + IndentSpaces(Level) +
             Format(u"%sExpression[%s:%s:%s:%d]", {Id, NodeTypeName(FNodeType), ExpTypeName(FExpType),
                                                   DataTypeDisplayName(FDataType), GetDataSize()});
  if (FSelectivityOverride != -1) s += Format(u" Selectivity overriden : %7.4f", {FSelectivityOverride});
  if (FExpType == etColumn && FColumn) s = Format(u"%s %s", {s, FColumn->ToString(0, String())});
  if (FNodeType != ntLeaf) {
    if (FLeft) s += FLeft->ToString(Level + 1, u"left[") + CRLF + IndentSpaces(Level + 2) + u"]";
    if (FRight) s += FRight->ToString(Level + 1, u"right[") + CRLF + IndentSpaces(Level + 2) + u"]";
  }
  if (FExpType == etValue) {
    if (HasBoundValueOrNoVariable())
      s = Format(u"%s :%s %s", {s, ValueText(), DataTypeDisplayName(FDataType)});
    else
      s += u":" + FVariableSpec;
  }
  return s;
}

String TExpression::ToText() const {
  if (!FText.empty()) return FText;
  // Plain nodes down the left spine are composed in one pass, heads top-down and tails
  // bottom-up, so a chain of thousands of ANDs, ORs or terms needs neither a stack frame nor a
  // copy of the text per link. Only this node caches its text: caching every link of a long
  // chain would hold the square of its length.
  std::vector<const TExpression*> spine{this};
  const TExpression* n = FLeft;
  while (n && typeid(*n) == typeid(TExpression) && n->FText.empty() && n->FLeft) {
    spine.push_back(n);
    n = n->FLeft;
  }
  String s;
  for (const TExpression* e : spine) s += e->TextHead();
  if (n) s += n->ToText();
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) s += (*it)->TextTail();
  if (!Trim(s).empty()) FText = s;
  return s;
}

String TExpression::TextHead() const {
  const String& symbol = ExpTypeSymbol(FExpType);
  String s;
  if (!FRight && !symbol.empty()) s = u" " + symbol + u" ";
  if (IsParenthesisedKind(FExpType)) s += u"(";
  return s;
}

String TExpression::TextTail() const {
  String s;
  if (FNodeType == ntLeaf && FExpType == etColumn && FColumn) {
    s += FColumn->ToText();
  } else if (FExpType == etValue) {
    if (HasBoundValueOrNoVariable()) {
      s += ValueText();
      if (!FVariableSpec.empty()) s += u" (:" + FVariableSpec + u")";
    } else {
      s += u" :" + FVariableSpec;
    }
  } else if (FRight) {
    s += u" " + ExpTypeSymbol(FExpType) + u" ";
  }
  if (FRight) s += FRight->ToText();
  if (IsParenthesisedKind(FExpType)) s += u")";
  return s;
}

}  // namespace ledgora::sql
