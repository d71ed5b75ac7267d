// The pictures windows show (a Bitmap's image, a button's state images and
// click mask, a slider's rail and thumb): looked up as any texture, and a
// picture that cannot be found is reported once per file, with the script
// line that asked for it while a window script runs, instead of leaving an
// empty window without a word.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "base/str.h"

namespace CV52 {

class TTexture;

// TTexture::Get(name), or null with one line the first time a name is not
// found, naming the script line as well (under the key TTexture::Get uses,
// so the picture is named once in all). An empty name asks for nothing and
// reports nothing.
std::shared_ptr<TTexture> jxWindowTexture(const str& name);
// TTexture::GetMerged(name, mask) likewise; the line names the picture or
// the mask, whichever is missing.
std::shared_ptr<TTexture> jxWindowTexture(const str& name, const str& mask);

}  // namespace CV52
