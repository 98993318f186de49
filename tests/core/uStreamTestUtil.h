// Fixtures shared by the stream tests: a fresh temporary folder, whole-file helpers, and an
// in-memory stream that splits its reads at a chosen offset and counts them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "Stream.h"
#include "Strings.h"
#include "TempFolder.h"

namespace ledgora::test {

// A temporary folder whose names come as UTF-8 and as the system's text.
class TempDir {
 public:
  std::string Utf8(const std::string& Name) const { return FFolder / Name; }
  String Path(const std::string& Name) const { return S(Utf8(Name)); }

 private:
  TempFolder FFolder{"ledgora-ustream"};
};

inline void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream F(Path, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

inline std::string ReadFileBytes(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

inline std::string Bytes(std::initializer_list<int> List) {
  std::string R;
  for (int B : List) R.push_back(static_cast<char>(B));
  return R;
}

// A memory stream whose reads stop at Boundary (when they start before it), so that a reader
// on top sees its input split there; it counts the reads that reach it.
class SplitStream : public TMemoryStream {
 public:
  explicit SplitStream(const std::string& Data, Int64 Boundary = -1) : FBoundary(Boundary) {
    if (!Data.empty()) Write(Data.data(), static_cast<Integer>(Data.size()));
    SetPosition(0);
  }
  Integer Read(void* Buffer, Integer Count) override {
    ++Reads;
    Int64 Pos = GetPosition();
    if (FBoundary > Pos && Pos + Count > FBoundary) Count = static_cast<Integer>(FBoundary - Pos);
    return TMemoryStream::Read(Buffer, Count);
  }
  int Reads = 0;

 private:
  Int64 FBoundary;
};

// A stream that takes at most Limit bytes in all and refuses the rest.
class ShortWriteStream : public TMemoryStream {
 public:
  explicit ShortWriteStream(Integer Limit) : FLimit(Limit) {}
  Integer Write(const void* Buffer, Integer Count) override {
    Integer Room = FLimit - static_cast<Integer>(GetSize());
    if (Count > Room) Count = Room < 0 ? 0 : Room;
    return TMemoryStream::Write(Buffer, Count);
  }

 private:
  Integer FLimit;
};

}  // namespace ledgora::test
