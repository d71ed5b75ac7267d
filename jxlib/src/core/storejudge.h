// The start's judge of the store key: every store file the game reads
// under "encryptionkey" weighs the key (core/storekey.h), before any store
// is made, any file copied in or any file moved: the preference store's
// files, the score files and the older preference stores a start may copy
// in. A key those files prove wrong ends the start with the judge's one
// line, every file as it was.
//
// Configuration read: none (the cipher comes keyed).
#pragma once

#include <string>
#include <vector>

#include "core/storekey.h"

namespace CV52 {

class TEncrypt;

// `olderStores`: paths on disk of older preference stores that the start
// would copy in, each weighed as the store it is.
TStoreKeyJudge jxJudgeStoreFiles(const TEncrypt& cipher, const std::vector<std::string>& olderStores);

}  // namespace CV52
