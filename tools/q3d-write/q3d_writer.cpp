/*
 * Gathers engine elements into the message mFile and turns it into bytes or a file. Each Add
 * method appends a new entry and has the element copy itself into it. Serialize and WriteFile
 * leave the message as it is, so more can be added and written afterwards.
 */
#include "q3d_writer.h"

#include <cstdio>

#include "core/anim/animation.h"
#include "core/model/camera.h"
#include "core/model/container_file.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/skin_mesh.h"

namespace CV52 {

void TQ3dWriter::AddAnimation(const TAnimation& animation) { animation.CopyToQ3dAnimation(*mFile.add_animations()); }

void TQ3dWriter::AddCamera(const TCamera& camera) { camera.CopyToQ3dCamera(*mFile.add_cameras()); }

void TQ3dWriter::AddMesh(TMesh& mesh) {
  // A skin is also a TMesh, so it must be recognised first; otherwise it would be stored among the
  // plain meshes.
  if (auto* skin = dynamic_cast<TSkinMesh*>(&mesh)) {
    skin->CopyToQ3dSkin(*mFile.add_skins());
    return;
  }
  mesh.CopyToQ3dMesh(*mFile.add_meshes());
}

void TQ3dWriter::AddModel(TModel& model) { model.CopyToQ3dModel(*mFile.add_models()); }

void TQ3dWriter::AddContainer(TContainerFile& container) {
  // Null entries in the container's lists are skipped.
  for (auto it = container.GetAnimations().GetIter(); it.HasNext();)
    if (const auto& a = it.GetNext()) AddAnimation(*a);
  for (auto it = container.GetCameras().GetIter(); it.HasNext();)
    if (const auto& c = it.GetNext()) AddCamera(*c);
  for (auto it = container.GetMeshes().GetIter(); it.HasNext();)
    if (const auto& m = it.GetNext()) AddMesh(*m);
  for (auto it = container.GetModels().GetIter(); it.HasNext();)
    if (const auto& m = it.GetNext()) AddModel(*m);
}

std::string TQ3dWriter::Serialize() const {
  std::string bytes;
  mFile.SerializeToString(&bytes);
  return bytes;
}

bool TQ3dWriter::WriteFile(const std::string& path) const {
  const std::string bytes = Serialize();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write.
  return std::fclose(f) == 0 && written;
}

}  // namespace CV52
