// The filter language, its field nodes and the adapter through which the dataset framework
// compiles and evaluates filters and lookups.
#include "uFilterLanguage.h"

#include <mutex>

#include "Strings.h"
#include "SysUtils.h"
#include "ZvServices.h"
#include "VarForEx.h"
#include "nField.h"
#include "nFloatFields.h"
#include "uAutoDispatch.h"
#include "uAutoFieldProperty.h"
#include "uReportLang_Internal.h"
#include "uReportLang_Parser.h"
#include "uStrMemUtils_Parse.h"

namespace ledgora {

TExpressionType FieldTypeToExpressionType(TFieldType DataType) {
  switch (DataType) {
    case ftString: case ftWideString: return etString;
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftAutoInc: case ftLargeint:
    case ftShortint: case ftByte:
      return etNumber;
    case ftBoolean: return etBoolean;
    case ftDate: case ftTime: case ftDateTime: return etDate;
    case ftVariant: return etDynamic;
    default: Assert(false, u"Field type has no expression type"); return etNone;
  }
}

TVarType FieldTypeToVarType(TFieldType DataType) {
  switch (DataType) {
    case ftString: return varString;
    case ftWideString: return varUString;
    case ftSmallint: return varSmallint;
    case ftInteger: case ftAutoInc: return varInteger;
    case ftWord: return varWord;
    case ftBoolean: return varBoolean;
    case ftFloat: case ftCurrency: case ftBCD: return varDouble;
    case ftDate: case ftTime: case ftDateTime: return varDate;
    case ftLargeint: return varInt64;
    case ftVariant: return varVariant;
    case ftShortint: return varShortInt;
    case ftByte: return varByte;
    default: return varEmpty;
  }
}

// ---- field nodes ----

TFieldExpression::TFieldExpression(TReportLanguage* Engine, TField* Field, const TSourcePos& Pos)
    : TExpression(Engine, Pos), FField(Field) {}

Variant TFieldExpression::GetVariant() {
  switch (FField->GetDataType()) {
    case ftString: case ftWideString: return Variant(FField->GetAsString());
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftShortint: case ftByte:
      return Variant(FField->GetAsInteger());
    case ftBoolean: return Variant(FField->GetAsBoolean());
    case ftFloat: case ftCurrency: return FloatFieldScriptValue(FField);
    case ftDate: case ftTime: case ftDateTime: return Variant::FromDate(FField->GetAsDateTime());
    case ftLargeint: return Variant(static_cast<long long>(FField->GetAsLargeInt()));
    case ftVariant: return FField->GetAsVariant();
    default: Assert(false, u"Field type has no filter value"); return Variant();
  }
}

void TFieldExpression::AssignValue(const Variant&) { Assert(false, u"Filter expressions never write fields"); }

// ---- the language ----

TFilterLanguage::TFilterLanguage() { FCompare = ctDatabase; }

TExpression* TFilterLanguage::ResolveIdentifier(const String& Name, const TSourcePos& Pos) {
  if (!FDataset) return nullptr;
  TField* f = FDataset->FindField(Name);
  return f ? new TFieldExpression(this, f, Pos) : nullptr;
}

namespace {

struct TDataSetScope {
  TDataSet*& Slot;
  TReportLexer* SavedLexer;
  TReportLanguage* E;
  Integer SavedNesting;
  ~TDataSetScope() {
    Slot = nullptr;
    E->FLexer = SavedLexer;
    E->FParseNesting = SavedNesting;
  }
};

}  // namespace

TExpressionPtr TFilterLanguage::CreateText(TDataSet* DataSet, TFilterOptions, const String& Text) {
  FDataset = DataSet;
  TDataSetScope scope{FDataset, FLexer, this, FParseNesting};
  TScriptStringStream stream(StringToUTF8(Text), ttUTF8);
  TReportLexer lexer(&stream, u"Filter", 0, String(), String());
  lexer.SetSingleQuoteStrings(true);
  lexer.SetExpressionsOnly(true);
  FLexer = &lexer;
  lexer.NextToken();
  TScriptParser parser(this);
  TExpressionPtr e = parser.ParseFullExpression();
  if (e) {
    const TExpressionType t = e->ExpressionType();
    if (t != etBoolean && t != etDynamic)
      ReportLanguageError(u"Filter expression must be boolean expression", lexer.TokenPos());
  }
  if (lexer.TokenType() != tkEOF) ReportLanguageErrorFmt(u"Unexpected token '%s'", {lexer.Token()}, lexer.TokenPos());
  return e;
}

TExpressionPtr TFilterLanguage::CreateLookup(TDataSet* Dataset, const TFieldArray& Fields, const TKeyValues& Values,
                                             TnLocateOptions Options) {
  Assert(!Fields.empty());
  FDataset = Dataset;
  TDataSetScope scope{FDataset, FLexer, this, FParseNesting};
  TSourcePos pos;
  pos.Location = u"Filter";
  pos.Line = 1;
  pos.Char = 1;
  const auto term = [&](TField* F, TBinaryOperator Op, Variant V) {
    if (VarIsStr(V)) {
      const String s = VarToStr(V);
      switch (F->GetDataType()) {
        case ftString: case ftWideString: case ftFixedChar: {
          String cut = F->GetSize() > 0 && s.size() > static_cast<size_t>(F->GetSize()) ? s.substr(0, F->GetSize()) : s;
          if (Op == boLike) cut += u"*";
          V = Variant(cut);
          break;
        }
        case ftDate: V = Variant::FromDate(ParseDate(s)); break;
        case ftTime: V = Variant::FromDate(ParseTime(s)); break;
        case ftDateTime: V = Variant::FromDate(ParseDateTimeDef(s)); break;
        default: break;
      }
    }
    TExpressionPtr field(ResolveIdentifier(F->GetFieldName(), pos));
    if (!field) field = std::make_unique<TFieldExpression>(this, F, pos);
    return std::make_unique<TBinaryExpression>(this, Op, std::move(field),
                                               std::make_unique<TConstantExpression>(this, V, pos), pos);
  };
  const auto opFor = [&](bool Last) {
    TBinaryOperator op = Last && Options.Contains(nloPartialKey) ? boLike : boEqual;
    if (Last && op == boEqual) {
      if (Options.Contains(nloNearestKey)) op = boGreatEqual;
      else if (Options.Contains(nloNearestPriorKey)) op = boLessEqual;
    }
    return op;
  };
  const bool many = Fields.size() > 1 || (Values.size() == 1 && VarIsArray(Values[0])) || Values.size() > 1;
  if (!many) return term(Fields[0], opFor(true), Values.empty() ? Variant::Null() : Values[0]);
  std::vector<Variant> values = Values;
  if (Values.size() == 1 && VarIsArray(Values[0])) {
    values.clear();
    for (Integer i = VarArrayLowBound(Values[0]); i <= VarArrayHighBound(Values[0]); ++i)
      values.push_back(VarArrayGet(Values[0], i));
  }
  TExpressionPtr result;
  for (size_t i = 0; i < Fields.size(); ++i) {
    TExpressionPtr t = term(Fields[i], opFor(i + 1 == Fields.size()), i < values.size() ? values[i] : Variant::Null());
    result = result ? std::make_unique<TBinaryExpression>(this, boAnd, std::move(result), std::move(t), pos) : std::move(t);
  }
  return result;
}

// ---- the datasets' view ----

namespace {

// A compiled condition keeps its engine alive: the nodes point to it.
class TExpressionCondition : public IFilterCondition {
 public:
  TExpressionCondition(std::shared_ptr<TFilterLanguage> Engine, TExpressionPtr Expr)
      : FEngine(std::move(Engine)), FExpr(std::move(Expr)) {}
  ~TExpressionCondition() override { FExpr.reset(); }
  bool Evaluate() override {
    const Variant v = FExpr->GetValue();
    const Variant& d = v.Deref();
    if (d.VType() == varNull || d.VType() == varEmpty) return false;
    return d.AsBoolean();
  }
  void ForEachField(const std::function<void(TField*)>& Visit) const override {
    FExpr->WalkNodes(
        [](TExpression* Node, void* Data) {
          if (auto* f = dynamic_cast<TFieldExpression*>(Node))
            (*static_cast<const std::function<void(TField*)>*>(Data))(f->Field());
          return false;
        },
        const_cast<std::function<void(TField*)>*>(&Visit));
  }

 private:
  std::shared_ptr<TFilterLanguage> FEngine;
  TExpressionPtr FExpr;
};

// One engine per thread: compiling changes its state, and the web service compiles on several.
std::shared_ptr<TFilterLanguage> ThreadEngine() {
  thread_local std::shared_ptr<TFilterLanguage> engine = std::make_shared<TFilterLanguage>();
  return engine;
}

class TScriptFilterLanguage : public IFilterLanguage {
 public:
  std::unique_ptr<IFilterCondition> CreateText(TDataSet* DataSet, TFilterOptions Options, const String& Text) override {
    auto engine = ThreadEngine();
    TExpressionPtr e = engine->CreateText(DataSet, Options, Text);
    if (!e) throw Exception(u"Filter expression must be boolean expression");
    return std::make_unique<TExpressionCondition>(engine, std::move(e));
  }
  std::unique_ptr<IFilterCondition> CreateLookup(TDataSet* DataSet, const TFieldArray& Fields, const TKeyValues& Values,
                                                 TnLocateOptions Options) override {
    auto engine = ThreadEngine();
    return std::make_unique<TExpressionCondition>(engine, engine->CreateLookup(DataSet, Fields, Values, Options));
  }
  String Literal(const Variant& Value) override { return TAutoDispatch::VariantToScriptLiteral(Value); }
};

}  // namespace

void RegisterScriptFilterLanguage() {
  static TScriptFilterLanguage language;
  RegisterFilterLanguage(&language);
}

}  // namespace ledgora
