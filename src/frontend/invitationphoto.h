// The couple's photo on the invitation (window type "InvitationPhoto"): the
// bride's and the groom's portraits, numbers 1 to 10 drawn at random (bride
// first) when the photo is made, but bride 1 at the first wedding (1.1) and
// bride 9 at wedding 12.6. The numbers are stored for the profile
// ("FutureBride", "FutureGroom", saved at once), from where the level's
// head table takes the same couple. The portraits are the head table's
// first state pictures of each ("characters/couples/bride%02d/bride%02d_1").
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/window/window.h"

namespace CV52 {
class TTexture;
}

class TInvitationPhoto : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "InvitationPhoto";

  TInvitationPhoto();
  ~TInvitationPhoto() override;
  JX_CLASS_IDENTITY(TInvitationPhoto, CV52::TWindow)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  // The bride at (470, 94) units and the groom at (518, 110), each turned
  // by 0.314 radians, at the draw scale.
  void Draw() override;

  int mBride = 0;
  int mGroom = 0;
  std::shared_ptr<CV52::TTexture> mBrideTexture;
  std::shared_ptr<CV52::TTexture> mGroomTexture;
};
