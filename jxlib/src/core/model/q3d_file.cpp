#include "core/model/q3d_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/model/camera.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/q3d_parse.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skin_mesh.h"

namespace CV52 {

namespace {

// Blocks of a size the heap hands back and reuses from one load to the next:
// much larger ones are mapped afresh each time, and their first touch of
// every page costs more than the allocations they save.
constexpr size_t kQ3dArenaBlockBytes = size_t{256} << 10;

// A file the size cap lets through is one the parse can count.
static_assert(kMostModelMaxBytes <= kQ3dMaxFileBytes);

}  // namespace

TQ3dFile::~TQ3dFile() {
  Release();
  ClearLists();
}

bool TQ3dFile::Fail() {
  SetLoadState(kLoadFailed);
  return false;
}

bool TQ3dFile::Process() {
  if (GetLoadState() != kNotLoaded) return GetLoadState() == kLoaded;
  if (mName.empty()) return false;
  std::vector<uint8_t> buffer;
  {
    TFile file;
    if (!file.Open(mName, kFileRead)) {
      jxWriteDbg(str::getFormatted("ERROR TQ3dFile: cannot open %s", jxLogExcerpt(mName)));
      return Fail();
    }
    // The size comes from the file layer and is checked before anything is
    // allocated for it.
    const int64_t size = file.Size();
    if (!jxCheckModelFileSize(mName, size)) return Fail();
    buffer.resize(static_cast<size_t>(size));
    const unsigned long read = size > 0 ? file.Read(buffer.data(), static_cast<unsigned long>(size)) : 0;
    if (read != static_cast<unsigned long>(size)) {
      jxWriteDbg(str::getFormatted("ERROR TQ3dFile: %s read short: %lu of %lld bytes", jxLogExcerpt(mName), read,
                                   static_cast<long long>(size)));
      return Fail();
    }
  }
  // The parsed messages live only until the elements are built: on an arena
  // their thousands of small records (several a vertex) are carved from a
  // few blocks and dropped together, where the heap would allocate and free
  // each. A small file's messages (about four times its bytes) fit a first
  // block of their size.
  google::protobuf::ArenaOptions options;
  options.max_block_size = kQ3dArenaBlockBytes;
  options.start_block_size = std::clamp<size_t>(buffer.size() * 4, 4096, kQ3dArenaBlockBytes);
  google::protobuf::Arena arena(options);
  CvProtoBuf::Q3dFile* parsed = google::protobuf::Arena::CreateMessage<CvProtoBuf::Q3dFile>(&arena);
  // The parse entry writes the line naming the file when it fails.
  if (!jxQ3dParse(buffer.data(), buffer.size(), mName, *parsed)) return Fail();
  std::vector<uint8_t>().swap(buffer);
  jxReportNonFiniteModelNumbers(mName, jxQ3dCountNonFinite(*parsed));
  BuildElements(*parsed);
  SetLoadState(kLoaded);
  return true;
}

void TQ3dFile::BuildElements(const CvProtoBuf::Q3dFile& file) {
  const str base = GetBaseName();
  for (const CvProtoBuf::SkeletalAnimation& record : file.animations())
    if (std::shared_ptr<TAnimation> animation = TSkeletalAnimation::Create(base, record)) mAnimations.Add(animation);
  for (const CvProtoBuf::Camera& record : file.cameras())
    if (std::shared_ptr<TCamera> camera = TCameraImpl::Create(base, record)) mCameras.Add(camera);
  for (const CvProtoBuf::Mesh& record : file.meshes())
    if (std::shared_ptr<TMesh> mesh = TMeshImpl::Create(base, record)) mMeshes.Add(mesh);
  for (const CvProtoBuf::Skin& record : file.skins())
    if (std::shared_ptr<TMesh> skin = TSkinMesh::Create(base, record)) mMeshes.Add(skin);
  for (const CvProtoBuf::Model& record : file.models()) {
    std::shared_ptr<TModel> model =
        record.has_skeleton() ? TSkinnedModel::Create(base, record) : TModelImpl::Create(base, record);
    if (model) mModels.Add(model);
  }
}

}  // namespace CV52
