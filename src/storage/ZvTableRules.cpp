// The business-table rules of the engine (see ZvTableRules.h). Raw table names compare as the
// rule says: exactly for the schema rules, ignoring case for files and relations.
#include "ZvTableRules.h"

#include "SysUtils.h"

namespace ledgora {

namespace {

struct THiddenRule {
  const char16_t* Field;
  const char16_t* Tables[3];
};

// Fields hidden by name in particular tables.
constexpr THiddenRule kHiddenRules[] = {
    {u"AssetCode", {u"APLINE", u"INLINE", u"POLINE"}},
    {u"AssetQuantity", {u"APLINE", u"INLINE", u"POLINE"}},
    {u"SourceOrderID", {u"OELINE", nullptr, nullptr}},
    {u"EffectivePeriodID", {u"ICSELL", nullptr, nullptr}},
    {u"FAIntegrated", {u"APANL", u"ARANL", u"CBANL"}},
    {u"Inactive", {u"CBTRAN", nullptr, nullptr}},
};

struct TRelatedRule {
  const char16_t* Table;
  const char16_t* Field;
  const char16_t* Related;
};

constexpr TRelatedRule kRelatedRules[] = {
    {u"CBSUM", u"BankCharges", u"TransactionCurrencyCode"},
};

// A stored field of Table with this type and domain (and display name, when given) reads
// with the new domain.
struct TDomainRule {
  const char16_t* Table;
  TzvFieldType Type;
  const char16_t* Domain;
  const char16_t* Display;  // nil: any
  const char16_t* NewDomain;
};

constexpr TDomainRule kDomainRules[] = {
    {u"ICCNTHD", zvString, u"Short Custom Text", u"Custom 1", u"IC Count Custom 1 Text"},
    {u"ICCNTHD", zvString, u"Short Custom Text", u"Custom 2", u"IC Count Custom 2 Text"},
    {u"ICLOCN", zvString, u"AR Delivery Code", nullptr, u"CO Delivery Code"},
    {u"ICLOCN", zvReal, u"Percent 1", nullptr, u"Percent 2"},
};

struct TIndexRule {
  const char16_t* Table;
  const char16_t* Index;
  TIndexOption Option;
  bool Include;  // else excluded
};

constexpr TIndexRule kIndexRules[] = {
    {u"ARADDR", u"CodeLine", ixPrimary, false},
    {u"ARADDR", u"CodeDeliveryCode", ixPrimary, true},
    {u"ARCONTCT", u"CodeLine", ixCaseInsensitive, false},
    {u"ARCONTCT", u"ActiveCodeLine", ixCaseInsensitive, false},
    {u"APCONTCT", u"CodeLine", ixCaseInsensitive, false},
    {u"APCONTCT", u"ActiveCodeLine", ixCaseInsensitive, false},
};

// Change tracking tables by name, and by the name behind a two-letter module prefix.
constexpr const char16_t* kChangeTables[] = {u"SYCTLOG", u"COCTLOG"};
constexpr const char16_t* kChangeTableRests[] = {u"DELTA", u"DTFLD"};
constexpr const char16_t* kWordTableEnd = u"WORD";

constexpr const char16_t* kIdLinkedFiles[] = {u"CBSMITEM"};
constexpr const char16_t* kSessionStampTables[] = {u"SYSESS"};

struct TInvariantRule {
  const char16_t* Table;
  TzvInvariantTable Kind;
};

constexpr TInvariantRule kInvariantRules[] = {
    {u"ICPROD", itProductRetainYears},
    {u"OEHEAD", itOrderHead},
};

const std::vector<TRevRel> kRevRels = {
    {u"ARDISS", u"ARTRAN", u"TransactionID"},    {u"ARADDR", u"ARCUST", u"CustomerCode"},
    {u"APDISS", u"APTRAN", u"TransactionID"},    {u"APLINE", u"APSHIP", u"DocumentID"},
    {u"APSHCOST", u"APSHIP", u"DocumentID"},     {u"CBDISS", u"CBTRAN", u"TransactionID"},
    {u"CBAUDISS", u"CBAUTO", u"AutomaticPaymentCode"}, {u"CBSMDISS", u"CBSMITEM", u"ItemID"},
    {u"CBSTMTLN", u"CBSTMT", u"StatementID"},    {u"INLINE", u"INHEAD", u"DocumentID"},
    {u"INSHIPLI", u"INHEAD", u"DocumentID"},     {u"INBANKLN", u"INHEAD", u"DocumentID"},
    {u"OELINE", u"OEHEAD", u"DocumentID"},       {u"OESHIPLI", u"OEHEAD", u"DocumentID"},
    {u"OEBANKLN", u"OEHEAD", u"DocumentID"},     {u"ICBAR", u"ICPROD", u"ProductCode"},
    {u"ICCOST", u"ICPROD", u"ProductCode"},      {u"ICSELL", u"ICPROD", u"ProductCode"},
    {u"ICCNTLN", u"ICCNTHD", u"CountID"},        {u"ICLINE", u"ICTFER", u"DocumentID"},
    {u"ICMFLINE", u"ICMFHEAD", u"BatchID"},      {u"ICADLINE", u"ICADHEAD", u"BatchID"},
    {u"ICRTLINE", u"ICRTHEAD", u"BatchID"},      {u"ICBNCTLN", u"ICBNCTHD", u"BatchID"},
    {u"ICBNMVLN", u"ICBNMVHD", u"BatchID"},      {u"POLINE", u"POHEAD", u"DocumentID"},
    {u"JCLINE", u"JCHEAD", u"BatchID"},          {u"JCESTI", u"JCJOB", u"JobCode"},
    {u"GLLINE", u"GLHEAD", u"BatchID"},          {u"SPBREAK", u"SPRULE", u"RuleID"},
    {u"PPBREAK", u"PPRULE", u"RuleID"},
};

template <size_t N>
bool NamedIn(const String& Name, const char16_t* const (&Names)[N]) {
  for (const char16_t* n : Names)
    if (Name == n) return true;
  return false;
}

template <size_t N>
bool NamedInIgnoringCase(const String& Name, const char16_t* const (&Names)[N]) {
  for (const char16_t* n : Names)
    if (SameText(Name, n)) return true;
  return false;
}

}  // namespace

bool IsHiddenByTable(const String& Table, const String& Field) {
  if (Table.empty()) return false;
  for (const auto& rule : kHiddenRules) {
    if (Field != rule.Field) continue;
    for (const char16_t* t : rule.Tables)
      if (t && Table == t) return true;
  }
  return false;
}

String TableRelatedField(const String& Table, const String& Field) {
  for (const auto& rule : kRelatedRules)
    if (Table == rule.Table && Field == rule.Field) return rule.Related;
  return String();
}

String TableFieldDomain(const String& Table, TzvFieldType Type, const String& Domain, const String& Display) {
  for (const auto& rule : kDomainRules)
    if (Table == rule.Table && Type == rule.Type && Domain == rule.Domain && (!rule.Display || Display == rule.Display))
      return rule.NewDomain;
  return Domain;
}

TIndexOptions TableIndexOptions(const String& Table, const String& Index, TIndexOptions Options) {
  for (const auto& rule : kIndexRules) {
    if (Table != rule.Table || Index != rule.Index) continue;
    if (rule.Include)
      Options.Include(rule.Option);
    else
      Options.Exclude(rule.Option);
  }
  return Options;
}

TzvUpdatePhase TableUpdatePhase(const String& RawName) {
  const String name = UpperCase(RawName);
  TzvUpdatePhase phase = upDefault;
  const String rest = name.size() > 2 ? name.substr(2) : String();
  if (NamedIn(name, kChangeTables) || NamedIn(rest, kChangeTableRests)) phase = upChanges;
  // word tables win over the tracking names
  const String end(kWordTableEnd);
  if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) phase = upWords;
  return phase;
}

bool IsIdLinkedFile(const String& File) { return NamedInIgnoringCase(File, kIdLinkedFiles); }

bool HasSessionStamps(const String& Table) { return NamedIn(Table, kSessionStampTables); }

TzvInvariantTable InvariantTableOf(const String& Table) {
  for (const auto& rule : kInvariantRules)
    if (Table == rule.Table) return rule.Kind;
  return itNone;
}

const std::vector<TRevRel>& RevRels() { return kRevRels; }

const TRevRel* RevRelOf(const String& TableName) {
  for (const TRevRel& R : kRevRels)
    if (SameText(TableName, R.SrcName)) return &R;
  return nullptr;
}

}  // namespace ledgora
