// Writes the seed corpus of the table-file fuzz target when LEDGORA_WRITE_FUZZ_SEEDS names a
// folder: small tables of several data levels with records and keys, in the target's input form
// ([data length][data file][index file]). Without the variable the test only checks that such
// an input opens.
#include "ZvShared.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "SysUtils.h"
#include "ZvEngineFixture.h"

namespace ledgora {
namespace {

class TableFileSeeds : public test::EngineFixture {};

TEST_F(TableFileSeeds, TablesInTheFuzzInputForm) {
  const char* out = std::getenv("LEDGORA_WRITE_FUZZ_SEEDS");
  for (Integer level : {7, 9, 11, 13}) {
    SCOPED_TRACE(level);
    const std::string name = "S" + std::to_string(level);
    const String path = MakeTable(name + ".DAT", level);
    {
      auto s = Open(path);
      for (Integer i = 1; i <= 12; ++i) {
        auto b = Record(*s, u"C" + IntToStr(i * 7 % 13), u"N" + IntToStr(i % 3), i, i);
        AddRecord(*s, b);
      }
      DeleteRecord(*s, 4);
    }
    const std::string d = ReadFile(name + ".DAT"), x = ReadFile(name + ".IDX");
    std::string input(4, '\0');
    for (int k = 0; k < 4; ++k) input[k] = static_cast<char>((d.size() >> (8 * k)) & 0xFF);
    input += d + x;
    ASSERT_GT(input.size(), 100u);
    if (out) {
      std::ofstream f(std::string(out) + "/level" + std::to_string(level), std::ios::binary);
      f.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    auto s = Open(path);
    EXPECT_EQ(s->FDataHead.NumRecs, 11);
  }
}

}  // namespace
}  // namespace ledgora
