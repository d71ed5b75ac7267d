/*
 * Fails a COLLADA container with one log line the first time it is processed; later calls answer
 * from the stored load state.
 */
#include "core/model/dae_file.h"

#include "base/debug.h"

namespace CV52 {

TDaeFile::~TDaeFile() {
  Release();
  ClearLists();
}

bool TDaeFile::Process() {
  if (GetLoadState() != kNotLoaded) return GetLoadState() == kLoaded;
  jxWriteDbg(str::getFormatted("ERROR TDaeFile: %s not loaded: this build reads no COLLADA documents",
                               jxLogExcerpt(mName)));
  SetLoadState(kLoadFailed);
  return false;
}

}  // namespace CV52
