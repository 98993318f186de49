#include "SelectionTextHelper.h"

#include <gtest/gtest.h>

#include "BaseFiltSort.h"
#include "RowDataSet.h"
#include "StringList.h"
#include "Strings.h"

namespace ledgora {
namespace {

std::string U8(const String& S) { return StringToUTF8(S); }

TEST(SelectionText, RangeLinesAndFilterDescriptions) {
  test::TRowDataSet ds;
  ds.SetRecordName(u"Customer");
  TBaseFiltSort filter(nullptr);
  filter.SetDataSet(&ds);

  TSelectionTextHelper h;
  h.AddRangeText(u"Customer", u"A", u"M");
  h.AddText(u"Include Inactive");
  h.AddRangeText(u"", u"", u"", &filter);  // empty filter and no limits: nothing
  h.AddRangeText(u"Period", 0, 0);          // 0 counts as no limit
  EXPECT_EQ(U8(h.GetSelectionText()), "Customer  From: A  To: M\rInclude Inactive");
  h.AddRangeText(u"", u"", u"Z");
  EXPECT_EQ(U8(h.GetSelectionText()), "Customer  From: A  To: M\rInclude Inactive\r  To: Z");

  filter.SetAdvancedFilter(u"Balance > 0");
  filter.SetSort(u"Name");
  TSelectionTextHelper f;
  f.AddRangeText(u"Customer", u"", u"", &filter);
  EXPECT_EQ(U8(f.GetSelectionText()), "Customer Filtered By: Balance > 0\rCustomer Sorted By: Name");
  f.AddRangeText(u"Branch", u"North", &filter);
  EXPECT_EQ(U8(f.GetSelectionText()),
            "Customer Filtered By: Balance > 0\rCustomer Sorted By: Name\rBranch  Is: North\r"
            "Customer Filtered By: Balance > 0\rCustomer Sorted By: Name");
}

TEST(SelectionText, AddStringsReplacesTheText) {
  TSelectionTextHelper h(u"old");
  TStringList list;
  list.Add(u"one");
  list.Add(u"two  ");
  h.AddStrings(list);
  EXPECT_EQ(U8(h.GetSelectionText()), std::string("one") + U8(list.GetLineBreak()) + "two\r");
  h.AddStrings(TStringList());
  EXPECT_EQ(h.GetSelectionText(), u"");
  EXPECT_EQ(TSelectionTextHelper::CombineText(u"a", u"-", u""), u"");
  EXPECT_EQ(TSelectionTextHelper::IntegerToString(-3), u"-3");
}

}  // namespace
}  // namespace ledgora
