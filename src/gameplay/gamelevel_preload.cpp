// The animations of the level's figures, loaded while the level loads.
//
// The animated textures are shared through the asset manager, which holds
// them weakly: when no figure shows an animation any more it is freed, and
// the next figure to turn that way reads its description and decodes its
// image again in the middle of a play tick. The level keeps every state
// animation of its figures for its own life instead.
#include <string>
#include <vector>

#include "compat/cv40/animated_texture40.h"
#include "core/file/file.h"
#include "gameplay/gamelevel.h"
#include "gameplay/weddingstateanim.h"

using CV52::str;

namespace {

// The names an animation's description is found under (the name itself,
// then with ".xml", then with ".anm"); a name without one is not loaded
// ahead, so the figure's own start reports it as before.
bool HasDescription(const str& name) {
  if (CV52::TFile::Exists(name)) return true;
  const std::string text = name.get_utf8();
  return CV52::TFile::Exists(str((text + ".xml").c_str())) || CV52::TFile::Exists(str((text + ".anm").c_str()));
}

}  // namespace

void TGameLevel::PreloadStateAnimations() {
  std::vector<CV52::TSprite*> pending;
  if (mRootSprite) pending.push_back(mRootSprite.get());
  for (const auto& object : mObjects) pending.push_back(object.get());
  // A figure reached twice (a listed object is also under the root) adds
  // the same handles again, which the map keeps once.
  while (!pending.empty()) {
    CV52::TSprite* sprite = pending.back();
    pending.pop_back();
    if (!sprite) continue;
    for (const auto& child : sprite->mChildren) pending.push_back(child.get());
    auto* figure = dynamic_cast<TWeddingStateAnim*>(sprite);
    if (!figure) continue;
    for (const str& state : figure->mStates) {
      if (!HasDescription(state)) continue;
      if (auto texture = CV40::TAnimatedTexture40::Get(state, str(), str()))
        mAssets.AddAsset(CV40::TAnimatedTexture40::GetHandle(state, str(), str()), texture, true);
    }
  }
}
