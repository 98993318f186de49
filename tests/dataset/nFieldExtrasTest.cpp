// Smaller rules of the field base and of definitions made from fields.
#include <gtest/gtest.h>

#include "RowDataSet.h"
#include "nField.h"
#include "nFloatFields.h"
#include "nStringFields.h"
#include "uException.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

TEST(TnFieldExtras, ReadOnlyEventDecidesWhenWriteAccessAllows) {
  TRowDataSet ds;
  auto* f = ds.Add<TnIntegerField>(u"Q");
  bool lock = true;
  f->SetOnReadOnly([&](TField*, bool& ReadOnly) { ReadOnly = lock; });
  EXPECT_TRUE(f->GetReadOnly());
  lock = false;
  EXPECT_FALSE(f->CalcReadOnly());
  f->SetWriteAccess(false);
  EXPECT_TRUE(f->CalcReadOnly());  // no write access: the handler is not asked
  f->SetDesigning(true);
  EXPECT_THROW(f->SetOnReadOnly([](TField*, bool&) {}), Exception);
}

TEST(TnFieldExtras, ErrorsTextsAndCharacters) {
  TComponent owner;
  owner.SetName(u"dmStock");
  try {
    DataSetError(u"Bad value", nullptr, &owner);
    FAIL();
  } catch (const NoLogException& e) {
    EXPECT_EQ(e.Message(), u"dmStock: Bad value");
  }
  try {
    DataSetErrorFmt(u"%d rows", {3}, [](const String& M) { throw EDatabaseError(M); }, nullptr);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"3 rows");
  }
  TRowDataSet ds;
  auto* amt = ds.Add<TnFloatField>(u"Amt");
  auto* upper = ds.Add<TnUpperField>(u"Code", 6);
  amt->SetDisplayWidth(6);
  EXPECT_EQ(amt->GetAsQuestionString(), u"????.????????");  // 12 - 8 whole, 8 decimals
  WideChar c = u'x';
  EXPECT_FALSE(amt->FilterChar(c));
  c = u'7';
  EXPECT_TRUE(amt->FilterChar(c));
  c = u'q';
  EXPECT_TRUE(upper->FilterChar(c));
  EXPECT_EQ(c, u'Q');
  EXPECT_EQ(amt->GetControlClassName(), u"TnDBCalcEdit");
  EXPECT_EQ(upper->GetMaxLength(), 6);
  EXPECT_EQ(amt->GetMaxLength(), 13);
}

TEST(TnBaseDataSetDefinitions, AttributesAndDecimalsOfFields) {
  TRowDataSet ds;
  auto* code = ds.Add<TnUpperField>(u"Code", 6);
  auto* ref = ds.Add<TnReferenceField>(u"Ref", 8);
  auto* hidden = ds.Add<TnStringField>(u"Secret", 4);
  auto* rate = ds.Add<TnFloatField>(u"Rate");
  auto* qty = ds.Add<TnIntegerField>(u"Qty");
  ds.Add<TnIntegerField>(u"Twice", -1, fkCalculated);
  code->SetRequired(true);
  hidden->SetUnViewable(true);
  EXPECT_TRUE(ds.GetFieldAttributes(code).Contains(faRequired));
  EXPECT_TRUE(ds.GetFieldAttributes(code).Contains(faLink));
  EXPECT_TRUE(ds.GetFieldAttributes(ref).Contains(faFixed));
  EXPECT_TRUE(ds.GetFieldAttributes(hidden).Contains(faHiddenCol));
  EXPECT_EQ(ds.GetFieldDecimals(rate), 8);
  EXPECT_EQ(ds.GetFieldDecimals(qty), 8);
  ds.FieldDefsFromFields();
  ASSERT_EQ(ds.FieldDefs().Count(), 5);  // the calculated field has no definition
  EXPECT_EQ(ds.FieldDefs().GetItem(0)->Name, u"Code");
  EXPECT_TRUE(ds.FieldDefs().GetItem(0)->Attributes.Contains(faLink));
}

}  // namespace
}  // namespace ledgora
