/*
 * Splits a texture name into its base and option bits, and searches the file system for the image
 * and mask behind it. A name is parsed on construction; WithOptions copies that state and parses
 * only the text it adds. FindImage has to run before FindMask, because the search for a mask
 * beside the image reads the file and format FindImage stored.
 */
#include "core/texture/texturename.h"

#include <cstring>
#include <string_view>

#include "core/file/file.h"

namespace CV52 {

namespace {

str Part(std::string_view text) { return str(text.data(), static_cast<unsigned long>(text.size())); }

bool IsFormatWord(std::string_view item) {
  return item == "4444" || item == "5551" || item == "565" || item == "8888";
}

// The file part of a name (before any "?").
std::string_view FilePart(const str& name) {
  const std::string_view s(name.get_utf8(), static_cast<size_t>(name.bytes()));
  return s.substr(0, s.find('?'));
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

TTextureName::TTextureName(const str& text) : mText(text) {
  const char* s = text.get_utf8();
  const char* q = std::strchr(s, '?');
  if (!q) {
    mBase = text;
    return;
  }
  mBase = Part(std::string_view(s, static_cast<size_t>(q - s)));
  ReadOptions(q + 1);
}

TTextureName TTextureName::WithOptions(const str& options) const {
  TTextureName out = *this;
  // The text is longer than the base exactly when it holds a "?", even one with nothing after it:
  // "a?" plus "slow" becomes "a?,slow".
  const bool hasOptions = mText.bytes() != mBase.bytes();
  out.mText = mText + (hasOptions ? "," : "?") + options;
  out.ReadOptions(options.get_utf8());
  return out;
}

void TTextureName::ReadOptions(const char* text) {
  const std::string_view o(text);
  auto has = [&o](const char* word) { return o.find(word) != std::string_view::npos; };
  if (has("slow") || has("simple")) mWords |= kSlowWord;
  if (has("norotate")) mWords |= kNoRotateWord;
  if (has("noalpha")) mWords |= kNoAlphaWord;
  // Also set by "noalpha", which contains this word; IsAlpha tests both bits for that reason.
  if (has("alpha")) mWords |= kAlphaWord;
  if (has("mipmap")) mWords |= kMipmapWord;
  if (has("noqueue")) mWords |= kNoQueueWord;
  // The bit is tested, not the text, so an empty first "mask=" still shuts out later ones.
  if (!Has(kMaskWord)) {
    const size_t m = o.find("mask=");
    if (m != std::string_view::npos) {
      mWords |= kMaskWord;
      const size_t start = m + 5;
      const size_t end = o.find_first_of(",?", start);
      mMask = Part(o.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    }
  }
  if (mPixelFormat.empty()) {
    // Whole items are compared here, so "mask=565" names no format. Running while start equals the
    // size covers an empty last item; the step past it ends the loop.
    for (size_t start = 0; start <= o.size();) {
      size_t end = o.find(',', start);
      if (end == std::string_view::npos) end = o.size();
      const std::string_view item = o.substr(start, end - start);
      if (IsFormatWord(item)) {
        mPixelFormat = Part(item);
        break;
      }
      start = end + 1;
    }
  }
}

str TTextureSource::Find(const str& name) {
  const std::string_view base = FilePart(name);
  const str baseName = Part(base);
  // An existing file with an unknown extension ends the search: nothing is appended and no
  // lower-case retry follows.
  if (TFile::Exists(baseName)) {
    for (const char* extension : kExtensions)
      if (EndsWith(base, extension)) return name;
    return str();
  }
  const std::string_view options(name.get_utf8() + base.size(), static_cast<size_t>(name.bytes()) - base.size());
  for (const char* extension : kExtensions) {
    const str file = baseName + extension;
    if (TFile::Exists(file)) return file + Part(options);
  }
  // The resource keys are lower-case; a name written with capitals (the
  // game's "ui/chair1Icon") finds its file by its key.
  str lower = name;
  lower.downcase();
  if (lower != name) return Find(lower);
  return str();
}

TTextureSource::EFormat TTextureSource::FormatOf(const str& file) {
  const std::string_view name = FilePart(file);
  // Runs parallel to kExtensions; a new extension needs its format at the same index.
  static constexpr EFormat kFormats[kExtensionCount] = {kPvr, kPvr, kPvr, kWebp, kJpeg, kPng, kJp2};
  for (int i = 0; i < kExtensionCount; ++i)
    if (EndsWith(name, kExtensions[i])) return kFormats[i];
  return kNoFormat;
}

bool TTextureSource::FindImage(const TTextureName& name) {
  mFile = Find(name.GetBase());
  mFormat = FormatOf(mFile);
  return !mFile.empty();
}

void TTextureSource::FindMask(const TTextureName& name, const str& found) {
  mMask = str();
  mMaskKind = kNoMask;
  mMaskBeside = false;
  // A "mask=" option shuts out `found`, even when its value is empty.
  if (name.HasMaskOption() ? !name.GetMask().empty() : !found.empty()) {
    mMask = name.HasMaskOption() ? Find(name.GetMask()) : found;
    mMaskKind = mMask.empty() ? kMaskMissing : kMaskImage;
    return;
  }
  if (mFormat != kJpeg) return;
  const std::string_view file = FilePart(mFile);
  // Only ".jpg" maps to kJpeg, so cutting four characters removes the extension: "ui/a.jpg" looks
  // for "ui/a.mask.png", then "ui/a.mask.pal".
  const str stem = Part(file.substr(0, file.size() - 4));
  for (const auto& [suffix, kind] : {std::pair{".mask.png", kMaskImage}, std::pair{".mask.pal", kMaskPacked}}) {
    const str beside = stem + suffix;
    if (TFile::Exists(beside)) {
      mMask = beside;
      mMaskKind = kind;
      mMaskBeside = true;
      return;
    }
  }
}

}  // namespace CV52
