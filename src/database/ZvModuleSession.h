// A data module's hold on one accounting module of a database: shared while open, or
// exclusive, as a lock group of the login file. Holds of one process on one module are
// counted by the database, so only the first takes the group and an exclusive hold is refused
// while another module session of the process holds the module.
#pragma once

#include "Component.h"
#include "Types.h"

namespace ledgora {

class TzvDatabase;

class TzvModuleSession : public TComponent {
 public:
  explicit TzvModuleSession(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  ~TzvModuleSession() override;

  // Nothing when disabled or open; "Module '%s' is blank" (the component's name) without a
  // module code; with the database open, takes the hold. A failure leaves nothing held.
  void Open();
  void Close();
  bool Active() const { return FActive; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Exclusive() const { return FExclusive; }
  // Switches an open hold; "%s locked by another user" or "... another window" (the module's
  // name) when another holder contends. Closed, it only stores the value.
  void SetExclusive(bool Value);
  // Whether another process is asking for the module exclusively.
  bool LockingExcl();
  const String& ModuleCode() const { return FModuleCode; }
  void SetModuleCode(const String& Value);
  const String& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& Value);
  String ModuleName() const;

 private:
  TzvDatabase* Database() const;
  String FModuleCode;
  String FDatabaseName = u"Company";
  bool FEnabled = true;
  bool FExclusive = false;
  bool FActive = false;
  TzvDatabase* FHeldIn = nullptr;
};

}  // namespace ledgora
