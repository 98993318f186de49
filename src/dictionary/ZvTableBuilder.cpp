#include "ZvTableBuilder.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "Strings.h"
#include "SysUtils.h"
#include "ZvCatalogue.h"
#include "ZvFieldDefs.h"
#include "ZvIndexDef.h"
#include "ZvIndexSchema.h"
#include "ZvShared.h"

namespace ledgora {

TzvTableBuilder::TzvTableBuilder(String DataFileName, WideChar Product, const TzvCatalogue* Catalogue)
    : FDataFileName(std::move(DataFileName)), FProduct(Product), FCatalogue(Catalogue) {}

String TzvTableBuilder::TableName() const {
  const size_t slash = FDataFileName.find_last_of(u"/\\");
  String name = slash == String::npos ? FDataFileName : FDataFileName.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != String::npos) name.erase(dot);
  return AnsiUpperCase(name);
}

bool TzvTableBuilder::HasFile() const {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(StringToUTF8(FDataFileName)), ec);
}

void TzvTableBuilder::LoadDefs(TzvFieldSchemaDefs& Fields, TzvIndexSchemaDefs& Indexes) const {
  if (HasFile()) {
    // the stored layout: calculated fields the engine adds when opening are left out
    TzvShared* s = new TzvShared(nullptr, nullptr, false);
    std::unique_ptr<TzvShared, void (*)(TzvShared*)> hold(s, [](TzvShared* p) { delete p; });
    s->FBaseName = FDataFileName;
    s->Open(true);
    for (Integer i = 0; i < s->FNumFields; ++i) TzvFieldSchemaDef::Assign(&Fields, *s->FFieldDefs->GetItem(i));
    for (Integer i = 0; i < s->FNumIndexs; ++i) {
      const TzvIndexDef* d = s->FIndexDefs->GetItem(i);
      auto* x = new TzvIndexSchemaDef(&Indexes, d->FName, d->FFields, d->FIndexDesc.FOptions,
                                      d->FIndexDesc.FExOptions, d->FZvOptions);
      x->UpdateIndexDesc();
    }
    return;
  }
  const TzvCatalogueTable* entry = nullptr;
  if (!FCustomTable) {
    const TzvCatalogue& catalogue = FCatalogue ? *FCatalogue : TzvCatalogue::Default();
    entry = catalogue.Find(TableName());
    if (entry && !entry->InEdition(FProduct)) entry = nullptr;
  }
  if (entry == nullptr)
    throw EDatabaseError(u"No definition of table '%s': no table file and no catalogue entry", {TableName()});
  entry->SchemaDefs(FProduct, Fields, Indexes);
}

void TzvTableBuilder::Create(const TzvCreateOptions& Options) const {
  if (FCustomTable)
    throw EDatabaseError(u"No definition of table '%s': no table file and no catalogue entry", {TableName()});
  const TzvCatalogue& catalogue = FCatalogue ? *FCatalogue : TzvCatalogue::Default();
  CreateTableFromEntry(FDataFileName, catalogue.Table(TableName()), FProduct, Options);
}

void TzvTableBuilder::Restructure(const TzvFieldSchemaDefs& Fields, const TzvIndexSchemaDefs& Indexes,
                                  const TzvCreateOptions& Options) const {
  RestructureTable(FDataFileName, Fields, Indexes, Options);
}

}  // namespace ledgora
