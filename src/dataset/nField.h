// TnField: the base of every field of the framework's datasets. It adds to the platform
// field a domain name that ties it to the data dictionary and to its field class, a layout
// position (row, label width, group), read and write access, a related field with the
// reverse list of fields that name it, before- and after-change events, a read-only event,
// the required check, masked display text with a user format and one-character access.
//
// Invariants: Row = FRowLabelWidth div 100 and LabelWidth = FRowLabelWidth mod 100, each
// 0..99; ReadAccess is the negation of UnViewable. The field does not own its related field;
// the related field keeps the list of fields that name it and clears their link when it goes.
#pragma once

#include <functional>
#include <vector>

#include "DB.h"
#include "Exception.h"
#include "nBaseDataSet.h"
#include "uFormatColor.h"

namespace ledgora {

// How a number field shows zero and null (shared with the script language).
enum TFormatMode { fmStandard, fmZeroToNull, fmNullToZero };

using TAfterChangeEvent = std::function<void(TField* Sender, const Variant& OldValue)>;
using TBeforeChangeEvent = std::function<void(TField* Sender, Variant& NewValue)>;
using TReadOnlyEvent = std::function<void(TField* Sender, bool& ReadOnly)>;

// The process-wide colours of fields without section colours of their own.
const TSectionColors& DefaultSectionColors();

class TnField : public TField {
 public:
  explicit TnField(TComponent* AOwner);
  ~TnField() override;
  static const char16_t* ClassNameStatic() { return u"TnField"; }
  virtual const char16_t* ClassName() const { return ClassNameStatic(); }

  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetReadOnly(bool Value) override;
  void SetDataSet(TDataSet* ADataSet) override;
  void Clear() override;

  // The framework dataset the field belongs to, or null.
  TnBaseDataSet* FrameworkDataSet() const;

  // ---- domain ----
  virtual String GetDomainName() const { return FDomainName; }
  virtual void SetDomainName(const String& Value);
  virtual bool IsDomainNameStored();
  // Whether a form stores the label and origin: a label the dictionary or the field name
  // already gives is not stored, nor an origin a database table fills in itself.
  bool IsDisplayLabelStored();
  bool IsOriginStored();
  // Applies the domain's rules (sizes, display widths); called when a domain is set.
  virtual void ApplyDomain() {}
  virtual void LoadDomainDisplayWidth();
  // True when the domain is Domain1 or Domain2 (ignoring case); otherwise EDomainException
  // "%s Invalid Domain "%s" for %s".
  virtual bool CheckDomain(StringView Domain1, StringView Domain2 = StringView());
  virtual Integer GetDomainDisplayWidth() const { return FDomainDisplayWidth; }
  virtual Integer GetDomainOrDisplayWidth();
  void InitDomain(bool aLoaded);

  // ---- value helpers ----
  // Sets Value with the before- and after-change events around it.
  void ChangeValue(const Variant& Value);
  // "Field '%s' must have a value" for a writable null data field.
  void CheckRequired();
  WideChar GetAsChar();
  void SetAsChar(WideChar Value);
  bool GetCustomField() const;
  virtual Integer GetMaxLength() const;
  virtual bool GetAvoidNullsInChangeEvents() const { return false; }
  virtual double GetFloatNoFlip(bool NoFlip) { (void)NoFlip; return GetAsFloat(); }
  virtual String GetAsQuestionString();
  virtual Variant ConvertText(const Variant& Value);
  virtual Variant ConvertText(const String& Value);
  // Whether Ch may be typed into the field.
  virtual bool FilterChar(WideChar& Ch);
  virtual void UpdateFromDataField();
  virtual String GetControlClassName() const { return u"TnDBEdit"; }
  virtual bool ForceReadOnly() { return false; }

  // ---- display ----
  const String& GetUserFormat() const { return FUserFormat; }
  virtual void SetUserFormat(const String& Value) { FUserFormat = Value; }
  virtual void GetMaskedDisplayText(const Variant& Value, String& Text, String& Mask);
  virtual void GetMaskedDisplayText(String& Text, String& Mask);
  virtual double CalcTotalValue(double TotalValue);
  virtual String FormatTotalValue(double Value);
  virtual double RoundValue(double Value);
  virtual double RoundTotalValue(double Value, bool DivideByHundred);
  virtual bool IsToTruncateFromLeft() const { return false; }
  virtual TColor GetColor(const Variant& Value, TColor DefaultColor);
  virtual TSectionColors GetSectionColors() const { return DefaultSectionColors(); }
  virtual bool GetIsTotal() const { return false; }
  virtual void SetIsTotal(bool) {}

  // ---- layout and access ----
  Integer GetRow() const { return FRowLabelWidth / 100; }
  void SetRow(Integer Value);
  Integer GetLabelWidth() const { return FRowLabelWidth % 100; }
  void SetLabelWidth(Integer Value);
  Byte GetGroup() const { return FGroup; }
  void SetGroup(Byte Value) { FGroup = Value; }
  bool GetUnViewable() const { return FUnViewable; }
  void SetUnViewable(bool Value);
  bool GetSqlLookup() const { return FSqlLookup; }
  void SetSqlLookup(bool Value);
  bool GetTransient() const { return FTransient; }
  void SetTransient(bool Value) { FTransient = Value; }
  bool GetAutoCalc() const { return FAutoCalc; }
  void SetAutoCalc(bool Value) { FAutoCalc = Value; }
  bool GetWriteAccess() const { return FWriteAccess; }
  void SetWriteAccess(bool Value) { FWriteAccess = Value; }
  bool GetReadAccess() const { return FReadAccess; }
  bool CalcReadOnly();
  const TReadOnlyEvent& GetOnReadOnly() const { return FOnReadOnly; }
  virtual void SetOnReadOnly(const TReadOnlyEvent& Value);
  String GetQualifiedName() const;

  // ---- related fields ----
  TnField* GetRelatedField() const { return FRelatedField; }
  void SetRelatedField(TnField* Value);
  void AddAssocField(TnField* Field);
  void RemoveAssocField(TnField* Field);
  const std::vector<TnField*>& AssocFields() const { return FAssocFields; }

  bool BypassForceReadOnly = false;
  bool Graph = false;
  bool MatrixRepeated = false;
  bool NonCustomisable = false;
  bool LabelVisible = true;
  bool FreezeExcel = false;
  String GridSortOverride;
  String MetaDisplayLabel;
  String SqlLookupCriteria;
  Variant OldScriptedValue;
  TAfterChangeEvent AfterChange;
  TBeforeChangeEvent BeforeChange;

 protected:
  bool GetCanModifyV() override;
  virtual void DoBeforeChange(Variant& NewValue);
  virtual void DoAfterChange(const Variant& OldValue);
  virtual void DoOnReadOnly(bool& ReadOnly);
  // GetData with the row-slot read of a framework dataset done inline: typed getters read
  // millions of values per request and this spares them the dataset's virtual read.
  bool ReadData(void* Buffer) {
    if (FBaseDataSet && FBaseDataSet == GetDataSet() && !IsValidating()) {
      const int direct = FBaseDataSet->ReadRowSlot(GetFieldNo(), Buffer);
      if (direct >= 0) return direct != 0;
    }
    return GetData(Buffer);
  }
  // The text of a Variant through the platform's conversion (Null: empty).
  static String VariantText(const Variant& V);
  // OLE, 8-bit and Unicode strings: the values that setters take through AsString.
  static bool IsStringVariant(const Variant& V);

  Integer FDomainDisplayWidth = 0;
  String FDomainName;

 private:
  TnBaseDataSet* FBaseDataSet = nullptr;  // the dataset as a framework dataset, kept by SetDataSet
  Byte FGroup = 0;
  bool FTransient = false;
  bool FUnViewable = false;
  TReadOnlyEvent FOnReadOnly;
  TnField* FRelatedField = nullptr;
  std::vector<TnField*> FAssocFields;  // fields whose related field is this one
  String FUserFormat;
  bool FSqlLookup = false;
  bool FWriteAccess = true;
  bool FReadAccess = true;
  Integer FRowLabelWidth = 0;
  bool FAutoCalc = false;
};

// Raises Msg as ExceptionClass (NoLogException when null), prefixed "Name: " when Component
// has a name. ExceptionClass builds the exception from the final message.
using TExceptionFactory = void (*)(const String& Msg);
[[noreturn]] void DataSetError(const String& Msg, TExceptionFactory ExceptionClass, const TComponent* Component);
[[noreturn]] void DataSetErrorFmt(StringView Fmt, std::initializer_list<TVarRec> Args,
                                  TExceptionFactory ExceptionClass, const TComponent* Component);

}  // namespace ledgora
