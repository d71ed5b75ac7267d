/*
 * Gathers into one judge what the preference files, the score files and each older store that can
 * be read whole say of the cipher's key, leaving the verdict to the caller.
 */
#include "core/storejudge.h"

#include "core/hiscores/jxhiscores.h"
#include "core/prefs.h"

namespace CV52 {

TStoreKeyJudge jxJudgeStoreFiles(const TEncrypt& cipher, const std::vector<std::string>& olderStores) {
  TStoreKeyJudge judge;
  TPrefs::WeighFiles(cipher, &judge);
  TJxHiscores::WeighFiles(cipher, &judge);
  for (const std::string& path : olderStores) {
    std::string image;
    if (jxReadStoreFile(path, kPrefsMaxFileBytes, &image) == EStoreFileRead::kRead)
      judge.Add({path, TPrefs::WeighImage(cipher, image)});
  }
  return judge;
}

}  // namespace CV52
