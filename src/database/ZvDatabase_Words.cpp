// Word index upkeep of the database's tables: the word managers, and the word destinations
// of a table file, built from the dictionary's word sources.
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvMetaData.h"
#include "ZvShared.h"
#include "ZvTable.h"
#include "ZvTracking.h"
#include "ZvWordManager.h"

namespace ledgora {

namespace {

// Files below this data level keep no word index.
constexpr Integer kWordDataLevel = 10;

bool StartsWith(const String& S, const String& Prefix) { return S.compare(0, Prefix.size(), Prefix) == 0; }

// Adds to Dest the manager's word fields that the source name selects: none given, every
// field unchecked; "+prefix", the fields with the prefix; "*prefix", those fields without
// the prefix; a plain name, that field when the manager lists it.
void AddSourceFields(TzvWordDest& Dest, TzvFieldDefs& Defs, const TzvWordManager& Manager, const String& Source,
                     const String& Mappings) {
  if (Source.empty()) {
    for (const String& f : Manager.FieldNames) Dest.AddWordField(Defs, f, Mappings, false);
    return;
  }
  const WideChar kind = Source[0];
  if (kind == u'+' || kind == u'*') {
    const String prefix = Source.substr(1);
    for (const String& f : Manager.FieldNames)
      if (StartsWith(f, prefix)) Dest.AddWordField(Defs, kind == u'+' ? f : f.substr(prefix.size()), Mappings, true);
    return;
  }
  for (const String& f : Manager.FieldNames)
    if (SameText(f, Source)) {
      Dest.AddWordField(Defs, f, Mappings, true);
      return;
    }
}

}  // namespace

TzvWordManager* TzvDatabase::GetWordManager(const String& Name) {
  auto& slot = FWordManagers[UpperCase(Name)];
  if (!slot) {
    try {
      slot = std::make_unique<TzvWordManager>(*this, Name);
    } catch (...) {
      FWordManagers.erase(UpperCase(Name));
      throw;
    }
  }
  return slot.get();
}

void TzvDatabase::RefreshWordSources() { FWordManagers.clear(); }

void TzvDatabase::BuildWordDests(TzvShared* Shared, TzvWordDests& Dests) {
  Dests.Clear();
  if (FDisableWords || Shared == nullptr || Shared->FDataLevel < kWordDataLevel) return;
  TzvWordSourceList& sources = MetaManager().WordSources;
  TzvWordSourceItem* source = sources.FindItem(Shared->FTableName);
  if (!source && Shared->FRawTableName != Shared->FTableName) source = sources.FindItem(Shared->FRawTableName);
  if (!source) return;
  for (const TzvWordDestItem& item : source->FDests) {
    TzvWordManager* manager = GetWordManager(item.FWordTable->FTableName);
    if (manager->FieldCount() == 0) continue;
    auto dest = std::make_unique<TzvWordDest>();
    AddSourceFields(*dest, *Shared->FFieldDefs, *manager, item.FWordField, item.FFieldMappings);
    if (dest->WordFieldCount() == 0 && !item.FWordField.empty()) continue;
    dest->FWordCodeField = Shared->FFieldDefs->FindField(manager->CodeFieldName());
    dest->FWordName = manager->Name();
    dest->FWordManager = manager;
    Dests.Add(std::move(dest));
  }
}

std::vector<String> TzvDatabase::WordDestNames(TzvShared* Shared) {
  std::vector<String> names;
  if (FDisableWords || Shared == nullptr || Shared->FDataLevel < kWordDataLevel) return names;
  TzvWordDests dests;
  BuildWordDests(Shared, dests);
  for (Integer i = 0; i < dests.Count(); ++i)
    if (dests.GetItem(i)->WordFieldCount() > 0) names.push_back(dests.GetItem(i)->FWordName);
  return names;
}

void TzvDatabase::WordTrack(TzvShared* Shared, const Byte* Buffer, const Byte* OldBuffer) {
  TzvTrackState state;
  BuildWordDests(Shared, state.FWordDests);
  state.FWordInit = true;
  state.FWordSource = state.FWordDests.Count() > 0;
  ledgora::WordTrack(state, Buffer, OldBuffer);
}

void TzvDatabase::EnlistWordTable(const String& Name, TzvContext& Context) {
  Context.EnlistCursor(&GetWordManager(Name)->Table());
}

}  // namespace ledgora
