// The row source over table files: opening and moving, the planner's index list, key ranges
// from engine values, field visibility and values; its table dataset and creator.
#include "ZervaneRowSource.h"

#include <cstring>

#include "SysUtils.h"
#include "Variant.h"
#include "ZvCursor.h"
#include "ZvDatabase.h"
#include "ZvFieldDefs.h"
#include "ZvIndexDef.h"
#include "ZvMetaData.h"
#include "ZvSession.h"
#include "nBits.h"
#include "nField.h"
#include "uQueryExceptions.h"

namespace ledgora::sql {

namespace {

const char* const UnitName = "ZervaneRowSource";

// An index node of the table's key file when the file does not tell: the size new key files
// are made with.
constexpr Integer DefaultIndexBlockSize = 1024;

template <typename Char>
size_t TextLength(const Char* P) {
  size_t n = 0;
  while (P[n] != 0) ++n;
  return n;
}

template <typename Char>
size_t TrimmedLength(const Char* P, size_t Length) {
  while (Length > 0 && P[Length - 1] == Char(' ')) --Length;
  return Length;
}

// Writes the text Value into Key, a zeroed field buffer of Width characters plus the
// terminator. A value longer than the field is cut; Cut tells whether the cut lost characters
// other than trailing blanks. At a range start such a cut key is padded and its last character
// raised by one so the range begins after every key equal to the cut value; Raised says
// whether that could be done (a last character of the highest code cannot be raised).
template <typename Char>
void PutKeyText(Char* Key, size_t Width, const Char* Value, bool IsStart, bool& Cut, bool& Raised) {
  const size_t length = TextLength(Value);
  const size_t kept = std::min(length, Width);
  std::memcpy(Key, Value, kept * sizeof(Char));
  Cut = TrimmedLength(Value, length) != TrimmedLength(Key, kept);
  Raised = false;
  if (!Cut || !IsStart || Width == 0) return;
  using Unsigned = std::make_unsigned_t<Char>;
  for (size_t i = kept; i < Width; ++i) Key[i] = Char(' ');
  const Unsigned last = static_cast<Unsigned>(Key[Width - 1]);
  if (last == static_cast<Unsigned>(~Unsigned(0))) return;
  Key[Width - 1] = static_cast<Char>(last + 1);
  Raised = true;
}

bool IsCustomIndexName(const String& Name) { return Name.size() >= 2 && SameText(Name.substr(0, 2), u"Z_"); }

}  // namespace

// ---- TSQLZervaneTable --------------------------------------------------------------------------

TCacheMode TSQLZervaneTable::CacheMode() const { return FCacheOn ? TCacheMode{cmRead, cmWrite} : TCacheMode{}; }

void TSQLZervaneTable::CollectRangeBits(TnBits& Bits) {
  CheckActive();
  GetCursor()->CollectBits(Bits);
}

void TSQLZervaneTable::SetIncludeBits(const TnBits* Bits) {
  if (Bits == nullptr)
    CancelBits();
  else
    TzvCustomTable::SetIncludeBits(*Bits);
}

void TSQLZervaneTable::SetRangeList() {
  CheckActive();
  TzvCursor* cursor = GetCursor();
  cursor->SetRangeList();
  TzvCursor::TzvCursorState state;
  cursor->SaveCursorState(state);
  state.Traverse = zvList;
  state.Position = TzvPosition{};
  cursor->RestoreCursorState(state);
  First();
}

Integer TSQLZervaneTable::RawRecordCount() {
  CheckActive();
  return GetCursor()->GetRecordCount();
}

// ---- TZervaneRowSource -------------------------------------------------------------------------

TZervaneRowSource::TZervaneRowSource(TZervaneRowSourceCreator* CreatorOwner, TComponent* QueryOwner,
                                     const String& RowSourceID)
    : TRowSource(CreatorOwner, QueryOwner, RowSourceID) {
  // The row source alone owns its table: it lives by its references and may outlive the
  // component that opened it first, which must not free the table under it.
  FTable = std::make_unique<TSQLZervaneTable>(nullptr);
  FTable->DisableControls();
  if (TzvDatabase* db = CreatorOwner != nullptr ? CreatorOwner->GetDatabase() : nullptr) FTable->SetDatabase(db);
  // range keys come from the statement exactly as the index stores them
  FTable->SetSuppressUpper(true);
}

TZervaneRowSource::~TZervaneRowSource() = default;

void TZervaneRowSource::Open(const String& TableName) {
  if (!SameText(FTable->GetTableName(), TableName)) FTable->SetTableName(TableName);
  FTable->ForceEmpty(true);
  SetIndexName(String());
  if (!FTable->GetActive()) {
    FTable->Open();
    // the user's field security decides which fields the statement may see
    FTable->CheckFieldAccess();
  }
  FBeforeFirstRecord = true;
}

void TZervaneRowSource::Close() {
  FTable->Close();
  FTable->SetCacheMode(false);
}

void TZervaneRowSource::First() {
  FTable->ForceEmpty(false);
  FBeforeFirstRecord = true;
  FForceEof = false;
}

void TZervaneRowSource::Next() {
  if (FBeforeFirstRecord) {
    FBeforeFirstRecord = false;
  } else if (FIsOptimisable) {
    FForceEof = true;
  } else {
    FTable->Next();
  }
}

bool TZervaneRowSource::Eof() { return FTable->Eof() || FForceEof; }

bool TZervaneRowSource::Locate(const String& FieldNames, const Variant& Values, TRowSourceLocateOptions Options) {
  TnLocateOptions options;
  if (Options & 1) options.Include(nloCaseInsensitive);
  if (Options & 2) options.Include(nloPartialKey);
  TKeyValues values;
  if (VarIsArray(Values)) {
    for (Integer i = VarArrayLowBound(Values); i <= VarArrayHighBound(Values); ++i) values.push_back(VarArrayGet(Values, i));
  } else {
    values.push_back(Values);
  }
  return FTable->LocateEx(FieldNames, values, options);
}

// ---- indexes ----

TIndexDefs* TZervaneRowSource::GetIndexDefs() {
  if (FIndexDefs) return FIndexDefs.get();
  FIndexDefs = std::make_unique<TIndexDefs>();
  const TIndexDefs& own = FTable->IndexDefs();
  auto copy = [this](const TIndexDef& Def) {
    TIndexDef* d = FIndexDefs->Add(Def.Name, Def.Fields, Def.Options);
    d->DescFields = Def.DescFields;
    d->CaseInsFields = Def.CaseInsFields;
  };
  if (HasForcedIndex()) {
    const Integer forced = own.IndexOf(ForcedIndex);
    if (forced >= 0) {
      copy(*own.GetItem(forced));
      return FIndexDefs.get();
    }
  }
  TzvDatabase* db = FTable->GetDatabase();
  const bool designer = db != nullptr && db->Available(u"TD");
  for (Integer i = 0; i < own.Count(); ++i) {
    const TIndexDef& def = *own.GetItem(i);
    if (IsIndexExcluded(def.Name)) continue;
    if (!designer && IsCustomIndexName(def.Name)) continue;
    copy(def);
  }
  return FIndexDefs.get();
}

TIndexDef* TZervaneRowSource::FindIndex(const String& FieldNames) {
  return GetIndexDefs()->GetIndexForFields(FieldNames, false);
}

String TZervaneRowSource::GetIndexName() { return FTable->GetIndexName(); }

void TZervaneRowSource::SetIndexName(const String& Value) {
  if (FTable->GetIndexName() != Value) {
    FTable->SetIncludeBits(nullptr);
    FTable->SetIndexName(Value);
    // what the last range on the old index selected says nothing about the new one
    FIsOptimisable = false;
    FCheckedOptimisable = false;
    FForceEof = false;
  }
  FTable->SetCacheMode(Value.empty());
}

Integer TZervaneRowSource::GetIndexSize(TIndexDef* IndexDef) {
  TzvIndexDefs& defs = FTable->GetIndexDefs();
  const Integer i = defs.IndexOf(IndexDef->Name);
  return i < 0 ? 0 : defs.GetItem(i)->FIndexDesc.FKeySize;
}

Integer TZervaneRowSource::GetIndexBlockSize() { return DefaultIndexBlockSize; }

bool TZervaneRowSource::GetIndexExcludesNull(TIndexDef* IndexDef) {
  TzvIndexDefs& defs = FTable->GetIndexDefs();
  const Integer i = defs.IndexOf(IndexDef->Name);
  return i >= 0 && defs.GetItem(i)->FZvOptions.Contains(zixExcludeNull);
}

// ---- ranges ----

void TZervaneRowSource::SetRangeKey(const std::vector<const void*>& Values, Integer Count, bool Exclusive,
                                    bool IsStart) {
  for (Integer i = 0; i < Count; ++i) {
    TField* field = FTable->GetIndexField(i);
    const void* value = i < static_cast<Integer>(Values.size()) ? Values[static_cast<size_t>(i)] : nullptr;
    if (value == nullptr) {
      field->Clear();
      continue;
    }
    const TFieldType type = field->GetDataType();
    if (type != ftString && type != ftWideString) {
      field->SetData(value);
      continue;
    }
    const size_t width = static_cast<size_t>(field->GetSize());
    bool cut = false, raised = false;
    std::vector<Byte> key;
    if (type == ftString) {
      key.assign(width + 1, 0);
      PutKeyText(reinterpret_cast<char*>(key.data()), width, static_cast<const char*>(value), IsStart, cut, raised);
    } else {
      key.assign((width + 1) * sizeof(WideChar), 0);
      std::vector<WideChar> text(TextLength(static_cast<const WideChar*>(value)) + 1);
      std::memcpy(text.data(), value, text.size() * sizeof(WideChar));
      PutKeyText(reinterpret_cast<WideChar*>(key.data()), width, text.data(), IsStart, cut, raised);
    }
    field->SetData(key.data());
    const bool last = i == Count - 1;
    // Keys equal to the cut value lie below the value, every key above them beyond it. A
    // raised start is the first key beyond the value, so it is in range even for an exclusive
    // start; a start that could not be raised leaves the cut keys out by exclusion; an end
    // keeps them, exclusive or not.
    if (cut && last) Exclusive = IsStart ? !raised : false;
  }
  // key writes do not mark the key by themselves; an end without fields stays open
  FTable->SetModified(Count > 0);
  FTable->SetKeyFieldCount(Count);
  FTable->SetKeyExclusive(Exclusive);
  FTable->Post();
}

bool TZervaneRowSource::RangePinsPrimaryKey(const std::vector<const void*>& StartValues,
                                            const std::vector<const void*>& EndValues, Integer StartCount,
                                            Integer EndCount) {
  const String index = FTable->GetIndexName();
  if (index.empty() || !SameText(index, FTable->PrimaryIndexName())) return false;
  const Integer n = FTable->GetIndexFieldCount();
  if (n == 0 || StartCount != n || EndCount != n) return false;
  if (static_cast<Integer>(StartValues.size()) < n || static_cast<Integer>(EndValues.size()) < n) return false;
  for (Integer i = 0; i < n; ++i) {
    const void* a = StartValues[static_cast<size_t>(i)];
    const void* b = EndValues[static_cast<size_t>(i)];
    if (a == nullptr || b == nullptr) return false;
    TField* field = FTable->GetIndexField(i);
    size_t bytes;
    switch (field->GetDataType()) {
      case ftString: {
        bytes = TextLength(static_cast<const char*>(a));
        if (bytes != TextLength(static_cast<const char*>(b))) return false;
        break;
      }
      case ftWideString: {
        bytes = TextLength(static_cast<const WideChar*>(a));
        if (bytes != TextLength(static_cast<const WideChar*>(b))) return false;
        bytes *= sizeof(WideChar);
        break;
      }
      default:
        bytes = static_cast<size_t>(field->GetDataSize());
    }
    if (std::memcmp(a, b, bytes) != 0) return false;
  }
  return true;
}

void TZervaneRowSource::SetIndexFilter(const std::vector<const void*>& StartValues,
                                       const std::vector<const void*>& EndValues, Integer StartCount,
                                       Integer EndCount, bool StartExclusive, bool EndExclusive) {
  FTable->SetRangeStart();
  SetRangeKey(StartValues, StartCount, StartExclusive, true);
  FTable->SetRangeEnd();
  SetRangeKey(EndValues, EndCount, EndExclusive, false);
  // decided for this range alone: an earlier single-record range must not end a wider scan
  FIsOptimisable = RangePinsPrimaryKey(StartValues, EndValues, StartCount, EndCount);
  FCheckedOptimisable = true;
  FForceEof = false;
}

void TZervaneRowSource::ApplyRange() { FTable->ApplyRange(); }

void TZervaneRowSource::CollectBits(TnBits& Bits) { FTable->CollectRangeBits(Bits); }

void TZervaneRowSource::SetIncludeBits(TnBits* Bits) { FTable->SetIncludeBits(Bits); }

void TZervaneRowSource::SetRangeList() { FTable->SetRangeList(); }

// ---- fields and values ----

Integer TZervaneRowSource::GetFieldCount() { return FTable->GetFieldCount(); }

TField* TZervaneRowSource::GetField(Integer Index) { return FTable->Fields().at(static_cast<size_t>(Index)); }

TFieldDefs* TZervaneRowSource::GetFieldDefs() { return &FTable->FieldDefs(); }

TField* TZervaneRowSource::GetFieldByName(const String& FieldName) {
  TField* field = FTable->FindField(FieldName);
  if (field == nullptr) return nullptr;
  if (auto* own = dynamic_cast<TnField*>(field); own != nullptr && own->GetUnViewable()) return nullptr;
  return field;
}

bool TZervaneRowSource::FieldExists(const String& FieldName) {
  if (GetFieldByName(FieldName) != nullptr) return true;
  return MetaManager().FieldAlias.FindByAliasName(FTable->GetTableName(), FieldName) != nullptr;
}

TFieldDef* TZervaneRowSource::FindFieldDef(const String& FieldName) {
  TFieldDefs& defs = FTable->FieldDefs();
  const Integer i = defs.IndexOf(FieldName);
  return i < 0 ? nullptr : defs.GetItem(i);
}

bool TZervaneRowSource::GetFieldData(TField* Field, void* Buffer) {
  TRecordBuffer record = nullptr;
  if (!static_cast<TnIndexDataSet*>(FTable.get())->GetActiveRecBuf(record) || record == nullptr) return false;
  const Integer no = Field->GetFieldNo();
  if (Field->GetDataType() != ftVariant) return FTable->GetCursor()->GetField(record, no, Buffer);
  const TzvFieldDef* def = FTable->GetFieldDefs().GetItem(no - 1);
  if (Buffer == nullptr) return !def->IsNull(record);
  std::memcpy(Buffer, record + def->FOffset, static_cast<size_t>(def->FDataSize));
  return true;
}

Integer TZervaneRowSource::GetCardinality() {
  if (FCardinality < 0) FCardinality = FTable->RawRecordCount();
  return FCardinality;
}

Integer TZervaneRowSource::GetRecordSize() { return FTable->StoredRecordSize(); }

bool TZervaneRowSource::GetCached() { return FTable->GetCacheMode(); }

void TZervaneRowSource::SetCached(bool Value) { FTable->SetCacheMode(Value); }

// ---- TZervaneRowSourceCreator ----------------------------------------------------------------------

TRowSource* TZervaneRowSourceCreator::Open(TComponent* QueryOwner, const String& TableName,
                                           const String& RowSourceID) {
  TzvDatabase* db = GetDatabase();
  if (db == nullptr) SqlAssertionFailed(u"Ledgora database must be set", UnitName, __LINE__);
  const String id = TableFilePath(db->GetSession(), db, RowSourceID);
  TRowSource* source = Find(id);
  if (source == nullptr) source = new TZervaneRowSource(this, QueryOwner, id);
  source->AddRef();
  try {
    source->Open(TableName);
  } catch (...) {
    // the caller never received the reference: give it back so a failed open leaves nothing
    source->Release();
    throw;
  }
  return source;
}

TZervaneRowSourceCreator* RegisterZervaneRowSourceCreator() {
  InitRowSourceRegistry();
  auto creator = std::make_unique<TZervaneRowSourceCreator>();
  TZervaneRowSourceCreator* result = creator.get();
  RowSourceRegistry()->RegisterRowSourceCreator(u"Zervane", std::move(creator));
  return result;
}

}  // namespace ledgora::sql
