// The credits roll (window type "CreditsWindow"): reads the plain text file
// its style names, makes each line a line of marked-up text with coloured
// headers, and scrolls the result upwards, endlessly, inside a band of the
// screen. Its window script may give it a text "version" beside it (found
// under the credits window's parent), which it fills with the string
// "versionLabel", a space and the game's configured version.
//
// Style keys: "file" (the credits file, default none), "fontcolor" (the
// text's colour, default opaque white), "headercolor" (the headers' colour,
// default white; a channel outside 0 to 1 is held to it, NaN reads 0).
//
// The credits file: CR, LF and CR LF each end a line; a line is read in
// pieces of at most 1023 bytes (a longer one goes on as a further line,
// cut at the start of a UTF-8 sequence, never inside one). Within a line
// "[" opens a header and "]" closes it; a line holding a bar "|" (two
// columns) shows as an empty line; spaces and tabs around a line are
// dropped; every other character passes as it is (markup included: the
// file is the content's own). After the file's lines comes a gap of as
// many empty lines as fill the band's height, and the whole is written
// twice, so the roll wraps seamlessly.
//
// The roll stands still for 4 s from the first draw, then one copy of it
// passes in 60 s, over and over. The band is the whole width of the
// window, from 74 design units (5 pixels less on a phone) down 280 design
// units; nothing outside it is drawn.
//
// Times are the platform's uint32 milliseconds, taken as unsigned
// differences, so a clock that wraps does not stop the roll.
//
// Main thread only. Configuration read: "version".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/color.h"
#include "base/str.h"
#include "core/classidentity.h"
#include "core/window/window.h"

namespace CV52 {
class TTextGraphic;
class TWindowStyle;
}  // namespace CV52

class TCredits : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "CreditsWindow";
  static constexpr const char* kFont = "fonts/vagrounded.mvec";
  // The file is read in pieces of this many bytes; a line holds at most one
  // less.
  static constexpr size_t kPieceBytes = 1024;
  static constexpr uint32_t kPauseMs = 4000;
  static constexpr uint32_t kLoopMs = 60000;
  // Design units: the line height, the gap's height, the band's top and
  // height, and half the roll's width.
  static constexpr double kLineHeight = 34.0;
  static constexpr double kGapHeight = 372.0;
  static constexpr double kBandTop = 74.0;
  static constexpr double kBandHeight = 280.0;
  static constexpr double kHalfWidth = 292.0;
  // Device pixels the band starts higher on a phone.
  static constexpr float kPhoneBandLift = 5.0f;

  TCredits();
  ~TCredits() override;
  JX_CLASS_IDENTITY(TCredits, CV52::TWindow)
  // Enters "CreditsWindow" into the type catalogue (before the engine
  // starts).
  static void RegisterWindowType();

  // The base's steps, then the style keys read and the roll built.
  void Init(CV52::TWindowStyle& style) override;
  // The base's steps, then the "version" text.
  void PostChildrenInit(CV52::TWindowStyle& style) override;
  // The roll at its place of the moment, inside its band.
  void Draw() override;

  // The lines of a credits file's bytes, terminators removed.
  static std::vector<std::string> SplitLines(const std::string& bytes);
  // What one line of the file becomes in the roll, its newline included.
  static std::string RollLine(const std::string& line, const std::string& headerColour);
  // A colour as six lower-case hex digits of red, green and blue.
  static std::string HexColour(const CV52::TColor& colour);
  // The roll's scroll in pixels `elapsedMs` after the first draw.
  static double ScrollAt(uint32_t elapsedMs, int32_t loopHeight);
  // The band in device pixels: top and bottom.
  static float BandTop();
  static float BandBottom();

  std::unique_ptr<CV52::TTextGraphic> mText;
  bool mStarted = false;
  uint32_t mStartTime = 0;
  int32_t mLoopHeight = 0;
  CV52::str mFont{kFont};
  int32_t mLineHeight = 0;
  CV52::TColor mTextColor{1.0f, 1.0f, 1.0f, 1.0f};
  CV52::str mHeaderColor{"ffffff"};
  CV52::str mFile;
  // The text of one copy of the roll (the graphic holds it twice).
  std::string mRollCopy;

 private:
  // The file's bytes, read through the file layer; empty when it cannot
  // be opened.
  std::string ReadFile() const;
};
