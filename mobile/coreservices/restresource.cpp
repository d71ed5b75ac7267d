/*
 * Runs one HTTP call at a time and turns the client's status into a state and a callback.
 * SendRequest creates the client and starts it, Update polls it, and DoNetDone or DoNetFailed
 * calls the derived class and then releases it. Once it is released, Update does nothing until the
 * next SendRequest.
 */
#include "mobile/coreservices/restresource.h"

#include "base/debug.h"

using CV52::str;

int32_t TRESTResource::sFailureExpiryPeriod = 0;

TRESTResource::~TRESTResource() = default;

void TRESTResource::SendRequest(TRequestType type, const str& url, const str& headers, const str& body) {
  mRequest.reset();
  mState = 0;
  mRequest = std::make_unique<CV52::TMySimpleHttp>();
  const char* u = url.get_utf8();
  const char* h = headers.get_utf8();
  switch (type) {
    case kGET: mRequest->Get(u, h); break;
    case kHEAD: mRequest->Head(u, h); break;
    case kPOST: mRequest->Post(u, h, body.get_utf8(), static_cast<unsigned long>(body.bytes())); break;
    case kPUT: mRequest->Put(u, h, body.get_utf8(), static_cast<unsigned long>(body.bytes())); break;
    case kDELETE: mRequest->Delete(u, h); break;
    default:
      // Nothing starts: the client without a request answers "failed".
      CV52::jxWriteDbg(str::getFormatted("Core Services: Invalid HTTP request type %s", static_cast<int>(type)));
      break;
  }
  mState = 1;
}

void TRESTResource::Update() {
  if (!mRequest) return;
  switch (mRequest->GetStatus()) {
    case 1: DoNetDone(); break;
    case 2:
    case 3: DoNetFailed(); break;
    default: break;
  }
}

void TRESTResource::DoNetDone() {
  mState = 2;
  const char* contents = mRequest->GetContents();
  const int32_t count = mRequest->GetBytesReceived();
  // The text is built from the byte count, so it needs no terminator; a null buffer or a count of
  // zero gives an empty string.
  const str answer = contents && count > 0 ? str(contents, static_cast<unsigned long>(count)) : str();
  const TStatusCode code = mRequest->GetHttpStatusCode();
  if (code == 204) mState = 3;
  ReceivedResponse(answer, code);
  mRequest.reset();
  // The callback ran with state 2, or 3 for a 204; the final state is set here, so a 404 or a 201
  // ends as 4.
  mState = code == 204 ? 3 : code == 200 ? 2 : 4;
}

void TRESTResource::DoNetFailed() {
  mState = 4;
  RequestFailed(mRequest->GetHttpStatusCode());
  mRequest.reset();
  mState = 4;
}
