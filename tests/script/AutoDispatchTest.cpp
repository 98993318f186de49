#include "uAutoDispatch.h"

#include <gtest/gtest.h>

#include "DateTime.h"
#include "ErrorText.h"
#include "uAutoMethod.h"
#include "uAutoProperty.h"
#include "uReportLang.h"

namespace ledgora {
namespace {

TDispParams Positional(std::vector<Variant> Args) {
  TDispParams p;
  p.rgvarg.assign(Args.rbegin(), Args.rend());
  return p;
}

TDispParams PutValue(const Variant& V) {
  TDispParams p;
  p.rgvarg.push_back(V);
  p.rgdispidNamedArgs.push_back(DISPID_PROPERTYPUT);
  return p;
}

// A registry with one member of each kind the dispatcher tells apart.
struct TFixture {
  TAutoDispatch Dispatch;
  String Text = u"abc";
  Integer Number = 7;
  String LastCall;
  TFixture() {
    Dispatch.SetAutoTypeModesAvailable(ataBoth);
    Dispatch.AddAutoType(new TAutoPStringProperty(u"Text", &Text, ataBoth));             // 4
    Dispatch.AddAutoType(new TAutoIntegerProperty(u"Fixed", [] { return 42; }, nullptr));  // 5
    Dispatch.AddAutoType(new TAutoObjectMethod(u"Run", [this] { LastCall = u"Run"; }));     // 6
    Dispatch.AddAutoType(new TAutoObjectMethod(u"Fail", [] { throw Exception(u"It failed"); }));  // 7
    Dispatch.AddAutoType(new TAutoObjectMethod(u"Quit", [] { throw EAbort(); }));            // 8
    Dispatch.AddAutoType(new TAutoObjectMethod(u"Stop", [] { throw EUserAbort(u"Stopped"); }));  // 9
    Dispatch.AddAutoType(new TAutoObjectStringRetFunction(u"PostOnly", [] { return String(u"p"); },
                                                         TAutoTypeAvailabilitySet{ataPostLine}));  // 10
    Dispatch.AddAutoType(new TAutoPIntegerProperty(u"Number", &Number));                   // 11
  }
};

TEST(AutoDispatchTest, InvokeAnswersEveryCase) {
  TFixture f;
  struct Row {
    const char* Name;
    Integer DispID;
    TDispInterfaceID IID;
    Word Flags;
    TDispParams Params;
    HRESULT Expected;
  };
  const TDispInterfaceID foreign{1, 2};
  std::vector<Row> rows = {
      {"flags above 7", 4, {}, 8, {}, E_INVALIDARG},
      {"foreign interface id", 4, foreign, DISPATCH_PROPERTYGET, {}, DISP_E_UNKNOWNINTERFACE},
      {"unknown positive id", 99, {}, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
      {"id 0 without a default member", 0, {}, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
      {"member not in the mode", 10, {}, DISPATCH_METHOD, {}, E_ACCESSDENIED},
      {"read-only write", 5, {}, DISPATCH_PROPERTYPUT, PutValue(Variant(1)), E_ACCESSDENIED},
      {"put on a method", 6, {}, DISPATCH_PROPERTYPUT, PutValue(Variant(1)), E_INVALIDARG},
      {"member error", 7, {}, DISPATCH_METHOD, {}, DISP_E_EXCEPTION},
      {"silent abort", 8, {}, DISPATCH_METHOD, {}, DISP_E_EXCEPTION},
      {"user abort", 9, {}, DISPATCH_METHOD, {}, DISP_E_EXCEPTION},
      {"arguments to a member taking none", 6, {}, DISPATCH_METHOD, Positional({Variant(1)}), DISP_E_BADPARAMCOUNT},
      {"uncoercible write", 11, {}, DISPATCH_PROPERTYPUT, PutValue(Variant(u"x")), DISP_E_TYPEMISMATCH},
      {"read", 4, {}, DISPATCH_PROPERTYGET, {}, S_OK},
      {"call", 6, {}, DISPATCH_METHOD, {}, S_OK},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TExcepInfo info;
    Variant result;
    Cardinal argErr = 99;
    EXPECT_EQ(f.Dispatch.Invoke(r.DispID, r.IID, 1033, r.Flags, r.Params, &result, &info, &argErr), r.Expected);
    if (r.Expected == DISP_E_EXCEPTION) {
      EXPECT_EQ(info.bstrSource, u"Ledgora");
      EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
    }
    if (r.Expected == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(argErr, 0u);
    }
  }
  // The exception record of each failing member.
  const auto record = [&](Integer Id) {
    TExcepInfo info;
    TDispParams none;
    f.Dispatch.Invoke(Id, DISPATCH_METHOD, none, nullptr, &info);
    return info;
  };
  EXPECT_EQ(record(7).bstrDescription, u"It failed");
  EXPECT_EQ(record(7).pfnDeferredFillIn, nullptr);
  EXPECT_EQ(record(8).pfnDeferredFillIn, &AbortMarker);
  EXPECT_EQ(record(9).pfnDeferredFillIn, &UserAbortMarker);
  EXPECT_EQ(record(9).bstrDescription, u"Stopped");
  EXPECT_EQ(f.LastCall, u"Run");

  // The same calls in process: failing codes raise EOleSysError, member errors pass as they are.
  for (Row& r : rows) {
    SCOPED_TRACE(std::string("in process: ") + r.Name);
    if (!r.IID.IsNull()) continue;  // no interface id in process
    Variant result;
    try {
      f.Dispatch.InvokeLedgora(r.DispID, r.Flags, r.Params, &result);
      EXPECT_EQ(r.Expected, S_OK);
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), r.Expected);
    } catch (const EAbort&) {
      EXPECT_EQ(r.DispID, 8);
    } catch (const EUserAbort&) {
      EXPECT_EQ(r.DispID, 9);
    } catch (const Exception& e) {
      EXPECT_EQ(r.DispID, 7);
      EXPECT_EQ(e.Message(), u"It failed");
    }
  }
}

TEST(AutoDispatchTest, PropertyReadsAndWritesConvertAtTheBoundary) {
  TFixture f;
  Variant result;
  TExcepInfo info;
  TDispParams none;
  ASSERT_EQ(f.Dispatch.Invoke(4, DISPATCH_PROPERTYGET, none, &result, &info), S_OK);
  EXPECT_EQ(result.VType(), varOleStr);
  EXPECT_EQ(result.StrValue(), u"abc");
  // Null goes to the property without conversion: a text variable takes empty text.
  TDispParams put = PutValue(Variant::Null());
  ASSERT_EQ(f.Dispatch.Invoke(4, DISPATCH_PROPERTYPUT, put, nullptr, &info), S_OK);
  EXPECT_EQ(f.Text, u"");
  // A number is coerced to the property's text type.
  put = PutValue(Variant(12));
  ASSERT_EQ(f.Dispatch.Invoke(4, DISPATCH_PROPERTYPUT, put, nullptr, &info), S_OK);
  EXPECT_EQ(f.Text, u"12");
  // A numeric text is coerced to the integer property.
  put = PutValue(Variant(u"31"));
  ASSERT_EQ(f.Dispatch.Invoke(11, DISPATCH_PROPERTYPUT, put, nullptr, &info), S_OK);
  EXPECT_EQ(f.Number, 31);
}

TEST(AutoDispatchTest, RegistrationNamesAndModes) {
  TAutoDispatch d;
  Integer id = 0;
  for (auto [name, expected] : std::vector<std::pair<String, Integer>>{
           {u"PropertyType", 1}, {u"getpropertyvalue", 2}, {u"SETPROPERTYVALUE", 3}}) {
    ASSERT_EQ(d.GetIDsOfNames(name, id), S_OK);
    EXPECT_EQ(id, expected);
  }
  EXPECT_EQ(d.GetIDsOfNames(u"Missing", id), DISP_E_UNKNOWNNAME);

  TAutoDispatch m;
  m.SetAutoTypeModesAvailable(ataBoth);
  m.AddAutoType(new TAutoObjectStringRetFunction(u"Total", [] { return String(u"normal"); }, ataNormalOnly));
  EXPECT_EQ(test::ErrorText([&] { m.AddAutoType(new TAutoObjectStringRetFunction(u"TOTAL", [] { return String(); }, ataBoth)); }),
            "Duplicated automated object \"TOTAL\"");
  m.AddAutoType(new TAutoObjectStringRetFunction(u"total", [] { return String(u"post"); }, TAutoTypeAvailabilitySet{ataPostLine}));
  m.AddAutoType(new TAutoObjectStringRetFunction(u"OnlyPost", [] { return String(u"p"); }, TAutoTypeAvailabilitySet{ataPostLine}));
  const auto call = [&](const String& Name) {
    Integer dispId = 0;
    if (m.GetIDsOfNames(Name, dispId) != S_OK) return String(u"<unknown>");
    TDispParams none;
    Variant r;
    m.InvokeLedgora(dispId, DISPATCH_METHOD, none, &r);
    return VarToStr(r);
  };
  EXPECT_EQ(call(u"Total"), u"normal");
  EXPECT_EQ(call(u"OnlyPost"), u"<unknown>");
  m.SetAutoTypeMode(ataPostLine);
  EXPECT_EQ(call(u"Total"), u"post");
  EXPECT_EQ(call(u"OnlyPost"), u"p");
  // A child registry follows the mode of its root.
  TAutoDispatch child(true);
  child.SetParent(&m);
  EXPECT_EQ(child.GetAutoTypeMode(), ataPostLine);
  m.SetAutoTypeMode(ataNormal);

  // Added after the first late-bound call: unknown by name, reached by position.
  m.AddAutoType(new TAutoObjectStringRetFunction(u"Late", [] { return String(u"late"); }));
  EXPECT_EQ(call(u"Late"), u"<unknown>");
  TDispParams none;
  Variant r;
  m.InvokeLedgora(static_cast<Integer>(m.GetAutoTypes().size()), DISPATCH_METHOD, none, &r);
  EXPECT_EQ(VarToStr(r), u"late");

  // A mode the registry does not offer is an internal error.
  TAutoDispatch plain;
  EXPECT_THROW(plain.SetAutoTypeMode(ataPostLine), EAssertionFailed);
  // An empty registry has no description.
  TAutoDispatch empty(true);
  Integer count = 5;
  EXPECT_EQ(empty.GetTypeInfoCount(count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(empty.Invoke(1, DISPATCH_METHOD, none, nullptr, nullptr), E_NOTIMPL);
}

TEST(AutoDispatchTest, TypeDescriptionListsFunctionsAndParameters) {
  TAutoDispatch d(true);
  Integer store = 0;
  d.AddAutoType(new TAutoPIntegerProperty(u"Count", &store));
  d.AddAutoType(new TAutoIntegerProperty(u"Fixed", [] { return 1; }, nullptr));
  auto* m = new TAutoObjectDfltIntegerMethod(u"Step", [](Integer) {}, u"By", 1);
  d.AddAutoType(m);
  auto* item = new TAutoObjectIntParamStringRetFunction(u"Item", [](Integer) { return String(); }, u"Index");
  item->SetDispID(DISPID_VALUE);
  d.AddAutoType(item);
  auto info = d.CurrentTypeInfo();
  ASSERT_TRUE(info);
  const auto& fs = info->Functions();
  ASSERT_EQ(fs.size(), 5u);  // get+put, get, method, item
  EXPECT_EQ(fs[0].Desc.invkind, DISPATCH_PROPERTYGET);
  EXPECT_EQ(fs[1].Desc.invkind, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(fs[1].ResultType, 24);
  EXPECT_EQ(fs[2].Desc.memid, 2);
  EXPECT_EQ(fs[3].Desc.memid, 3);
  EXPECT_EQ(fs[3].Desc.cParamsOpt, 1);
  EXPECT_EQ(fs[3].Desc.ParamFlags[0], PARAMFLAG_FIN | PARAMFLAG_FOPT);
  EXPECT_EQ(fs[3].Names, (std::vector<String>{u"Step", u"By"}));
  EXPECT_EQ(fs[4].Desc.memid, 0);
  EXPECT_EQ(fs[4].ResultType, varOleStr);
  EXPECT_EQ(d.GetTypeName().rfind(u"Internal", 0), 0u);
  EXPECT_TRUE(TAutoTypeLibrary::ForMode(ataNormal).FindTypeInfo(d.GetTypeName()));

  // The counter wraps from the largest value to 0.
  const Integer saved = TAutoDispatch::TypeNameCounter();
  TAutoDispatch::SetTypeNameCounter(2147483647);
  {
    TAutoDispatch w;
    Integer c;
    w.GetTypeInfoCount(c);
    EXPECT_EQ(w.GetTypeName(), u"Internal0");
  }
  EXPECT_FALSE(TAutoTypeLibrary::ForMode(ataNormal).FindTypeInfo(u"Internal0"));
  TAutoDispatch::SetTypeNameCounter(saved);
}

TEST(AutoDispatchTest, TypeStringsAndScriptLiterals) {
  const struct {
    Integer Code;
    const char16_t* Expected;
  } names[] = {{0, u"Empty"}, {1, u"Null"}, {3, u"Number"}, {20, u"Number"}, {7, u"Date"}, {8, u"String"},
               {256, u"String"}, {258, u"String"}, {9, u"Object"}, {13, u"Object"}, {11, u"Boolean"},
               {12, u"Variant"}, {0x2008, u"Array of String"}, {0x200C, u"Array of Variant"}};
  for (const auto& n : names) EXPECT_EQ(TAutoDispatch::TypeString(n.Code), n.Expected) << n.Code;
  EXPECT_THROW(TAutoDispatch::TypeString(10), EAssertionFailed);
  EXPECT_EQ(TAutoDispatch::NumericSubTypeName(20), u"LargeInt");
  EXPECT_EQ(TAutoDispatch::NumericSubTypeName(8), u"");

  const struct {
    const char* Name;
    Variant Value;
    String Expected;
  } literals[] = {
      {"empty", Variant(), u"Nothing"},
      {"null", Variant::Null(), u"Null"},
      {"integer", Variant(-42), u"-42"},
      {"double uses a point", Variant(1234.5), u"1234.5"},
      {"text with a quote", Variant(u"say \"hi\""), u"\"say \"\"hi\"\"\""},
      {"boolean", Variant(true), u"True"},
      {"date without time", Variant::FromDate(EncodeDate(2024, 3, 1)),
       u"#" + DateToStr(EncodeDate(2024, 3, 1)) + u"#"},
  };
  for (const auto& l : literals) {
    SCOPED_TRACE(l.Name);
    EXPECT_EQ(TAutoDispatch::VariantToScriptLiteral(l.Value), l.Expected);
  }
  // Whatever decimal separator the process uses, literals keep the point.
  const TFormatSettings saved = FormatSettings();
  TFormatSettings comma = saved;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  SetFormatSettings(comma);
  EXPECT_EQ(TAutoDispatch::VariantToScriptLiteral(Variant(1234.25)), u"1234.25");
  SetFormatSettings(saved);
  EXPECT_THROW(TAutoDispatch::VariantToScriptLiteral(Variant::CreateArray(0, 1, varVariant)), EAssertionFailed);
}

}  // namespace
}  // namespace ledgora
