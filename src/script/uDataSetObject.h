// The dataset as a script object: its fields, and texts gathered from linked text datasets,
// as read-only members of one object ("Customer.Name", "Customer.Notes"). The object does not
// own its dataset or text datasets: the host keeps them alive while scripts can reach it.
#pragma once

#include "DB.h"
#include "uReportLangNodes.h"

namespace ledgora {

class TDataSetObject : public TRTTIInterfacedObject, public IDynamicObject {
 public:
  TDataSetObject();
  ~TDataSetObject() override;

  // A new object for DataSet under Name (the first form; the others add texts after it).
  static std::shared_ptr<TDataSetObject> CreateExpObject(TDataSet* DataSet, const String& Name, bool Available = true);

  void EnumMembers(const TEnumMembersCallback& Callback) override;
  String ObjectName() const override { return FName; }
  const std::vector<TPublishedProperty>& PublishedProperties() const override;
  Variant GetMemberValue(const String& Name, const TSourcePos& Pos) override;
  TExpressionType GetMemberType(const String& Name, const TSourcePos& Pos) override;
  void SetMemberValue(const String& Name, const Variant& Value, const TSourcePos& Pos) override;
  virtual Variant GetFieldValue(const String& Name, const TSourcePos& Pos);
  // Links a text: the lines of aTextDataset whose current index starts with aCodeField's text,
  // read from its field aLineFieldName ("Description" when empty) and "LineBreak".
  virtual void AddText(const String& aTextName, TField* aCodeField, TDataSet* aTextDataset,
                       const String& aLineFieldName = String());
  void OpenTextDatasetForProperty(const String& aName);
  void Resynchronise();

  bool GetAvailable() const { return FAvailable; }
  void SetAvailable(bool Value) { FAvailable = Value; }
  TDataSet* GetDataSet() const { return FDataSet; }
  const String& GetName() const { return FName; }
  bool GetIsEmpty() const;
  Integer GetRecNo() const;
  Integer GetRecordCount() const;
  Integer GetRecordMax() const;

 protected:
  // A new object of the class this is called on; subclasses make their own kind.
  virtual std::shared_ptr<TDataSetObject> CreateInstance() const;

 private:
  struct TTextInfo {
    String FTextName;
    TField* FCodeField = nullptr;
    TDataSet* FTextDataset = nullptr;
    TField* FTextField = nullptr;
    TField* FBreakField = nullptr;
    String FCode;
    String FText;
  };
  // The field a member name reads; Text is set for a "_Text" name. Null when there is none.
  TField* FindMemberField(const String& Name, bool& Text) const;
  String ReadText(TTextInfo& Info);

  bool FAvailable = true;  // false: field members read as Null, typed dynamic
  TDataSet* FDataSet = nullptr;
  String FName;
  std::vector<TTextInfo> FTexts;
};

// The engine's dataset objects: a new object for a name and a dataset; and, for FindObject
// overrides offering datasets under fixed names, the match of one offered name (false when
// Name is WantedName and Value is filled, so that the caller stops).
IInterfacePtr CreateDataSetObject(const String& Name, TDataSet* DataSet);
bool MatchDataSetObject(const String& Name, const String& WantedName, TDataSet* DataSet, Variant& Value);

}  // namespace ledgora
