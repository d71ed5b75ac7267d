// Animations: one skeletal animation per library, one channel per node
// whose whole matrix is animated, each key split into translation, scale
// and rotation.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/model/collada/dae_model_parser.h"
#include "core/model/quat.h"
#include "core/model/skeletal_animation.h"

namespace CV52 {

bool TDAEModelParser::ReadAllAnimations() {
  bool result = true;
  for (const TiXmlElement* library = mRoot->FirstChildElement("library_animations"); library;
       library = library->NextSiblingElement("library_animations"))
    result = ParseLibraryAnimations(library) && result;
  return result;
}

bool TDAEModelParser::ParseLibraryAnimations(const TiXmlElement* library) {
  std::vector<TAnimationChannel> channels;
  float duration = 0.0f;
  bool result = true;
  for (const TiXmlElement* animation = library->FirstChildElement("animation"); animation;
       animation = animation->NextSiblingElement("animation"))
    result = ParseAnimations(animation, &channels, &duration) && result;
  if (!channels.empty())
    mAnimations.Add(std::make_shared<TSkeletalAnimation>(str("animation"), channels, duration));
  return result;
}

bool TDAEModelParser::ParseAnimations(const TiXmlElement* animation, std::vector<TAnimationChannel>* channels,
                                      float* duration) {
  bool result = true;
  for (const TiXmlElement* source = animation->FirstChildElement("source"); source;
       source = source->NextSiblingElement("source"))
    result = ParseSource(source) && result;
  for (const TiXmlElement* channel = animation->FirstChildElement("channel"); channel;
       channel = channel->NextSiblingElement("channel")) {
    const char* sourceText = channel->Attribute("source");
    const std::string source(sourceText && *sourceText ? sourceText + 1 : "");
    const std::string target(channel->Attribute("target") ? channel->Attribute("target") : "");
    size_t p = target.find("/transform");
    if (p == std::string::npos) p = target.find("/matrix");
    if (p == std::string::npos) continue;
    // A selected element, not the whole matrix.
    if (target.find('(', p) != std::string::npos) continue;
    const TiXmlElement* sampler = animation->FirstChildElement("sampler");
    while (sampler && std::string_view(sampler->Attribute("id") ? sampler->Attribute("id") : "") != source)
      sampler = sampler->NextSiblingElement("sampler");
    if (!sampler) continue;
    const ArrayAccessor<float>* times = nullptr;
    const ArrayAccessor<float>* values = nullptr;
    for (const TiXmlElement* input = sampler->FirstChildElement("input"); input;
         input = input->NextSiblingElement("input")) {
      const std::string_view semantic(input->Attribute("semantic") ? input->Attribute("semantic") : "");
      if (semantic == "INPUT") times = GetFloatSourceFromInput(input);
      if (semantic == "OUTPUT") values = GetFloatSourceFromInput(input);
    }
    // A channel without keys has nothing to play.
    if (!times || !values || times->mCount == 0) continue;
    // Channels may share one sampler, and an accessor over an empty array
    // counts as far as the document's size: each channel's keys are
    // charged, so that repeated channels cannot multiply them.
    if (!mStateMaps.Spend(static_cast<uint64_t>(values->mCount) * 16 + times->mCount, "animation channel")) {
      result = false;
      continue;
    }
    *duration = std::max(*duration, times->Get(times->mCount - 1, 0));
    std::vector<TMat4> keys;
    ReadMat4s(&keys, *values, mUnitScale);
    // Fewer key values than times: the keys there are.
    const size_t n = std::min<size_t>(times->mCount, keys.size());
    TAnimationChannel made;
    made.mBoneId = str(target.substr(0, p).c_str());
    made.mRotations.reserve(n);
    made.mTranslations.reserve(n);
    made.mScales.reserve(n);
    for (size_t k = 0; k < n; ++k) {
      TMat4 m = keys[k];
      made.mTranslations.emplace_back(m.m[0][3], m.m[1][3], m.m[2][3]);
      for (int row = 0; row < 3; ++row) m.m[row][3] = 0.0f;
      float lengths[3];
      bool degenerate = false;
      for (int c = 0; c < 3; ++c) {
        lengths[c] = std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c] +
                               m.m[3][c] * m.m[3][c]);
        // A flattened axis has no direction to turn: scale 0, no rotation.
        if (lengths[c] == 0.0f) {
          degenerate = true;
          continue;
        }
        for (int row = 0; row < 4; ++row) m.m[row][c] /= lengths[c];
      }
      made.mScales.emplace_back(lengths[0], lengths[1], lengths[2]);
      TQuat rotation = TQuat::IDENTITY;
      if (!degenerate) {
        rotation.FromMatrix(m);
        const float norm = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                     rotation.w * rotation.w);
        if (norm > 0.0f) rotation = TQuat(rotation.x / norm, rotation.y / norm, rotation.z / norm, rotation.w / norm);
      }
      made.mRotations.push_back(rotation);
    }
    channels->push_back(std::move(made));
  }
  return result;
}

}  // namespace CV52
