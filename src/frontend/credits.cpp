#include "frontend/credits.h"

#include <algorithm>
#include <cstdio>

#include "app/addons/devicehelpers.h"
#include "base/debug.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/render/renderer.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "core/window/text_window.h"
#include "core/window/window_style.h"
#include "core/window/window_types.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

bool IsCreditsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsCreditsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void TCredits::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

TCredits::TCredits() = default;

TCredits::~TCredits() = default;

std::vector<std::string> TCredits::SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  const size_t size = bytes.size();
  size_t at = 0;
  while (at < size) {
    const size_t limit = std::min(size, at + (kPieceBytes - 1));
    size_t end = at;
    while (end < limit && !IsCreditsLineEnd(bytes[end])) ++end;
    if (end == size) {
      // The last line, without a terminator: every character of it.
      lines.push_back(bytes.substr(at));
      break;
    }
    if (IsCreditsLineEnd(bytes[end])) {
      lines.push_back(bytes.substr(at, end - at));
      at = end + (bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n' ? 2 : 1);
      continue;
    }
    // A full piece and the line goes on: a piece that would end inside a
    // UTF-8 sequence ends before it instead (a sequence has at most three
    // continuation bytes). Bytes that are no UTF-8 are cut where the piece
    // is full.
    size_t cut = end;
    while (cut > at && end - cut < 3 && IsUtf8Continuation(bytes[cut])) --cut;
    if (cut == at || IsUtf8Continuation(bytes[cut])) cut = end;
    lines.push_back(bytes.substr(at, cut - at));
    at = cut;
  }
  return lines;
}

std::string TCredits::RollLine(const std::string& line, const std::string& headerColour) {
  if (line.find('|') != std::string::npos) return "\n";
  size_t first = 0, last = line.size();
  while (first < last && IsCreditsBlank(line[first])) ++first;
  while (last > first && IsCreditsBlank(line[last - 1])) --last;
  std::string out;
  out.reserve(last - first + 32);
  for (size_t i = first; i < last; ++i) {
    if (line[i] == '[')
      out += "<font color='" + headerColour + "'>";
    else if (line[i] == ']')
      out += "</font>";
    else
      out += line[i];
  }
  out += '\n';
  return out;
}

std::string TCredits::HexColour(const CV52::TColor& colour) {
  const float channels[3] = {colour.red, colour.green, colour.blue};
  const char* const names[3] = {"headercolor red", "headercolor green", "headercolor blue"};
  char text[8];
  int bytes[3];
  for (int i = 0; i < 3; ++i) {
    // Held to 0..1 first: a float beyond the byte's range has no defined
    // conversion, and a fourth digit would break the markup.
    const double v = CV52::TWindowStyle::CheckNumber(channels[i], names[i], 0.0, 0.0, 1.0);
    bytes[i] = static_cast<int>(v * 255.0);
  }
  std::snprintf(text, sizeof text, "%02x%02x%02x", bytes[0], bytes[1], bytes[2]);
  return text;
}

double TCredits::ScrollAt(uint32_t elapsedMs, int32_t loopHeight) {
  const uint32_t t = elapsedMs < kPauseMs ? 0 : (elapsedMs - kPauseMs) % kLoopMs;
  return static_cast<double>(t) * static_cast<double>(loopHeight) / static_cast<double>(kLoopMs);
}

float TCredits::BandTop() {
  float top = static_cast<float>(static_cast<int32_t>(TUnit(kBandTop)));
  if (!DeviceIsIpad()) top -= kPhoneBandLift;
  return top;
}

float TCredits::BandBottom() { return BandTop() + static_cast<float>(static_cast<int32_t>(TUnit(kBandHeight))); }

std::string TCredits::ReadFile() const {
  std::string bytes;
  if (mFile.empty()) return bytes;
  CV52::TFile file;
  if (!file.Open(mFile, CV52::kFileRead)) {
    CV52::jxWriteDbg(str("TCredits: the credits file ") + CV52::jxLogExcerpt(mFile) +
                     str(" cannot be opened; the roll stays empty"));
    return bytes;
  }
  char piece[kPieceBytes];
  for (;;) {
    const unsigned long got = file.Read(piece, sizeof piece);
    if (got == 0) break;
    bytes.append(piece, got);
    if (got < sizeof piece) break;
  }
  file.Close();
  return bytes;
}

void TCredits::Init(CV52::TWindowStyle& style) {
  CV52::TWindow::Init(style);
  mTextColor = style.GetColor(str("fontcolor"), CV52::TColor(1.0f, 1.0f, 1.0f, 1.0f));
  mHeaderColor = str(HexColour(style.GetColor(str("headercolor"), CV52::TColor(1.0f, 1.0f, 1.0f, 1.0f))).c_str());
  mFile = style.GetString(str("file"), str());
  mLineHeight = static_cast<int32_t>(TUnit(kLineHeight));

  const std::string header = mHeaderColor.get_utf8();
  mRollCopy.clear();
  for (const std::string& line : SplitLines(ReadFile())) mRollCopy += RollLine(line, header);
  // One copy ends with a gap as high as the band's box, so the roll's end
  // has left the band before its start comes round again.
  const int32_t gapHeight = static_cast<int32_t>(TUnit(kGapHeight));
  const int32_t gapLines = mLineHeight > 0 ? gapHeight / mLineHeight : 0;
  mRollCopy.append(static_cast<size_t>(gapLines > 0 ? gapLines : 0), '\n');

  const std::string roll = mRollCopy + mRollCopy;
  const int32_t halfWidth = static_cast<int32_t>(TUnit(kHalfWidth));
  mText.reset(CV52::TTextGraphic::Create(str(roll.c_str()), static_cast<uint32_t>(2 * halfWidth),
                                         static_cast<uint32_t>(gapHeight), CV52::TTextGraphic::kHAlignCenter, mFont,
                                         static_cast<uint32_t>(mLineHeight), mTextColor, false));
  CV52::TRect bounds;
  if (mText) mText->GetTextBounds(&bounds, 1.0f);
  mLoopHeight = mText ? bounds.bottom / 2 : 0;
}

void TCredits::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  CV52::TWindow* parent = GetParent();
  CV52::TWindow* version = parent ? parent->GetChildWindow(str("version"), -1) : nullptr;
  if (!version) return;
  version->SetWindowDepth(this);
  CV52::TText* text = CV52::TWindow::GetCast<CV52::TText>(version);
  if (!text) return;
  CV52::TStringTable* strings = Strings();
  const str label = strings ? strings->GetString(str("versionLabel")) : str("versionLabel");
  text->SetText(label + str(" ") + CV52::TConfig::Get(str(CV52::TConfig::kGameVersion)));
}

void TCredits::Draw() {
  if (!mText) return;
  CV52::TRenderer* renderer = CV52::TRenderer::Peek();
  if (!renderer) return;
  const uint32_t now = PlatformTime();
  if (!mStarted) {
    mStartTime = now;
    mStarted = true;
  }
  const double scrolled = ScrollAt(now - mStartTime, mLoopHeight);
  const float top = BandTop();
  renderer->PushViewport(CV52::TRect(0, static_cast<int32_t>(top), GetWindowWidth(), static_cast<int32_t>(BandBottom())));
  {
    CV52::TBegin2d pass;
    const uint32_t spacing = mText->GetLineHeight();
    mText->mScroll = spacing > 0 ? static_cast<float>(scrolled / static_cast<double>(spacing)) : 0.0f;
    const int32_t centre = static_cast<int32_t>(CV52::THandheldPlatform::GetMaxDeviceDimensions(true).first / 2);
    const float x = static_cast<float>(centre - static_cast<int32_t>(TUnit(kHalfWidth)));
    // The roll's place is in screen pixels, as its x is: the text's draw
    // counts from the viewport's corner, the band's top, so the band's top
    // comes off once. Counted from the band instead, the roll would start
    // two band tops down it and show in its lower half only.
    const float y = 2.0f * top - static_cast<float>(static_cast<int32_t>(top));
    mText->Draw(CV52::TVec2(x, y), static_cast<uint32_t>(static_cast<int32_t>(TUnit(kBandHeight))), 1.0f,
                1.0f, nullptr);
    pass.Done();
  }
  renderer->PopViewport();
}
