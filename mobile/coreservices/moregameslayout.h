// What the more-games windows share: the display facts their layouts read,
// placing a sprite, a picture's size, the draw state they draw their sprites
// under, hiding a window, reading a text of the downloaded data, the view
// and click status blocks and opening a link from the downloaded data.
//
// Display width and height are the platform's display mode; a tablet screen
// is one whose largest device dimension is 1024 or 2048; portrait is the
// configuration flag "portraitorientation", the tablet set of pictures the
// flag "ipad".
//
// Main thread only. Configuration read: "portraitorientation", "ipad".
#pragma once

#include <memory>

#include "core/sprite/draw_state.h"
#include "base/str.h"

namespace CV52 {
class TSprite;
class TTexture;
class TWindow;
}  // namespace CV52

namespace Json {
class Value;
}  // namespace Json

namespace moregames {

float DisplayWidth();
float DisplayHeight();
bool IsTabletScreen();
// The largest device dimension.
unsigned MaxDeviceDimension();
bool IsPortrait();
bool IsIpadSet();
// The draw scale over the logical unit scale.
float PictureScale();

// The sprite's matrix made a plain scale with its translation at (x, y);
// flags replace the draw spec's.
void Place(CV52::TSprite& sprite, float x, float y, float scale, unsigned flags);
// A new sprite on layer 0 with the named picture (none when it is missing).
std::shared_ptr<CV52::TSprite> MakeSprite(const CV52::str& name, int layer = 0);
// The picture's size; false when the sprite has no picture or one of no
// size (a layout must not divide by it).
bool PictureSize(const CV52::TSprite* sprite, float* width, float* height);

// The draw state the windows draw and hit-test their sprites under: it
// leaves each sprite's own placement, alpha and flags as they are.
inline const CV52::TDrawSpec kIdentity(CV52::TVec2(0, 0), 1, 1, 0);

// Clears the window's visible flag.
void Hide(CV52::TWindow* window);
// The text of the object's member when it is a string; empty when it is
// not, or when `object` is no object.
CV52::str JsonStr(const Json::Value& object, const char* key);

// Pushes a new modal window (device relative when asked) named
// "xselldialog" and runs the dialog's description in it.
void OpenDialog(const char* script, bool deviceRelative);

// A status block of the name holding only the time stamp.
void RecordTimeStampBlock(const char* name);
// Opens a link of the data file through the host's opener (http, https and
// mailto only); false, with one line, otherwise.
bool OpenLink(const CV52::str& link);

}  // namespace moregames
