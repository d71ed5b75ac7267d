// The disc jockey's table, where a server brings a guest's song request:
// the DJ (a state animation playing his one idle state forever) behind his
// console, both children of the table. The table's own picture only
// anchors them: its rectangles and size are the DJ's, so taps and the
// server's path aim at the figure, not at the picture under it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/math.h"
#include "gameplay/weddingobject.h"

class TWeddingStateAnim;

class TMusicTable : public TWeddingObject {
 public:
  static constexpr int kObjectType = 1302;
  static constexpr int kDjFrameTimeMs = 66;
  static constexpr const char* kTableImage = "ui/down";
  static constexpr const char* kDjState = "characters/dj/dj_idle.xml";
  static constexpr const char* kConsoleImage = "characters/dj/djconsole";

  // Placed at (882, 574) design units plus the device padding, the DJ
  // playing, the console in front of him.
  explicit TMusicTable(int layer = 0);
  ~TMusicTable() override;

  JX_CLASS_IDENTITY(TMusicTable, TWeddingObject)

  static std::shared_ptr<TMusicTable> Create(int layer);

  // The DJ's absolute rectangle, for both.
  void GetSpriteRect(CV52::TRect* out, int depth) override;
  void GetAbsoluteRect(CV52::TRect* out, int depth) override;
  // The DJ's; 0 without him.
  int GetSpriteHeight() override;
  int GetSpriteWidth() override;
  virtual void GetDeviceAbsoluteRect(CV52::TRect* out, int depth);
  // Stops or resumes the DJ's animation, his children's too.
  void PauseDj(bool pause);

  std::shared_ptr<TWeddingStateAnim> mDj;
  std::shared_ptr<TWeddingSprite> mConsole;
};
