// TzvShared: creation and references, opening a table and checking its files, the schema
// turned into definitions, the data head and control block, captured heads and the data
// cache switches. Locks, records and nodes are in the other ZvShared_*.cpp files.
#include "ZvShared.h"

#include <cstring>

#include "Format.h"
#include "ReleaseCodes.h"
#include "Strings.h"
#include "SysUtils.h"
#include "uChecksum.h"
#include "uException.h"
#include "ZvBTree.h"
#include "ZvCalcs.h"
#include "ZvCipher.h"
#include "ZvDiskIndex.h"
#include "ZvJournal.h"
#include "ZvUtils.h"
#include "ZvTableRules.h"

namespace ledgora {

TzvUnlockErrorHandler ZvUnlockErrorHandler = nullptr;

namespace {
TzvCalcRegistry& CalcRegistry() {
  static TzvCalcRegistry registry;
  return registry;
}
}  // namespace

void SetCalcRegistry(TzvCalcRegistry Registry) { CalcRegistry() = std::move(Registry); }
Integer ZvCrcRereadCount = 5;

namespace {

const TzvSessionParams& DefaultSession() {
  static const TzvSessionParams params;
  return params;
}

// The table's base name as the key signature knows it: no folder, upper-cased, without its
// extension unless that is ".LDB".
String TableBaseName(const String& FileName) {
  const size_t slash = FileName.find_last_of(u"/\\");
  String name = slash == String::npos ? FileName : FileName.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != String::npos && !SameText(name.substr(dot), u".LDB")) name.erase(dot);
  return AnsiUpperCase(name);
}

String ExtOf(const String& FileName) {
  const size_t slash = FileName.find_last_of(u"/\\");
  const size_t dot = FileName.rfind(u'.');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return String();
  return FileName.substr(dot);
}

bool IsWordChar(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
}

String WithoutBlanks(const String& S) {
  String out;
  for (char16_t c : S)
    if (c != u' ') out += c;
  return out;
}

String ReplaceGst(const String& Name) {
  // every word "Gst" becomes "GST"
  String out = Name;
  for (size_t i = 0; i + 3 <= out.size(); ++i) {
    if (out.compare(i, 3, u"Gst") != 0) continue;
    const bool startOk = i == 0 || !IsWordChar(out[i - 1]);
    const bool endOk = i + 3 == out.size() || !IsWordChar(out[i + 3]);
    if (startOk && endOk) out.replace(i, 3, u"GST");
  }
  return out;
}

}  // namespace

TzvShared::TzvShared(const TzvSessionParams* Session, IzvTableDatabase* Database, bool CanWrite)
    : FSession(Session), FDatabase(Database), FCanWrite(CanWrite) {
  FDataHandle = std::make_unique<TOSFile>(&FCanWrite);
  FKeyHandle = std::make_unique<TOSFile>(&FCanWrite);
  Integer size = 256, max = 256;
  if (Session && Session->FGroupSize != 0) {
    size = Session->FGroupSize;
    max = Session->FGroupMax;
  }
  for (TOSFile* f : {FDataHandle.get(), FKeyHandle.get()}) {
    f->SetGroupSize(size);
    f->SetGroupMax(max);
  }
  FKeyHandle->SetTimeLocks(true);
  FFieldDefs = std::make_unique<TzvFieldDefs>(this);
  FCtrlDefs = std::make_unique<TzvFieldDefs>(this);
  FIndexDefs = std::make_unique<TzvIndexDefs>(FFieldDefs.get(), 13);
  FLockMap = std::make_unique<TzvRecMap>(this, true);
}

TzvShared::~TzvShared() {
  // every record lock of this process goes, whoever holds it
  try {
    ReleaseLocks(nullptr, true);
  } catch (const Exception& e) {
    if (ZvUnlockErrorHandler) ZvUnlockErrorHandler(e);
  }
  FLockMap.reset();
  FIndexDefs.reset();
  FFieldDefs.reset();
  FCtrlDefs.reset();
  FKeyHandle.reset();
  FDataHandle.reset();
}

const TzvSessionParams& TzvShared::Session() const { return FSession ? *FSession : DefaultSession(); }

void TzvShared::AddRef(IzvCursor* Cursor) {
  ++FRefCount;
  if (Cursor) FCursors.push_back(Cursor);
}

void TzvShared::Release(IzvCursor* Cursor) {
  if (Cursor) {
    for (auto it = FCursors.begin(); it != FCursors.end(); ++it)
      if (*it == Cursor) {
        FCursors.erase(it);
        break;
      }
    FLockMap->Release(Cursor);
    // The cursor's private indexes pass to a cursor that has one of them active, or go.
    if (IzvIndexCursor* owner = Cursor->IndexCursor()) {
      for (Integer i = FIndexDefs->GetCount() - 1; i >= 0; --i) {
        TzvIndexDef* def = FIndexDefs->GetItem(i);
        if (def->FCursor != owner) continue;
        IzvCursor* heir = nullptr;
        for (IzvCursor* c : FCursors)
          if (c->ActiveIndex() == def && c->IndexCursor()) {
            heir = c;
            break;
          }
        IzvIndexCursor* next = heir ? heir->IndexCursor() : nullptr;
        if (FShareCtx) FShareCtx->IndexOwnerChanged(def, next);
        if (heir)
          def->FCursor = next;
        else
          delete def;
      }
    }
  }
  Flush(false);
  if (--FRefCount <= 0) delete this;
}

TzvTree* TzvShared::GetTree(Integer Index) const {
  auto* d = dynamic_cast<TzvDiskIndexDef*>(FIndexDefs->GetItem(Index));
  Assert(d != nullptr);
  return d->FTree.get();
}

void TzvShared::Clear() {
  FIndexDefs->Clear();
  FFieldDefs->Clear();
  FCtrlDefs->Clear();
  FReals.clear();
  FRequireds.clear();
  FEncrypteds.clear();
  FAutoIncs.clear();
  FAutoFile = nullptr;
}

void TzvShared::Flush(bool Force) {
  if (FDataHandle->IsDirty()) FDataHandle->Flush(Force);
  if (FKeyHandle->IsDirty()) FKeyHandle->Flush(Force);
}

void TzvShared::Drop() {
  if (FDataHandle->IsOpen()) FDataHandle->DropCache();
  if (FKeyHandle->IsOpen())
    for (Integer i = 0; i < TreeCount(); ++i) GetTree(i)->DropDirtyNodes();
}

TOpenFlags TzvShared::OpenFlags() const {
  TOpenFlags f;
  if (FReadOnly)
    f = FExclusive ? TOpenFlags{ofRead} : TOpenFlags{ofRead, ofShareRead, ofShareWrite};
  else
    f = FExclusive ? TOpenFlags{ofRead, ofWrite} : TOpenFlags{ofRead, ofWrite, ofShareRead, ofShareWrite};
  if (FExclusive && FSoftExclusive) {
    f.Include(ofShareRead);
    f.Include(ofShareDelete);
  }
  return f;
}

TExtraFlags TzvShared::ExtraFlags() const {
  TExtraFlags f;
  if (FSequential)
    f.Include(efSequentialScan);
  else if (Session().FRandomAccess)
    f.Include(efRandomAccess);
  if (FSoftExclusive && !FExclusive) f.Include(efSoftExclusive);
  return f;
}

Int64 TzvShared::FileSize() {
  Int64 n = FDataHandle->Length();
  if (FKeyHandle->IsOpen()) n += FKeyHandle->Length();
  return n;
}

Integer TzvShared::RecordMax() {
  if (FDiskBufSize <= 0) return 0;
  const Int64 n = (FDataHandle->Length() - FFieldOffset) / FDiskBufSize;
  return n < 0 ? 0 : (n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<Integer>(n));
}

void TzvShared::RaiseDamaged(const String& What, Integer Value, Integer At) const {
  throw EDatabaseError(u"Table damaged (%s %d) '%s' at %d", {What, Value, FTableName, At});
}

// ---- Open -------------------------------------------------------------------------------------

void TzvShared::Open(bool Schema) {
  if (FDataHandle->IsOpen() || FKeyHandle->IsOpen())
    throw EDatabaseError(u"Cannot perform this operation on an open dataset");
  // the file name and the table's names
  String fileName = FBaseName;
  if (ExtOf(fileName).empty()) fileName += Session().FDatExt;
  FIsCustom = SameText(ExtOf(fileName), u".LDB");
  if (FTableName.empty()) FTableName = TableBaseName(fileName);
  if (FRawTableName.empty()) FRawTableName = FTableName;
  if (FRecordName.empty()) FRecordName = FTableName;
  if (FLockHeadName.empty()) FLockHeadName = FTableName + u" Head";
  // A journal left in the folder by a process that died inside a write is rolled back first,
  // so the table is read whole.
  JournalRecoverFolder(JournalFolderOf(fileName));
  FJournalFolder = JournalFolderOf(fileName);
  FSeenRecoveryGen = JournalGeneration(FJournalFolder);
  // the data file
  FDataHandle->OpenAbort(fileName, OpenFlags(), cfOpenExisting, ExtraFlags());
  // its head and data level
  Byte raw[TzvFileHead8::kSize];
  if (FDataHandle->Length() < static_cast<Int64>(TzvFileHead8::kSize))
    throw EDatabaseError(u"Bad signature '%s' (%4s)", {fileName, String(u"")});
  FDataHandle->ReadFrom(0, raw, TzvFileHead8::kSize);
  FFileHead = TzvFileHead8::Decode(raw);
  FDataLevel = DataLevelOfHead(FFileHead);
  if (FDataLevel == 0)
    throw EDatabaseError(u"Bad signature '%s' (%4s)", {fileName, AnsiToString(FFileHead.Signature)});
  // the versions this engine reads
  if (FDataLevel > 10 && FFileHead.AESKeyNo > 1)
    throw EDatabaseError(u"Unknown encryption version '%s' (%d)", {fileName, Integer(FFileHead.AESKeyNo)});
  if (FDataLevel > 7 && (FFileHead.SchemaVersion < 2 || FFileHead.SchemaVersion > 8))
    throw EDatabaseError(u"Bad schema version '%s' (%d)", {fileName, Integer(FFileHead.SchemaVersion)});
  // the index file's signature, and the data file without opportunistic locks
  ReadKeySig();
  FDataHandle->DefeatOplock();
  // the release that wrote the table
  CheckOpenVersion();
  // where the data head lies and how big the schema is
  FKeyLevel = FDataLevel;
  if (FDataLevel == 7) {
    FMarkOffset = 0;
    FDataHeadOffset = static_cast<Integer>(TzvDataHead8::kOffset7);
    FDataHeadSize = static_cast<Integer>(TzvDataHead8::kSize7);
    Byte h[TzvDataHead8::kSize7];
    if (FDataHandle->Length() < FDataHeadOffset + FDataHeadSize)
      throw EDatabaseError(u"Bad schema for '%s'", {fileName});
    FDataHandle->ReadSyncFrom(FDataHeadOffset, h, FDataHeadSize, slHead);
    Word schemaSize = 0;
    TzvDataHead8::Decode7(h, schemaSize);
    FSchemaSize = schemaSize;
  } else {
    FMarkOffset = 2;
    FDataHeadOffset = static_cast<Integer>(DataHeadOffset(FFileHead.SchemaVersion));
    FDataHeadSize = static_cast<Integer>(TzvDataHead8::kSize);
    FSchemaSize = FFileHead.SchemaSize;
  }
  // the data head, the schema, the index file
  ReadHead(false, true);
  if (Schema) ReadSchema();
  // Records are locked at ghost offsets only (record locks, the whole-table lock): no lock
  // can lie on a slot's own bytes, so slot reads and writes need no lock test.
  if (Schema && FFieldOffset > 0) FDataHandle->SetLockFreeFrom(FFieldOffset);
  if (!FNonIndexed && FNumIndexs > 0) {
    try {
      OpenBTree();
    } catch (...) {
      Clear();
      throw;
    }
  }
  // the fields the invariant checks of particular tables read
  if (!FNoInvariants && Schema) {
    const TzvInvariantTable invariants = InvariantTableOf(FRawTableName);
    if (invariants == itProductRetainYears) FICProdRetainYearsTracking = FFieldDefs->FindField(u"RetainYearsTracking");
    if (Session().FDebug && FDataLevel > 11 && invariants == itOrderHead) {
      FOEHeadPackingSlipCount = FFieldDefs->FindField(u"PackingSlipCount");
      FOEHeadDocumentClass = FFieldDefs->FindField(u"DocumentClass");
      FOEHeadGenerationBasis = FFieldDefs->FindField(u"GenerationBasis");
      FOEHeadPostStatus = FFieldDefs->FindField(u"PostStatus");
      FOEHeadInvoiceID = FFieldDefs->FindField(u"InvoiceID");
    }
  }
}

void TzvShared::CheckOpenVersion() {
  const String client = Session().FVersion;
  if (client.empty() || FIgnoreFileVersion) return;
  const String file = AnsiToString(FFileHead.Version);
  const String fileName = FDataHandle->GetFileName();
  const String ce = EditionName(client), fe = EditionName(file);
  if (ce != fe)
    throw NoLogException(u"You can not use a %s client to access a %s server.\r\n\r\nClient %s Server %s \r\nFile %s",
                         {ce, fe, u"v" + client, u"v" + file, fileName});
  // the aliases compare in their normalised form ("7.0H" as "070H"), so that text order is
  // release order
  const String ca = ReleaseCodeAlias(client), fa = ReleaseCodeAlias(file);
  const int order = CompareVersionCodes(ca, fa);
  if (order < 0)
    throw NoLogException(
        u"You must perform a server upgrade to access this data. \r\n\r\nClient %s (%s) Data %s (%s) \r\nFile %s",
        {ReleaseOfCode(client), u"v" + ca, ReleaseOfCode(file), u"v" + fa, fileName});
  if (order > 0)
    throw NoLogException(
        u"You must use an earlier client to access this data. \r\n\r\nClient %s (%s) Data %s (%s) \r\nFile %s",
        {ReleaseOfCode(client), u"v" + ca, ReleaseOfCode(file), u"v" + fa, fileName});
}

void TzvShared::ReadKeySig() {
  FKeySig = TzvKeySig();
  if (FFileHead.SchemaVersion < 8 || FFileHead.Signature != "LDAT") return;
  Byte raw[TzvKeySig::kSize];
  if (FDataHandle->Length() < static_cast<Int64>(TzvKeySig::kOffset + TzvKeySig::kSize))
    throw EDatabaseError(u"Bad schema for '%s'", {FDataHandle->GetFileName()});
  FDataHandle->ReadFrom(TzvKeySig::kOffset, raw, TzvKeySig::kSize);
  DecryptBlock(raw, raw, TzvKeySig::kSize);
  FKeySig = TzvKeySig::Decode(raw);
  const String base = TableBaseName(FDataHandle->GetFileName());
  const std::string bytes = StringToUTF16LEBytes(base);
  const Word nameCrc = Crc16(bytes.data(), bytes.size(), CrcSeed);
  if (FKeySig.NameCrc != nameCrc || FKeySig.SchemaCrc != FFileHead.SchemaCrc)
    throw EDatabaseError(u"Security failure '%s' - contact Ledgora", {base});
}

void TzvShared::ReadSchema() {
  const String fileName = FDataHandle->GetFileName();
  const Int64 fileLength = FDataHandle->Length();
  TzvSchema schema;
  Integer schemaEnd = 0;
  try {
    if (FDataLevel == 7) {
      const Int64 start = FDataHeadOffset + FDataHeadSize;
      // the names area follows the block and its check value; read what the file holds of it
      const Int64 avail = fileLength - start;
      if (FSchemaSize <= 0 || avail < FSchemaSize + 4) throw EzvFormatError(u"short");
      const Integer take = static_cast<Integer>(std::min<Int64>(avail, FSchemaSize + 4 + 0x40000));
      std::vector<Byte> area(take);
      FDataHandle->ReadFrom(start, area.data(), take);
      if (static_cast<Cardinal>(GetI32(area.data() + FSchemaSize)) != Pearson24(area.data(), FSchemaSize))
        throw EzvFormatError(u"check");
      schema = DecodeSchema7(area.data(), FSchemaSize);
      const size_t names = DecodeSchema7Names(area.data() + FSchemaSize + 4, take - FSchemaSize - 4, schema);
      schemaEnd = static_cast<Integer>(start + FSchemaSize + 4 + names);
    } else {
      const Int64 start = FDataHeadOffset + FDataHeadSize;
      if (FSchemaSize <= 0 || fileLength < start + FSchemaSize) throw EzvFormatError(u"short");
      std::vector<Byte> block(FSchemaSize);
      FDataHandle->ReadFrom(start, block.data(), FSchemaSize);
      if (FFileHead.SchemaVersion >= 8)
        AESDecryptBlock(block.data(), block.data(), block.size(), FFileHead.AESKeyNo);
      std::string checked(reinterpret_cast<const char*>(block.data()), block.size());
      if (FFileHead.SchemaVersion >= 3) checked.append(FFileHead.Signature.data(), 4);
      if (Crc16(checked.data(), checked.size(), CrcSeed) != FFileHead.SchemaCrc) throw EzvFormatError(u"check");
      schema = DecodeSchema(block.data(), block.size(), FFileHead.SchemaVersion);
      schemaEnd = static_cast<Integer>(start + FSchemaSize);
    }
  } catch (const EzvFormatError&) {
    throw EDatabaseError(u"Bad schema for '%s'", {fileName});
  }

  Clear();
  FIndexDefs = std::make_unique<TzvIndexDefs>(FFieldDefs.get(), FDataLevel);
  const bool adjust = FDataLevel >= 8;
  const String& table = FRawTableName;
  auto makeFields = [&](TzvFieldDefs& Defs, const std::vector<TzvSchemaField>& Fields, Integer DefSize) {
    Defs.FDefSize = DefSize;
    for (const TzvSchemaField& f : Fields) {
      String display = AnsiToString(f.DisplayName);
      String domain = AnsiToString(f.Domain);
      const String name = AnsiToString(f.FieldName);
      if (adjust) {
        if (!FIsCustom && WithoutBlanks(display).find(u"Gst") != String::npos) display = ReplaceGst(display);
        domain = TableFieldDomain(table, static_cast<TzvFieldType>(f.DataType), domain, display);
      }
      new TzvFieldDef(&Defs, name, display, static_cast<TzvFieldType>(f.DataType), domain,
                      static_cast<SmallInt>(f.Size), f.Heat, 0, zvData, ByteToSet<TFieldAttribute>(f.Attributes),
                      ByteToSet<TzvFieldAttribute>(f.ExAttributes), AnsiToString(f.Related), f.Default);
    }
    Defs.CalcOffsets(DefSize);
  };
  FLayout = TzvRecordLayout();
  makeFields(*FCtrlDefs, schema.Ctrls, 0);
  FLayout = TzvRecordLayout();  // control fields carry no stamps
  makeFields(*FFieldDefs, schema.Fields, FMarkOffset + 4);
  FNumCtrls = FCtrlDefs->Count();
  FNumFields = FFieldDefs->Count();
  FAutoOffset = FLayout.AutoOffset;
  FPrimaryField = FLayout.PrimaryField;

  // the in-memory node size of the trees follows the level at which the schema is read
  FTreeNodeSize = FDataLevel == 7 ? 516 : (FDataLevel == 8 ? 4096 : 1024);
  for (const TzvSchemaIndex& ix : schema.Indexes) {
    if (ix.FieldNos.empty()) throw EAssertionFailed(u"Index with no fields");
    for (Word no : ix.FieldNos)
      if (no < 1 || no > FNumFields || FFieldDefs->GetItem(no - 1)->FDataType == zvVariant)
        throw EDatabaseError(u"Bad schema for '%s'", {fileName});
    const String name = AnsiToString(ix.Name);
    TIndexOptions opts = ByteToSet<TIndexOption>(ix.Options);
    if (adjust) opts = TableIndexOptions(table, name, opts);
    new TzvDiskIndexDef(FIndexDefs.get(), this, name, opts, ByteToSet<TzvIndexOption>(ix.ZvOptions),
                        static_cast<Integer>(ix.FieldNos.size()), ix.FieldNos, FTreeNodeSize);
  }
  FNumIndexs = FIndexDefs->GetCount();
  // the primary index and its single field
  FPrimaryIndex = -1;
  for (Integer i = 0; i < FNumIndexs; ++i) {
    const TzvIndexDef* d = FIndexDefs->GetItem(i);
    if (d->FIndexDesc.FOptions.Contains(ixPrimary) && !d->FZvOptions.Contains(zixExcludeNull)) {
      FPrimaryIndex = i;
      if (d->FIndexDesc.FFieldCount == 1 && FPrimaryField < 0) FPrimaryField = d->FIndexDesc.FFieldMap[0] - 1;
      break;
    }
  }
  // the stored record size, the default record and the cipher buffers
  FDiskBufSize = FFieldDefs->FDefSize;
  FDfltBuffer.assign(FDiskBufSize, 0);
  PutI32(FDfltBuffer.data() + FMarkOffset, kzvMarkInUse);
  for (Integer i = 0; i < FNumFields; ++i) FFieldDefs->GetItem(i)->Clear(FDfltBuffer.data());
  FEncBuffer.assign(FDiskBufSize, 0);
  FOldEncBuffer.assign(FDiskBufSize, 0);
  // the calculated fields
  AddCalcFields();
  FCalcBufSize = FFieldDefs->FDefSize - FDiskBufSize;
  // the record size limit
  const Integer recSize = FDiskBufSize + FCalcBufSize;
  if (recSize > 65000) throw EDatabaseError(u"Record size of %d exceeds limit of %d for '%s'", {recSize, 65000, fileName});
  // buffer sizes, the control block and first record offsets, the record number limit
  FCtrlBufSize = FCtrlDefs->FDefSize;
  FFieldBufSize = recSize;
  FRecElemSize = recSize;
  FRecBufSize = recSize + 8;
  FKeyBufSize = FIndexDefs->FKeyBufSize;
  FCtrlOffset = schemaEnd;
  FFieldOffset = FCtrlOffset + FCtrlBufSize;
  const Int64 ghost = FDataHandle->GetGhostOffset();
  FRecLimit = ghost > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<Integer>((ghost - FFieldOffset) / FDiskBufSize);
  // the fields that hold record numbers, and the account file field
  for (Integer i = 0; i < FNumFields; ++i) {
    TzvFieldDef* d = FFieldDefs->GetItem(i);
    if (d->FFieldKind != zvData) continue;
    const String& n = d->FFieldName;
    if (d->FDataType == zvAutoInc || d->FDataType == zvRowID ||
        (d->FDataType == zvLong && n.size() >= 2 && n.compare(n.size() - 2, 2, u"ID") == 0) ||
        (!FIsCustom && d->FDataType == zvString && n == u"AccountCode" && d->FDomainName == u"Account Code"))
      FAutoIncs.push_back(d);
    if (!FIsCustom && d->FDataType == zvString && n == u"AccountFile" && d->FDomainName == u"Account File")
      FAutoFile = d;
    if (d->FAttributes.Contains(faRequired)) FRequireds.push_back(d);
    if (d->FDataType == zvReal) FReals.push_back(d);
    if (d->FExAttributes.Contains(zvaEncrypted)) FEncrypteds.push_back(d);
  }
}

void TzvShared::AddCalcFields() {
  TzvFieldDefs& defs = *FFieldDefs;
  FCalcIndex = static_cast<SmallInt>(defs.Count());
  const Integer stored = defs.Count();
  auto has = [&](const String& Name) { return defs.IndexOf(Name) >= 0; };
  // timestamps from stored date and time fields
  std::vector<String> stems{u"Created", u"Modified"};
  if (HasSessionStamps(FRawTableName)) stems.push_back(u"Session");
  for (const String& stem : stems)
    if (!has(stem + u"Timestamp") && defs.ExistsWithType(stem + u"Date", zvDate) &&
        defs.ExistsWithType(stem + u"Time", zvTime))
      TzvCalcDef::CreateTimestamp(&defs, stem);
  if (!Session().FNoCalcs) {
    for (Integer i = 0; i < stored; ++i) {
      TzvFieldDef* d = defs.GetItem(i);
      // the period calculations read the stored field "PeriodID"
      if (d->FDomainName == u"Period ID" && d->FDisplayName == u"Period ID" && d->FDataType == zvInt &&
          d->FFieldName == u"PeriodID") {
        if (!has(u"YearNo")) new TzvCalcDef(&defs, u"YearNo", u"Year No", zvInt, String(), 0, 0,
                                            CalcClassOf<TzvCalcYearNo>(u"TzvCalcYearNo"), {}, {});
        if (!has(u"PeriodNo")) new TzvCalcDef(&defs, u"PeriodNo", u"Period No", zvInt, String(), 0, 0,
                                              CalcClassOf<TzvCalcPeriodNo>(u"TzvCalcPeriodNo"), {}, {});
      }
      if (d->FDataType == zvString && d->FAttributes.Contains(faFixed) &&
          (d->FDomainName == u"Reference" || d->FDomainName == u"Document No" || d->FDomainName == u"Order No") &&
          !has(d->FFieldName + u"Alpha"))
        TzvCalcDef::CreateAlpha(&defs, d->FFieldName, d->FDisplayName, d->FDomainName, d->FSize);
      if (d->FDataType == zvReal && d->FDomainName == u"Exchange Rate" && !has(d->FFieldName + u"Raw"))
        TzvCalcDef::CreateRaw(&defs, d->FFieldName, d->FDisplayName);
    }
    for (const char16_t* stem : {u"Created", u"Modified"}) {
      const String s(stem);
      if (!defs.ExistsWithType(s + u"Timestamp", zvTimestamp)) continue;
      if (!has(s + u"Date")) TzvCalcDef::CreateDate(&defs, s);
      if (!has(s + u"Time")) TzvCalcDef::CreateTime(&defs, s);
    }
    if (HasSessionStamps(FRawTableName) && defs.ExistsWithType(u"SessionTimestamp", zvTimestamp)) {
      if (!has(u"SessionDate")) TzvCalcDef::CreateDate(&defs, u"Session");
      if (!has(u"SessionTime")) TzvCalcDef::CreateTime(&defs, u"Session");
    }
    if (CalcRegistry()) {
      if (const auto* list = CalcRegistry()(AnsiToString(FFileHead.Version), FRawTableName))
        for (TzvCalcClassDef* c : *list) {
          if (has(c->FFieldName)) continue;
          TzvCalcDef::CreateCalc(&defs, *c);
          if (c->FDataType == zvReal) FCalcFloats = true;
        }
    }
  }
}

// ---- Data head ---------------------------------------------------------------------------------

void TzvShared::ReadDataHeadBytes(bool Locked) {
  LogIO(ioHead, ioReadHead, 0, Locked);
  Byte h[TzvDataHead8::kSize];
  TzvDataHead8 head;
  if (FDataLevel == 7) {
    FDataHandle->ReadSyncFrom(FDataHeadOffset, h, FDataHeadSize, slHead);
    Word schemaSize = 0;
    head = TzvDataHead8::Decode7(h, schemaSize);
    head.AutoRec = FDataHead.AutoRec;
    head.BadRecs = FDataHead.BadRecs;
    head.FirstRec = FDataHead.FirstRec;
  } else {
    FDataHandle->ReadSyncFrom(FDataHeadOffset, h, FDataHeadSize, slHead);
    head = TzvDataHead8::Decode(h);
  }
  // A head from the file is untrusted: negative counts would address bytes before the first
  // slot, so they are reported as damage rather than used.
  if (head.LastRec < 0 || head.NumRecs < 0 || head.FreeRec < 0 || head.FirstRec < 0)
    RaiseDamaged(u"Head", head.LastRec, 0);
  if (!Locked && FDiskBufSize != 0) {
    const Integer max = RecordMax();
    if (head.LastRec > max) head.LastRec = max;
  }
  FDataHead = head;
}

void TzvShared::ReadHead(bool Locked, bool Force) {
  if (!Force && InContext(0, false)) return;
  if (Locked) LockHead();
  try {
    if (!Force && (FDataHandle->GetExclusive() || FHeadCount > 1 || FHeadDirty)) return;
    if (FHeadDirty && FHeadCount == 1) WriteHead(true);
    ReadDataHeadBytes(Locked || FHeadCount > 0);
  } catch (...) {
    if (Locked) UnlockHead(true);
    throw;
  }
}

void TzvShared::WriteHead(bool Force) {
  Assert(FHeadCount > 0);
  if (!Force) {
    if (InContext(0, false)) return;
    if (FHeadCount > 1) {
      FHeadDirty = true;
      return;
    }
  }
  Byte h[TzvDataHead8::kSize];
  if (FDataLevel == 7)
    FDataHead.Encode7(h, static_cast<Word>(FSchemaSize));
  else
    FDataHead.Encode(h);
  FDataHandle->WriteSyncFrom(FDataHeadOffset, h, FDataHeadSize, slHead);
  LogIO(ioHead, ioWriteHead, 0, true);
  FHeadDirty = false;
}

void TzvShared::CheckHead(TzvDataHead8& Head) {
  if (!FDataHandle->GetExclusive() && FDiskBufSize > 0) {
    const Int64 bytes = FDataHandle->Length() - FFieldOffset;
    const Int64 slots = bytes / FDiskBufSize;
    if (slots != FDataHead.LastRec)
      throw EDatabaseError(u"Length mismatch on '%s' head %d vs file %d (%d)",
                           {FTableName, FDataHead.LastRec, static_cast<Integer>(slots),
                            static_cast<Integer>(bytes - static_cast<Int64>(FDataHead.LastRec) * FDiskBufSize)});
  }
  Head = FDataHead;
}

// ---- Control block -----------------------------------------------------------------------------

void TzvShared::ReadCtrls(bool Locked, Byte* Buffer, bool Force) {
  if (FCtrlBufSize == 0) return;
  if (Locked) LockCtrls();
  if (!Force && (FDataHandle->GetExclusive() || FCtrlCount > 1)) return;
  LogIO(ioHead, ioReadCtrl, 0, Locked);
  FDataHandle->ReadSyncFrom(FCtrlOffset, Buffer, FCtrlBufSize, slHead);
}

void TzvShared::WriteCtrls(const Byte* Buffer) {
  if (FCtrlBufSize == 0) return;
  FDataHandle->WriteSyncFrom(FCtrlOffset, Buffer, FCtrlBufSize, slHead);
  LogIO(ioHead, ioWriteCtrl, 0, true);
}

bool TzvShared::InContext(Integer HeadID, bool Acquire) {
  return FShareCtx ? FShareCtx->InContext(HeadID, Acquire) : false;
}

// ---- Data cache ----------------------------------------------------------------------------------

void TzvShared::EnableReadCache(Integer CacheRecs) {
  if (FCacheReadCount == 0) {
    TCacheMode m = FDataHandle->GetCacheMode();
    m.Include(cmRead);
    FDataHandle->SetCacheMode(m);
    FCacheRecs = CacheRecs > 0 ? CacheRecs : std::max<Integer>(1, Session().FCacheSize / std::max(1, FDiskBufSize));
    FDataHandle->SetCacheSize(FCacheRecs * FDiskBufSize);
  } else {
    FDataHandle->FlushCache(true);
  }
  ++FCacheReadCount;
}

void TzvShared::DisableReadCache() {
  Assert(FCacheReadCount > 0);
  if (--FCacheReadCount == 0) {
    TCacheMode m = FDataHandle->GetCacheMode();
    m.Exclude(cmRead);
    FDataHandle->SetCacheMode(m);
    if (!m.Contains(cmRead) && !m.Contains(cmWrite) && !m.Contains(cmManual)) FDataHandle->SetCacheSize(0);
  }
}

void TzvShared::EnableWriteCache(bool HeadLock) {
  if (FCacheWriteCount == 0) {
    TCacheMode m = FDataHandle->GetCacheMode();
    m.Include(cmWrite);
    FDataHandle->SetCacheMode(m);
    FCacheRecs = std::max<Integer>(1, Session().FCacheSize / std::max(1, FDiskBufSize));
    FDataHandle->SetCacheSize(FCacheRecs * FDiskBufSize);
    if (HeadLock && FDataHandle->GetCacheSize() > 0) ReadHead(true, false);
  }
  ++FCacheWriteCount;
}

void TzvShared::DisableWriteCache(bool HeadLock) {
  if (FCacheWriteCount == 0) return;
  FDataHandle->FlushCache(false);
  if (--FCacheWriteCount == 0) {
    TCacheMode m = FDataHandle->GetCacheMode();
    m.Exclude(cmWrite);
    FDataHandle->SetCacheMode(m);
    if (HeadLock && FDataHandle->GetCacheSize() > 0) UnlockHead(false);
    if (!m.Contains(cmRead) && !m.Contains(cmWrite) && !m.Contains(cmManual)) FDataHandle->SetCacheSize(0);
  }
}

bool TzvShared::TryReadCache(Integer RecNo) {
  return FCacheReadCount > 0 && RecNo >= 1 && RecNo <= FDataHead.LastRec &&
         !FDataHandle->CanReadCache(RecordOfs(RecNo), FDiskBufSize);
}

void TzvShared::SpanReadCache(Integer StartRecNo, Integer EndRecNo) {
  const Cardinal span = static_cast<Cardinal>(EndRecNo) - static_cast<Cardinal>(StartRecNo);
  if (span > 0x7FFFFFFEu) return;
  // one read of the span, at least its first slot; never more than the window holds
  const Int64 bytes = std::min<Int64>(static_cast<Int64>(span + 1) * FDiskBufSize, FDataHandle->GetCacheSize());
  if (bytes < FDiskBufSize) return;
  FDataHandle->ReadCache(RecordOfs(StartRecNo), FDiskBufSize, static_cast<Integer>(bytes));
}

// ---- I/O log ---------------------------------------------------------------------------------

void TzvShared::LogIO(TzvDiskIO DiskIO, TzvEventOp Op, Integer Param, bool Locked) {
  if (!IOLogging()) return;
  LogIOEvent(DiskIO, Op, FTableName, FRawTableName, OwnerNames(), Param, Locked);
}

String TzvShared::OwnerNames() const {
  String out;
  for (const IzvCursor* c : FCursors) {
    const String name = c->OwnerName();
    if (name.empty()) continue;
    if (!out.empty()) out += u", ";
    out += name;
  }
  return out;
}

}  // namespace ledgora
