#include "core/window/window_texture.h"

#include <lua5.1/lua.h>

#include <string>

#include "core/asset.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/logonce.h"
#include "core/lua/script.h"
#include "core/texture/texture.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

namespace CV52 {

namespace {

// " (file:line)" of the script line that asked: the innermost line the
// window script is running in a content file (the engine's own chunks, the
// screen-flow helpers among them, stand between it and the native code), else
// the innermost line of any chunk, else empty (a window made natively).
std::string ScriptLine() {
  TWindowManager* manager = TWindowManager::GetInstance();
  TWindowScript* script = manager ? manager->GetScript() : nullptr;
  lua_State* L = script ? script->GetState() : nullptr;
  if (!L) return std::string();
  std::string innermost;
  lua_Debug ar;
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0 || !ar.source) continue;
    const std::string at = ":" + std::to_string(ar.currentline) + ")";
    const char* source = ar.source[0] == '@' || ar.source[0] == '=' ? ar.source + 1 : ar.source;
    if (std::char_traits<char>::length(source) < 1024 && TFile::Exists(str(source)))
      return " (" + jxLogExcerpt(source, std::char_traits<char>::length(source)) + at;
    if (innermost.empty())
      innermost = " (" + jxLogExcerpt(ar.short_src, std::char_traits<char>::length(ar.short_src)) + at;
  }
  return innermost;
}

void ReportMissing(const str& file) {
  // Asked before the line is put together: a picture missing from every
  // screen costs one look-up of the set, not a walk of the Lua stack.
  // The key TTexture::Get names a missing picture under: the script line
  // is the better line, and a picture is named once in the run in all.
  if (!jxFirstReport(TTexture::MissingPictureKey(file))) return;
  jxWriteDbg(str::getFormatted("Window image %s cannot be found%s", jxLogExcerpt(file), ScriptLine().c_str()));
}

}  // namespace

std::shared_ptr<TTexture> jxWindowTexture(const str& name) {
  if (name.empty()) return nullptr;
  std::shared_ptr<TTexture> texture = TTexture::GetIfPresent(name);
  if (!texture) ReportMissing(TAsset::BaseName(name));
  return texture;
}

std::shared_ptr<TTexture> jxWindowTexture(const str& name, const str& mask) {
  if (name.empty()) return nullptr;
  std::shared_ptr<TTexture> texture = TTexture::GetMergedIfPresent(name, mask);
  if (!texture) ReportMissing(TTexture::MissingMergedPart(name, mask));
  return texture;
}

}  // namespace CV52
