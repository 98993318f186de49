// The list of live sessions as a table, with each session's hold on one lock group: the
// question "who holds this lock" answered for the user.
#include "DB.h"
#include "ZvSession.h"
#include "nMemTable.h"

namespace ledgora {

namespace {

void PutString(TDataSet& T, const char16_t* Name, const String& Value) {
  if (TField* f = T.FindField(Name)) f->SetAsString(Value);
}

void PutInteger(TDataSet& T, const char16_t* Name, Integer Value) {
  if (TField* f = T.FindField(Name)) f->SetAsInteger(Value);
}

void PutDateTime(TDataSet& T, const char16_t* Name, TDateTime Value) {
  if (TField* f = T.FindField(Name)) f->SetAsDateTime(Value);
}

}  // namespace

void TzvSession::UpdateSessions(TnCustomMemTable& Table, const TLockOpArray& LockOps, Integer Group) {
  const std::vector<TzvSlotInfo> live = LoadSessions();
  const bool scanned = LockOps.size() > 1;
  if (!Table.GetActive()) Table.Open();
  Table.DisableControls();
  try {
    // every row goes, also those a filter on the table hides
    Table.EmptyTable();
    for (const TzvSlotInfo& slot : live) {
      const size_t s = static_cast<size_t>(slot.SessionID);
      TLockOp state = loNone;
      if (scanned)
        state = s < LockOps.size() ? LockOps[s] : loNone;
      else
        state = ProbeGroup(Group, slot.SessionID);
      const TzvSessionRec& r = slot.Rec;
      Table.Append();
      PutInteger(Table, u"ID", slot.SessionID);
      PutInteger(Table, u"SessionType", static_cast<Integer>(r.SessionType));
      PutInteger(Table, u"SessionTypeID", r.SessionTypeID != 0 ? r.SessionTypeID : static_cast<Integer>(r.SessionType));
      PutInteger(Table, u"State", static_cast<Integer>(state));
      PutString(Table, u"Session", SessionCodeOf(slot));
      PutString(Table, u"UserCode", r.UserCode);
      PutString(Table, u"UserName", r.UserName);
      PutString(Table, u"CompanyName", r.CompanyName);
      PutString(Table, u"CompanyPath", r.CompanyPath);
      PutString(Table, u"ClientUser", r.ClientUser);
      PutString(Table, u"ClientName", r.ClientName);
      PutString(Table, u"ServerName", r.ServerName);
      PutString(Table, u"TermServerName", r.TermServerName);
      PutString(Table, u"Description", r.Description);
      PutString(Table, u"Token", r.Token);
      PutInteger(Table, u"CompanyID", r.CompanyID);
      PutInteger(Table, u"CompanyPool", r.CompanyPool);
      PutInteger(Table, u"CompanyLimitID", r.CompanyLimitID);
      PutInteger(Table, u"CompanyTypeID", r.CompanyTypeID);
      if (r.ClientDate != 0) PutDateTime(Table, u"Date", r.ClientDate);
      if (r.ClientTime != 0) PutDateTime(Table, u"Time", r.ClientTime);
      if (r.ClientStamp != 0) PutDateTime(Table, u"Timestamp", r.ClientStamp);
      Table.Post();
    }
    Table.First();
  } catch (...) {
    if (Table.GetState() == dsInsert || Table.GetState() == dsEdit) Table.Cancel();
    Table.EnableControls();
    throw;
  }
  Table.EnableControls();
}

}  // namespace ledgora
