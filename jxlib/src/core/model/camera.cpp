/*
 * Creates cameras and converts their name and view matrix from and to a model file's protobuf
 * record.
 */
#include "core/model/camera.h"

#include "core/model/model_convert.h"
#include "core/model/model_element.h"
#include "core/model/proto/camera.pb.h"

namespace CV52 {

std::shared_ptr<TCamera> TCamera::Create(const str& name) { return std::make_shared<TCameraImpl>(name); }

std::shared_ptr<TCamera> TCameraImpl::Create(const str& baseName, const CvProtoBuf::Camera& record) {
  (void)baseName;
  std::shared_ptr<TCamera> camera = TCamera::Create(jxModelText(record.cameraname()));
  TMat4 view;
  ReadMatFromProto(record.viewmatrix(), view);  // all zeros when absent
  camera->SetViewMatrix(view);
  return camera;
}

void TCameraImpl::CopyToQ3dCamera(CvProtoBuf::Camera& record) const {
  record.set_cameraname(jxModelText(GetName()));
  // mutable_viewmatrix creates the submessage when it is unset, so a camera read from a record
  // without a matrix is written back with one.
  WriteMatToProto(GetViewMatrix(), *record.mutable_viewmatrix());
}

}  // namespace CV52
