#include "ZvCipher.h"

#include <gtest/gtest.h>

#include <random>

#include "Exception.h"
#include "HexText.h"

namespace ledgora {
namespace {

using test::Hex;
using test::Bytes;

class CipherSet : public ::testing::Test {
 protected:
  void SetUp() override { InitCipherSet(TCipherKeys::Defaults()); }
  void TearDown() override { DoneCipherSet(); }
};

TEST(BlockCiphers, PublishedVectors) {
  // Blowfish: all-zero 64-bit key and block; and the 128-bit prefix of the variable-key set.
  const auto zeroKey = Bytes("0000000000000000");
  TBlowfishCipher bf0(zeroKey.data(), 8);
  Byte out[16];
  const Byte zero[8] = {};
  bf0.EncryptECB(zero, out);
  EXPECT_EQ(Hex(out, 8), "4ef997456198dd78");

  const auto key16 = Bytes("f0e1d2c3b4a5968778695a4b3c2d1e0f");
  TBlowfishCipher bf16(key16.data(), 16);
  const auto plain = Bytes("fedcba9876543210");
  bf16.EncryptECB(plain.data(), out);
  EXPECT_EQ(Hex(out, 8), "93142887ee3be15c");

  // AES-256, the standard's example vector.
  const auto aesKey = Bytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  TAESCBCEx aes(aesKey.data(), 256);
  const auto block = Bytes("00112233445566778899aabbccddeeff");
  aes.EncryptECB(block.data(), out);
  EXPECT_EQ(Hex(out, 16), "8ea2b7ca516745bfeafc49904b496089");
  Byte back[16];
  aes.DecryptECB(out, back);
  EXPECT_EQ(Hex(back, 16), Hex(block.data(), 16));

  EXPECT_THROW(TAESCBCEx(aesKey.data(), 100), Exception);
}

TEST(BlockCiphers, InitialVectorIsEncryptedZeroBlock) {
  const auto aesKey = Bytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  TAESCBCEx aes(aesKey.data(), 256);
  Byte zero[16] = {}, enc[16];
  aes.EncryptECB(zero, enc);
  EXPECT_EQ(Hex(aes.IV(), 16), Hex(enc, 16));
}

TEST(BlockCiphers, ChainingWithUnpaddedTail) {
  const auto key = Bytes("00112233445566778899aabbccddeeff");
  TBlowfishCipher bf(key.data(), 16);
  Byte data[12];
  for (int i = 0; i < 12; ++i) data[i] = static_cast<Byte>(i * 7 + 1);
  Byte enc[12];
  bf.EncryptCBC(data, enc, 12);

  // First block: CBC from the IV. Tail: XOR with the encryption of the first cipher block.
  Byte x[8], c1[8], pad[8];
  for (int i = 0; i < 8; ++i) x[i] = data[i] ^ bf.IV()[i];
  bf.EncryptECB(x, c1);
  EXPECT_EQ(Hex(enc, 8), Hex(c1, 8));
  bf.EncryptECB(c1, pad);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(enc[8 + i], data[8 + i] ^ pad[i]);

  Byte again[12];
  bf.EncryptCBC(data, again, 12);  // chaining restarts at every call
  EXPECT_EQ(Hex(again, 12), Hex(enc, 12));

  Byte dec[12];
  bf.DecryptCBC(enc, dec, 12);
  EXPECT_EQ(Hex(dec, 12), Hex(data, 12));
}

TEST(BlockCiphers, EveryLengthRoundTripsInPlace) {
  const auto key = Bytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  TAESCBCEx aes(key.data(), 256);
  std::mt19937 rng(20261217);
  for (size_t size = 0; size <= 70; ++size) {
    SCOPED_TRACE(size);
    std::vector<Byte> data(size);
    for (auto& b : data) b = static_cast<Byte>(rng());
    std::vector<Byte> work = data;
    aes.EncryptCBC(work.data(), work.data(), size);
    if (size > 0) {
      EXPECT_NE(work, data);
    }
    aes.DecryptCBC(work.data(), work.data(), size);
    EXPECT_EQ(work, data);
  }
}

TEST_F(CipherSet, RecordAndAESBlocks) {
  Byte field[5] = {'A', 'B', 'C', 'D', 'E'};
  Byte enc[5], enc0[5], enc1[5], back[5];
  EncryptBlock(field, enc, 5);
  DecryptBlock(enc, back, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 5), "ABCDE");
  AESEncryptBlock(field, enc0, 5, 0);
  AESEncryptBlock(field, enc1, 5, 1);
  EXPECT_NE(Hex(enc0, 5), Hex(enc1, 5));
  AESDecryptBlock(enc1, back, 5, 0);  // the wrong key does not give the field back
  EXPECT_NE(std::string(reinterpret_cast<char*>(back), 5), "ABCDE");
  AESDecryptBlock(enc1, back, 5, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 5), "ABCDE");
  EXPECT_THROW(AESEncryptBlock(field, enc, 5, 2), EAssertionFailed);
}

TEST_F(CipherSet, LevelStrings) {
  const AnsiString text("Secret \x80 value");
  const String at10 = EncryptLevelString(text, 10);
  const String at11 = EncryptLevelString(text, 11);
  EXPECT_NE(at10, at11);
  EXPECT_EQ(DecryptLevelString(at10, 10), text);
  EXPECT_EQ(DecryptLevelString(at11, 11), text);
  EXPECT_NE(DecryptLevelString(at10, 11), text);
  EXPECT_EQ(EncryptLevelString(AnsiString(), 13), u"");
  EXPECT_EQ(DecryptLevelString(u"", 9), AnsiString());
  EXPECT_EQ(at10.size() % 4, 0u);
  EXPECT_THROW(DecryptLevelString(u"abc", 11), EConvertError);
  EXPECT_THROW(DecryptLevelString(u"ab=c", 11), EConvertError);
}

TEST(Base64, KnownValues) {
  const struct {
    const char* plain;
    const char16_t* encoded;
  } rows[] = {{"", u""}, {"f", u"Zg=="}, {"fo", u"Zm8="}, {"foo", u"Zm9v"}, {"foob", u"Zm9vYg=="},
              {"fooba", u"Zm9vYmE="}, {"foobar", u"Zm9vYmFy"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.plain);
    EXPECT_EQ(Base64Encode(r.plain), r.encoded);
    EXPECT_EQ(Base64Decode(r.encoded), r.plain);
  }
}

TEST(Password, ScrambleIsAPermutation) {
  EXPECT_EQ(UnscramblePassword(ScramblePassword(u"abcdefgh")), u"abcdefgh");
  EXPECT_EQ(UnscramblePassword(ScramblePassword(u"pw")), u"pw");
  EXPECT_EQ(UnscramblePassword(ScramblePassword(u"longerpassword")), u"longerpa");
  EXPECT_NE(ScramblePassword(u"abcdefgh"), u"abcdefgh");
  EXPECT_EQ(ScramblePassword(u""), u"");
}

TEST(CipherKeys, FromSettings) {
  auto none = [](const String&, String&) { return false; };
  EXPECT_EQ(TCipherKeys::FromSettings(none).AESKey1, TCipherKeys::Defaults().AESKey1);
  auto one = [](const String& Name, String& Value) {
    if (Name != u"RECORDKEY") return false;
    Value = u"000102030405060708090A0B0C0D0E0F";
    return true;
  };
  EXPECT_EQ(TCipherKeys::FromSettings(one).RecordKey[15], 0x0F);
  auto bad = [](const String& Name, String& Value) {
    Value = u"XYZ";
    return Name == u"AESKEY0";
  };
  EXPECT_THROW(TCipherKeys::FromSettings(bad), EConvertError);
  EXPECT_NE(TCipherKeys::Defaults().AESKey0, TCipherKeys::Defaults().AESKey1);
}

}  // namespace
}  // namespace ledgora
