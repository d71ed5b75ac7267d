// The GL view's controller: turns the platform's touch callbacks into engine
// touch events (kind 14) and can be told to drop touches that began before
// a moment.
#pragma once

#include <vector>

#include "host/hostapp.h"

namespace CV52 {

class TGLView;

class TGLViewController {
 public:
  TGLViewController() = default;
  ~TGLViewController();
  TGLViewController(const TGLViewController&) = delete;
  TGLViewController& operator=(const TGLViewController&) = delete;

  static int version() { return 1; }
  static TGLViewController* getInstance();

  void awakeFromNib();
  void ignoreTouchesPriorToNow();
  // Touches that began, moved, ended or were cancelled: each carries its
  // phase, so one entry serves all four.
  void touchesChanged(const std::vector<CV52::THostTouch>& touches);
  void viewWillAppear();
  void willRotateToInterfaceOrientation(int orientation, double duration);
  bool shouldAutorotate();
  bool shouldAutorotateToInterfaceOrientation(int orientation);
  int supportedInterfaceOrientations();

  TGLView* view() const { return mView; }
  void setView(TGLView* view) { mView = view; }

  double mIgnoreTouchesPriorToTime = -1.0;

 private:
  TGLView* mView = nullptr;
};

// Builds one touch event of the touches (in their order) and sends it when
// any touch is accepted.
void SendTouchEvent(TGLView* view, const std::vector<CV52::THostTouch>& touches, double ignoreBefore);

}  // namespace CV52
