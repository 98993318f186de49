// The filter language: the expression part of the script language in which a bare name is a
// field of the dataset being filtered. A text compiles once into an expression tree; the tree
// is then evaluated for each record while the dataset shows that record, each field node
// reading the field's current value. Lookups build their condition from fields and values
// without text. RegisterScriptFilterLanguage makes it the datasets' filter language.
#pragma once

#include "DB.h"
#include "FilterLanguage.h"
#include "uReportLang.h"

namespace ledgora {

TExpressionType FieldTypeToExpressionType(TFieldType DataType);
TVarType FieldTypeToVarType(TFieldType DataType);

class TFilterLanguage : public TReportLanguage {
 public:
  TFilterLanguage();
  TExpression* ResolveIdentifier(const String& Name, const TSourcePos& Pos) override;

  // Never null: an empty text is refused by the caller. Options are not used.
  TExpressionPtr CreateText(TDataSet* DataSet, TFilterOptions Options, const String& Text);
  TExpressionPtr CreateLookup(TDataSet* Dataset, const TFieldArray& Fields, const TKeyValues& Values,
                              TnLocateOptions Options);

 private:
  TDataSet* FDataset = nullptr;  // the dataset whose fields names resolve to, while compiling
};

// A field of the filtered dataset; read-only.
class TFieldExpression : public TExpression {
 public:
  TFieldExpression(TReportLanguage* Engine, TField* Field, const TSourcePos& Pos);
  Variant GetVariant() override;
  void AssignValue(const Variant& V) override;
  TExpressionType ExpressionType() override { return FieldTypeToExpressionType(FField->GetDataType()); }
  String ClassName() const override { return u"TFieldExpression"; }
  TField* Field() const { return FField; }

 private:
  TField* FField;
};

// Installs the filter language for the datasets (idempotent); the program calls it at start.
void RegisterScriptFilterLanguage();

}  // namespace ledgora
