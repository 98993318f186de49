// Restructure by copy: the part of the table creator that rebuilds an existing table with new
// definitions. Creating empty files stayed in ZvTableCreator.cpp.
//
// Steps, and the state a failure leaves:
//   1. open the old table exclusively                      -> nothing changed
//   2. create the new files in the work folder
//      "<data file>.restructure/" under the old base name   -> work folder removed
//      (the key signature holds the check word of the base name, so the new files carry
//      the final name from the start)
//   3. copy every record, build every index, flush         -> work folder removed
//   4. close both; rename the old files to "*.old", move the new ones in
//                                                           -> renames undone in reverse
//   5. remove the "*.old" files and the work folder          -> leftovers only, table complete
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "File.h"
#include "Strings.h"
#include "SysUtils.h"
#include "ZvField.h"
#include "ZvFieldDefs.h"
#include "ZvIndexSchema.h"
#include "ZvShared.h"
#include "ZvTableCreator.h"
#include "ZvUtils.h"
#include "Variant.h"

namespace ledgora {

namespace {

namespace fs = std::filesystem;

struct TSharedDeleter {
  void operator()(TzvShared* S) const { delete S; }
};
using TSharedPtr = std::unique_ptr<TzvShared, TSharedDeleter>;

TSharedPtr OpenExclusive(const String& Name, bool CanWrite) {
  TSharedPtr s(new TzvShared(nullptr, nullptr, CanWrite));
  s->FBaseName = Name;
  s->FExclusive = true;
  s->Open(true);
  return s;
}

fs::path PathOf(const String& Name) { return fs::path(StringToUTF8(Name)); }

String FileNameOnly(const String& Name) {
  const size_t slash = Name.find_last_of(u"/\\");
  return slash == String::npos ? Name : Name.substr(slash + 1);
}

bool Exists(const String& Name) {
  std::error_code ec;
  return fs::exists(PathOf(Name), ec);
}

void RemoveTree(const String& Folder) {
  std::error_code ec;
  fs::remove_all(PathOf(Folder), ec);  // best effort: a leftover folder is cleared on the next run
}

// Copies the record in Old (of table From) into New (of table To) field by field name.
class TRecordCopier {
 public:
  TRecordCopier(const TzvShared& From, const TzvShared& To) {
    for (Integer j = 0; j < To.FNumFields; ++j) {
      const TzvFieldDef* nf = To.FFieldDefs->GetItem(j);
      const Integer i = From.FFieldDefs->IndexOf(nf->FFieldName);
      if (i < 0 || i >= From.FNumFields) continue;  // a new field keeps its default
      FPairs.push_back({From.FFieldDefs->GetItem(i), nf});
    }
  }

  void Copy(Byte* Old, Byte* New) const {
    for (const auto& [of, nf] : FPairs) {
      if (of->IsNull(Old)) {
        nf->Clear(New);
      } else if (of->FDataType == nf->FDataType && of->FDataSize == nf->FDataSize) {
        std::memcpy(New + nf->FOffset, Old + of->FOffset, static_cast<size_t>(nf->FDataSize));
      } else {
        TzvField src, dst;
        src.Using(Old).Using(of);
        dst.Using(New).Using(nf);
        if (of->FDataType == nf->FDataType)
          dst.SetAsString(src.GetAsString());  // a widened or narrowed text
        else
          dst.SetAsVariant(src.GetAsVariant());  // a retyped field: converted as a value
      }
    }
  }

 private:
  std::vector<std::pair<const TzvFieldDef*, const TzvFieldDef*>> FPairs;
};

// Steps 3: every in-use record of Old appended to New, then New's trees built whole.
void CopyRecords(TzvShared& Old, TzvShared& New) {
  const TRecordCopier copier(Old, New);
  std::vector<Byte> oldBuf(static_cast<size_t>(Old.FRecBufSize));
  std::vector<Byte> newBuf(static_cast<size_t>(New.FRecBufSize));
  std::vector<std::vector<TzvShared::TKeyEntry>> keys(static_cast<size_t>(New.FNumIndexs));

  Old.ReadHead(false, true);
  const Integer last = Old.FDataHead.LastRec;
  New.ReadHead(true, false);
  try {
    TzvDataHead8 head = New.FDataHead;
    for (Integer rec = 1; rec <= last; ++rec) {
      if (Old.ReadRec({}, false, false, {zvInUse}, rec, oldBuf.data()) != zvOK) continue;
      std::fill(newBuf.begin(), newBuf.end(), Byte(0));
      std::copy(New.FDfltBuffer.begin(), New.FDfltBuffer.end(), newBuf.begin());
      copier.Copy(oldBuf.data(), newBuf.data());
      const Integer to = New.AddRec({}, head, true);
      New.WriteRec({}, to, newBuf.data(), nullptr, -1);
      for (Integer i = 0; i < New.FNumIndexs; ++i) {
        TzvIndexDef* d = New.FIndexDefs->GetItem(i);
        std::string key(static_cast<size_t>(d->FIndexDesc.FKeySize) + 1, '\0');
        // MakeKey answers false for an all-null key, which only an index leaving nulls out skips
        if (!d->MakeKey(newBuf.data(), reinterpret_cast<Byte*>(key.data()), nullptr) &&
            d->FZvOptions.Contains(zixExcludeNull))
          continue;
        key.resize(static_cast<size_t>(d->FIndexDesc.FKeySize));
        keys[static_cast<size_t>(i)].push_back({std::move(key), to});
      }
    }
    // the next auto-increment value goes on from where the old table stood
    head.AutoRec = Old.FDataHead.AutoRec;
    New.FDataHead = head;
    New.WriteHead(true);
  } catch (...) {
    New.UnlockHead(true);
    throw;
  }
  New.UnlockHead(true);

  Integer broken = -1;
  TzvShared::TzvBuildEvents events;
  events.ReIndex = [&](Integer IndexNo, Integer) {
    if (broken < 0) broken = IndexNo;
  };
  New.CreateBTree(keys, &events);
  if (broken >= 0)
    throw EDatabaseError(u"Key violation in index '%s' of '%s'",
                         {New.FIndexDefs->GetItem(broken)->FName, New.FTableName});
  New.Flush(true);
}

// Makes the renames in the folder of DataFileName durable; best effort, the table being whole
// either way once the renames are done.
void SyncFolderOf(const String& DataFileName) {
  const fs::path folder = PathOf(DataFileName).parent_path();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Step 4: Renames (from, to) in order; on a failure the ones done are undone in reverse.
void RenameAll(const std::vector<std::pair<String, String>>& Renames) {
  size_t done = 0;
  for (; done < Renames.size(); ++done)
    if (!FileRename(Renames[done].first, Renames[done].second)) break;
  if (done == Renames.size()) return;
  const String failed = Renames[done].first;
  while (done > 0) {
    --done;
    FileRename(Renames[done].second, Renames[done].first);
  }
  throw EDatabaseError(u"Cannot replace '%s' with its restructured copy", {failed});
}

}  // namespace

void RestructureTable(const String& DataFileName, const TzvFieldSchemaDefs& Fields,
                      const TzvIndexSchemaDefs& Indexes, TzvCreateOptions Options) {
  const String work = DataFileName + u".restructure";
  const String newData = work + u"/" + FileNameOnly(DataFileName);
  const String oldIndex = IndexFileName(DataFileName, Options.KeyExt);
  const String newIndex = IndexFileName(newData, Options.KeyExt);
  {
    TSharedPtr old = OpenExclusive(DataFileName, false);
    if (Options.Version.empty()) Options.Version = old->FFileHead.Version;
    if (Options.DbKey == 0) Options.DbKey = old->FKeySig.DbKey;
    if (Options.AESKeyNo == 0) Options.AESKeyNo = old->FFileHead.AESKeyNo;
    if (Options.DataLevel == 13 && old->FDataLevel != 13) Options.DataLevel = old->FDataLevel;
    RemoveTree(work);  // what a run that died before step 4 left
    std::error_code ec;
    if (!fs::create_directory(PathOf(work), ec))
      throw EDatabaseError(u"Cannot create the work folder '%s'", {work});
    try {
      CreateTableFiles(newData, Fields, Indexes, Options);
      TSharedPtr copy = OpenExclusive(newData, true);
      CopyRecords(*old, *copy);
    } catch (...) {
      RemoveTree(work);
      throw;
    }
  }  // both closed here

  const bool hadIndex = Exists(oldIndex);
  const bool hasIndex = Exists(newIndex);
  std::vector<std::pair<String, String>> renames{{DataFileName, DataFileName + u".old"}};
  if (hadIndex) renames.push_back({oldIndex, oldIndex + u".old"});
  renames.push_back({newData, DataFileName});
  if (hasIndex) renames.push_back({newIndex, oldIndex});
  FileDelete(DataFileName + u".old");
  FileDelete(oldIndex + u".old");
  try {
    RenameAll(renames);
  } catch (...) {
    RemoveTree(work);
    throw;
  }
  SyncFolderOf(DataFileName);
  FileDelete(DataFileName + u".old");
  if (hadIndex) FileDelete(oldIndex + u".old");
  RemoveTree(work);
}

}  // namespace ledgora
