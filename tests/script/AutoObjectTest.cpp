#include "uAutomatedObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AutoScriptHost.h"
#include "ErrorText.h"
#include "TempFolder.h"
#include "uAutoCollection.h"
#include "uAutoDocumentation.h"
#include "uAutoFileObjects.h"
#include "uAutoProperty.h"
#include "uFileUtils_FileSystem.h"

namespace ledgora {
namespace {

// A fixture object: a property of each documented kind, a method with optional arguments, a
// member handing out a string list (expanded in the reference), a post-line-only member and
// an undocumented one.
class TFixtureObject : public TAutomatedObject {
 public:
  explicit TFixtureObject(bool BothModes) : FBothModes(BothModes) {}
  String Name = u"Fixture";
  Integer Count = 2;
  Variant OnDone;
  std::shared_ptr<TAutoStringList> Lines = TAutoStringList::New();

 protected:
  void CreateAutomationTypes(TAutoDispatch* D) override {
    if (FBothModes) D->SetAutoTypeModesAvailable(ataBoth);
    TAutomatedObject::CreateAutomationTypes(D);
    D->AddAutoType(new TAutoPStringProperty(u"Name", &Name, ataBoth));
    D->AddAutoType(new TAutoPIntegerProperty(u"Count", &Count));
    D->AddAutoType(new TAutoFloatDomainProperty(u"Rate", [] { return 0.5; }, nullptr, ataNormalOnly, u"Percentage"));
    D->AddAutoType(new TAutoObjectStringRetFunction(u"ClassName", [] { return String(u"TFixtureObject"); }));
    D->AddAutoType(new TAutoObjectOptionalStringDocParamIntRetMethod(
        u"Lookup", [](const String&, double, Integer) { return 1; }, u"Code"));
    D->AddAutoType(new TAutoObjectDispatchRetFunction(
        u"Lines", [this] { return Lines->AsVariant(); }, ataNormalOnly, [this] { return Lines->GetAutoDispatch(); }));
    static_cast<TAutoMethod*>(D->GetAutoTypes().back())->SetAutoDocChild(true);
    if (FBothModes)
      D->AddAutoType(new TAutoObjectMethod(u"PostLines", [] {}, TAutoTypeAvailabilitySet{ataPostLine}));
    D->AddUndocAutoType(new TAutoObjectMethod(u"Hidden", [] {}));
    D->AddAutoType(new TAutoPSubStatementProperty(u"OnDone", &OnDone));
  }

 private:
  bool FBothModes;
};

std::string ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(AutoObjectTest, MembersStartWithTheSharedFourAndBuildLazily) {
  auto o = std::make_shared<TFixtureObject>(false);
  EXPECT_FALSE(o->HasAutoDispatch());
  Integer id = 0;
  const char16_t* names[] = {u"PropertyType", u"GetPropertyValue", u"SetPropertyValue", u"Application"};
  for (Integer i = 0; i < 4; ++i) {
    ASSERT_EQ(o->GetIDsOfNames(names[i], id), S_OK);
    EXPECT_EQ(id, i + 1);
  }
  EXPECT_TRUE(o->HasAutoDispatch());
  TDispParams none;
  Variant r = Variant(1);
  o->InvokeLedgora(4, DISPATCH_PROPERTYGET, none, &r);
  EXPECT_EQ(r.VType(), varNull);  // no application object in this process
  std::vector<String> listed;
  o->GetAutoDispatch()->EnumProperties([&](void*, const String& N) { listed.push_back(N); });
  EXPECT_EQ(std::find(listed.begin(), listed.end(), u"Application"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), u"ClassName"), listed.end());
  std::vector<String> events;
  o->GetAutoDispatch()->EnumEvents([&](void*, const String& N) { events.push_back(N); });
  EXPECT_EQ(events, std::vector<String>{u"OnDone"});
}

// A component that answers scripts through its own registry.
class TScriptedComponent : public TAutomatedComponent {
 public:
  using TAutomatedComponent::TAutomatedComponent;
  Integer Value = 5;

 protected:
  void CreateAutomationTypes(TAutoDispatch* D) override {
    TAutomatedComponent::CreateAutomationTypes(D);
    D->AddAutoType(new TAutoPIntegerProperty(u"Value", &Value));
  }
};

TEST(AutoObjectTest, ProxiesFollowTheirComponent) {
  test::TAutoScriptHost host;
  auto* owner = new TComponent(nullptr);
  auto* c = new TScriptedComponent(owner);
  c->SetName(u"Form1");
  Variant proxy = TComponentProxy::Create(c);
  host.SetObject(u"P", proxy);
  auto r = host.Run("Print P.Value\nP.Value = 9\nPrint P.Value");
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Output, "5\n9\n");
  delete owner;  // the owner frees the component while the script still holds the proxy
  // Name resolution through the orphaned proxy already answers the unavailable code.
  r = host.Run("Print P.Value");
  EXPECT_NE(r.Error.find("80020010"), std::string::npos) << r.Error;
  auto* l = dynamic_cast<ILedgoraDispatch*>(proxy.IntfValue().get());
  TDispParams params;
  Variant value;
  EXPECT_EQ(test::ErrorText([&] { l->InvokeLedgora(5, DISPATCH_PROPERTYGET, params, &value); }), "Object unavailable");
  auto* d = dynamic_cast<IDispatch*>(proxy.IntfValue().get());
  TDispParams none;
  TExcepInfo info;
  EXPECT_EQ(d->Invoke(1, DISPATCH_PROPERTYGET, none, nullptr, &info), DISP_E_BADCALLEE);
  EXPECT_EQ(info.bstrDescription, u"Object unavailable");
  EXPECT_EQ(info.bstrSource, u"Ledgora");

  // A proxy that owns its component frees it with the last reference; one that does not leaves it.
  TComponent* watched = new TScriptedComponent(nullptr);
  TComponent* watchVar = watched;
  TComponentWatcher watcher(nullptr, &watchVar);
  Variant owning = TComponentProxy::Create(watched, true);
  owning = Variant();
  EXPECT_EQ(watchVar, nullptr);
  auto* kept = new TScriptedComponent(nullptr);
  TComponent* keptVar = kept;
  TComponentWatcher keptWatcher(nullptr, &keptVar);
  Variant borrowing = TComponentProxy::Create(kept, false);
  borrowing = Variant();
  EXPECT_EQ(keptVar, kept);
  delete kept;
  EXPECT_EQ(keptVar, nullptr);
  EXPECT_THROW(TComponentWatcher(nullptr, &keptVar), EAssertionFailed);
}

TEST(AutoObjectTest, FormsStayWithTheirCreatorAndDataModulesGoWithTheProxy) {
  TComponent* form = new TScriptedComponent(nullptr);
  TComponent* formVar = form;
  TComponentWatcher formWatch(nullptr, &formVar);
  TComponent* module = nullptr;
  TComponent* moduleVar = nullptr;
  std::unique_ptr<TComponentWatcher> moduleWatch;
  TAutoDispatch d;
  d.AddAutoType(new TAutoObjectFormRetFunction(u"Form", [&] { return form; }));
  d.AddAutoType(new TAutoObjectDataModuleRetFunction(u"Module", [&] {
    module = new TScriptedComponent(nullptr);
    moduleVar = module;
    moduleWatch = std::make_unique<TComponentWatcher>(nullptr, &moduleVar);
    return module;
  }));
  TDispParams none;
  {
    Variant r;
    d.InvokeLedgora(4, DISPATCH_METHOD, none, &r);
    ASSERT_EQ(r.VType(), varDispatch);
    Variant m;
    d.InvokeLedgora(5, DISPATCH_METHOD, none, &m);
    ASSERT_TRUE(moduleVar);
  }
  EXPECT_EQ(formVar, form);       // released proxy: the form stays
  EXPECT_EQ(moduleVar, nullptr);  // released proxy: the module went with it
  EXPECT_EQ(d.Find(u"Form.Value"), nullptr);  // a form member ends a dotted path
  delete form;
}

class TDocumentationTest : public ::testing::TestWithParam<bool> {};

TEST_P(TDocumentationTest, HtmlReferenceMatchesTheExpectedPage) {
  test::TempFolder folder("autodoc");
  SetDocumentImagePaths(u"../Images/Common/plus.gif", u"../Images/Common/minus.gif");
  auto o = std::make_shared<TFixtureObject>(GetParam());
  const std::string file = folder / "page.htm";
  ASSERT_TRUE(WriteObjectDocumentation(UTF8ToString(file), o->GetAutoDispatch(), u"Fixture", String()));
  const std::string expectedPath =
      std::string(LEDGORA_EXPECTED_DIR) + (GetParam() ? "/fixture_both.htm" : "/fixture_normal.htm");
  if (getenv("LEDGORA_UPDATE_EXPECTED")) std::filesystem::copy_file(file, expectedPath, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(ReadFile(file), ReadFile(expectedPath));
}

TEST(AutoObjectTest, TypeLibraryTextsNameEachModesFunctions) {
  auto o = std::make_shared<TFixtureObject>(true);
  Integer count = 0;
  o->GetTypeInfoCount(count);
  const String normal = TypeLibraryText(ataNormal);
  const String name = o->GetAutoDispatch()->GetTypeName();
  EXPECT_NE(normal.find(u"dispinterface " + name), String::npos);
  EXPECT_NE(normal.find(u"  method Lookup([opt] Code: 8, [opt] DocumentDate: 7, [opt] PeriodID: 3): 3"), String::npos);
  EXPECT_EQ(normal.find(u"method PostLines"), String::npos);
  test::TempFolder folder("tlb");
  SaveTypeLibraries(UTF8ToString(folder / "LedgoraHalvexWorker"));
  EXPECT_TRUE(std::filesystem::exists(folder / "LedgoraHalvexWorkerNormal.tlb"));
  EXPECT_TRUE(std::filesystem::exists(folder / "LedgoraHalvexWorkerPostLine.tlb"));
}

INSTANTIATE_TEST_SUITE_P(BothModes, TDocumentationTest, ::testing::Values(false, true));

TEST(AutoObjectTest, ObjectPropertiesAndDocumentObject) {
  RegisterAutomationFunctions();
  test::TAutoScriptHost host;
  auto o = std::make_shared<TFixtureObject>(false);
  host.SetObject(u"F", o->AsVariant());
  auto r = host.Run("L = ObjectProperties(F)\nPrint L.CommaText\nPrint ObjectProperties(F, True).Count\n"
                    "N = 5\nPrint ObjectProperties(N).Count");
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Output, "Name,Count,Rate,OnDone\n8\n0\n");
  // The worker cannot show a page: the call fails and the page does not stay behind.
  test::TempFolder temp("autodoctmp");
  SetProgramTempFolder(UTF8ToString(temp.Path() + "/"));
  r = host.Run("Print DocumentObject(F)");
  EXPECT_NE(r.Error.find("not supported from the Web Service"), std::string::npos) << r.Error;
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
  String shown;
  DocumentationHooks().ShowPage = [&](const String& File, const String& Caption, bool) { shown = Caption; (void)File; };
  r = host.Run("X = 1\nPrint DocumentObject(X)\nPrint DocumentObject(F)");
  DocumentationHooks().ShowPage = nullptr;
  EXPECT_EQ(r.Output, "False\nTrue\n");
  EXPECT_EQ(shown, u"TFixtureObject Documentation");
}

}  // namespace
}  // namespace ledgora
