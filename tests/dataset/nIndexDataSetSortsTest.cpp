// Temporary sorts, filters and the applying filter and sort object on the indexed stand-in.
#include "nIndexDataSet.h"

#include <gtest/gtest.h>

#include "ErrorText.h"
#include "FiltSort.h"
#include "FilterLanguageStandIn.h"
#include "LVDataset.h"
#include "RowIndexDataSet.h"
#include "Strings.h"
#include "SysUtils.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::TRowIndexDataSet;
using Rows = std::vector<std::string>;

// The stand-in language, except that a text holding "!" does not compile.
class StrictLanguage : public test::TEqualsLanguage {
 public:
  std::unique_ptr<IFilterCondition> CreateText(TDataSet* DataSet, TFilterOptions Options, const String& Text) override {
    if (Text.find(u'!') != String::npos) throw Exception(String(u"Unexpected token '!'"));
    return TEqualsLanguage::CreateText(DataSet, Options, Text);
  }
};

// Account (text 4), Period, Amount; indexes ByKey (Account;Period, unique) and ByAmount.
struct Sorted : ::testing::Test {
  StrictLanguage language;
  TRowIndexDataSet ds;
  TnStringField* account = ds.Add<TnStringField>(u"Account", 4);
  TnIntegerField* period = ds.Add<TnIntegerField>(u"Period");
  TnIntegerField* amount = ds.Add<TnIntegerField>(u"Amount");
  Integer applied = 0, cancelled = 0;

  void SetUp() override {
    RegisterFilterLanguage(&language);
    ds.SetRecordName(u"Transaction");
    ds.AddIndex(u"ByKey", u"Account;Period", TIndexOptions{ixUnique});
    ds.AddIndex(u"ByAmount", u"Amount", TIndexOptions());
    ds.Open();
    // Amounts: A1 5, A2 40, B1 30, B2 10, C1 20, C2 50.
    const Integer amounts[] = {5, 40, 30, 10, 20, 50};
    Integer n = 0;
    for (const char16_t* a : {u"A", u"B", u"C"})
      for (Integer p = 1; p <= 2; ++p)
        ds.AddRecord({u"Account", u"Period", u"Amount"}, TKeyValues{Variant(a), Variant(p), Variant(amounts[n++])});
    ds.SetIndexName(u"ByKey");
    ds.OnApplySort = [this](TDataSet*) { ++applied; };
    ds.OnCancelSort = [this](TDataSet*) { ++cancelled; };
  }
  void TearDown() override {
    ds.Close();
    RegisterFilterLanguage(nullptr);
  }
  Rows Visible() {
    Rows r;
    ds.First();
    while (!ds.Eof()) {
      r.push_back(StringToUTF8(account->GetAsString()) + std::to_string(period->GetAsInteger()));
      ds.Next();
    }
    return r;
  }
};

TEST_F(Sorted, ASortWithoutAnIndexMakesAndDropsAPrivateSortIndex) {
  EXPECT_TRUE(ds.ApplySort(u"Period;Amount", TIndexOptions(), u"Amount"));
  EXPECT_TRUE(ds.Sorting());
  EXPECT_TRUE(IsSortIndexName(ds.GetSortIndexName()));
  EXPECT_TRUE(ds.IndexNameExists(ds.GetSortIndexName()));
  EXPECT_EQ(Visible(), (Rows{"B1", "C1", "A1", "C2", "A2", "B2"}));
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(ds.GetIndexName(), u"ByKey");  // the dataset's own index is unchanged

  // The same sort again changes nothing and does not move.
  ds.Last();
  EXPECT_FALSE(ds.ApplySort(u"Period;Amount", TIndexOptions(), u"Amount"));
  EXPECT_EQ(amount->GetAsInteger(), 10);
  EXPECT_EQ(applied, 1);

  const String sortIndex = ds.GetSortIndexName();
  ds.CancelSort();
  EXPECT_FALSE(ds.Sorting());
  EXPECT_FALSE(ds.IndexNameExists(sortIndex));
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(Visible(), (Rows{"A1", "A2", "B1", "B2", "C1", "C2"}));
}

TEST_F(Sorted, ASortOnAnIndexsFieldsUsesThatIndex) {
  const Integer made = ds.IndexesMade;
  EXPECT_FALSE(ds.ApplySort(u"amount", TIndexOptions(), u""));  // field lists compare in any case
  EXPECT_EQ(ds.GetSortIndexName(), u"ByAmount");
  EXPECT_EQ(ds.IndexesMade, made);
  EXPECT_EQ(Visible(), (Rows{"A1", "B2", "C1", "B1", "A2", "C2"}));
  ds.AddToSort(u"  ");  // blank: nothing
  EXPECT_EQ(ds.GetSortIndexFields(), u"amount");
  ds.AddToSort(u" Period ");
  EXPECT_EQ(ds.GetSortIndexFields(), u"amount;Period");
  EXPECT_TRUE(IsSortIndexName(ds.GetSortIndexName()));
  ds.CancelSort();
  EXPECT_EQ(ds.IndexesDropped, 1);
}

TEST_F(Sorted, RangesKeepTheirIndexAndTheSortIsMadeAgain) {
  ds.ApplySort(u"Amount", TIndexOptions(), u"Amount");
  EXPECT_EQ(Visible(), (Rows{"C2", "A2", "B1", "C1", "B2", "A1"}));
  const Integer before = applied;
  // Range keys are keys of ByKey even while the sort's index is the cursor's.
  ds.SetRange(TKeyValues{Variant(u"B")}, TKeyValues{Variant(u"C")});
  EXPECT_TRUE(ds.Sorting());
  EXPECT_GT(applied, before);
  EXPECT_EQ(Visible(), (Rows{"C2", "B1", "C1", "B2"}));
  ds.CancelSort();
  EXPECT_EQ(Visible(), (Rows{"B1", "B2", "C1", "C2"}));  // the range stays
  EXPECT_TRUE(ds.IsRanged());

  // While ranged, a sort that another index would carry gets its own index instead.
  EXPECT_TRUE(ds.ApplySort(u"Amount", TIndexOptions(), u""));
  EXPECT_TRUE(IsSortIndexName(ds.GetSortIndexName()));
  EXPECT_EQ(Visible(), (Rows{"B2", "C1", "B1", "C2"}));
  ds.CancelRange();
  EXPECT_EQ(Visible().size(), 6u);
}

TEST_F(Sorted, ChangingTheIndexKeepsTheSort) {
  ds.ApplySort(u"Period;Account", TIndexOptions(), u"Account");
  ds.SetIndexName(u"ByAmount");
  EXPECT_EQ(Visible(), (Rows{"C1", "B1", "A1", "C2", "B2", "A2"}));
  ds.CancelSort();
  EXPECT_EQ(ds.GetIndexName(), u"ByAmount");
  EXPECT_EQ(Visible(), (Rows{"A1", "B2", "C1", "B1", "A2", "C2"}));
}

TEST_F(Sorted, RefreshAndTheSavedIndexKeepTheSort) {
  ds.ApplySort(u"Amount", TIndexOptions(), u"");
  ds.Locate(u"Amount", Variant(30), {});
  ds.RefreshCursorState();
  EXPECT_EQ(amount->GetAsInteger(), 30);  // back on the record it stood on
  EXPECT_TRUE(ds.Sorting());
  // Range keys are edited on the dataset's own index while the sort's index is the cursor's.
  EXPECT_EQ(ds.GetIndexField(0), amount);
  ds.UseSavedIndex();
  EXPECT_EQ(ds.GetIndexField(0), account);
  ds.UseSortIndex();
  EXPECT_EQ(ds.GetIndexField(0), amount);
}

TEST_F(Sorted, UserFilterAppliesOnlyWhileFiltered) {
  ds.SetUserFilter(u"Account=B");
  EXPECT_EQ(Visible().size(), 6u);  // compiled, not yet in force
  EXPECT_FALSE(ds.UserFiltering());
  ds.SetFiltered(true);
  EXPECT_EQ(Visible(), (Rows{"B1", "B2"}));
  EXPECT_TRUE(ds.Filtering());
  EXPECT_TRUE(ds.FieldInFilterSort(account));
  EXPECT_FALSE(ds.FieldInFilterSort(amount));

  // A text that does not compile leaves the filter in force.
  EXPECT_EQ(test::ErrorText([&] { ds.SetUserFilter(u"Account=!"); }), "Unexpected token '!'");
  EXPECT_EQ(ds.GetUserFilter(), u"Account=B");
  EXPECT_EQ(Visible(), (Rows{"B1", "B2"}));
  EXPECT_EQ(test::ErrorText([&] { ds.CheckFilter(u"!"); }), "Unexpected token '!'");

  // The platform filter and the record handler narrow further.
  ds.SetFilterText(u"Period=2");
  EXPECT_EQ(Visible(), (Rows{"B2"}));
  ds.SetFilterText(u"");
  ds.SetOnFilterRecord([this](TDataSet*, bool& Accept) { Accept = period->GetAsInteger() == 1; });
  EXPECT_EQ(Visible(), (Rows{"B1"}));
  ds.SetOnFilterRecord(nullptr);

  ds.ClearUserFilter();
  EXPECT_FALSE(ds.GetFiltered());
  EXPECT_TRUE(ds.GetUserFilter().empty());
  EXPECT_FALSE(ds.HasFilters());
  EXPECT_EQ(Visible().size(), 6u);
}

TEST_F(Sorted, IsFilteredAndFindRecordUseTheFiltersWhileNotFiltered) {
  ds.SetUserFilter(u"Account=C");
  ds.First();
  EXPECT_TRUE(ds.IsFiltered());  // A1 would be filtered out
  EXPECT_TRUE(ds.FindRecord(true, true));
  EXPECT_EQ(ds.IndexValue(), u"C 1");
  EXPECT_TRUE(ds.FindRecord(false, true));
  EXPECT_EQ(ds.IndexValue(), u"C 2");
  EXPECT_FALSE(ds.FindRecord(false, true));
  EXPECT_EQ(ds.IndexValue(), u"C 2");
  EXPECT_FALSE(ds.IsFiltered());
  EXPECT_FALSE(ds.GetFiltered());
  EXPECT_EQ(Visible().size(), 6u);
}

TEST_F(Sorted, ALocateConditionNarrowsTheRecordsRead) {
  ds.SetLookupExpr(language.CreateLookup(&ds, TFieldArray{account}, TKeyValues{Variant(u"A")}, {}));
  EXPECT_EQ(Visible(), (Rows{"A1", "A2"}));
  ds.SetLookupExpr(nullptr);
  EXPECT_EQ(Visible().size(), 6u);
}

TEST_F(Sorted, FilterAndSortObjectAppliesItselfToItsDataset) {
  auto* fs = dynamic_cast<TFiltSort*>(ds.GetFiltSort());
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(ds.GetFiltSort(), fs);  // made once
  EXPECT_FALSE(ds.CheckFilterSort());
  fs->SetAdvancedFilter(u"Period=1");
  fs->SetSort(u"-Amount");
  Integer onApply = 0;
  fs->OnApply = [&](TBaseFiltSort*) { ++onApply; };
  fs->Apply(nullptr);
  EXPECT_TRUE(ds.CheckFilterSort());
  EXPECT_EQ(ds.GetUserFilter(), u"Period=1");
  EXPECT_TRUE(ds.GetFiltered());
  EXPECT_EQ(Visible(), (Rows{"B1", "C1", "A1"}));
  EXPECT_EQ(onApply, 1);
  EXPECT_TRUE(ds.FieldInSort(amount));
  EXPECT_FALSE(ds.FieldInSort(account));

  // Append combines with the user filter in force.
  fs->SetAdvancedFilter(u"Account=C");
  fs->Append(nullptr);
  EXPECT_EQ(ds.GetUserFilter(), u"(Period=1) and (Account=C)");

  // No sorts cancel the dataset's sort; a permanent sort index can be added.
  fs->SetSort(u"");
  fs->ApplySort(&ds);
  EXPECT_FALSE(ds.Sorting());
  fs->SetSort(u"Amount");
  const String name = fs->AddSortIndex(&ds);
  EXPECT_TRUE(IsSortIndexName(name));
  EXPECT_TRUE(ds.IndexNameExists(name));

  std::unique_ptr<TBaseFiltSort> copy(fs->Clone(nullptr));
  EXPECT_EQ(copy->GetFilterJson(), fs->GetFilterJson());
  EXPECT_NE(dynamic_cast<TFiltSort*>(copy.get()), nullptr);
}

TEST_F(Sorted, AFreedFilterAndSortObjectIsForgotten) {
  delete ds.GetFiltSort();
  EXPECT_FALSE(ds.CheckFilterSort());
  EXPECT_NE(ds.GetFiltSort(), nullptr);  // a new one on the next use
}

TEST_F(Sorted, IndexesForFieldsAndCustomEntries) {
  EXPECT_EQ(ds.IndexForFields(u"Account", false)->Name, u"ByKey");
  EXPECT_EQ(ds.IndexForFields(u"Period", false), nullptr);
  EXPECT_EQ(test::ErrorText([&] { ds.IndexForFields(u"Period", true); }), "No index for fields 'Period'");
  // The stand-in keys no custom entries: the storage's refusal is the duplicate-key error.
  EXPECT_EQ(test::ErrorText([&] { ds.AddIndexEntry(u"Custom"); }), "A record already exists with that Custom code");
}

TEST_F(Sorted, SetRangeVarTakesAVariantArrayOrOneValue) {
  Variant start = Variant::CreateArray(0, 1, varVariant);
  VarArrayPut(start, 0, Variant(u"A"));
  VarArrayPut(start, 1, Variant(2));
  ds.SetRangeVar(start, Variant(u"B"));
  EXPECT_EQ(Visible(), (Rows{"A2", "B1", "B2"}));
  ds.SetRangeVar(Variant(u"C"));
  EXPECT_EQ(Visible(), (Rows{"C1", "C2"}));
}

// A table whose column Account is also known by the alias "GLCode".
class TAliasDataSet : public TRowIndexDataSet {
 public:
  String FindFieldNameByAliasName(const String& Name) override {
    return SameText(Name, u"GLCode") ? String(u"Account") : String();
  }
};

TEST(FiltSortAliases, FilterItemsNameFieldsByTheirAliases) {
  TAliasDataSet ds;
  ds.Add<TnStringField>(u"Account", 4);
  TFiltSort fs(nullptr);
  fs.SetDataSet(&ds);
  fs.AddFilter(u"GLCode", foEqual, u"1-100");
  fs.AddFilter(u"Account", foGreat, u"2");
  EXPECT_EQ(fs.GetFilter(), u"(Account=\"1-100\") And (Account>\"2\")");
  fs.AddFilter(u"Nope", foEqual, u"1");
  EXPECT_THROW(fs.GetFilter(), EDatabaseError);
}

}  // namespace
}  // namespace ledgora
