#include "uAutoPublishedProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "AutoScriptHost.h"
#include "SysUtils.h"
#include "uAutoCollection.h"

namespace ledgora {
namespace {

// An object whose published properties keep what they are given, so a test sees exactly
// what the descriptor converted.
class TSample : public TExpObject {
 public:
  std::map<String, Variant> Stored;
  String ObjectName() const override { return u"Sample"; }
  const std::vector<TPublishedProperty>& PublishedProperties() const override {
    static const std::vector<TPublishedProperty> props = [] {
      const std::pair<const char16_t*, TPublishedKind> kinds[] = {
          {u"Count", pkInteger}, {u"Letter", pkChar},  {u"On", pkBoolean}, {u"Rate", pkFloat},
          {u"Text", pkString},   {u"Any", pkVariant},  {u"Big", pkInt64},  {u"Kind", pkEnumeration},
          {u"Fixed", pkString},  {u"OnClick", pkString}, {u"OnClose", pkString}};
      std::vector<TPublishedProperty> p;
      for (const auto& [name, kind] : kinds) {
        TPublishedProperty e;
        e.Name = name;
        e.Kind = kind;
        const String key = name;
        e.Get = [key](TRTTIInterfacedObject* o) { return static_cast<TSample*>(o)->Stored[key]; };
        if (key != u"Fixed")
          e.Set = [key](TRTTIInterfacedObject* o, const Variant& v) { static_cast<TSample*>(o)->Stored[key] = v; };
        p.push_back(std::move(e));
      }
      return p;
    }();
    return props;
  }
};

TEST(TPublishedPropertyDescriptors, ConvertByKind) {
  TSample s;
  const struct {
    const char16_t* Name;
    Integer DataType;
    Variant Written;
    Variant Stored;  // also what reading it back gives
  } cases[] = {
      {u"Count", varInteger, Variant(u"42"), Variant(Int64(42))},
      {u"Count", varInteger, Variant::Null(), Variant(Int64(0))},
      {u"Kind", varInteger, Variant(2.0), Variant(Int64(2))},
      {u"Big", varInt64, Variant(Int64(1) << 40), Variant(Int64(1) << 40)},
      {u"Letter", varOleStr, Variant(u"xyz"), Variant(u"x")},
      {u"Letter", varOleStr, Variant(u""), Variant(String(1, u'\0'))},
      {u"Letter", varOleStr, Variant(), Variant(String(1, u'\0'))},
      {u"On", varBoolean, Variant(1), Variant(true)},
      {u"On", varBoolean, Variant::Null(), Variant(false)},
      {u"Rate", varDouble, Variant(u"2.5"), Variant(2.5)},
      {u"Rate", varDouble, Variant(), Variant(0.0)},
      {u"Text", varOleStr, Variant(7), Variant(u"7")},
      {u"Text", varOleStr, Variant::Null(), Variant(u"")},
      {u"Any", varVariant, Variant::Null(), Variant::Null()},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "case " << i);
    TAutoPropertyProperty p(&s, s.FindProperty(c.Name), ataBoth);
    EXPECT_EQ(p.GetName(), c.Name);
    EXPECT_EQ(p.GetDataType(), c.DataType);
    EXPECT_FALSE(p.GetReadOnly());
    p.SetValue(c.Written);
    EXPECT_EQ(s.Stored[c.Name].VType(), c.Stored.VType());
    EXPECT_EQ(VarToStr(s.Stored[c.Name]), VarToStr(c.Stored));
    EXPECT_EQ(VarToStr(p.GetValue()), VarToStr(c.Stored));
  }
}

TEST(TPublishedPropertyDescriptors, ReadOnlyAndTranslatedNames) {
  TSample s;
  s.Stored[u"Fixed"] = Variant(u"kept");
  TAutoPropertyProperty fixed(&s, s.FindProperty(u"Fixed"), ataNormalOnly);
  EXPECT_TRUE(fixed.GetReadOnly());
  EXPECT_TRUE(fixed.GetDeclaredReadOnly());
  EXPECT_EQ(VarToStr(fixed.GetValue()), u"kept");
  TAutoTranslatedProperty renamed(&s, s.FindProperty(u"Text"), ataBoth, u"Texte");
  TAutoTranslatedProperty untranslated(&s, s.FindProperty(u"Text"), ataBoth, String());
  EXPECT_EQ(renamed.GetName(), u"Texte");
  EXPECT_EQ(untranslated.GetName(), u"Text");
}

TEST(TPublishedPropertyDescriptors, EventPropertiesTakeSubsAndNames) {
  TSample s;
  auto owner = std::make_shared<TAutoStringList>();
  TAutoDispatch* d = owner->GetAutoDispatch();
  d->AddAutoType(new TAutoSubStatementEventProperty(&s, s.FindProperty(u"OnClick"), ataNormalOnly));
  d->AddAutoType(new TAutoTranslatedProperty(&s, s.FindProperty(u"OnClick"), ataNormalOnly, u"ClickName"));
  d->AddAutoType(new TAutoScriptedEventProperty(&s, s.FindProperty(u"OnClose"), ataNormalOnly));
  // Event properties are not listed among the properties.
  std::vector<String> listed;
  d->EnumProperties([&](void*, const String& Name) { listed.push_back(Name); });
  EXPECT_NE(std::find(listed.begin(), listed.end(), u"ClickName"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), u"OnClick"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), u"OnClose"), listed.end());
  test::TAutoScriptHost host;
  host.SetObject(u"O", owner->AsVariant());
  const struct {
    const char* Script;
    const char* Output;
    const char* Error;
  } cases[] = {
      // A Sub given to the event is kept and named in the property; Null releases it only.
      {"O.OnClick = AddressOf(Handler)\nPrint O.ClickName\nO.OnClick = Null\nPrint O.ClickName", "Handler\nHandler\n", ""},
      {"O.OnClick = 5", "", "Type mismatch"},  // the declared type refuses it before the descriptor
      // The text view takes a Sub's name, plain text, or clears on Null.
      {"O.OnClose = AddressOf(Handler)\nPrint O.OnClose\nO.OnClose = 12\nPrint O.OnClose\nO.OnClose = Null\nPrint \"[\" & O.OnClose & \"]\"",
       "Handler\n12\n[]\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    const auto r = host.Run(std::string("Sub Handler\nEnd Sub\n") + c.Script);
    if (*c.Error) EXPECT_NE(r.Error.find(c.Error), std::string::npos) << r.Error;
    else EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Output, c.Output);
  }
}

}  // namespace
}  // namespace ledgora
