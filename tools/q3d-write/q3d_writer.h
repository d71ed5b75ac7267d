// Writes model files (".q3d") from the engine's own elements: each element
// writes itself into its record (the elements' CopyToQ3d* operations), the
// records gather in one Q3dFile message, and the message is written with
// the standard serializer. Tests, fuzz seeds and benchmarks make their model
// files with it; the q3d-write program makes them from the command line.
#pragma once

#include <string>

#include "core/model/proto/q3dfile.pb.h"

namespace CV52 {

class TAnimation;
class TCamera;
class TContainerFile;
class TMesh;
class TModel;

class TQ3dWriter {
 public:
  void AddAnimation(const TAnimation& animation);
  void AddCamera(const TCamera& camera);
  // A skinned mesh goes into the skins, any other mesh into the meshes.
  void AddMesh(TMesh& mesh);
  void AddModel(TModel& model);
  // Every element of a container, list by list in list order.
  void AddContainer(TContainerFile& container);

  const CvProtoBuf::Q3dFile& GetFile() const { return mFile; }
  CvProtoBuf::Q3dFile& GetFile() { return mFile; }
  // The file's bytes.
  std::string Serialize() const;
  // Writes the bytes to a path of the machine's file system (not a virtual
  // name); false when it cannot.
  bool WriteFile(const std::string& path) const;

 private:
  CvProtoBuf::Q3dFile mFile;
};

}  // namespace CV52
