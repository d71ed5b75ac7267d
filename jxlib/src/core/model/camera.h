// Cameras: a named view matrix. Cameras read from a model file are reached
// through their container only; they are not registered by name.
//
// Configuration read: none.
#pragma once

#include <memory>

#include "base/math.h"
#include "base/str.h"
#include "core/asset.h"
#include "core/classidentity.h"

namespace CvProtoBuf {
class Camera;
}

namespace CV52 {

class TCamera : public TAsset {
 public:
  // Loaded from construction.
  explicit TCamera(const str& name) : mName(name) { SetLoadState(kLoaded); }

  JX_UNMADE_CLASS_IDENTITY(TCamera, TAsset)

  // A camera of that name whose view is the identity.
  static std::shared_ptr<TCamera> Create(const str& name);

  bool Process() override = 0;
  virtual TMat4 GetViewMatrix() const = 0;
  virtual void SetViewMatrix(const TMat4& matrix) = 0;
  virtual void CopyToQ3dCamera(CvProtoBuf::Camera& record) const = 0;

  const str& GetName() const { return mName; }

 private:
  str mName;
};

class TCameraImpl : public TCamera {
 public:
  using TCamera::TCamera;

  JX_UNMADE_CLASS_IDENTITY(TCameraImpl, TCamera)

  // The camera of a model file's record; its view is all zeros when the
  // record has none. The base name is not used.
  static std::shared_ptr<TCamera> Create(const str& baseName, const CvProtoBuf::Camera& record);

  bool Process() override { return GetLoadState() == kLoaded; }
  TMat4 GetViewMatrix() const override { return mView; }
  void SetViewMatrix(const TMat4& matrix) override { mView = matrix; }
  void CopyToQ3dCamera(CvProtoBuf::Camera& record) const override;

 private:
  TMat4 mView;
};

}  // namespace CV52
