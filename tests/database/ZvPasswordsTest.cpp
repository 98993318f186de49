#include "ZvPasswords.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Exception.h"
#include "Strings.h"

namespace ledgora {
namespace {

// Cheap hash settings: the tests check the rules, not the cost.
class Passwords : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = GetHashParams();
    SetHashParams({1, 256, 1});
    char tmpl[] = "/tmp/zvpass-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    FDir = tmpl;
    SetSecretKeyFile(UTF8ToString(FDir + "/conf/secret.key"));
  }
  void TearDown() override {
    SetHashParams(FSaved);
    SetSecretKeyFile(String());
    std::filesystem::remove_all(FDir);
  }
  TzvHashParams FSaved;
  std::string FDir;
};

TEST_F(Passwords, HashesAreSaltedAndBoundToUserAndCase) {
  const String a = PassEncrypt(u"admin", u"Secret1");
  const String b = PassEncrypt(u"ADMIN", u"Secret1");
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsPassHash(a));
  EXPECT_EQ(a.find(u"Secret1"), String::npos);
  // the user code is folded, the password is not
  for (const String& h : {a, b}) {
    EXPECT_TRUE(PassVerify(u"ADMIN", u"Secret1", h));
    EXPECT_TRUE(PassVerify(u"admin", u"Secret1", h));
    EXPECT_FALSE(PassVerify(u"ADMIN", u"secret1", h));
    EXPECT_FALSE(PassVerify(u"ADMIN", u"SECRET1", h));
    EXPECT_FALSE(PassVerify(u"OTHER", u"Secret1", h));  // a hash copied to another user
  }
  EXPECT_TRUE(PassVerify(u"U", String(), PassEncrypt(u"U", String())));
  EXPECT_FALSE(PassVerify(u"U", u"x", PassEncrypt(u"U", String())));
}

TEST_F(Passwords, StoredFormsAreNeverReadOrComparedAsText) {
  EXPECT_FALSE(PassVerify(u"ADMIN", u"Secret1", u"Secret1"));  // a plain stored text
  EXPECT_FALSE(PassVerify(u"ADMIN", String(), String()));
  EXPECT_FALSE(PassVerify(u"ADMIN", u"x", u"$argon2id$garbage"));
  EXPECT_THROW(PassDecrypt(PassEncrypt(u"ADMIN", u"Secret1")), Exception);
}

TEST_F(Passwords, SecretsRoundTripUnderAPrivateKeyFile) {
  const String plain = u"smtp-p\u00e4ss";
  const String s1 = SecretEncrypt(plain);
  const String s2 = SecretEncrypt(plain);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(s1.find(u"smtp"), String::npos);
  EXPECT_EQ(SecretDecrypt(s1), plain);
  EXPECT_EQ(SecretDecrypt(s2), plain);
  EXPECT_EQ(SecretEncrypt(String()), String());
  EXPECT_EQ(SecretDecrypt(String()), String());

  struct stat st {};
  ASSERT_EQ(stat((FDir + "/conf/secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // a changed byte, a cut text and another installation's key are all refused
  String bad = s1;
  bad[bad.size() - 1] = bad.back() == u'0' ? u'1' : u'0';
  EXPECT_THROW(SecretDecrypt(bad), Exception);
  EXPECT_THROW(SecretDecrypt(s1.substr(0, 20)), Exception);
  EXPECT_THROW(SecretDecrypt(u"plain text"), Exception);
  SetSecretKeyFile(UTF8ToString(FDir + "/other.key"));
  EXPECT_THROW(SecretDecrypt(s1), Exception);
}

}  // namespace
}  // namespace ledgora
