// A servable item (a dish, a drink, a party favour) that a server picks up
// and carries to a guest: the item's picture, on a tray or not, and the
// guest it is meant for.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddingobject.h"

class TWeddingGuest;

class TRequestItem : public TWeddingObject {
 public:
  explicit TRequestItem(int layer = 0);
  ~TRequestItem() override;

  JX_CLASS_IDENTITY(TRequestItem, TWeddingObject)

  static std::shared_ptr<TRequestItem> Create(int layer);

  // The item at (0, 40) design units in its parent, on the tray at (20, 20)
  // when `tray`; the check mark over its middle.
  void LoadObj(const CV52::str& path, bool tray);
  void SetGuest(TWeddingGuest* guest) { mGuest = guest; }
  void SetCheck(bool check) { SetClick(check ? 1 : 0); }
  void AddClick() { SetClick(1); }

  std::shared_ptr<TWeddingSprite> mTray;
  TWeddingGuest* mGuest = nullptr;
};
