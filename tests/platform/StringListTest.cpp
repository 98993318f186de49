#include "StringList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Strings.h"

namespace ledgora {
namespace {

using namespace std::string_view_literals;

std::vector<String> Items(const TStringList& L) {
  std::vector<String> out;
  for (Integer i = 0; i < L.Count(); ++i) out.push_back(L[i]);
  return out;
}

class TCounted : public TObject {
 public:
  explicit TCounted(int& Alive) : FAlive(Alive) { ++FAlive; }
  ~TCounted() override { --FAlive; }

 private:
  int& FAlive;
};

TEST(StringList, SortedDuplicates) {
  TStringList ignore;
  ignore.SetSorted(true);
  EXPECT_EQ(ignore.Add(u"b"), 0);
  EXPECT_EQ(ignore.Add(u"a"), 0);
  EXPECT_EQ(ignore.Add(u"B"), 1);  // equal ignoring case: the existing index
  EXPECT_EQ(ignore.Count(), 2);

  TStringList refuse;
  refuse.SetSorted(true);
  refuse.SetDuplicates(dupError);
  refuse.Add(u"x");
  try {
    refuse.Add(u"x");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
  }

  TStringList accept;
  accept.SetSorted(true);
  accept.SetDuplicates(dupAccept);
  for (const char16_t* s : {u"c", u"b", u"b"}) accept.Add(s);
  struct Row {
    const char16_t* s;
    bool found;
    Integer index;
  } rows[] = {{u"b", true, 0}, {u"a", false, 0}, {u"d", false, 3}, {u"c", true, 2}, {u"bb", false, 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(StringToUTF8(r.s));
    Integer i = -5;
    EXPECT_EQ(accept.Find(r.s, i), r.found);
    EXPECT_EQ(i, r.index);
  }
  EXPECT_EQ(accept.IndexOf(u"C"), 2);
  EXPECT_EQ(accept.IndexOf(u"z"), -1);
}

TEST(StringList, SortedRefusesPositionalChanges) {
  TStringList l;
  l.Add(u"b");
  l.Add(u"a");
  l.SetSorted(true);
  EXPECT_EQ(Items(l), (std::vector<String>{u"a", u"b"}));
  for (auto op : std::vector<std::function<void()>>{[&] { l.Insert(0, u"x"); }, [&] { l.Put(0, u"x"); },
                                                    [&] { l.Exchange(0, 1); }, [&] { l.Move(0, 1); }}) {
    try {
      op();
      ADD_FAILURE();
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), u"Operation not allowed on sorted list");
    }
  }
  l.SetCaseSensitive(true);
  l.Add(u"B");
  EXPECT_EQ(Items(l), (std::vector<String>{u"B", u"a", u"b"}));
}

TEST(StringList, IndexErrors) {
  TStringList l;
  l.Add(u"a");
  struct Row {
    const char* name;
    std::function<void()> op;
    const char16_t* message;
  } rows[] = {
      {"get", [&] { l.Get(1); }, u"List index out of bounds (1)"},
      {"get negative", [&] { l.Get(-1); }, u"List index out of bounds (-1)"},
      {"insert past end", [&] { l.Insert(2, u"x"); }, u"List index out of bounds (2)"},
      {"delete", [&] { l.Delete(1); }, u"List index out of bounds (1)"},
      {"exchange", [&] { l.Exchange(0, 3); }, u"List index out of bounds (3)"},
      {"capacity below count", [&] { l.SetCapacity(0); }, u"List capacity out of bounds (0)"},
      {"capacity too large", [&] { l.SetCapacity(0x8000000); }, u"List capacity out of bounds (134217728)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      r.op();
      ADD_FAILURE();
    } catch (const EStringListError& e) {
      EXPECT_EQ(StringToUTF8(e.Message()), StringToUTF8(r.message));
    }
  }
  l.Insert(1, u"end");  // inserting at Count appends
  EXPECT_EQ(l[1], u"end");
}

TEST(StringList, TextForms) {
  TStringList l;
  l.SetText(u"x\r\ny");
  EXPECT_EQ(Items(l), (std::vector<String>{u"x", u"y"}));
  EXPECT_EQ(l.GetText(), u"x\r\ny\r\n");
  l.SetText(u"a\nb\rc\r\n\r\nd\n");
  EXPECT_EQ(Items(l), (std::vector<String>{u"a", u"b", u"c", u"", u"d"}));
  l.SetText(u"");
  EXPECT_EQ(l.Count(), 0);
  l.SetLineBreak(u"|");
  l.SetText(u"a|b||c");
  EXPECT_EQ(Items(l), (std::vector<String>{u"a", u"b", u"", u"c"}));
  EXPECT_EQ(l.GetText(), u"a|b||c|");
}

TEST(StringList, DelimitedText) {
  struct Row {
    const char* name;
    std::vector<String> items;
    const char16_t* text;
  } rows[] = {
      {"only blanks quoted", {u"a", u"a b", u"c"}, u"a,\"a b\",c"},
      {"single empty", {u""}, u"\"\""},
      {"empty list", {}, u""},
      {"quote doubled", {u"say \"hi\""}, u"\"say \"\"hi\"\"\""},
      {"delimiter quoted", {u"a,b", u"c"}, u"\"a,b\",c"},
      {"control quoted", {u"a\tb"}, u"\"a\tb\""},
      {"empty inside unquoted", {u"a", u"", u"b"}, u"a,,b"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TStringList l;
    for (const auto& s : r.items) l.Add(s);
    EXPECT_EQ(StringToUTF8(l.GetCommaText()), StringToUTF8(r.text));
    TStringList back;
    back.SetCommaText(r.text);
    EXPECT_EQ(Items(back), r.items);
  }
  struct ReadRow {
    const char* name;
    StringView text;
    bool strict;
    std::vector<String> items;
  } reads[] = {
      {"trailing delimiter adds empty", u"a,b,", false, {u"a", u"b", u""}},
      {"blanks split when not strict", u"  a b ,c", false, {u"a", u"b", u"c"}},
      {"strict keeps blanks", u" a b ,c", true, {u" a b ", u"c"}},
      {"quoted then text", u"\"a\"b,c", false, {u"a", u"b", u"c"}},
      {"unclosed quote", u"\"ab,c", false, {u"ab,c"}},
      {"double delimiter", u"a,,b", false, {u"a", u"", u"b"}},
      {"text ends at #0", u"a,\"b c\"\0" u"123,"sv, false, {u"a", u"b c"}},
      {"#0 right after a string", u"a\0b"sv, false, {u"a"}},
      {"a #0 inside quotes ends the text too", u"\"a\0b\",c"sv, false, {u"a"}},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    TStringList l;
    l.SetStrictDelimiter(r.strict);
    l.SetDelimitedText(r.text);
    EXPECT_EQ(Items(l), r.items);
  }
  TStringList semi;
  semi.SetDelimiter(u';');
  semi.SetQuoteChar(u'\'');
  semi.SetDelimitedText(u"a;'b;c'");
  EXPECT_EQ(Items(semi), (std::vector<String>{u"a", u"b;c"}));
  EXPECT_EQ(semi.GetCommaText(), u"a,b;c");
  EXPECT_EQ(semi.GetDelimiter(), u';');  // CommaText leaves the settings as they were
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  l.Add(u"Path=/tmp");
  l.Add(u"noseparator");
  l.Add(u"=novalue");
  l.Add(u"Mode=a=b");
  EXPECT_EQ(l.GetName(0), u"Path");
  EXPECT_EQ(l.GetName(1), u"");
  EXPECT_EQ(l.GetValue(u"path"), u"/tmp");
  EXPECT_EQ(l.GetValue(u"Mode"), u"a=b");
  EXPECT_EQ(l.GetValue(u"absent"), u"");
  EXPECT_EQ(l.GetValueFromIndex(2), u"");  // empty name
  EXPECT_EQ(l.GetValueFromIndex(3), u"a=b");
  EXPECT_EQ(l.IndexOfName(u"MODE"), 3);
  l.SetValue(u"Path", u"/var");
  EXPECT_EQ(l[0], u"Path=/var");
  l.SetValue(u"New", u"1");
  EXPECT_EQ(l[4], u"New=1");
  l.SetValue(u"Path", u"");
  EXPECT_EQ(l.IndexOfName(u"Path"), -1);
  EXPECT_EQ(l.Count(), 4);
  l.SetValueFromIndex(-1, u"v");
  EXPECT_EQ(l[4], u"=v");
  l.SetValueFromIndex(1, u"x");  // "=novalue"
  EXPECT_EQ(l[1], u"=x");
  l.SetValueFromIndex(0, u"");
  EXPECT_EQ(l[0], u"=x");
}

TEST(StringList, ObjectsOwnedAndNotifications) {
  int alive = 0;
  {
    TStringList owns(true);
    owns.AddObject(u"a", new TCounted(alive));
    owns.AddObject(u"b", new TCounted(alive));
    owns.AddObject(u"c", new TCounted(alive));
    EXPECT_EQ(alive, 3);
    owns.Delete(0);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(owns.IndexOfObject(owns.GetObject(1)), 1);
  }
  EXPECT_EQ(alive, 0);
  TCounted kept(alive);
  {
    TStringList refs;
    refs.AddObject(u"a", &kept);
    refs.Clear();
  }
  EXPECT_EQ(alive, 1);

  TStringList l;
  int changing = 0, changed = 0;
  l.OnChanging = [&](TStringList*) { ++changing; };
  l.OnChange = [&](TStringList*) { ++changed; };
  l.Add(u"a");
  l.Add(u"b");
  EXPECT_EQ(changed, 2);
  l.BeginUpdate();
  l.Add(u"c");
  l.Delete(0);
  l.BeginUpdate();
  l.EndUpdate();
  EXPECT_EQ(changed, 2);
  l.EndUpdate();
  EXPECT_EQ(changed, 3);
  EXPECT_EQ(changing, 3);
  l.SetText(u"x\r\ny\r\nz");  // one update around the whole text
  EXPECT_EQ(changed, 4);
}

TEST(StringList, SortAndMove) {
  const unsigned seed = 20261217;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  TStringList l;
  for (int i = 0; i < 500; ++i) l.Add(String(1, static_cast<char16_t>(u'a' + rng() % 26)) + String(1, static_cast<char16_t>(u'A' + rng() % 26)));
  l.Sort();
  for (Integer i = 1; i < l.Count(); ++i) ASSERT_LE(l.CompareStrings(l[i - 1], l[i]), 0) << i;
  l.CustomSort([](TStringList* L, Integer A, Integer B) { return L->CompareStrings(L->Get(B), L->Get(A)); });
  for (Integer i = 1; i < l.Count(); ++i) ASSERT_GE(l.CompareStrings(l[i - 1], l[i]), 0) << i;

  TStringList m;
  m.SetCommaText(u"a,b,c,d");
  m.Move(0, 3);
  EXPECT_EQ(m.GetCommaText(), u"b,c,d,a");
  m.Move(3, 1);
  EXPECT_EQ(m.GetCommaText(), u"b,a,c,d");
  m.Exchange(0, 3);
  EXPECT_EQ(m.GetCommaText(), u"d,a,c,b");
  TStringList copy;
  copy.Assign(m);
  EXPECT_TRUE(copy.Equals(m));
  copy.Put(0, u"D");
  EXPECT_FALSE(copy.Equals(m));
}

}  // namespace
}  // namespace ledgora

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "Stream.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

TEST(StringListFiles, EncodingsThroughStreams) {
  struct Row {
    const char* name;
    const TEncoding* save;
    std::string bytes;  // the saved image of the two lines "Te Whar\u0101" and "x"
  } rows[] = {
      {"utf-8 with mark", &TEncoding::UTF8(), "\xEF\xBB\xBFTe Whar\xC4\x81\r\nx\r\n"},
      {"utf-16 le", &TEncoding::Unicode(), std::string("\xFF\xFET\0e\0 \0W\0h\0a\0r\0\x01\x01\r\0\n\0x\0\r\0\n\0", 28)},
      {"utf-16 be", &TEncoding::BigEndianUnicode(), std::string("\xFE\xFF\0T\0e\0 \0W\0h\0a\0r\x01\x01\0\r\0\n\0x\0\r\0\n", 28)},
      {"ansi: no mark, the macron has no byte", &TEncoding::ANSI(), "Te Whar?\r\nx\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TStringList l;
    l.Add(u"Te Whar\u0101");
    l.Add(u"x");
    TMemoryStream out;
    l.SaveToStream(out, r.save);
    EXPECT_EQ(out.Bytes(), r.bytes);
    // loading detects the mark (ANSI has none) and remembers the encoding
    TMemoryStream in;
    in.WriteBuffer(r.bytes.data(), static_cast<Integer>(r.bytes.size()));
    in.SetPosition(0);
    TStringList back;
    back.LoadFromStream(in);
    EXPECT_EQ(back.GetEncoding(), r.save);
    EXPECT_EQ(back.Count(), 2);
    if (r.save != &TEncoding::ANSI()) {
      EXPECT_TRUE(back.Equals(l));
    }
    TMemoryStream again;
    back.SaveToStream(again);  // the remembered encoding
    EXPECT_EQ(again.Bytes(), r.bytes);
  }
}

TEST(StringListFiles, MarksAndEmptyText) {
  TStringList l;
  TMemoryStream empty;
  l.Add(u"stale");
  l.LoadFromStream(empty);
  EXPECT_EQ(l.Count(), 0);  // an empty stream gives an empty list

  TMemoryStream markOnly;
  l.SaveToStream(markOnly, &TEncoding::UTF8());
  EXPECT_EQ(markOnly.Bytes(), "\xEF\xBB\xBF");  // an empty list writes only the mark

  l.Add(u"a");
  l.SetWriteBOM(false);
  TMemoryStream noMark;
  l.SaveToStream(noMark, &TEncoding::UTF8());
  EXPECT_EQ(noMark.Bytes(), "a\r\n");

  // an explicit encoding skips its own mark only; the rest loads from the stream's position
  TMemoryStream in;
  const std::string bytes = "skip\xEF\xBB\xBFq";
  in.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  in.SetPosition(4);
  l.LoadFromStream(in, &TEncoding::UTF8());
  EXPECT_EQ(l.GetText(), u"q\r\n");
  in.SetPosition(4);
  l.LoadFromStream(in, &TEncoding::ANSI());
  EXPECT_EQ(l.GetText(), u"\u00ef\u00bb\u00bfq\r\n");
}

TEST(StringListFiles, SaveAndLoadFiles) {
  test::TempFolder temp("ledgora-stringlist");
  const std::string dir = temp.Path();
  const String file = S(dir + "/lines.txt");
  TStringList l;
  l.SetCommaText(u"one,two,\"three four\"");
  l.SaveToFile(file, &TEncoding::UTF8());
  TStringList back;
  back.LoadFromFile(file);
  EXPECT_TRUE(back.Equals(l));
  EXPECT_EQ(back.GetEncoding(), &TEncoding::UTF8());
  EXPECT_THROW(back.LoadFromFile(S(dir + "/missing.txt")), EFOpenError);
  EXPECT_EQ(back.Count(), 3);  // a failed load leaves the list as it was
}

}  // namespace
}  // namespace ledgora
