// A small component: an owner tree in which an owner frees the components it owns, a name,
// and free notification, through which a component learns that another one it watches is
// being destroyed. Links are mutual: when either side of a free notification goes, the other
// side is told (Notification with opRemove) and drops its link, so no dangling pointer stays.
#pragma once

#include <vector>

#include "Set.h"
#include "Types.h"

namespace ledgora {

enum TOperation { opInsert, opRemove };

// What a component is going through: loaded from a stored form, edited at design time,
// being destroyed. Loading ends with Loaded, which clears csLoading.
enum TComponentStateItem { csLoading, csReading, csDestroying, csDesigning, csUpdating };
using TComponentState = Set<TComponentStateItem, 8>;

class TComponent;
// A class reference: what creates a component of one class for an owner.
using TComponentClass = TComponent* (*)(TComponent* AOwner);
template <typename T>
TComponent* CreateComponentOf(TComponent* AOwner) {
  return new T(AOwner);
}

class TComponent {
 public:
  // With an owner, the owner frees this component when it is destroyed itself.
  explicit TComponent(TComponent* AOwner = nullptr);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  // Order: every component that asked for a free notification is told (opRemove), the
  // owned components are freed (last first), then the owner lets go of this one.
  virtual ~TComponent();

  TComponent* GetOwner() const { return FOwner; }
  // The first owner up the chain that is a root container (a form or a data module), else
  // the top of the chain; a component without owner is its own root.
  TComponent* GetRoot();
  // True for the components that end the owner walk (forms and data modules).
  virtual bool IsRootContainer() const { return false; }

  const TComponentState& GetComponentState() const { return FComponentState; }
  bool IsLoading() const { return FComponentState.Contains(csLoading); }
  bool IsDesigning() const { return FComponentState.Contains(csDesigning); }
  bool IsDestroying() const { return FComponentState.Contains(csDestroying); }
  // Marks the start of loading from a stored form; Loaded ends it.
  void BeginLoading() { FComponentState.Include(csLoading); }
  // Loading finished: clears csLoading. Overrides call the base first.
  virtual void Loaded() { FComponentState.Exclude(csLoading); }
  void SetDesigning(bool Value) {
    if (Value) FComponentState.Include(csDesigning);
    else FComponentState.Exclude(csDesigning);
  }
  // Marks this component and what it owns as being destroyed (destructors of descendants
  // call it first so that their members see the state).
  void Destroying();

  intptr_t GetTag() const { return FTag; }
  void SetTag(intptr_t Value) { FTag = Value; }
  const String& GetName() const { return FName; }
  void SetName(const String& Value) { FName = Value; }

  int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* GetComponent(int Index) const;  // EListError "List index out of bounds (%d)"
  // The owned component with that name (ASCII letters compared ignoring case), or null.
  TComponent* FindComponent(const String& AName) const;

  // Takes ownership of AComponent (removing it from its previous owner first).
  void InsertComponent(TComponent* AComponent);
  // Gives up ownership without freeing; the caller then owns AComponent.
  void RemoveComponent(TComponent* AComponent);

  // Asks to be told (Notification with opRemove) when AComponent is destroyed; AComponent is
  // told likewise when this one goes. Asking twice adds nothing.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Called on the owner and its components when a component is inserted or removed, and on
  // every component that asked for a free notification of a component being destroyed.
  // The base drops its links to a component being removed; overrides call it first.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void NotifyAll(TComponent* AComponent, TOperation Operation);
  void RemoveNotification(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  String FName;
  TComponentState FComponentState;
  intptr_t FTag = 0;
  std::vector<TComponent*> FComponents;   // owned, in insertion order
  std::vector<TComponent*> FFreeNotifies;  // mutual free-notification links
};

}  // namespace ledgora
