// A launch report: one REST call (mobile/coreservices/restresource.h) that
// tells a partner the game was started. Its outcome is not looked at: a
// failed report is neither retried nor shown.
//
// Main thread only. Configuration read: none of its own (see the reporter
// classes).
#pragma once

#include "base/str.h"
#include "mobile/coreservices/restresource.h"

class TLaunchReporter : public TRESTResource {
 public:
  TLaunchReporter(const CV52::str& name, TRESTResource::TRequestType type) : mName(name), mRequestType(type) {}
  ~TLaunchReporter() override = default;

  // Sends the report: the request type, BuildURL, BuildHeader, no body.
  virtual void NotifyLaunchRequest();
  virtual CV52::str BuildURL() = 0;
  virtual CV52::str BuildHeader();

  const CV52::str& GetName() const { return mName; }

 protected:
  void ReceivedResponse(const CV52::str&, TRESTResource::TStatusCode) override {}
  void RequestFailed(TRESTResource::TStatusCode) override {}

  CV52::str mName;
  TRESTResource::TRequestType mRequestType;
};
