#include "AnsiStringList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Encoding.h"
#include "Stream.h"
#include "Strings.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

using Strs = std::vector<std::string>;

Strs Items(const TAnsiStrings& L) {
  Strs R;
  for (Integer I = 0; I < L.Count(); ++I) {
    AnsiString S = L.Get(I);
    R.emplace_back(S.data(), S.size());
  }
  return R;
}

void Fill(TAnsiStrings& L, const Strs& V) {
  for (const std::string& S : V) L.Add(AnsiString(S.data(), S.size()));
}

std::string Std(const AnsiString& S) { return std::string(S.data(), S.size()); }

template <class F>
std::string ErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (const EStringListError& E) {
    return StringToUTF8(E.Message());
  }
  return "no error";
}

class TCounted : public TObject {
 public:
  explicit TCounted(int* Alive) : FAlive(Alive) { ++*FAlive; }
  ~TCounted() override { --*FAlive; }

 private:
  int* FAlive;
};

TEST(TAnsiStringList, SortedAddingAndFind) {
  TAnsiStringList L;
  L.SetSorted(true);
  L.SetDuplicates(dupIgnore);
  EXPECT_EQ(L.Add("pear"), 0);
  EXPECT_EQ(L.Add("apple"), 0);
  EXPECT_EQ(L.Add("PEAR"), 1);  // equal ignoring case: the existing index, nothing added
  EXPECT_EQ(L.Add("pear"), 1);
  EXPECT_EQ(Items(L), (Strs{"apple", "pear"}));

  L.SetDuplicates(dupError);
  EXPECT_EQ(ErrorOf([&] { L.Add("Apple"); }), "String list does not allow duplicates");
  EXPECT_EQ(ErrorOf([&] { L.Insert(0, "x"); }), "Operation not allowed on sorted list");
  EXPECT_EQ(ErrorOf([&] { L.Put(0, "x"); }), "Operation not allowed on sorted list");
  EXPECT_EQ(ErrorOf([&] { L.Move(0, 1); }), "Operation not allowed on sorted list");
  EXPECT_EQ(ErrorOf([&] { L.Mix(); }), "Operation not allowed on sorted list");
  EXPECT_EQ(Items(L), (Strs{"apple", "pear"}));

  TAnsiStringList A;
  A.SetSorted(true);
  A.SetDuplicates(dupAccept);
  Fill(A, {"c", "b", "b"});
  struct Row {
    const char* Key;
    bool Found;
    Integer Index;
  };
  for (const Row& R : {Row{"b", true, 0}, Row{"a", false, 0}, Row{"d", false, 3}, Row{"c", true, 2}}) {
    SCOPED_TRACE(R.Key);
    Integer I = -1;
    EXPECT_EQ(A.Find(R.Key, I), R.Found);
    EXPECT_EQ(I, R.Index);
  }
  EXPECT_EQ(A.IndexOf("C"), 2);
  EXPECT_EQ(A.IndexOf("zz"), -1);
}

TEST(TAnsiStringList, CaseSensitivityAndResorting) {
  TAnsiStringList L;
  Fill(L, {"b", "B", "a", "A"});
  L.SetCaseSensitive(true);
  EXPECT_EQ(L.IndexOf("A"), 3);
  EXPECT_EQ(L.IndexOf("a"), 2);
  L.SetSorted(true);
  EXPECT_EQ(Items(L), (Strs{"A", "B", "a", "b"}));
  L.SetCaseSensitive(false);  // the order is rebuilt for the new rule, so Find keeps working
  for (const char* K : {"a", "A", "b", "B"}) EXPECT_GE(L.IndexOf(K), 0) << K;
  Integer I;
  EXPECT_TRUE(L.Find("b", I));
  EXPECT_TRUE(Std(L.Get(I)) == "b" || Std(L.Get(I)) == "B");
  // ANSI letters beyond ASCII fold too.
  TAnsiStringList W;
  W.Add("\xE9t\xE9");  // été
  EXPECT_EQ(W.IndexOf("\xC9T\xC9"), 0);
}

TEST(TAnsiStringList, IndexAndCapacityErrors) {
  TAnsiStringList L;
  Fill(L, {"a", "b"});
  EXPECT_EQ(ErrorOf([&] { L.Get(2); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { L.Delete(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(ErrorOf([&] { L.Insert(3, "x"); }), "List index out of bounds (3)");
  EXPECT_EQ(ErrorOf([&] { L.Exchange(0, 5); }), "List index out of bounds (5)");
  EXPECT_EQ(ErrorOf([&] { L.SetCapacity(1); }), "List capacity out of bounds (1)");
  EXPECT_EQ(ErrorOf([&] { L.SetCapacity(134217728); }), "List capacity out of bounds (134217728)");
  L.Insert(2, "c");  // at the count: appends
  EXPECT_EQ(Items(L), (Strs{"a", "b", "c"}));

  TAnsiStringList G;
  std::vector<Integer> Caps;
  for (int I = 0; I < 77; ++I) {
    Integer Before = G.GetCapacity();
    G.Add("x");
    if (G.GetCapacity() != Before) Caps.push_back(G.GetCapacity());
  }
  EXPECT_EQ(Caps, (std::vector<Integer>{4, 8, 12, 28, 44, 60, 76, 95}));
  G.Clear();
  EXPECT_EQ(G.GetCapacity(), 0);
}

TEST(TAnsiStringList, DelimitedText) {
  struct Row {
    const char* Name;
    Strs Items;
    std::string Text;
  };
  const Row Reads[] = {
      {"space quotes only its string", {"a", "a b", "c"}, "a,\"a b\",c"},
      {"single empty string", {""}, "\"\""},
      {"empty list", {}, ""},
      {"quote doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {"delimiter inside", {"x,y"}, "\"x,y\""},
      {"empty among others", {"a", "", "b"}, "a,,b"},
  };
  for (const Row& R : Reads) {
    SCOPED_TRACE(R.Name);
    TAnsiStringList L;
    Fill(L, R.Items);
    EXPECT_EQ(Std(L.GetCommaText()), R.Text);
    TAnsiStringList Back;
    Back.SetCommaText(L.GetCommaText());
    if (!R.Items.empty()) {
      EXPECT_EQ(Items(Back), R.Items);
    }
  }
  const Row Writes[] = {
      {"trailing delimiter adds an empty string", {"a", "b", ""}, "a,b,"},
      {"blanks separate when not strict", {"a", "b", "c"}, "  a b,c"},
      {"unterminated quote runs to the end", {"ab,c"}, "\"ab,c"},
      {"a zero byte ends the text", {"a"}, std::string("a\0,b", 4)},
  };
  for (const Row& R : Writes) {
    SCOPED_TRACE(R.Name);
    TAnsiStringList L;
    L.SetCommaText(AnsiString(R.Text.data(), R.Text.size()));
    EXPECT_EQ(Items(L), R.Items);
  }
  TAnsiStringList S;
  S.SetStrictDelimiter(true);
  S.SetDelimiter(';');
  S.SetDelimitedText(" a b ;c");
  EXPECT_EQ(Items(S), (Strs{" a b ", "c"}));
  EXPECT_EQ(Std(S.GetDelimitedText()), " a b ;c");
  // CommaText keeps the strict flag and leaves the list's own delimiter and quote alone.
  EXPECT_EQ(Std(S.GetCommaText()), " a b ,c");
  EXPECT_EQ(S.GetDelimiter(), ';');
}

TEST(TAnsiStringList, TextAndStrictText) {
  TAnsiStringList L;
  L.SetTextStr("x\r\ny");
  EXPECT_EQ(Items(L), (Strs{"x", "y"}));
  EXPECT_EQ(Std(L.GetTextStr()), "x\r\ny\r\n");
  L.SetTextStr("a\rb\nc\r\n\r\nd\n\re");
  EXPECT_EQ(Items(L), (Strs{"a", "b", "c", "", "d", "", "e"}));
  L.SetLineBreak("||");
  L.SetTextStr("p||q||");
  EXPECT_EQ(Items(L), (Strs{"p", "q"}));
  EXPECT_EQ(Std(L.GetTextStr()), "p||q||");
  EXPECT_EQ(std::string(L.GetText().get()), "p||q||");

  struct Row {
    const char* Name;
    std::string Text;
    Strs Expected;
  };
  const Row Rows[] = {
      {"trailing CR LF adds no empty string", "a\r\nb\r\n", {"a", "b"}},
      {"last line of one character", "a\r\nb", {"a", "b"}},
      {"lone LF is not a break", "a\nb", {"a\nb"}},
      {"empty text adds one empty string", "", {""}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TAnsiStringList S;
    S.Add("kept");  // strict text does not clear
    S.SetStrictText(AnsiString(R.Text.data(), R.Text.size()));
    Strs Want = {"kept"};
    Want.insert(Want.end(), R.Expected.begin(), R.Expected.end());
    EXPECT_EQ(Items(S), Want);
  }
}

TEST(TAnsiStringList, NamesAndValues) {
  TAnsiStringList L;
  Fill(L, {"a=1", "B=2", "novalue", "=empty name"});
  EXPECT_EQ(Std(L.GetValue("b")), "2");
  EXPECT_EQ(Std(L.GetValue("absent")), "");
  EXPECT_EQ(Std(L.GetName(2)), "");
  EXPECT_EQ(Std(L.GetValueFromIndex(0)), "1");
  EXPECT_EQ(Std(L.GetValueFromIndex(3)), "");  // empty name
  EXPECT_EQ(Std(L.GetValueFromIndex(-1)), "");
  L.SetValue("a", "9");
  L.SetValue("c", "3");
  EXPECT_EQ(Items(L), (Strs{"a=9", "B=2", "novalue", "=empty name", "c=3"}));
  L.SetValue("B", "");
  EXPECT_EQ(L.IndexOfName("b"), -1);
  L.SetValueFromIndex(0, "x");
  L.SetValueFromIndex(-1, "y");
  EXPECT_EQ(Items(L), (Strs{"a=x", "novalue", "=empty name", "c=3", "=y"}));
  L.SetValueFromIndex(1, "");
  EXPECT_EQ(L.Count(), 4);
}

TEST(TAnsiStringList, StreamsAndFiles) {
  struct Row {
    const char* Name;
    const TEncoding* Enc;
    Strs Items;
    std::string Bytes;
  };
  const Row Rows[] = {
      {"8-bit", nullptr, {"caf\xE9", "b"}, "caf\xE9\r\nb\r\n"},
      {"UTF-8 with mark", &TEncoding::UTF8(), {"caf\xE9"}, "\xEF\xBB\xBF" "caf\xC3\xA9\r\n"},
      {"UTF-16 LE", &TEncoding::Unicode(), {"a"}, std::string("\xFF\xFE" "a\0\r\0\n\0", 8)},
      {"empty list, mark only", &TEncoding::UTF8(), {}, "\xEF\xBB\xBF"},
      {"empty list, no encoding", nullptr, {}, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TAnsiStringList L;
    Fill(L, R.Items);
    TMemoryStream M;
    L.SaveToStream(M, R.Enc);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.GetSize())), R.Bytes);
    // Loading reads from the position on and recognises no mark: skip it by hand.
    std::string Pre = R.Enc ? R.Enc->GetPreamble() : std::string();
    M.Seek(static_cast<Int64>(Pre.size()), TSeekOrigin::soBeginning);
    TAnsiStringList Back;
    Back.Add("old");
    Back.LoadFromStream(M, R.Enc);
    EXPECT_EQ(Items(Back), R.Items);
  }

  test::TempFolder Temp("ansilist");
  std::string Dir = Temp.Path();
  String Empty = UTF8ToString(Dir + "/empty.txt"), Full = UTF8ToString(Dir + "/full.txt");
  std::ofstream(Dir + "/empty.txt").close();
  TAnsiStringList L;
  L.Add("stale");
  L.LoadFromFile(Empty);
  EXPECT_EQ(L.Count(), 0);
  Fill(L, {"x", "y"});
  L.SaveToFile(Full);
  TAnsiStringList Back;
  Back.LoadFromFile(Full);
  EXPECT_TRUE(Back.Equals(L));
  Back.LoadFromFile(UTF8ToString(Dir + "/missing.txt"), true);  // asked to test: nothing happens
  EXPECT_EQ(Back.Count(), 2);
  EXPECT_THROW(Back.LoadFromFile(UTF8ToString(Dir + "/missing.txt"), false), Exception);
}

TEST(TAnsiStringList, NotificationsAndUpdates) {
  TAnsiStringList L;
  std::vector<std::string> Log;
  L.OnChanging = [&](TAnsiStringList*) { Log.push_back("changing"); };
  L.OnChange = [&](TAnsiStringList*) { Log.push_back("change"); };
  L.Add("a");
  EXPECT_EQ(Log, (Strs{"changing", "change"}));
  Log.clear();
  L.BeginUpdate();
  L.Add("b");
  L.Add("c");
  L.BeginUpdate();
  L.Delete(0);
  L.EndUpdate();
  L.EndUpdate();
  EXPECT_EQ(Log, (Strs{"changing", "change"}));  // once around the whole update
  Log.clear();
  L.Exchange(0, 1);
  EXPECT_EQ(Log, (Strs{"changing", "change"}));
  EXPECT_EQ(Items(L), (Strs{"c", "b"}));
  Log.clear();
  TAnsiStringList Other;
  Fill(Other, {"1", "2", "3"});
  L.AddStrings(Other);
  EXPECT_EQ(Log, (Strs{"changing", "change"}));
}

TEST(TAnsiStringList, ObjectsOwnershipMoveAndAssign) {
  int Alive = 0;
  {
    TAnsiStringList L(true);
    L.AddObject("a", new TCounted(&Alive));
    L.AddObject("b", new TCounted(&Alive));
    L.AddObject("c", new TCounted(&Alive));
    TObject* B = L.GetObject(1);
    L.Move(1, 0);  // the moving object survives the move
    EXPECT_EQ(Items(L), (Strs{"b", "a", "c"}));
    EXPECT_EQ(L.GetObject(0), B);
    EXPECT_EQ(Alive, 3);
    L.Delete(2);
    EXPECT_EQ(Alive, 2);
    EXPECT_EQ(L.IndexOfObject(B), 0);
    L.Sort();
    EXPECT_EQ(L.GetObject(1), B);
    L.Clear();
    EXPECT_EQ(Alive, 0);
    L.AddObject("z", new TCounted(&Alive));
  }
  EXPECT_EQ(Alive, 0);

  TAnsiStringList Src;
  Src.SetDelimiter(';');
  Fill(Src, {"p", "q"});
  TAnsiStringList Dst;
  Fill(Dst, {"old"});
  Dst.Assign(Src);
  EXPECT_TRUE(Dst.Equals(Src));
  EXPECT_EQ(Dst.GetDelimiter(), ';');

  TStringList Wide;
  Wide.SetDelimiter(u'|');
  Wide.SetLineBreak(u"\n");
  Wide.Add(u"caf\u00e9");
  Wide.Add(u"\u20ac5");
  Dst.Assign(Wide);
  EXPECT_EQ(Items(Dst), (Strs{"caf\xE9", "\x80" "5"}));
  EXPECT_EQ(Dst.GetDelimiter(), '|');
  EXPECT_EQ(Std(Dst.GetTextStr()), "caf\xE9\n\x80" "5\n");

  TAnsiStringList Unsorted;
  Fill(Unsorted, {"d", "b", "a", "c", "b"});
  Unsorted.Move(0, 4);
  EXPECT_EQ(Items(Unsorted), (Strs{"b", "a", "c", "b", "d"}));
  Unsorted.SetSorted(true);
  EXPECT_EQ(Items(Unsorted), (Strs{"a", "b", "b", "c", "d"}));
}

TEST(TAnsiStringList, RandomMixAndEnumerator) {
  TAnsiStringList L;
  EXPECT_EQ(Std(L.GetRandom("none")), "none");
  Fill(L, {"a", "b", "c", "d", "e", "f"});
  for (int I = 0; I < 20; ++I) EXPECT_GE(L.IndexOf(L.GetRandom("none")), 0);
  L.Mix();
  Strs Mixed = Items(L);
  std::sort(Mixed.begin(), Mixed.end());
  EXPECT_EQ(Mixed, (Strs{"a", "b", "c", "d", "e", "f"}));
  Strs Seen;
  TAnsiStringsEnumerator E = L.GetEnumerator();
  while (E.MoveNext()) Seen.push_back(Std(E.GetCurrent()));
  EXPECT_EQ(Seen, Items(L));
  TAnsiStringList Empty;
  TAnsiStringsEnumerator E2 = Empty.GetEnumerator();
  EXPECT_FALSE(E2.MoveNext());
}

}  // namespace
}  // namespace ledgora

namespace ledgora {
namespace {

TEST(AnsiStringListStreamingTest, StringsPropertyRoundTripsAndFollowsTheAncestorRule) {
  TAnsiStringList src;
  src.Add(AnsiString("caf\xe9"));
  src.Add(AnsiString("\x80uro"));
  TMemoryStream m;
  TWriter(m).WriteProperties(src);
  m.SetPosition(0);
  TAnsiStringList dst;
  dst.Add(AnsiString("old"));
  TReader(m).ReadProperties(dst);  // the list is cleared first
  ASSERT_EQ(dst.GetCount(), 2);
  EXPECT_EQ(dst.Get(0), AnsiString("caf\xe9"));
  EXPECT_EQ(dst.Get(1), AnsiString("\x80uro"));

  // Written or not: no ancestor and empty; equal to an 8-bit ancestor; an ancestor of
  // another kind.
  struct Case {
    const char* Name;
    bool Empty;
    int Ancestor;  // 0 none, 1 equal list, 2 different list, 3 other kind
    bool Written;
  } cases[] = {
      {"empty, no ancestor", true, 0, false},  {"items, no ancestor", false, 0, true},
      {"equal ancestor", false, 1, false},     {"different ancestor", false, 2, true},
      {"other kind of ancestor", true, 3, true},
  };
  for (const Case& c : cases) {
    TAnsiStringList l;
    if (!c.Empty) l.Add(AnsiString("a"));
    TAnsiStringList equal, different;
    equal.Add(AnsiString("a"));
    different.Add(AnsiString("b"));
    TPersistent other;
    TMemoryStream out;
    TWriter w(out);
    if (c.Ancestor == 1) w.SetAncestor(&equal);
    if (c.Ancestor == 2) w.SetAncestor(&different);
    if (c.Ancestor == 3) w.SetAncestor(&other);
    w.WriteProperties(l);
    EXPECT_EQ(out.GetSize() > 1, c.Written) << c.Name;
  }
}

}  // namespace
}  // namespace ledgora
