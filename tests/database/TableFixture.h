// The table dataset tests' fixture: the built company with an open session and Company
// database, and a test table "ZTEST" created in the company folder:
//   Code (text 8, required), Name (text 20), Kind (text 1), Grp (text 4), Num (long),
//   Amount (real), Flag (boolean), Day (date)
//   indexes: "Code" (Code, unique primary), "KindCode" (Kind;Code), "GrpNum" (Grp;Num),
//   "NumDown" (Num;Code, descending), "Name" (Name, case-insensitive)
#pragma once

#include <memory>

#include "DbFixture.h"
#include "SchemaBuilder.h"
#include "SysUtils.h"
#include "ZvDatabase.h"
#include "ZvSession.h"
#include "ZvTable.h"
#include "ZvTableCreator.h"
#include "nField.h"

namespace ledgora::test {

// Makes the test table's files in Folder (with a trailing separator).
inline void CreateTestTable(const String& Folder, const String& Name = u"ZTEST") {
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"Code", zvString, FieldSpec().Size(8).Attributes({faRequired}));
  AddField(fields, u"Name", zvString, FieldSpec().Size(20));
  AddField(fields, u"Kind", zvString, FieldSpec().Size(1));
  AddField(fields, u"Grp", zvString, FieldSpec().Size(4));
  AddField(fields, u"Num", zvLong);
  AddField(fields, u"Amount", zvReal);
  AddField(fields, u"Flag", zvBool);
  AddField(fields, u"Day", zvDate);
  AddIndex(indexes, u"Code", u"Code", {ixPrimary, ixUnique});
  AddIndex(indexes, u"KindCode", u"Kind;Code");
  AddIndex(indexes, u"GrpNum", u"Grp;Num");
  AddIndex(indexes, u"NumDown", u"Num;Code", {ixDescending});
  AddIndex(indexes, u"Name", u"Name", {ixCaseInsensitive});
  TzvCreateOptions o;
  o.Version = ReleaseOfEdition(u'Q');
  CreateTableFiles(Folder + UpperCase(Name) + u".DAT", fields, indexes, o);
}

// The change tables of a tracking name in Folder: "<Name>DELTA" and "<Name>DTFLD".
inline void CreateChangeTables(const String& Folder, const String& Name) {
  TzvCreateOptions o;
  o.Version = ReleaseOfEdition(u'Q');
  {
    TzvFieldSchemaDefs fields;
    TzvIndexSchemaDefs indexes(&fields);
    AddField(fields, u"DeltaID", zvAutoInc);
    AddField(fields, u"AccountFile", zvString, FieldSpec().Size(8));
    AddField(fields, u"AccountCode", zvString, FieldSpec().Size(20));
    AddField(fields, u"ChangeType", zvString, FieldSpec().Size(1));
    AddField(fields, u"CreatedDate", zvDate);
    AddField(fields, u"CreatedTime", zvTime);
    AddField(fields, u"CreatedUserCode", zvString, FieldSpec().Size(8));
    AddIndex(indexes, u"DeltaID", u"DeltaID", {ixPrimary, ixUnique});
    AddIndex(indexes, u"FileDelta", u"AccountFile;DeltaID", {ixUnique});
    CreateTableFiles(Folder + UpperCase(Name) + u"DELTA.DAT", fields, indexes, o);
  }
  TzvFieldSchemaDefs fields;
  TzvIndexSchemaDefs indexes(&fields);
  AddField(fields, u"DeltaID", zvLong);
  AddField(fields, u"FieldName", zvString, FieldSpec().Size(40));
  AddField(fields, u"OldValue", zvVariant, FieldSpec().Size(255));
  AddField(fields, u"NewValue", zvVariant, FieldSpec().Size(255));
  AddIndex(indexes, u"DeltaField", u"DeltaID;FieldName", {ixPrimary, ixUnique});
  CreateTableFiles(Folder + UpperCase(Name) + u"DTFLD.DAT", fields, indexes, o);
}

// A session and its Company database over a company folder, as a worker process opens them.
struct OpenCompany {
  OpenCompany(const String& SysPath, const String& CompanyPath) {
    Session = std::make_unique<TzvSession>(u"Default");
    Session->SetSysPath(SysPath);
    Session->Probe();
    Session->Open();
    Company = std::make_unique<TzvDatabase>(u"Company", Session.get());
    Company->SetDataPath(CompanyPath);
    Company->SetCompanyID(1);
    Company->Open();
  }
  ~OpenCompany() {
    Company.reset();
    Session.reset();
  }
  std::unique_ptr<TzvTable> Table(const String& IndexName = u"Code", const String& Name = u"ZTEST") {
    auto t = std::make_unique<TzvTable>();
    t->SetDatabase(Company.get());
    t->SetTableName(Name);
    t->SetIndexName(IndexName);
    t->Open();
    return t;
  }
  std::unique_ptr<TzvSession> Session;
  std::unique_ptr<TzvDatabase> Company;
};

class TableFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    Build();
    CreateTestTable(CompanyPath());
  }
  void TearDown() override {
    FCo.reset();
    DbFixture::TearDown();
  }
  OpenCompany& Co() {
    if (!FCo) FCo = std::make_unique<OpenCompany>(SysPath(), CompanyPath());
    return *FCo;
  }

 public:
  // Appends a record through the dataset.
  static void Add(TzvTable& T, const String& Code, const String& Name, const String& Kind, const String& Grp,
                  Integer Num, double Amount = 0) {
    T.Append();
    T.FieldByName(u"Code")->SetAsString(Code);
    T.FieldByName(u"Name")->SetAsString(Name);
    T.FieldByName(u"Kind")->SetAsString(Kind);
    T.FieldByName(u"Grp")->SetAsString(Grp);
    T.FieldByName(u"Num")->SetAsInteger(Num);
    T.FieldByName(u"Amount")->SetAsFloat(Amount);
    T.Post();
  }
  // The codes of the dataset's records in its order, joined by blanks.
  static std::string Codes(TzvTable& T) {
    std::string s;
    for (T.First(); !T.Eof(); T.Next()) s += (s.empty() ? "" : " ") + StringToUTF8(T.FieldByName(u"Code")->GetAsString());
    return s;
  }


 protected:
  std::unique_ptr<OpenCompany> FCo;
};

}  // namespace ledgora::test
