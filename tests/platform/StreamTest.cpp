// The platform streams: memory and file streams, their errors, and the 32/64-bit seeks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "OSError.h"
#include "Stream.h"
#include "Strings.h"
#include "TempFolder.h"

namespace ledgora {
namespace {

class StreamFiles : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(Dir); }
  String Path(const char* Name) const { return S(Dir + "/" + Name); }
  test::TempFolder FTemp{"ledgora-stream"};
  std::string Dir = FTemp.Path();
};

TEST(MemoryStream, ReadWriteSeekAndGaps) {
  TMemoryStream M;
  EXPECT_EQ(M.Write("abcdef", 6), 6);
  EXPECT_EQ(M.GetPosition(), 6);
  EXPECT_EQ(M.Seek(Int64{-4}, soCurrent), 2);
  char Buf[8] = {};
  EXPECT_EQ(M.Read(Buf, 8), 4);
  EXPECT_EQ(std::string(Buf, 4), "cdef");
  EXPECT_EQ(M.Read(Buf, 8), 0);
  // A write beyond the end fills the gap with zeros.
  M.Seek(Int64{8}, soBeginning);
  M.Write("z", 1);
  EXPECT_EQ(M.Bytes(), std::string("abcdef\0\0z", 9));
  M.SetSize(3);
  EXPECT_EQ(M.GetPosition(), 3);
  EXPECT_EQ(M.Bytes(), "abc");
}

TEST(MemoryStream, ReadBufferShortRaisesReadError) {
  TMemoryStream M;
  M.Write("ab", 2);
  M.SetPosition(0);
  char Buf[4];
  try {
    M.ReadBuffer(Buf, 3);
    FAIL();
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), u"Stream read error");
  }
}

TEST(MemoryStream, CopyFromCountZeroCopiesAllFromStart) {
  TMemoryStream Src, Dst;
  Src.Write("hello", 5);  // position left at the end
  EXPECT_EQ(Dst.CopyFrom(Src, 0), 5);
  EXPECT_EQ(Dst.Bytes(), "hello");
  Src.SetPosition(1);
  EXPECT_EQ(Dst.CopyFrom(Src, 2, 1), 2);  // a chunk of one byte
  EXPECT_EQ(Dst.Bytes(), "helloel");
}

TEST(MemoryStream, BadOriginOfThe32BitSeek) {
  TMemoryStream M;
  try {
    M.Seek(0, Word{7});
    FAIL();
  } catch (const EStreamError& E) {
    EXPECT_EQ(E.Message(), u"Invalid seek origin (7)");
  }
}

TEST_F(StreamFiles, CreateWriteReopenRead) {
  {
    TFileStream F(Path("a.bin"), fmCreate);
    F.WriteBuffer("0123456789", 10);
    EXPECT_EQ(F.GetSize(), 10);
    // Every descriptor is closed on exec.
    EXPECT_TRUE(fcntl(F.Handle(), F_GETFD) & FD_CLOEXEC);
  }
  TFileStream F(Path("a.bin"), fmOpenRead | fmShareDenyWrite);
  EXPECT_TRUE(fcntl(F.Handle(), F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(F.Seek(-3, soFromEnd), 7);
  char Buf[3];
  F.ReadBuffer(Buf, 3);
  EXPECT_EQ(std::string(Buf, 3), "789");
  // Writing to a read-only descriptor moves nothing and sets the last error.
  EXPECT_EQ(F.Write("x", 1), 0);
  EXPECT_NE(GetLastError(), 0u);
}

TEST_F(StreamFiles, OpenAndCreateFailuresNameTheFile) {
  String Missing = Path("missing.txt");
  try {
    TFileStream F(Missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), u"Cannot open file \"" + Missing + u"\". The system cannot find the file specified.");
  }
  String Bad = Path("no-such-folder/x.txt");
  try {
    TFileStream F(Bad, fmCreate);
    FAIL();
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), u"Cannot create file \"" + Bad + u"\". The system cannot find the path specified.");
  }
  // A folder is not a file.
  EXPECT_THROW(TFileStream(S(Dir), fmOpenRead), EFOpenError);
}

TEST_F(StreamFiles, ThirtyTwoBitSeekRaisesRangeErrorBeyondTwoGiB) {
  TFileStream F(Path("big.bin"), fmCreate);
  F.SetSize(Int64{3} << 30);  // sparse: no disk space used
  EXPECT_EQ(F.Seek(Int64{0}, soEnd), Int64{3} << 30);
  EXPECT_THROW(F.Seek(0, soFromEnd), ERangeError);
  EXPECT_EQ(F.Seek(Int64{-1} + (Int64{1} << 31), soBeginning), 0x7FFFFFFF);
  EXPECT_EQ(F.Seek(0, soFromCurrent), 0x7FFFFFFF);
}

}  // namespace
}  // namespace ledgora
