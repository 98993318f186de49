// The business dataset's overridable members in their base form, the auto-open signal and
// the re-pointing of domain fields' companions when a dataset opens.
#include <algorithm>

#include <gtest/gtest.h>

#include "DomainFields.h"
#include "RowDataSet.h"
#include "Strings.h"
#include "nDataSet.h"
#include "nDateFields.h"
#include "nStringFields.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

// Records the events the dataset passes to its links.
class TEventDataSet : public TRowDataSet {
 public:
  std::vector<TDataEvent> Events;
  void DataEvent(TDataEvent Event, intptr_t Info) override {
    Events.push_back(Event);
    TRowDataSet::DataEvent(Event, Info);
  }
  Integer Count(TDataEvent Event) const { return static_cast<Integer>(std::count(Events.begin(), Events.end(), Event)); }
};

TEST(DataSetMembers, AutoOpenSignalsOnlyARealChange) {
  TEventDataSet ds;
  struct Step {
    bool value;
    Integer signals;  // dePropertyChange seen so far
  } steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {false, 2}};
  for (const Step& s : steps) {
    ds.SetAutoOpen(s.value);
    EXPECT_EQ(ds.GetAutoOpen(), s.value);
    EXPECT_EQ(ds.Count(dePropertyChange), s.signals);
  }
  // Through the base class the signal still comes: tables override the same member.
  TnBaseDataSet& base = ds;
  base.SetAutoOpen(true);
  EXPECT_EQ(ds.Count(dePropertyChange), 3);
}

TEST(DataSetMembers, BaseFormsOfTheOverridableMembers) {
  TRowDataSet ds;
  auto* code = ds.Add<TnStringField>(u"Code", 8);
  ds.Open();
  ds.Append();
  code->SetAsString(u"A1");
  ds.Post();
  // Only datasets that share their storage clone.
  EXPECT_THROW(ds.CreateCloneTable(nullptr, true), EAbstractError);
  // No dictionary and no field security: nothing changes.
  ds.LoadFieldDomain(code);
  ds.CheckFieldAccess();
  EXPECT_FALSE(code->GetReadOnly());
  EXPECT_TRUE(code->GetVisible());
  // Applying customisations re-reads the records, staying on the current one.
  ds.ApplyCustomisations();
  EXPECT_TRUE(ds.GetActive());
  EXPECT_EQ(code->GetAsString(), u"A1");
}

// A dataset that names the one it was cloned from.
class TClonedDataSet : public TRowDataSet {
 public:
  TnDataSet* Source = nullptr;
  TnDataSet* ClonedFrom() const override { return Source; }
};

// Source and clone with the same columns: a unit code, a quantity in that unit, a tax regime
// with its tax number, a period id with its date, and a text field that is no period id.
struct Companions {
  TnStringField* Unit;
  TnUOMQuantityField* Qty;
  TnStringField* Regime;
  TnTaxNameField* TaxNo;
  TnPeriodIDField* Period;
  TnDateField* Date;
  TnStringField* NotAPeriod;
};

Companions AddCompanions(TRowDataSet& ds) {
  Companions c{};
  c.Unit = ds.Add<TnStringField>(u"Unit", 6);
  c.Qty = ds.Add<TnUOMQuantityField>(u"Qty");
  c.Regime = ds.Add<TnStringField>(u"Regime", 6);
  c.TaxNo = ds.Add<TnTaxNameField>(u"TaxNo", 20);
  c.Period = ds.Add<TnPeriodIDField>(u"Period");
  c.Date = ds.Add<TnDateField>(u"Date");
  c.NotAPeriod = ds.Add<TnStringField>(u"Text", 6);
  return c;
}

TEST(DataSetMembers, UnsetCompanionsAreFoundByTheirStoredNames) {
  TRowDataSet ds;
  Companions c = AddCompanions(ds);
  c.Qty->SetUOMCodeFieldName(u"Unit");
  c.TaxNo->SetRegimeCodeFieldName(u"Regime");
  c.Date->SetPeriodIDFieldName(u"Period");
  ds.FixupFieldRelationships();
  EXPECT_EQ(c.Qty->GetUOMCodeField(), c.Unit);
  EXPECT_EQ(c.TaxNo->GetRegimeCodeField(), c.Regime);
  EXPECT_EQ(c.Date->GetPeriodIDField(), c.Period);
}

TEST(DataSetMembers, NamesThatFindNoFieldOfTheRightClassLeaveTheReferenceUnset) {
  struct Case {
    const char16_t* name;
    const char16_t* unit;
    const char16_t* regime;
    const char16_t* period;
  } cases[] = {{u"no names", u"", u"", u""},
               {u"unknown names", u"Ghost", u"Ghost", u"Ghost"},
               {u"wrong classes", u"Qty", u"Period", u"Text"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(StringToUTF8(k.name));
    TRowDataSet ds;
    Companions c = AddCompanions(ds);
    c.Qty->SetUOMCodeFieldName(k.unit);
    c.TaxNo->SetRegimeCodeFieldName(k.regime);
    c.Date->SetPeriodIDFieldName(k.period);
    ds.FixupFieldRelationships();
    EXPECT_EQ(c.Qty->GetUOMCodeField(), nullptr);
    EXPECT_EQ(c.TaxNo->GetRegimeCodeField(), nullptr);
    EXPECT_EQ(c.Date->GetPeriodIDField(), nullptr);
  }
}

TEST(DataSetMembers, ADateTakesOnlyAPeriodIdField) {
  TRowDataSet ds;
  Companions c = AddCompanions(ds);
  c.Date->SetPeriodIDField(c.NotAPeriod);
  EXPECT_EQ(c.Date->GetPeriodIDField(), nullptr);
  c.Date->SetPeriodIDField(c.Period);
  EXPECT_EQ(c.Date->GetPeriodIDField(), c.Period);
  c.Date->SetPeriodIDField(nullptr);
  EXPECT_EQ(c.Date->GetPeriodIDField(), nullptr);
}

TEST(DataSetMembers, CompanionsOfAnotherDatasetMoveToTheSameNamedOwnField) {
  TRowDataSet source;
  Companions s = AddCompanions(source);
  TClonedDataSet clone;
  Companions c = AddCompanions(clone);
  TRowDataSet stranger;
  Companions x = AddCompanions(stranger);

  // The fields were copied from the source and still point at its companions.
  c.Qty->SetUOMCodeField(s.Unit);
  c.TaxNo->SetRegimeCodeField(s.Regime);
  c.Date->SetPeriodIDField(s.Period);
  clone.Source = &source;
  clone.FixupFieldRelationships();
  EXPECT_EQ(c.Qty->GetUOMCodeField(), c.Unit);
  EXPECT_EQ(c.TaxNo->GetRegimeCodeField(), c.Regime);
  EXPECT_EQ(c.Date->GetPeriodIDField(), c.Period);

  // Units and tax regimes move only from the clone's source; a date's period id from any
  // other dataset.
  c.Qty->SetUOMCodeField(x.Unit);
  c.TaxNo->SetRegimeCodeField(x.Regime);
  c.Date->SetPeriodIDField(x.Period);
  clone.FixupFieldRelationships();
  EXPECT_EQ(c.Qty->GetUOMCodeField(), x.Unit);
  EXPECT_EQ(c.TaxNo->GetRegimeCodeField(), x.Regime);
  EXPECT_EQ(c.Date->GetPeriodIDField(), c.Period);

  // A reference already in this dataset stays, even when a stored name says otherwise.
  c.Qty->SetUOMCodeField(c.Regime);
  c.Qty->SetUOMCodeFieldName(u"Unit");
  clone.FixupFieldRelationships();
  EXPECT_EQ(c.Qty->GetUOMCodeField(), c.Regime);
}

}  // namespace
}  // namespace ledgora
