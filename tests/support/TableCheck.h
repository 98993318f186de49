// What the head and the indexes of an open table must say about its records: NumRecs counts
// the records in use, every tree is sound, and each index holds exactly the keys of the
// records in use, each under its record number.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Strings.h"
#include "ZvBTree.h"
#include "ZvIndexDef.h"
#include "ZvShared.h"

namespace ledgora::test {

// Visit sees every record in use, in record order, before the checks run.
inline void CheckTableKeys(TzvShared& S, const std::function<void(Integer, std::vector<Byte>&)>& Visit = {}) {
  using TKeys = std::multiset<std::pair<std::string, Integer>>;
  std::vector<TKeys> expected(size_t(S.TreeCount()));
  std::vector<Byte> buf(size_t(S.FRecBufSize));
  Integer live = 0;
  for (Integer r = 1; r <= S.FDataHead.LastRec; ++r) {
    if (S.ReadRec({}, false, false, {zvInUse}, r, buf.data()) != zvOK) continue;
    ++live;
    if (Visit) Visit(r, buf);
    for (Integer i = 0; i < S.TreeCount(); ++i) {
      TzvIndexDef* d = S.FIndexDefs->GetItem(i);
      std::vector<Byte> key(size_t(d->FIndexDesc.FKeySize + 1));
      d->MakeKey(buf.data(), key.data(), nullptr);
      expected[size_t(i)].insert({std::string(reinterpret_cast<char*>(key.data()), size_t(S.GetTree(i)->KeySize())), r});
    }
  }
  EXPECT_EQ(S.FDataHead.NumRecs, live) << "NumRecs";
  for (Integer i = 0; i < S.TreeCount(); ++i) {
    SCOPED_TRACE("index " + StringToUTF8(S.FIndexDefs->GetItem(i)->FName));
    TzvTree* t = S.GetTree(i);
    EXPECT_EQ(StringToUTF8(t->CheckConsistency(false)), "");
    TKeys got;
    for (auto& [key, rec] : t->Entries()) got.insert({key.substr(0, size_t(t->KeySize())), rec});
    EXPECT_EQ(got, expected[size_t(i)]);
  }
}

}  // namespace ledgora::test
