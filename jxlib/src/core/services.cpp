#include "core/services.h"

#include "core/platformlink.h"

namespace CV52 {

constinit services_detail::TContextStorage services_detail::gContextStorage;

namespace {

// The platform's answers exist while the platform does: before it is made and
// while it is torn down there is nothing to ask.
TPlatformLink* LivePlatform(const TEngineServices& services) {
  return services.mPlatform.Get() ? services.mPlatformLink.Get() : nullptr;
}

}  // namespace

TPlatformData* TEngineServices::GetLivePlatformData() const { return mPlatform.Get() ? mPlatformData.Get() : nullptr; }

bool TEngineServices::SendEvent(const TEvent& event) {
  TPlatformLink* platform = LivePlatform(*this);
  return platform && platform->SendEvent(event);
}

TRandom* TEngineServices::GetSharedRandom() const {
  TPlatformLink* platform = LivePlatform(*this);
  return platform ? &platform->GetRandom() : nullptr;
}

void TEngineServices::OpenBrowser(const str& url) const {
  if (TPlatformLink* platform = LivePlatform(*this)) platform->OpenBrowser(url.get_utf8());
}

void TEngineServices::RequestQuit() const {
  if (TPlatformLink* platform = LivePlatform(*this)) platform->Exit(0);
}

void TEngineServices::IgnoreInputEvents(bool on) const {
  if (TPlatformLink* platform = LivePlatform(*this)) platform->IgnoreInputEvents(on);
}

bool TEngineServices::StringToClipboard(const str& text) const {
  TPlatformLink* platform = LivePlatform(*this);
  return platform && platform->StringToClipboard(text);
}

uint32_t TEngineServices::GetCursorMode() const {
  TPlatformLink* platform = LivePlatform(*this);
  return platform ? platform->GetCursorMode() : 0;
}

TTaskList* TEngineServices::GetTaskList() const {
  TPlatformLink* platform = LivePlatform(*this);
  return platform ? &platform->GetTaskList() : nullptr;
}

TPlatformServices* TEngineServices::InstallPlatformServices(TPlatformServices* services) {
  TPlatformServices* previous = mPlatformServices;
  mPlatformServices = services;
  return previous;
}

}  // namespace CV52
