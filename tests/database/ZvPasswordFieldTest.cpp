#include "ZvPasswordField.h"

#include <gtest/gtest.h>

#include "RowDataSet.h"
#include "ZvCipher.h"

namespace ledgora {
namespace {

using test::TRowDataSet;

// A dataset whose rows live in a table file of a given data level.
class TLevelledRows : public TRowDataSet, public IzvDataLevelSource {
 public:
  explicit TLevelledRows(Integer Level) : FLevel(Level) {}
  Integer GetDataLevel() const override { return FLevel; }

 private:
  Integer FLevel;
};

struct PasswordFields : ::testing::Test {
  void SetUp() override { InitCipherSet(TCipherKeys::Defaults()); }
  void TearDown() override { DoneCipherSet(); }
};

TEST_F(PasswordFields, EveryKindRoundTrips) {
  struct Case {
    const char* name;
    TzvPasswordType type;
    Integer level;
    const char16_t* prefix;
    const char16_t* typed;
    const char16_t* read;  // what the field gives back
    bool storedAsTyped;
  };
  const Case cases[] = {
      {"not enciphered", ptNotEnc, 0, u"", u"Secret 1", u"Secret 1", true},
      {"weak: upper-cased and scrambled", ptWeak, 0, u"", u"abc12", u"ABC12", false},
      {"medium below level 11", ptMedium, 5, u"", u"Open Sesame", u"OPEN SESAME", false},
      {"medium from level 11", ptMedium, 11, u"", u"Open Sesame", u"OPEN SESAME", false},
      {"strong keeps the case", ptStrong, 5, u"", u"Open Sesame", u"Open Sesame", false},
      {"strong from level 11 with a prefix", ptStrong, 12, u"u1:", u"pa55", u"pa55", false},
      {"stronger keeps the case", ptStronger, 0, u"", u"Tr0ub4dor&3", u"Tr0ub4dor&3", false},
      {"stronger with a prefix", ptStronger, 0, u"ID", u"x", u"x", false},
      {"weak keeps a prefix-free text whole", ptWeak, 0, u"ID", u"abcdef", u"ABCDEF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLevelledRows ds(c.level);
    auto* pw = ds.Add<TzvPasswordField>(u"Password", 60);
    pw->PasswordType = c.type;
    pw->SetPrefix(c.prefix);
    ds.Open();
    ds.Append();
    pw->SetAsVariant(pw->ConvertText(String(c.typed)));  // as typed into an editor
    ds.Post();
    ds.First();
    EXPECT_EQ(pw->GetAsString(), String(c.read));
    EXPECT_EQ(pw->GetAsVariant().AsString(), String(c.read));
    EXPECT_EQ(pw->GetAsRawString() == String(c.typed), c.storedAsTyped);
    EXPECT_EQ(pw->GetDisplayText(), String(String(c.read).size(), u'*'));
    EXPECT_EQ(pw->GetText(), String(c.read));
    if (c.type >= ptMedium) {
      EXPECT_EQ(pw->GetAsPrefix(), String(c.prefix));
    }
    ds.Close();
  }
}

TEST_F(PasswordFields, NullEmptyAndInput) {
  TLevelledRows ds(5);
  auto* pw = ds.Add<TzvPasswordField>(u"Password", 40);
  ds.Open();
  ds.Append();
  EXPECT_EQ(pw->PasswordType, ptWeak);
  EXPECT_TRUE(VarIsNull(pw->GetAsVariant()));
  EXPECT_EQ(pw->GetDisplayText(), u"");
  pw->SetAsString(u"abc   ");  // trailing blanks go; the weak form is upper case
  EXPECT_EQ(pw->GetAsString(), u"ABC");
  EXPECT_NE(pw->GetAsRawString(), u"ABC");
  EXPECT_EQ(pw->ConvertText(String(u"low")).AsString(), u"LOW");
  WideChar typed = u'q';
  pw->FilterChar(typed);
  EXPECT_EQ(typed, u'Q');
  pw->PasswordType = ptStrong;
  typed = u'q';
  pw->FilterChar(typed);
  EXPECT_EQ(typed, u'q');
  pw->SetPrefix(u"AB");
  EXPECT_EQ(pw->GetMaxLength(), (40 / 4) * 3 - 2);
  String text, mask;
  pw->SetAsString(u"hidden");
  pw->GetMaskedDisplayText(pw->GetAsVariant(), text, mask);
  EXPECT_EQ(text, u"******");
  ds.Cancel();
}

}  // namespace
}  // namespace ledgora
