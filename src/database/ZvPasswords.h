// User passwords and reversible secrets.
//
// A user password is kept as a salted Argon2id hash of the upper-cased user code and the
// password as typed, so equal passwords give different stored forms and a stored form bound
// to one user does not verify for another. The stored form is the library's encoded text
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"); it is copied between company and system
// unchanged and only ever checked through PassVerify, never compared as text.
//
// A reversible secret (a mail password that must be sent on) is enciphered with AES-256-GCM
// under a key held in a per-installation file outside the data folders; the stored form is
// "$gcm1$" followed by hex of nonce, cipher text and tag.
#pragma once

#include "Types.h"

namespace ledgora {

// The hash cost of new hashes (a stored hash carries its own); process-wide settings, read
// by the session from PASSHASHTIME, PASSHASHMEMORY (KiB) and PASSHASHLANES, with these
// defaults (the commonly advised minimum for Argon2id).
struct TzvHashParams {
  Cardinal TimeCost = 2;
  Cardinal MemoryKiB = 19456;
  Cardinal Parallelism = 1;
};
TzvHashParams GetHashParams();
void SetHashParams(const TzvHashParams& Params);

// A fresh stored form of Password for UserCode (random salt from the kernel).
String PassEncrypt(const String& UserCode, const String& Password);
// Whether Password for UserCode matches the stored form, compared in constant time. A text
// that is not a stored form answers false.
bool PassVerify(const String& UserCode, const String& Password, const String& Stored);
// Whether a text is a stored password form.
bool IsPassHash(const String& Stored);
// A hash cannot be turned back into a password: always raises EDatabaseError.
String PassDecrypt(const String& Stored);

// The key file of reversible secrets; empty: "ledgora/secret.key" under $XDG_CONFIG_HOME
// (or ~/.config). Made with mode 0600 on first use.
void SetSecretKeyFile(const String& FileName);
String SecretKeyFile();
String SecretEncrypt(const String& Plain);
// Raises EDatabaseError "Secret cannot be read" for a damaged text or a different key; an
// empty text stays empty.
String SecretDecrypt(const String& Stored);

}  // namespace ledgora
