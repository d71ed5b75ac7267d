// The pictures the level file names (a table's picture and mark, the chairs,
// the guest types' still pictures and highlights, the head icons), looked up
// as the level loads: one that cannot be found is named in one line, once,
// instead of leaving an empty sprite nobody hears of. The check comes before
// the sprites ask for the picture, so that its line, which names the file
// and the key, is the one the run writes.
#include "base/debug.h"
#include "core/logonce.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/weddingguest.h"

using CV52::str;

str TGameLevel::LevelFileName() const {
  return str::getFormatted("assets/scripts/game%d.%d.lua", CurrentVenue(), CurrentLevel() + 1);
}

namespace {

// One line for a picture of the level file that cannot be found, once a
// run. It names the picture better than the texture's own would when the
// level's sprites ask for it next, so that one is not written.
void ReportLevelPicture(const str& file, const char* key, const str& picture, const str& line) {
  CV52::jxWriteDbgOnce(str("level-picture:") + file + ":" + key + ":" + picture, line);
  CV52::jxFirstReport(CV52::TTexture::MissingPictureKey(picture));
}

}  // namespace

bool TGameLevel::CheckLevelPicture(const char* key, const str& picture) const {
  if (picture.empty() || CV52::TTexture::GetIfPresent(picture)) return true;
  const str file = LevelFileName();
  ReportLevelPicture(file, key, picture,
                     str::getFormatted("TGameLevel: %s: %s names the picture %s, which cannot be found",
                                       CV52::jxLogExcerpt(file), key, CV52::jxLogExcerpt(picture)));
  return false;
}

void TGameLevel::CheckListedPictures() const {
  // A guest type's first name is its still picture, shown whole in a match
  // wish and without its extension in the love match's balloon: a name
  // written without an extension finds the first and loses the second.
  for (const std::vector<str>& row : mLevelFile.mCharImages) {
    if (row.empty() || row[0].empty() || !CheckLevelPicture("charImg", row[0])) continue;
    const str base = TWeddingGuest::ImageBaseName(row[0]);
    if (CV52::TTexture::GetIfPresent(base)) continue;
    const str file = LevelFileName();
    ReportLevelPicture(
        file, "charImg", base,
        str::getFormatted("TGameLevel: %s: charImg's first name %s is shown without its extension, as %s, which "
                          "cannot be found",
                          CV52::jxLogExcerpt(file), CV52::jxLogExcerpt(row[0]), CV52::jxLogExcerpt(base)));
  }
  for (const str& picture : mLevelFile.mGuestHighlightImages) CheckLevelPicture("guestHighlightImages", picture);
  for (const str& picture : mLevelFile.mHeadIcons) CheckLevelPicture("headIcon", picture);
}
