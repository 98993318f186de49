#include "ZvTableCreator.h"

#include <cstring>
#include <memory>

#include "File.h"
#include "OSError.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uChecksum.h"
#include "uException.h"
#include "ZvCatalogue.h"
#include "ZvCipher.h"
#include "ZvFieldDefs.h"
#include "ZvFileFormat.h"
#include "ZvIndexSchema.h"
#include "ZvUtils.h"

namespace ledgora {

namespace {

constexpr Word kCrcSeed = 0x5A56;

const Byte* B(const std::string& S) { return reinterpret_cast<const Byte*>(S.data()); }

TzvSchemaField SchemaField(const TzvFieldSchemaDef& D) {
  TzvSchemaField f;
  f.DisplayName = StringToAnsi(D.FFieldName);
  f.FieldName = f.DisplayName;
  f.DataType = static_cast<Byte>(D.FDataType);
  f.Domain = StringToAnsi(D.FDomainName);
  f.Related = StringToAnsi(D.FRelatedField);
  f.Size = static_cast<Word>(D.FSize);
  f.Attributes = SetToByte(D.FAttributes);
  f.ExAttributes = SetToByte(D.FExAttributes);
  f.Heat = static_cast<Byte>(D.FHeat);
  if (D.FExAttributes.Contains(zvaDefault)) f.Default = D.FDfltBuffer;
  return f;
}

TzvSchema BuildSchema(const TzvFieldSchemaDefs& Fields, const TzvIndexSchemaDefs& Indexes,
                      const TzvFieldSchemaDefs* Ctrls) {
  TzvSchema s;
  if (Ctrls)
    for (Integer i = 0; i < Ctrls->Count(); ++i) s.Ctrls.push_back(SchemaField(*Ctrls->GetItem(i)));
  for (Integer i = 0; i < Fields.Count(); ++i) {
    const TzvFieldSchemaDef* d = Fields.GetItem(i);
    if (d->FFieldKind != zvData) throw EDatabaseError(u"Field '%s' is calculated and cannot be stored", {d->FFieldName});
    s.Fields.push_back(SchemaField(*d));
  }
  for (Integer i = 0; i < Indexes.GetCount(); ++i) {
    const TzvIndexSchemaDef* d = Indexes.GetItem(i);
    TzvSchemaIndex ix;
    ix.Name = StringToAnsi(d->FName);
    ix.Options = SetToByte(d->FIndexDesc.FOptions);
    ix.ZvOptions = SetToByte(d->FZvOptions);
    for (Word no : d->FIndexDesc.FFieldMap) ix.FieldNos.push_back(no);
    if (ix.FieldNos.empty()) throw EDatabaseError(u"Index '%s' has no fields", {d->FName});
    s.Indexes.push_back(std::move(ix));
  }
  return s;
}

// A new file written whole; removed again when anything fails before Commit.
class TNewFile {
 public:
  explicit TNewFile(const String& Name) : FName(Name) {
    FHandle = FileCreate(Name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (FHandle == INVALID_HANDLE_VALUE) RaiseOSErrorFmt(u"Create failed '%s'", {Name});
  }
  ~TNewFile() {
    if (FHandle != INVALID_HANDLE_VALUE) {
      FileClose(FHandle);
      FileDelete(FName);
    }
  }
  void Write(const std::string& Bytes) {
    if (FileWriteAt(FHandle, 0, Bytes.data(), static_cast<Integer>(Bytes.size())) !=
        static_cast<Integer>(Bytes.size()))
      RaiseOSErrorFmt(u"Write failed '%s'", {FName});
  }
  void Sync() {
    if (!FileSync(FHandle)) RaiseOSErrorFmt(u"Flush failed '%s'", {FName});
  }
  // Keeps the file: closes it without removing it.
  void Keep() {
    FileClose(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
  }

 private:
  String FName;
  THandle FHandle;
};

struct TTreeSpec {
  SmallInt KeySize;
  bool Unique;
};

std::string BuildIndexFile(Integer KeyLevel, const std::vector<TTreeSpec>& Trees) {
  const Integer nodeSize = NewNodeSize(KeyLevel);
  std::string file(nodeSize, '\0');  // node 0 holds the heads
  Byte* p = reinterpret_cast<Byte*>(file.data());
  TzvKeyHead8 head;
  head.NumTrees = static_cast<SmallInt>(Trees.size());
  head.NodeSize = static_cast<SmallInt>(nodeSize);
  switch (KeyLevel) {
    case 7: head.Signature = "MKEY"; head.SchemaVersion = 0; break;
    case 8: head.Signature = "WKEY"; head.SchemaVersion = 1; break;
    case 9: head.Signature = "LKEY"; head.SchemaVersion = 1; break;
    default: head.Signature = "LKEY"; head.SchemaVersion = 2; break;
  }
  if (KeyLevel == 7)
    head.Encode7(p);
  else
    head.Encode(p);
  // The data part of a node (behind its 6-byte head in memory; 510 bytes at level 7).
  const Integer dataSize = KeyLevel == 7 ? 510 : nodeSize - static_cast<Integer>(kzvNodeHeadSize);
  for (size_t t = 0; t < Trees.size(); ++t) {
    const size_t at = TreeHeadOffset(KeyLevel, static_cast<int>(t + 1));
    if (at + TzvTreeHead::kSize > file.size()) throw EDatabaseError(u"Too many indexes for one index file");
    // a tree needs room for at least three children in a node
    if (Trees[t].KeySize <= 0 || CalcNodeOrder(dataSize, Trees[t].KeySize) < 3)
      throw EDatabaseError(u"Key size %d does not fit a node", {Trees[t].KeySize});
    TzvTreeHead th;
    th.KeySize = Trees[t].KeySize;
    th.NodeOrder = static_cast<SmallInt>(CalcNodeOrder(dataSize, Trees[t].KeySize));
    th.Unique = Trees[t].Unique ? 1 : 0;
    th.Encode(p + at);
  }
  return file;
}

}  // namespace

AnsiString ReleaseCodeOfDataLevel(Integer DataLevel) {
  switch (DataLevel) {
    case 9: return "4.0H";
    case 10: return "5.0H";
    case 11: return "6.0H";
    case 12: return "7.0H";
    case 13: return "080H";
    default: return AnsiString();
  }
}

Integer SchemaVersionOfDataLevel(Integer DataLevel) {
  switch (DataLevel) {
    case 7: return 0;
    case 8: return 3;
    case 9: return 4;
    case 10: return 5;
    case 11: return 6;
    case 12: return 7;
    default: return 8;
  }
}

AnsiString ReleaseOfEdition(WideChar Product) {
  AnsiString code = "080";
  code += static_cast<char>(Product);
  return code;
}

String CatalogueFileName(const String& Folder, const String& TableName) {
  String name = Folder;
  if (!name.empty() && name.back() != u'/') name += u'/';
  return name + TableName + kzvCatalogueDataExt;
}

void CreateTableFromEntry(const String& DataFileName, const TzvCatalogueTable& Table, WideChar Product,
                          TzvCreateOptions Options) {
  if (!Table.InEdition(Product))
    throw EDatabaseError(u"Table '%s' is not part of edition %s", {Table.Name, String(1, Product)});
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  Table.SchemaDefs(Product, fields, indexes);
  if (Options.Version.empty()) Options.Version = ReleaseOfEdition(Product);
  CreateTableFiles(DataFileName, fields, indexes, Options);
}

String CreateCatalogueTable(const String& Folder, const TzvCatalogueTable& Table, WideChar Product,
                            const TzvCreateOptions& Options) {
  const String name = CatalogueFileName(Folder, Table.Name);
  CreateTableFromEntry(name, Table, Product, Options);
  return name;
}

Word TableNameCrc(const String& DataFileName) {
  const size_t slash = DataFileName.find_last_of(u"/\\");
  String name = slash == String::npos ? DataFileName : DataFileName.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != String::npos && !SameText(name.substr(dot), u".LDB")) name.erase(dot);
  name = AnsiUpperCase(name);
  const std::string bytes = StringToUTF16LEBytes(name);
  return Crc16(bytes.data(), bytes.size(), kCrcSeed);
}

void CreateTableFiles(const String& DataFileName, const TzvFieldSchemaDefs& Fields, const TzvIndexSchemaDefs& Indexes,
                      const TzvCreateOptions& Options, const TzvFieldSchemaDefs* Ctrls) {
  const Integer level = Options.DataLevel;
  if (level < 7 || level > 13) throw EDatabaseError(u"Unknown data level %d", {level});
  if (level > 10 && Options.AESKeyNo > 1) throw EDatabaseError(u"Unknown encryption key %d", {Options.AESKeyNo});
  const TzvSchema schema = BuildSchema(Fields, Indexes, level == 7 ? Ctrls : nullptr);

  TzvFileHead8 head;
  head.Generation = Options.Generation;
  head.AESKeyNo = level > 10 ? Options.AESKeyNo : 0;
  std::string data;
  if (level == 7) {
    head.Signature = "MDAT";
    head.Version = Options.Version.empty() ? AnsiString("3.50") : Options.Version;
    const std::string block = EncodeSchema7(schema);
    if (block.size() > 0xFFFF) throw EDatabaseError(u"Schema too large");
    data.assign(TzvDataHead8::kOffset7 + TzvDataHead8::kSize7, '\0');
    head.Encode(reinterpret_cast<Byte*>(data.data()));
    TzvDataHead8().Encode7(reinterpret_cast<Byte*>(data.data()) + TzvDataHead8::kOffset7,
                           static_cast<Word>(block.size()));
    data += block;
    Byte check[4];
    PutI32(check, static_cast<Integer>(Pearson24(block.data(), block.size())));
    data.append(reinterpret_cast<const char*>(check), 4);
    data += EncodeSchema7Names(schema);
    // The control block: every control field at its default value.
    for (Integer i = 0; Ctrls && i < Ctrls->Count(); ++i) data += Ctrls->GetItem(i)->FDfltBuffer;
  } else {
    const Integer schemaVersion = Options.SchemaVersion ? Options.SchemaVersion : SchemaVersionOfDataLevel(level);
    if (schemaVersion < 2 || schemaVersion > 8) throw EDatabaseError(u"Bad schema version %d", {schemaVersion});
    head.Signature = level == 8 ? "WDAT" : "LDAT";
    head.Version = Options.Version.empty() ? ReleaseCodeOfDataLevel(level == 8 ? 9 : level) : Options.Version;
    if (level >= 9 && DataLevelOfHead(head) != level)
      throw EDatabaseError(u"Release code does not give data level %d", {level});
    head.SchemaVersion = static_cast<Byte>(schemaVersion);
    std::string block = EncodeSchema(schema, schemaVersion);
    if (block.size() > 0xFFFF) throw EDatabaseError(u"Schema too large");
    head.SchemaSize = static_cast<Word>(block.size());
    std::string checked = block;
    if (schemaVersion >= 3) checked.append(head.Signature.data(), 4);
    head.SchemaCrc = Crc16(checked.data(), checked.size(), kCrcSeed);
    if (schemaVersion >= 8) AESEncryptBlock(B(block), reinterpret_cast<Byte*>(block.data()), block.size(), head.AESKeyNo);

    const size_t headOffset = DataHeadOffset(schemaVersion);
    data.assign(headOffset + TzvDataHead8::kSize, '\0');
    Byte* p = reinterpret_cast<Byte*>(data.data());
    head.Encode(p);
    if (schemaVersion >= 8) {
      TzvKeySig sig;
      sig.DbKey = Options.DbKey;
      sig.NameCrc = TableNameCrc(DataFileName);
      sig.SchemaCrc = head.SchemaCrc;
      Byte plain[TzvKeySig::kSize];
      sig.Encode(plain);
      EncryptBlock(plain, p + TzvKeySig::kOffset, TzvKeySig::kSize);
    }
    TzvDataHead8().Encode(p + headOffset);
    data += block;
  }

  std::string index;
  if (!schema.Indexes.empty()) {
    const Integer keyLevel = level <= 8 ? level : (level >= 11 ? 11 : 9);
    std::vector<TTreeSpec> trees;
    for (Integer i = 0; i < Indexes.GetCount(); ++i) {
      const TnIndexDesc& d = Indexes.GetItem(i)->FIndexDesc;
      Integer keySize = 0;
      for (Word no : d.FFieldMap) {
        if (no < 1 || no > Fields.Count()) throw EDatabaseError(u"Index '%s' names a field the table lacks", {Indexes.GetItem(i)->FName});
        keySize += Fields.GetItem(no - 1)->FDataSize;
      }
      trees.push_back({static_cast<SmallInt>(keySize), d.FOptions.Contains(ixUnique)});
    }
    index = BuildIndexFile(keyLevel, trees);
  }

  // Both files are written and made durable before either is kept.
  TNewFile dataFile(DataFileName);
  dataFile.Write(data);
  std::unique_ptr<TNewFile> indexFile;
  if (!index.empty()) {
    indexFile = std::make_unique<TNewFile>(IndexFileName(DataFileName, Options.KeyExt));
    indexFile->Write(index);
    indexFile->Sync();
  }
  dataFile.Sync();
  if (indexFile) indexFile->Keep();
  dataFile.Keep();
}

}  // namespace ledgora
