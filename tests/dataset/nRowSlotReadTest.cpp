// Fields of a dataset with a declared row layout read the active buffer's slots without the
// dataset's read call; every state and special read must still see what GetFieldData and
// the descendant's own read show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RowDataSet.h"
#include "Strings.h"
#include "Variant.h"
#include "nDateFields.h"
#include "nFloatFields.h"
#include "nNumericFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

struct Observed {
  std::vector<std::string> Values;
  bool operator==(const Observed&) const = default;
};

std::string Text(TField* F) { return F->GetIsNull() ? "<null>" : StringToUTF8(F->GetAsString()); }

// Runs the same script of reads on a dataset read through slots or through the descendant.
Observed ReadScript(bool RowLayout) {
  TRowDataSet ds;
  ds.RowImageLayout = RowLayout;
  auto* code = ds.Add<TnStringField>(u"Code", 6);
  auto* small = ds.Add<TnSmallintField>(u"Small");
  auto* amount = ds.Add<TnFloatField>(u"Amount");
  auto* flag = ds.Add<TnBooleanField>(u"Flag");
  amount->FlipSign = true;
  Observed o;
  auto snap = [&](const char* Where) {
    std::string line = Where;
    for (TField* f : {static_cast<TField*>(code), static_cast<TField*>(small), static_cast<TField*>(amount),
                      static_cast<TField*>(flag)})
      line += " " + Text(f);
    o.Values.push_back(line);
  };
  ds.Open();
  snap("empty");
  ds.Append();
  snap("insert");
  code->SetAsString(u"AB");
  small->SetAsInteger(-7);
  amount->SetAsFloat(2.5);
  // OnValidate sees the value about to be written, not the slot.
  std::string seen;
  amount->OnValidate = [&](TField* F) { seen = Text(F); };
  amount->SetAsFloat(-1.25);
  o.Values.push_back("validate " + seen);
  amount->OnValidate = nullptr;
  ds.Post();
  snap("browse");
  ds.Append();
  code->SetAsString(u"CD");
  flag->SetAsBoolean(true);
  ds.Post();
  ds.First();
  ds.Edit();
  small->SetAsInteger(300);
  snap("edit");
  o.Values.push_back("old " + StringToUTF8(VarToStr(small->GetOldValue())));
  ds.Cancel();
  snap("cancelled");
  // A scan in dsFilter reads the descendant's scan row, whatever the active record is.
  o.Values.push_back("lookup " + StringToUTF8(VarToStr(ds.Lookup(u"Code", Variant(String(u"CD")), u"Flag"))));
  ds.Last();
  snap("last");
  return o;
}

TEST(RowSlotRead, EveryStateReadsWhatTheDescendantShows) {
  const Observed direct = ReadScript(true);
  const Observed general = ReadScript(false);
  EXPECT_EQ(direct.Values, general.Values);
  // and what they show is right
  const std::vector<std::string> expected = {
      "empty <null> <null> <null> <null>",
      "insert <null> <null> <null> <null>",
      "validate -1.25",
      "browse AB -7 -1.25 <null>",
      "edit AB 300 -1.25 <null>",
      "old -7",
      "cancelled AB -7 -1.25 <null>",
      "lookup True",
      "last CD <null> <null> Yes",
  };
  EXPECT_EQ(direct.Values, expected);
}

TEST(RowSlotRead, AFieldMovedToAnotherDatasetReadsThatOne) {
  TRowDataSet a, b;
  auto* fa = a.Add<TnIntegerField>(u"N");
  b.Add<TnIntegerField>(u"N");
  for (TRowDataSet* ds : {&a, &b}) {
    Byte* row = ds->AddRawRow();
    row[0] = 1;
    const Integer v = ds == &a ? 1 : 2;
    std::memcpy(row + 1, &v, 4);
    ds->Open();
    ds->First();
  }
  EXPECT_EQ(fa->GetAsInteger(), 1);
  a.Close();
  b.Close();
  fa->SetDataSet(&b);
  b.Open();
  b.First();
  EXPECT_EQ(fa->GetAsInteger(), 2);
  b.Close();
  fa->SetDataSet(nullptr);
}

}  // namespace
}  // namespace ledgora
