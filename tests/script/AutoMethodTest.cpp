#include "uAutoMethod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ErrorText.h"
#include "SysUtils.h"
#include "uAutoProperty.h"

namespace ledgora {
namespace {

TDispParams Args(std::vector<Variant> Values) {
  TDispParams p;
  p.rgvarg.assign(Values.rbegin(), Values.rend());
  return p;
}

// Every descriptor records what its bound operation received; "-" means it was not called.
TEST(AutoMethodTest, ArgumentFetchTable) {
  String got;
  TAutoObjectStringMethod text(u"Text", [&](const String& V) { got = V; }, u"Value");
  TAutoObjectIntegerMethod integer(u"Int", [&](Integer V) { got = IntToStr(V); }, u"Value");
  TAutoObjectDoubleMethod number(u"Dbl", [&](double V) { got = FloatToStr(V, TFormatSettings::Invariant()); }, u"Value");
  TAutoObjectDfltIntegerMethod dfltInt(u"DInt", [&](Integer V) { got = IntToStr(V); }, u"Value", 5);
  TAutoObjectDfltStringMethod dfltStr(u"DStr", [&](const String& V) { got = V; }, u"Value", u"dflt");
  TAutoObjectDfltBooleanMethod dfltBool(u"DBool", [&](bool V) { got = V ? u"T" : u"F"; }, u"Value", true);
  TAutoObjectIntStringMethod intStr(u"IS", [&](Integer A, const String& B) { got = IntToStr(A) + u"|" + B; }, u"A", u"B");
  TAutoObjectMethod none(u"None", [&] { got = u"ran"; });
  TAutoObjectValueMethod value(u"Val", [&](const Variant& V) { got = VarTypeAsText(V.VType()); }, u"Value");
  TAutoObjectBooleanMethod boolean(u"Bool", [&](bool V) { got = V ? u"T" : u"F"; }, u"Value");

  const struct Row {
    const char* Name;
    TAutoMethod* Method;
    std::vector<Variant> Given;
    HRESULT Expected;
    const char16_t* Got;
  } rows[] = {
      {"text given text", &text, {Variant(u"abc")}, S_OK, u"abc"},
      {"text given a number", &text, {Variant(12)}, S_OK, u"12"},
      {"text given Null", &text, {Variant::Null()}, DISP_E_TYPEMISMATCH, u"-"},
      {"text missing", &text, {}, DISP_E_PARAMNOTFOUND, u"-"},
      {"text: extra arguments are ignored", &text, {Variant(u"a"), Variant(u"b")}, S_OK, u"a"},
      {"integer given numeric text", &integer, {Variant(u"12")}, S_OK, u"12"},
      {"integer given other text", &integer, {Variant(u"x")}, DISP_E_TYPEMISMATCH, u"-"},
      {"integer rounds halves to even", &integer, {Variant(2.5)}, S_OK, u"2"},
      {"integer given a date", &integer, {Variant::FromDate(3.0)}, S_OK, u"3"},
      {"double given an integer", &number, {Variant(4)}, S_OK, u"4"},
      {"double given a date", &number, {Variant::FromDate(45000.5)}, S_OK, u"45000.5"},
      {"default integer without an argument", &dfltInt, {}, S_OK, u"5"},
      {"default integer with one", &dfltInt, {Variant(9)}, S_OK, u"9"},
      {"default text without an argument", &dfltStr, {}, S_OK, u"dflt"},
      {"default boolean without an argument", &dfltBool, {}, S_OK, u"T"},
      {"default boolean from text", &dfltBool, {Variant(u"False")}, S_OK, u"F"},
      {"boolean from a number", &boolean, {Variant(0)}, S_OK, u"F"},
      {"two arguments in order", &intStr, {Variant(u"7"), Variant(8)}, S_OK, u"7|8"},
      {"second argument missing", &intStr, {Variant(7)}, DISP_E_PARAMNOTFOUND, u"-"},
      {"no-argument member given one", &none, {Variant(1)}, DISP_E_BADPARAMCOUNT, u"-"},
      {"no-argument member", &none, {}, S_OK, u"ran"},
      {"value member keeps the type", &value, {Variant::FromDate(1.0)}, S_OK, u"Date"},
      {"value member needs exactly one", &value, {}, DISP_E_BADPARAMCOUNT, u"-"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    got = u"-";
    TDispParams p = Args(r.Given);
    Variant result;
    EXPECT_EQ(r.Method->Invoke(p, &result), r.Expected);
    EXPECT_EQ(got, r.Got);
  }

  // A named argument whose id is the position stands in for it.
  TDispParams named;
  named.rgvarg = {Variant(u"named")};
  named.rgdispidNamedArgs = {0};
  got = u"-";
  EXPECT_EQ(text.Invoke(named, nullptr), S_OK);
  EXPECT_EQ(got, u"named");
}

TEST(AutoMethodTest, ResultsAndSpecialShapes) {
  std::vector<Variant> notified;
  TAutoObjectArgsNotify notify(u"Notify", [&](const std::vector<Variant>& A) { notified = A; });
  std::vector<Variant> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back(Variant(i));
  TDispParams p = Args(twelve);
  ASSERT_EQ(notify.Invoke(p, nullptr), S_OK);
  ASSERT_EQ(notified.size(), 12u);
  EXPECT_EQ(notified[0].AsInteger(), 1);
  EXPECT_EQ(notified[11].AsInteger(), 12);
  p = Args({});
  ASSERT_EQ(notify.Invoke(p, nullptr), S_OK);
  EXPECT_TRUE(notified.empty());

  double answer = std::numeric_limits<double>::infinity();
  TAutoObjectStringParamFloatRetMethod flt(u"F", [&](const String&) { return answer; }, u"Name");
  Variant r;
  p = Args({Variant(u"a")});
  flt.Invoke(p, &r);
  EXPECT_EQ(r.VType(), varNull);
  answer = std::nan("");
  flt.Invoke(p, &r);
  EXPECT_EQ(r.VType(), varDouble);
  EXPECT_TRUE(std::isnan(r.AsDouble()));

  // No object: an empty object reference from the text-to-object member, Null from the other.
  TAutoObjectStringDispatchRetFunction byName(u"ByName", [](const String&) { return Variant(); }, u"Name");
  ASSERT_EQ(byName.Invoke(p, &r), S_OK);
  EXPECT_EQ(r.VType(), varDispatch);
  EXPECT_FALSE(r.IntfValue());
  TDispParams two = Args({Variant(u"a"), Variant(u"b")});
  EXPECT_EQ(byName.Invoke(two, &r), DISP_E_BADPARAMCOUNT);
  TAutoObjectDispatchRetFunction obj(u"Obj", [] { return Variant(); });
  TDispParams none;
  ASSERT_EQ(obj.Invoke(none, &r), S_OK);
  EXPECT_EQ(r.VType(), varNull);

  // The optional date and period: missing ones pass 0.
  String seen;
  TAutoObjectOptionalStringDocParamIntRetMethod doc(
      u"Rate",
      [&](const String& V, double D, Integer P) {
        seen = V + u"|" + FloatToStr(D) + u"|" + IntToStr(P);
        return 1;
      },
      u"Code");
  const struct {
    std::vector<Variant> Given;
    const char16_t* Seen;
  } docRows[] = {{{}, u"|0|0"},
                 {{Variant(u"NZD")}, u"NZD|0|0"},
                 {{Variant(u"NZD"), Variant::FromDate(2.0)}, u"NZD|2|0"},
                 {{Variant(u"NZD"), Variant::FromDate(2.0), Variant(4)}, u"NZD|2|4"}};
  for (const auto& d : docRows) {
    TDispParams dp = Args(d.Given);
    ASSERT_EQ(doc.Invoke(dp, &r), S_OK);
    EXPECT_EQ(seen, d.Seen);
    EXPECT_EQ(r.AsInteger(), 1);
  }
  EXPECT_EQ(doc.ParamListText(), u"[Code: String, DocumentDate: Date, PeriodID: Number]");
}

TEST(AutoMethodTest, ParamListText) {
  TAutoObjectIntStringMethod two(u"M", [](Integer, const String&) {}, u"Line", u"Text");
  EXPECT_EQ(two.ParamListText(), u"Line: Number, Text: String");
  TAutoObjectBaseOptionalDocParamIntRetMethod base(u"B");
  EXPECT_EQ(base.ParamListText(), u"[DocumentDate: Date, PeriodID: Number]");
  TAutoObjectOptionalIntegerDocParamIntRetMethod lead(u"L", [](Integer, double, Integer) { return 0; }, u"Id");
  EXPECT_EQ(lead.ParamListText(), u"[Id: Number, DocumentDate: Date, PeriodID: Number]");
  TAutoObjectArrayMethod arr(u"A", [](const Variant&) {}, u"Values");
  EXPECT_EQ(arr.ParamListText(), u"Values: Array of Variant");
}

// A one-required-two-optional list opens its bracket before the separator.
struct TThreeArgs : TAutoMethod {
  TThreeArgs() : TAutoMethod(u"Three", ataNormalOnly) {
    AddArg(u"A", varInteger);
    AddArg(u"B", varOleStr, true);
    AddArg(u"C", varDate, true);
  }
  HRESULT Invoke(TDispParams&, Variant*) override { return S_OK; }
};

TEST(AutoMethodTest, BracketOpensBeforeTheFirstOptionalSeparator) {
  EXPECT_EQ(TThreeArgs().ParamListText(), u"A: Number[, B: String, C: Date]");
}

TEST(AutoMethodTest, PropertyFunctionsAndDottedPaths) {
  TAutoDispatch child;
  Integer depth = 3;
  child.AddAutoType(new TAutoPIntegerProperty(u"Depth", &depth));
  TAutoDispatch d;
  String name = u"n";
  d.AddAutoType(new TAutoPStringProperty(u"Name", &name));
  d.AddAutoType(new TAutoIntegerProperty(u"Fixed", [] { return 1; }, nullptr));
  d.AddAutoType(new TAutoObjectStringRetFunction(u"Title", [] { return String(u"T"); }));
  d.AddAutoType(new TAutoObjectDispatchRetFunction(u"Child", [] { return Variant(); }, ataNormalOnly,
                                                   [&] { return &child; }));
  const auto call = [&](const String& Member, std::vector<Variant> Given, HRESULT* Code = nullptr) {
    Integer id = 0;
    EXPECT_EQ(d.GetIDsOfNames(Member, id), S_OK);
    TDispParams p = Args(std::move(Given));
    Variant r;
    TExcepInfo info;
    const HRESULT c = d.Invoke(id, DISPATCH_METHOD, p, &r, &info);
    if (Code) *Code = c;
    if (c == DISP_E_EXCEPTION) return StringToUTF8(info.bstrDescription);
    return r.VType() == varNull ? std::string("<Null>") : StringToUTF8(VarToStr(r));
  };
  EXPECT_EQ(call(u"PropertyType", {Variant(u"Name")}), "String");
  EXPECT_EQ(call(u"PropertyType", {Variant(u"Child.Depth")}), "Number");
  EXPECT_EQ(call(u"PropertyType", {Variant(u"Title")}), "<Null>");
  EXPECT_EQ(call(u"PropertyType", {Variant(u"Nope")}), "<Null>");
  EXPECT_EQ(call(u"GetPropertyValue", {Variant(u"Title")}), "T");
  EXPECT_EQ(call(u"GetPropertyValue", {Variant(u"child.depth")}), "3");
  EXPECT_EQ(call(u"GetPropertyValue", {Variant(u"Extra")}), "<Null>");
  EXPECT_EQ(call(u"SetPropertyValue", {Variant(u"Extra"), Variant(5)}), "");
  EXPECT_EQ(call(u"GetPropertyValue", {Variant(u"EXTRA")}), "5");
  EXPECT_EQ(call(u"SetPropertyValue", {Variant(u"Name"), Variant(u"m")}), "");
  EXPECT_EQ(name, u"m");
  EXPECT_EQ(call(u"SetPropertyValue", {Variant(u"1st"), Variant(5)}), "Invalid property name \"1st\"");
  HRESULT code = S_OK;
  call(u"SetPropertyValue", {Variant(u"Fixed"), Variant(5)}, &code);
  EXPECT_EQ(code, E_ACCESSDENIED);
  // A property or a member without a registry ends a dotted path.
  EXPECT_EQ(d.Find(u"Name.Depth"), nullptr);
  EXPECT_EQ(d.Find(u"Title.Depth"), nullptr);
  EXPECT_NE(d.Find(u"Child.Depth"), nullptr);
}

TEST(AutoMethodTest, PropertyKindsConvertTheirValues) {
  Integer color = -1;
  TAutoDispatch d(true);
  d.AddAutoType(new TAutoColorProperty(u"Color", [&] { return color; }, [&](Integer V) { color = V; }));
  bool flag = true;
  bool nulled = false;
  d.AddAutoType(TAutoBooleanProperty::CreateNull(u"Flag", [&] { return flag; }, [&](bool V) { flag = V; },
                                                 [&] { nulled = true; }, ataNormalOnly));
  Variant object;
  d.AddAutoType(new TAutoDispatchProperty(u"Obj", [&] { return object; }, [&](const Variant& V) { object = V; }));
  const auto put = [&](Integer Id, const Variant& V) {
    TDispParams p;
    p.rgvarg = {V};
    p.rgdispidNamedArgs = {DISPID_PROPERTYPUT};
    TExcepInfo info;
    const HRESULT c = d.Invoke(Id, DISPATCH_PROPERTYPUT, p, nullptr, &info);
    return c == DISP_E_EXCEPTION ? StringToUTF8(info.bstrDescription) : c == S_OK ? "" : "code";
  };
  EXPECT_EQ(put(1, Variant(255)), "");
  EXPECT_EQ(color, 255);
  EXPECT_EQ(put(1, Variant(u"Red")), "");
  EXPECT_EQ(color, 0xFF);
  EXPECT_EQ(put(1, Variant(u"NoSuchColour")), "Color \"NoSuchColour\" not found");
  EXPECT_EQ(put(2, Variant::Null()), "");
  EXPECT_TRUE(nulled);
  EXPECT_TRUE(flag);
  EXPECT_EQ(put(3, Variant(3)), "code");  // a number cannot be coerced to an object
  EXPECT_EQ(test::ErrorText([&] { static_cast<TAutoProperty*>(d.GetAutoTypes()[2])->SetValue(Variant(3)); }),
            "Expected object type in property assignment");
}

}  // namespace
}  // namespace ledgora
