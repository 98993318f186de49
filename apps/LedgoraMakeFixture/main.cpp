// Makes a system folder and a company folder of either edition from the table catalogue:
//   LedgoraMakeFixture <root> [/Edition H|Q] [/Company <code>] [/NoSeed] [/Config <file>]
// The folders are <root>/SYSTEM and <root>/<code>. The cipher keys come from the
// configuration file when one is given (the keys the installation's tables will be read
// with), else the built-in defaults.
#include <cstdio>
#include <exception>
#include <strings.h>

#include "Strings.h"
#include "uCfgUtils.h"
#include "ZvCipher.h"
#include "ZvFixtureBuilder.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: LedgoraMakeFixture <root> [/Edition H|Q] [/Company <code>] [/NoSeed] [/Config <file>]\n");
  return 2;
}

bool IsOption(const char* Arg, const char* Name) {
  return (Arg[0] == '/' || Arg[0] == '-') && strcasecmp(Arg + 1, Name) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ledgora;
  if (argc < 2) return Usage();
  TzvFixtureOptions options;
  String config;
  for (int i = 2; i < argc; ++i) {
    if (IsOption(argv[i], "NoSeed")) {
      options.Seed = false;
    } else if (i + 1 < argc && IsOption(argv[i], "Edition")) {
      const char e = static_cast<char>(argv[++i][0] & ~0x20);
      if ((e != 'H' && e != 'Q') || argv[i][1] != 0) return Usage();
      options.Product = static_cast<WideChar>(e);
    } else if (i + 1 < argc && IsOption(argv[i], "Company")) {
      options.CompanyCode = UTF8ToString(argv[++i]);
    } else if (i + 1 < argc && IsOption(argv[i], "Config")) {
      config = UTF8ToString(argv[++i]);
    } else {
      return Usage();
    }
  }
  try {
    const TnCfgIni ini(String(), config);
    InitCipherSet(TCipherKeys::FromSettings(
        [&ini](const String& Name, String& Value) { return ini.FindValue(Name, Value); }));
    BuildFixture(UTF8ToString(argv[1]), options);
    DoneCipherSet();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "LedgoraMakeFixture: %s\n", e.what());
    return 1;
  }
  return 0;
}
