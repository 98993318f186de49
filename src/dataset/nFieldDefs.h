// TnFieldDefs: the field definitions that lay out a row image, and TnDataSource.
//
// Row image: per definition, in definition order, one slot of a null-flag byte (0 null,
// 1 value) followed by DataSize bytes of value. Offset is the slot's null-flag byte; the
// list's Size is the total of all slots. Freeing a definition closes the gap: the slots
// after it move down (their FieldNo stays as it was), unless it is ExternalCalc (its value
// lives outside the row).
#pragma once

#include <memory>
#include <vector>

#include "DB.h"
#include "Types.h"

namespace ledgora {

class TnFieldDefs;

class TnFieldDef : public TObject {
 public:
  // Computes DataSize ("Field '%s' is of an unsupported type"; a Size beyond the type's
  // limit raises the range-check error), appends itself to Owner at Owner's current size.
  TnFieldDef(TnFieldDefs* Owner, const String& Name, TFieldType DataType, Integer Size,
             TFieldAttributes Attributes, Integer Decimals);
  ~TnFieldDef() override;

  // Copies the default image (null flag and value) into the slot at Buffer.
  void Clear(Byte* Buffer) const;
  // Takes DataSize + 1 bytes at Buffer as the default image.
  void SetDefault(const Byte* Buffer);

  TFieldAttributes GetAttributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes Value) { FAttributes = Value; }
  TFieldType GetDataType() const { return FDataType; }
  Integer GetDecimals() const { return FDecimals; }
  void SetDecimals(Integer Value) { FDecimals = Value; }
  const String& GetName() const { return FName; }
  bool GetExternalCalc() const { return FExternalCalc; }
  void SetExternalCalc(bool Value) { FExternalCalc = Value; }
  Integer GetFieldNo() const { return FFieldNo; }
  Word GetSize() const { return FSize; }
  Word GetDataSize() const { return FDataSize; }
  Integer GetOffset() const { return FOffset; }
  void SetOffset(Integer Value) { FOffset = Value; }

  // The value-area size of a type, -1 when the type has no row slot (blob types only when
  // AllowBlobs). Raises ERangeError for a Size beyond the type's limit.
  static Integer DataSizeFor(TFieldType DataType, Integer Size, bool AllowBlobs);

 private:
  friend class TnFieldDefs;
  TnFieldDefs* FOwner;
  TFieldAttributes FAttributes;
  String FName;
  Integer FFieldNo = 0;
  TFieldType FDataType;
  Word FSize;
  Word FDataSize = 0;
  Integer FOffset = 0;
  bool FExternalCalc = false;
  Integer FDecimals;
  std::vector<Byte> FDfltBuffer;  // DataSize + 1 bytes
};

class TnFieldDefs {
 public:
  explicit TnFieldDefs(bool AllowBlobs);
  ~TnFieldDefs();
  TnFieldDefs(const TnFieldDefs&) = delete;
  TnFieldDefs& operator=(const TnFieldDefs&) = delete;

  // "Field name missing", "Duplicate field name '%s'", "Field '%s' is of an unsupported
  // type": all raised before the list changes.
  TnFieldDef* Add(const String& Name, TFieldType DataType, Integer Size, TFieldAttributes Attributes,
                  Integer Decimals);
  TnFieldDef* Find(StringView Name) const;  // "Field '%s' not found"
  Integer IndexOf(StringView Name) const;
  TnFieldDef* GetItem(Integer Index) const;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  Integer Size() const { return FSize; }
  bool GetAllowBlobs() const { return FAllowBlobs; }
  void SetAllowBlobs(bool Value) { FAllowBlobs = Value; }
  // Frees every definition, last first.
  void Clear();
  // Frees one definition (closing its gap in the row).
  void Delete(Integer Index);
  // Every slot of a new row from the definitions' defaults.
  void InitRow(Byte* Row) const;

 private:
  friend class TnFieldDef;
  bool FAllowBlobs;
  std::vector<TnFieldDef*> FItems;  // owned
  Integer FSize = 0;
};

// The framework's data source: AutoEdit off, counted control disabling, and no binding to
// a dataset of another form or data module while the source itself is being loaded.
class TnDataSource : public TDataSource {
 public:
  explicit TnDataSource(TComponent* AOwner = nullptr);
  bool GetAutoConnect() const { return FAutoConnect; }
  void SetAutoConnect(bool Value) { FAutoConnect = Value; }
  void DisableControls();
  void EnableControls();
  Integer GetDisableCount() const { return FDisableCount; }
  void SetDataSet(TDataSet* Value) override;

 private:
  bool FAutoConnect = true;
  Integer FDisableCount = 0;
};

}  // namespace ledgora
