// The HTML reference of a registry: the page frame, the member table (properties, then
// methods, then event properties, each by name; nested tables for the objects members hand
// out), the script functions ObjectProperties and DocumentObject, and the text description
// of the type libraries.
#include "uAutoDocumentation.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "Strings.h"
#include "SysUtils.h"
#include "uAutoCollection.h"
#include "uAutoFileObjects.h"
#include "uAutoMethod.h"
#include "uAutoProperty.h"
#include "uFileUtils_FileSystem.h"
#include "uReportLangNodes.h"
#include "uStream.h"

namespace ledgora {

bool& AutoDocumenting() {
  thread_local bool documenting = false;
  return documenting;
}

namespace {

std::mutex GImageLock;
String GPlusImagePath = u"../Images/Common/plus.gif";
String GMinusImagePath = u"../Images/Common/minus.gif";

String HtmlEscape(StringView Text) {
  String out;
  for (char16_t c : Text) {
    switch (c) {
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'&': out += u"&amp;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A script string literal for the page's own script: backslashes doubled.
String JsPath(const String& Path) {
  String out;
  for (char16_t c : Path) {
    if (c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

const TAutoMethod* AsMethod(const TAutoType* T) { return dynamic_cast<const TAutoMethod*>(T); }

bool IsDefaultItem(const TAutoMethod* M) { return M->GetArgCount() == 1 && M->ManualDispID() && M->DispID() == 0; }

String SortKey(const TAutoType* T) {
  if (const TAutoMethod* m = AsMethod(T)) return ((m->ReadsLikeProperty() || IsDefaultItem(m)) ? u"1" : u"2") + T->GetName();
  if (dynamic_cast<const TAutoBaseSubStatementProperty*>(T)) return u"3" + T->GetName();
  return u"1" + T->GetName();
}

// Repeated neighbour exchanges until a pass swaps nothing (a stable order for equal keys).
template <class T, class Key>
void ExchangeSort(std::vector<T>& Items, Key KeyOf) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 1; i < Items.size(); ++i)
      if (AnsiCompareText(KeyOf(Items[i - 1]), KeyOf(Items[i])) > 0) {
        std::swap(Items[i - 1], Items[i]);
        swapped = true;
      }
  }
}

TAutoMethod* FindDefaultItemMethod(TAutoDispatch* D) {
  for (TAutoType* t : D->GetAutoTypes()) {
    auto* m = dynamic_cast<TAutoMethod*>(t);
    if (t->ManualDispID() && t->DispID() == 0 && m && m->GetArgCount() == 1) return m;
  }
  return nullptr;
}

class TDocumentWriter {
 public:
  TDocumentWriter(TAutoDispatch* Root, const String& FullFormName, String& Out)
      : FRoot(Root), FOut(Out), FFullFormName(FullFormName) {
    const size_t blank = FullFormName.find(u' ');
    FFormWord = blank == String::npos ? FullFormName : FullFormName.substr(0, blank);
    FBothModes = Root->GetAutoTypeModesAvailable().Bits != ataNormalOnly.Bits;
  }

  void Table() {
    if (FBothModes) {
      Line(u"<SCRIPT>function SetItemsState(itemsName, newState) {");
      Line(u"  var items = document.all[itemsName]; if (items == null) return false;");
      Line(u"  if (items.length == null) items.style.display = newState;");
      Line(u"  else for (var i = 0; i < items.length; i++) items[i].style.display = newState;");
      Line(u"  return false; }</SCRIPT>");
      Line(u"<FORM>Display: <INPUT type=\"radio\" name=\"VIEW\" checked onclick=\"SetItemsState('itemsNormal','');"
           u"return SetItemsState('itemsPostLines','none');\">Standard Object "
           u"<INPUT type=\"radio\" name=\"VIEW\" onclick=\"SetItemsState('itemsPostLines','');"
           u"return SetItemsState('itemsNormal','none');\">Post Lines Object</FORM>");
    }
    Line(u"<TABLE border=\"0\" cellpadding=\"0\" cellspacing=\"0\">");
    AutoTypes(FRoot, String());
    Events();
    Line(u"</TABLE>");
  }

 private:
  void Line(const String& S) { FOut += S + u"\r\n"; }

  // Returns the mode digit.
  String RowStart(const TAutoType* T) {
    FOut += u"<TR";
    String digit;
    const TAutoTypeAvailabilitySet a = T->GetAutoTypeAvailability();
    if (FBothModes && !(a.Contains(ataNormal) && a.Contains(ataPostLine))) {
      if (a.Contains(ataNormal)) {
        FOut += u" id=\"itemsNormal\"";
        digit = u"1";
      } else {
        FOut += u" id=\"itemsPostLines\" style=\"display:none\"";
        digit = u"2";
      }
    }
    FOut += u">";
    return digit;
  }

  void FirstCell(bool SubTable, const String& BtnId, const String& ItemsId) {
    if (SubTable)
      FOut += u"<TD align=\"center\" valign=\"top\"><IMG src=\"" + PlusImagePath() +
              u"\" height=\"9\" width=\"9\" align=\"right\" id=\"" + BtnId + u"\" class=\"clsImgButton\" border=\"0\" "
              u"onclick=\"return ToggleDisplay(" + BtnId + u", " + ItemsId + u")\"></TD>";
    else
      FOut += u"<TD></TD>";
    FOut += u"<TD><p class=\"tablebodytext\">";
  }

  void AutoTypes(TAutoDispatch* D, const String& Prefix) {
    std::vector<TAutoType*> items = D->GetAutoTypes();
    ExchangeSort(items, [](const TAutoType* T) { return SortKey(T); });
    for (TAutoType* t : items) {
      if (t->GetNonDocumented() || !t->GetAutoTypeAvailability().Overlaps(FRoot->GetAutoTypeModesAvailable())) continue;
      const String digit = RowStart(t);
      if (auto* m = dynamic_cast<TAutoMethod*>(t)) MethodRow(m, Prefix, digit);
      else PropertyRow(dynamic_cast<TAutoProperty*>(t));
      Line(u"</p></TD></TR>");
    }
  }

  void MethodRow(TAutoMethod* M, const String& Prefix, const String& Digit) {
    const Integer rt = M->GetReturnType();
    const bool sub = (rt & varTypeMask) == varDispatch && M->GetAutoDocChild();
    const String base = u"m" + FFormWord + Prefix + M->GetName() + Digit;
    FirstCell(sub, base + u"Btn", base + u"Items");
    const String name = M->GetName();
    if (M->ReadsLikeProperty()) {
      FOut += u"<B>property</B> " + name + ((rt & varArray) ? String() : u": " + TAutoDispatch::TypeString(rt)) +
              u" <B>readonly</B>";
    } else if (IsDefaultItem(M)) {
      FOut += u"<B>property</B> " + name + u"(" + M->ParamListText() + u")" +
              (rt != 0 ? u": " + TAutoDispatch::TypeString(rt) : String()) + u" <B>readonly</B> <B>default</B>";
    } else {
      FOut += u"<B>method</B> " + name + (M->GetArgCount() > 0 ? u"(" + M->ParamListText() + u")" : String()) +
              (rt != 0 ? u": " + TAutoDispatch::TypeString(rt) : String());
      const String sub = TAutoDispatch::NumericSubTypeName(rt);
      if (!sub.empty()) FOut += u" <I>[" + sub + u"]</I>";
    }
    if (!sub) return;
    Line(String());
    Line(u"<TABLE border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"display:none\" id=\"" + base + u"Items\">");
    TAutoDispatch* child = M->GetAutoDispatch();
    if (child) AutoTypes(child, Prefix + name + Digit + u"_");
    Line(u"</TABLE>");
    TAutoMethod* dflt = child ? FindDefaultItemMethod(child) : nullptr;
    if (!dflt) return;
    Line(u"</p></TD></TR>");
    RowStart(M);
    const bool dsub = (dflt->GetReturnType() & varTypeMask) == varDispatch && dflt->GetAutoDocChild();
    FirstCell(dsub, base + u"DefaultBtn", base + u"DefaultItems");
    FOut += u"<B>property</B> " + name + dflt->ParamListText() + u" <B>readonly</B>";
    if (!dsub) return;
    Line(String());
    Line(u"<TABLE border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"display:none\" id=\"" + base +
         u"DefaultItems\">");
    if (TAutoDispatch* d = dflt->GetAutoDispatch()) AutoTypes(d, Prefix + name + Digit + u"Default");
    Line(u"</TABLE>");
  }

  void PropertyRow(TAutoProperty* P) {
    if (!P) return;
    FirstCell(false, String(), String());
    if (dynamic_cast<TAutoBaseSubStatementProperty*>(P)) {
      FOut += u"<B>event</B> " + P->GetName();
      return;
    }
    Integer size = 0, heat = 0;
    P->GetDocumentedSize(size, heat);
    FOut += u"<B>property</B> " + P->GetName() + u": " + TAutoDispatch::TypeString(P->GetDataType());
    if (size >= 1) FOut += u"(" + IntToStr(size) + u")";
    String domain = P->GetDomain();
    if (domain.empty()) domain = TAutoDispatch::NumericSubTypeName(P->GetDataType());
    if (!domain.empty()) FOut += u" <I>[" + domain + u"]</I>";
    if (P->GetDeclaredReadOnly()) FOut += u" <B>readonly</B>";
    if (P->GetCalculated()) FOut += u" <B>calculated</B>";
    if (P->GetRequired()) FOut += u" <B>required</B>";
    const TDocumentationHooks& hooks = DocumentationHooks();
    if (!domain.empty()) {
      if (hooks.DomainSetting) {
        const String setting = hooks.DomainSetting(domain);
        if (!setting.empty()) FOut += u" <B>setting</B> \"" + setting + u"\"";
      }
      if (hooks.DomainLabel && hooks.CompanyOpen && hooks.CompanyOpen()) {
        const String label = hooks.DomainLabel(domain);
        if (!label.empty()) FOut += u" <B>label</B> \"" + label + u"\"";
      }
    }
    if (heat >= 1) FOut += u" heat " + IntToStr(heat);
    const String values = P->GetValuesText(FFormWord);
    if (values.empty()) return;
    Line(String());
    if (SameText(values.substr(0, 6), u"<TABLE")) {
      Line(values);
    } else {
      Line(u"<TABLE border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><TR><TD><SMALL>Values: " + values +
           u"</SMALL></TD></TR>");
      Line(u"</TABLE>");
    }
  }

  void Events() {
    const TDocumentationHooks& hooks = DocumentationHooks();
    if (!hooks.ClassEvents) return;
    std::vector<String> names = hooks.ClassEvents(FFullFormName);
    ExchangeSort(names, [](const String& S) { return S; });
    for (const String& n : names) Line(u"<TR id=\"itemsNormal\"><TD></TD><TD><p class=\"tablebodytext\"><B>event</B> " + n +
                                       u"</p></TD></TR>");
  }

  TAutoDispatch* FRoot;
  String& FOut;
  String FFullFormName;
  String FFormWord;
  bool FBothModes;
};

}  // namespace

String PlusImagePath() {
  std::lock_guard<std::mutex> g(GImageLock);
  return GPlusImagePath;
}

String MinusImagePath() {
  std::lock_guard<std::mutex> g(GImageLock);
  return GMinusImagePath;
}

void SetDocumentImagePaths(const String& Plus, const String& Minus) {
  std::lock_guard<std::mutex> g(GImageLock);
  GPlusImagePath = Plus;
  GMinusImagePath = Minus;
}

TDocumentationHooks& DocumentationHooks() {
  static TDocumentationHooks hooks;
  return hooks;
}

void TAutoDispatch::Document(const String& FullFormName, const String&, String& Out) {
  TDocumentWriter(this, FullFormName, Out).Table();
}

bool WriteObjectDocumentation(const String& FileName, TAutoDispatch* Registry, const String& Title, const String&) {
  try {
    TAutoDocumentingScope documenting;
    const String title = HtmlEscape(Title);
    String page;
    const auto line = [&](const String& S) { page += S + u"\r\n"; };
    line(u"<HTML><HEAD>");
    line(u"<TITLE>" + title + u" Documentation</TITLE>");
    line(u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
    line(u"<META name=\"GENERATOR\" content=\"Ledgora Documentation Generator\">");
    line(u"<STYLE>.clsImgButton { margin-top: 5px; cursor: hand; }");
    line(u".clsTocHead { font-weight: bold; font-size: 110%; cursor: hand; }");
    line(u".clsTocSubHead { font-weight: bold; font-size: 100%; cursor: hand; }");
    line(u"TABLE TABLE { margin-left: 15px; } TABLE TABLE TABLE { margin-left: 25px; }");
    line(u"TABLE TABLE TABLE TABLE { margin-left: 35px; } TABLE TABLE TABLE TABLE TABLE { margin-left: 45px; }</STYLE>");
    line(u"<SCRIPT>function ToggleDisplay(oButton, oItems) {");
    line(u"  if (oItems.style.display == \"\" || oItems.style.display == \"none\") { oItems.style.display = \"block\"; "
         u"oButton.src = \"" + JsPath(MinusImagePath()) + u"\"; }");
    line(u"  else { oItems.style.display = \"none\"; oButton.src = \"" + JsPath(PlusImagePath()) + u"\"; }");
    line(u"  return false; }</SCRIPT>");
    line(u"</HEAD><BODY>");
    line(u"<H1>" + title + u" Documentation</H1>");
    Registry->Document(Title, String(), page);
    line(u"</BODY></HTML>");
    auto stream = TBufferStream::CreateFromFile<TTextStream>(FileName, fmCreate);
    stream->PutString(page);
    stream->FlushBuffer();
  } catch (...) {
    std::remove(StringToUTF8(FileName).c_str());
    throw;
  }
  return true;
}

void TAutoDispatch::ShowDocumentation(const String& Title, bool Popup, const String& VarName) {
  String title = Title;
  if (title.empty()) {
    if (auto* f = dynamic_cast<TAutoObjectStringRetFunction*>(FindAutoType(u"ClassName"))) title = f->EvaluateValue();
    else title = VarName.empty() ? String(u"Object") : VarName;
    if (title.empty())
      if (auto* p = dynamic_cast<TAutoStringProperty*>(FindAutoType(u"Name"))) title = VarToStr(p->GetValue());
  }
  const String file = MakeTempFileName(u"zvr", u"htm");
  WriteObjectDocumentation(file, this, title, VarName);
  // A page that cannot be shown is deleted at once; the viewer owns it once shown.
  try {
    const auto& show = DocumentationHooks().ShowPage;
    if (!show) throw Exception(u"Script functions that Create forms or dialogs are not supported from the Web Service");
    show(file, title + u" Documentation", Popup);
  } catch (...) {
    std::remove(StringToUTF8(file).c_str());
    throw;
  }
}

// ---- type library text ----

String TypeLibraryText(TAutoTypeAvailability Mode) {
  TAutoTypeLibrary& lib = TAutoTypeLibrary::ForMode(Mode);
  String out = u"library LedgoraInternal " + String(Mode == ataNormal ? u"Normal" : u"PostLine") + u"\r\n";
  std::vector<String> names = lib.TypeNames();
  for (const String& n : names) {
    auto info = lib.FindTypeInfo(n);
    if (!info) continue;
    out += u"dispinterface " + n + u"\r\n";
    for (const TAutoFuncEntry& f : info->Functions()) {
      const char16_t* kind = f.Desc.invkind == DISPATCH_PROPERTYGET   ? u"propget"
                             : f.Desc.invkind == DISPATCH_PROPERTYPUT ? u"propput"
                                                                      : u"method";
      out += String(u"  ") + kind + u" " + (f.Names.empty() ? String() : f.Names[0]) + u"(";
      for (size_t i = 0; i < f.ParamTypes.size(); ++i) {
        if (i) out += u", ";
        const bool opt = i < f.Desc.ParamFlags.size() && (f.Desc.ParamFlags[i] & PARAMFLAG_FOPT);
        out += (opt ? u"[opt] " : u"") + (i + 1 < f.Names.size() ? f.Names[i + 1] : String(u"Value")) + u": " +
               IntToStr(f.ParamTypes[i]);
      }
      out += u"): " + IntToStr(f.ResultType) + u" [id " + IntToStr(f.Desc.memid) + u"]\r\n";
    }
  }
  return out;
}

void SaveTypeLibraries(const String& ProgramPath) {
  String base = ProgramPath;
  const size_t slash = base.find_last_of(u'/');
  const size_t dot = base.find_last_of(u'.');
  if (dot != String::npos && (slash == String::npos || dot > slash)) base.resize(dot);
  for (TAutoTypeAvailability m : {ataNormal, ataPostLine}) {
    std::ofstream f(StringToUTF8(base + (m == ataNormal ? u"Normal" : u"PostLine") + u".tlb"), std::ios::binary);
    f << StringToUTF8(TypeLibraryText(m));
  }
}

// ---- script functions ----

namespace {

TAutoDispatch* RegistryOf(const Variant& V) {
  const Variant& v = V.Deref();
  if (v.VType() != varDispatch && v.VType() != varUnknown) return nullptr;
  auto* a = dynamic_cast<IAutoDispatch*>(v.IntfValue().get());
  return a ? a->GetAutoDispatch() : nullptr;
}

void ListObjectProperties(TAutoDispatch* Root, TAutoDispatch* D, const String& Prefix, bool Expand, TStringList* List) {
  for (TAutoType* t : D->GetAutoTypes()) {
    if (t->GetNonDocumented() || !t->GetAutoTypeAvailability().Contains(Root->GetAutoTypeMode())) continue;
    if (auto* m = dynamic_cast<TAutoMethod*>(t)) {
      if (Expand && (m->GetReturnType() & varTypeMask) == varDispatch && m->GetAutoDocChild() &&
          !dynamic_cast<TAutoCollectionItemRetFunction*>(m))
        if (TAutoDispatch* child = m->GetAutoDispatch())
          ListObjectProperties(Root, child, Prefix + m->GetName() + u".", Expand, List);
      continue;
    }
    if (dynamic_cast<TAutoProperty*>(t)) List->Add(Prefix + t->GetName());
  }
}

class TObjectPropertiesFunction : public TFunctionExpression {
 public:
  using TFunctionExpression::TFunctionExpression;
  Variant GetVariant() override {
    auto list = TAutoStringList::New();
    const Variant v = GetArgument(0)->GetValue();
    const bool expand = ArgCount() > 1 && CheckValueType(GetArgument(1)->GetValue(), etBoolean).AsBoolean();
    if (TAutoDispatch* d = RegistryOf(v)) {
      TAutoDocumentingScope documenting;
      ListObjectProperties(d, d, String(), expand, list->GetList());
    }
    return list->AsVariant();
  }
  TExpressionType ExpressionType() override { return etCOMObject; }
  void CheckArguments() override {
    if (ArgCount() > 2) ArgCountError(2);
    CheckArgType(1, etCOMObject);
    if (ArgCount() > 1) CheckArgType(2, etBoolean);
  }
};

class TDocumentObjectFunction : public TFunctionExpression {
 public:
  using TFunctionExpression::TFunctionExpression;
  Variant GetVariant() override {
    String varName;
    if (auto* ve = dynamic_cast<TVariableExpression*>(GetArgument(0))) varName = ve->VarName();
    const Variant v = GetArgument(0)->GetValue();
    const Variant& d = v.Deref();
    if ((d.VType() != varDispatch && d.VType() != varUnknown) || !dynamic_cast<IAutoDispatch*>(d.IntfValue().get()))
      return Variant(false);
    const String system = ScriptFolders().SystemDirectory ? ScriptFolders().SystemDirectory() : String();
    SetDocumentImagePaths(u"file:///" + system + u"Images/plus.gif", u"file:///" + system + u"Images/minus.gif");
    TAutoDispatch* registry = RegistryOf(v);
    if (!registry) return Variant(false);
    registry->ShowDocumentation(String(), false, varName);
    return Variant(true);
  }
  TExpressionType ExpressionType() override { return etBoolean; }
  void CheckArguments() override {
    if (ArgCount() != 1) ArgCountError(1);
    CheckArgType(1, etCOMObject);
  }
};

}  // namespace

void RegisterAutomationFunctions() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterLanguageFunction(u"FUNC", u"Script", u"ObjectProperties",
                             u"Returns a StringList containing property names of the given object",
                             u"ObjectProperties(|ObjectName: String[, Expand: Boolean])",
                             CreateFunctionNode<TObjectPropertiesFunction>);
    RegisterLanguageFunction(u"FUNC", u"Script", u"DocumentObject", u"Display HTML documentation for object",
                             u"DocumentObject(|Object: Variant)", CreateFunctionNode<TDocumentObjectFunction>);
  });
}

}  // namespace ledgora
