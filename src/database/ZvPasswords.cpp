#include "ZvPasswords.h"

#include <argon2.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DBTypes.h"
#include "Strings.h"
#include "SysUtils.h"

namespace ledgora {

namespace {

constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
const std::string kGcmPrefix = "$gcm1$";

std::mutex GParamsLock;
TzvHashParams GParams;

void RandomFill(unsigned char* Buffer, size_t Count) {
  while (Count > 0) {
    const ssize_t n = getrandom(Buffer, Count, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EDatabaseError(u"No random bytes available");
    }
    Buffer += n;
    Count -= static_cast<size_t>(n);
  }
}

// What is hashed: the upper-cased user code, a separator no code holds, the password.
std::string HashInput(const String& UserCode, const String& Password) {
  return StringToUTF8(AnsiUpperCase(UserCode)) + '\0' + StringToUTF8(Password);
}

std::string ToHex(const unsigned char* P, size_t N) {
  static const char* const kDigits = "0123456789abcdef";
  std::string s;
  s.reserve(N * 2);
  for (size_t i = 0; i < N; ++i) {
    s += kDigits[P[i] >> 4];
    s += kDigits[P[i] & 15];
  }
  return s;
}

bool FromHex(std::string_view Text, std::vector<unsigned char>& Out) {
  if (Text.size() % 2 != 0) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Out.clear();
  for (size_t i = 0; i < Text.size(); i += 2) {
    const int h = digit(Text[i]), l = digit(Text[i + 1]);
    if (h < 0 || l < 0) return false;
    Out.push_back(static_cast<unsigned char>(h * 16 + l));
  }
  return true;
}

std::mutex GKeyLock;
String GKeyFile;

std::string DefaultKeyFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg != nullptr && *xdg != 0) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr && *home != 0 ? home : "/tmp") + "/.config";
  }
  return base + "/ledgora/secret.key";
}

// Reads the installation key, making it (0600, new file only) on first use. Two processes
// racing to make it agree: the loser of O_EXCL reads the winner's file.
std::vector<unsigned char> LoadKey() {
  std::lock_guard<std::mutex> guard(GKeyLock);
  const std::string name = GKeyFile.empty() ? DefaultKeyFile() : StringToUTF8(GKeyFile);
  for (int attempt = 0; attempt < 50; ++attempt) {
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      std::vector<unsigned char> key(kKeySize);
      const ssize_t n = read(fd, key.data(), key.size());
      close(fd);
      if (n == static_cast<ssize_t>(kKeySize)) return key;
      // a file still being written by another process: try again
      usleep(2000);
      continue;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ec);
    const std::string temp = name + ".tmp" + std::to_string(getpid());
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw EDatabaseError(u"Cannot create the secret key file '%s'", {UTF8ToString(name)});
    std::vector<unsigned char> key(kKeySize);
    RandomFill(key.data(), key.size());
    const bool written = write(fd, key.data(), key.size()) == static_cast<ssize_t>(kKeySize) && fsync(fd) == 0;
    close(fd);
    // link refuses an existing name, so the first key made stays the key
    if (!written || (link(temp.c_str(), name.c_str()) != 0 && errno != EEXIST)) {
      unlink(temp.c_str());
      throw EDatabaseError(u"Cannot create the secret key file '%s'", {UTF8ToString(name)});
    }
    unlink(temp.c_str());
  }
  throw EDatabaseError(u"Secret key file '%s' is damaged", {UTF8ToString(name)});
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* C) const { EVP_CIPHER_CTX_free(C); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

[[noreturn]] void SecretUnreadable() { throw EDatabaseError(u"Secret cannot be read"); }

}  // namespace

TzvHashParams GetHashParams() {
  std::lock_guard<std::mutex> guard(GParamsLock);
  return GParams;
}

void SetHashParams(const TzvHashParams& Params) {
  std::lock_guard<std::mutex> guard(GParamsLock);
  GParams = Params;
}

String PassEncrypt(const String& UserCode, const String& Password) {
  const TzvHashParams p = GetHashParams();
  const std::string input = HashInput(UserCode, Password);
  unsigned char salt[kSaltSize];
  RandomFill(salt, sizeof salt);
  const size_t len = argon2_encodedlen(p.TimeCost, p.MemoryKiB, p.Parallelism, kSaltSize, kHashSize, Argon2_id);
  std::string encoded(len, '\0');
  const int rc = argon2id_hash_encoded(p.TimeCost, p.MemoryKiB, p.Parallelism, input.data(), input.size(), salt,
                                       kSaltSize, kHashSize, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) throw EDatabaseError(u"Password hash failed (%s)", {S(argon2_error_message(rc))});
  encoded.resize(encoded.find('\0') == std::string::npos ? encoded.size() : encoded.find('\0'));
  return UTF8ToString(encoded);
}

bool IsPassHash(const String& Stored) { return Stored.rfind(u"$argon2id$", 0) == 0; }

bool PassVerify(const String& UserCode, const String& Password, const String& Stored) {
  if (!IsPassHash(Stored)) return false;
  const std::string input = HashInput(UserCode, Password);
  const std::string encoded = StringToUTF8(Stored);
  // the library compares the computed hash with the stored one in constant time
  return argon2id_verify(encoded.c_str(), input.data(), input.size()) == ARGON2_OK;
}

String PassDecrypt(const String& Stored) {
  (void)Stored;
  throw EDatabaseError(u"Stored passwords are one-way hashes and cannot be read back");
}

void SetSecretKeyFile(const String& FileName) {
  std::lock_guard<std::mutex> guard(GKeyLock);
  GKeyFile = FileName;
}

String SecretKeyFile() {
  std::lock_guard<std::mutex> guard(GKeyLock);
  return GKeyFile.empty() ? UTF8ToString(DefaultKeyFile()) : GKeyFile;
}

String SecretEncrypt(const String& Plain) {
  if (Plain.empty()) return String();
  const std::vector<unsigned char> key = LoadKey();
  const std::string plain = StringToUTF8(Plain);
  unsigned char nonce[kNonceSize];
  RandomFill(nonce, sizeof nonce);
  std::vector<unsigned char> out(plain.size() + kTagSize);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int n = 0, m = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out.data(), &n, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &m) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + plain.size()) != 1)
    throw EDatabaseError(u"Secret cannot be enciphered");
  return UTF8ToString(kGcmPrefix + ToHex(nonce, kNonceSize) + ToHex(out.data(), out.size()));
}

String SecretDecrypt(const String& Stored) {
  if (Stored.empty()) return String();
  const std::string text = StringToUTF8(Stored);
  std::vector<unsigned char> raw;
  if (text.rfind(kGcmPrefix, 0) != 0 || !FromHex(std::string_view(text).substr(kGcmPrefix.size()), raw) ||
      raw.size() < kNonceSize + kTagSize)
    SecretUnreadable();
  const std::vector<unsigned char> key = LoadKey();
  const size_t bodySize = raw.size() - kNonceSize - kTagSize;
  std::vector<unsigned char> plain(bodySize + 1);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int n = 0, m = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), raw.data()) != 1 ||
      EVP_DecryptUpdate(ctx.get(), plain.data(), &n, raw.data() + kNonceSize, static_cast<int>(bodySize)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, raw.data() + kNonceSize + bodySize) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), plain.data() + n, &m) != 1)
    SecretUnreadable();
  return UTF8ToString(std::string_view(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(n + m)));
}

}  // namespace ledgora
