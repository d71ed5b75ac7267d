// An abstract REST call over the promotion library's HTTP client
// (mysimplehttp.h): SendRequest starts it, the owner calls Update every
// frame while the state is 1, and the outcome reaches the derived class as
// ReceivedResponse (an answer, whatever its status code) or RequestFailed
// (no complete answer). States: 0 idle, 1 in flight, 2 done with 200, 3 done
// with 204, 4 failed or answered with any other code.
//
// A failure is not remembered anywhere: no settings object of the library
// exists here to keep an expiry time in.
//
// Main thread only. Configuration read: "httpmaxanswerbytes" (through the
// client).
#pragma once

#include <cstdint>
#include <memory>

#include "base/str.h"
#include "mobile/coreservices/mysimplehttp.h"

class TRESTResource {
 public:
  enum TRequestType { kGET = 0, kHEAD = 1, kPOST = 2, kPUT = 3, kDELETE = 4 };
  using TStatusCode = int32_t;

  static int32_t sFailureExpiryPeriod;

  TRESTResource() = default;
  virtual ~TRESTResource();
  TRESTResource(const TRESTResource&) = delete;
  TRESTResource& operator=(const TRESTResource&) = delete;

  // Drops any call in flight and starts a new one. A type outside 0 to 4 is
  // logged and starts nothing: the next Update fails the call.
  void SendRequest(TRequestType type, const CV52::str& url, const CV52::str& headers, const CV52::str& body);
  // Looks at the call in flight and reports its outcome once it has one.
  void Update();

  int32_t GetState() const { return mState; }

 protected:
  virtual void ReceivedResponse(const CV52::str& body, TStatusCode code) = 0;
  virtual void RequestFailed(TStatusCode code) = 0;

  void DoNetDone();
  void DoNetFailed();

  int32_t mState = 0;
  std::unique_ptr<CV52::TMySimpleHttp> mRequest;
};
