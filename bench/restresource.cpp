// The promotion library's REST call against a bare libcurl easy handle: 1,000
// sequential small GETs each, to the same loopback server (which closes every
// connection after its answer, so both sides connect anew each time). Ours
// waits in the run loop as a game's main loop does, polling the call after
// each turn; the reference blocks in curl_easy_perform. The time printed is
// per request. RestGetInstructions counts the instructions of each side per
// request under callgrind (the waits and the kernel's work left out), which
// the machine's load does not change.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

#include "../tests/support/http_server.h"
#include "bench_main.h"
#include "base/str.h"
#include "host/runloop.h"
#include "mobile/coreservices/restresource.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
                        "1,000 sequential small GETs through the promotion library's REST call against a bare libcurl "
                        "easy handle on the same loopback server") &&
                    jxbench::Sides("RestGet1000",
                                   "the promotion library's REST call: a request object, the transport's multi "
                                   "interface of libcurl, the answer parsed",
                                   "a bare libcurl easy handle kept between requests") &&
                    jxbench::Sides("RestGetInstructions", "the same as RestGet1000/ours, counted in instructions",
                                   "the same as RestGet1000/ref, counted in instructions") &&
                    jxbench::WhyMissed("RestGet1000",
                                       "libcurl's multi interface alone costs about 1.1x the easy interface; the "
                                       "transport sets up each transfer and the client makes request objects") &&
                    jxbench::WhyMissed("RestGetInstructions",
                                       "libcurl's multi interface alone costs about 1.1x the easy interface; the "
                                       "transport sets up each transfer and the client makes request objects");

const bool kGoal = jxbench::Goal("RestGet1000", 1.2, "per request") &&
                   jxbench::Goal("RestGetInstructions", 1.2, "instructions per request, callgrind");
constexpr int kRequests = 1000;

TTestHttpServer& Server() {
  static TTestHttpServer sServer([](const THttpCapture&) { return THttpReply::Text("{\"ok\":true}"); });
  return sServer;
}

class TCall : public TRESTResource {
 public:
  size_t mBytes = 0;
  int32_t mCode = 0;

 protected:
  void ReceivedResponse(const str& body, TStatusCode code) override {
    mBytes = static_cast<size_t>(body.bytes());
    mCode = code;
  }
  void RequestFailed(TStatusCode code) override { mCode = -code - 1; }
};

// One GET through the REST call, waiting in the run loop; true when it
// brought the answer.
bool OneOurs(TCall& call, const str& url) {
  call.SendRequest(TRESTResource::kGET, url, str("Content-Type: text/plain"), str());
  while (call.GetState() == 1) {
    TRunLoop::Main().Run(1.0);
    call.Update();
  }
  return call.GetState() == 2 && call.mBytes == 11;
}

void RestGetOurs(benchmark::State& state) {
  const str url(Server().Url("/small").c_str());
  TCall call;
  for (auto _ : state) {
    if (!OneOurs(call, url)) {
      state.SkipWithError("request failed");
      break;
    }
  }
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The reference: one easy handle, set up once, performing each GET.
struct TRef {
  CURL* easy = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain");
  std::string answer;
  explicit TRef(const std::string& url) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  }
  ~TRef() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
  }
  bool One() {
    answer.clear();
    long code = 0;
    return curl_easy_perform(easy) == CURLE_OK && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK &&
           code == 200 && answer.size() == 11;
  }
};

void RestGetRef(benchmark::State& state) {
  TRef ref(Server().Url("/small"));
  for (auto _ : state) {
    if (!ref.One()) {
      state.SkipWithError("request failed");
      break;
    }
  }
}

// The instructions of the same requests, counted by callgrind in a run of
// this program (JX_REST_PROBE names the side): the client's own work without
// the waits, which the machine's load does not change.
constexpr int kProbeRequests = 200;

}  // namespace

JXBENCH_PROBED int jxbench_rest_ours(const char* url, int n) {
  TCall call;
  int ok = 0;
  for (int i = 0; i < n; ++i) ok += OneOurs(call, str(url)) ? 1 : 0;
  return ok;
}

JXBENCH_PROBED int jxbench_rest_ref(const char* url, int n) {
  TRef ref(url);
  int ok = 0;
  for (int i = 0; i < n; ++i) ok += ref.One() ? 1 : 0;
  return ok;
}

namespace {

void Probe(benchmark::State& state) {
  const char* side = getenv("JX_REST_PROBE");
  const std::string url = Server().Url("/small");
  for (auto _ : state) {
    // A first request outside the count: the library's one-time set-up.
    TRef warmRef(url);
    TCall warmOurs;
    if (!warmRef.One() || !OneOurs(warmOurs, str(url.c_str()))) state.SkipWithError("request failed");
    const int ok = side && std::string(side) == "ref" ? jxbench_rest_ref(url.c_str(), kProbeRequests)
                                                      : jxbench_rest_ours(url.c_str(), kProbeRequests);
    if (ok != kProbeRequests) state.SkipWithError("request failed");
  }
}

void Report(benchmark::State& state, const char* side) {
  const double total = jxbench::CallgrindInstructions(std::string("JX_REST_PROBE=") + side,
                                                      std::string("jxbench_rest_") + side);
  if (total < 0) return state.SkipWithError("the callgrind probe failed");
  const double perRequest = total / kProbeRequests;
  for (auto _ : state) state.SetIterationTime(perRequest * 1e-9);
  state.counters["instr/request"] = perRequest;
}

void InstructionsOurs(benchmark::State& state) { Report(state, "ours"); }
void InstructionsRef(benchmark::State& state) { Report(state, "ref"); }

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("RestGet1000/ours", RestGetOurs)
      ->Iterations(kRequests)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("RestGet1000/ref", RestGetRef)
      ->Iterations(kRequests)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  // Reported as nanoseconds: one "ns" is one instruction.
  benchmark::RegisterBenchmark("RestGetInstructions/ours", InstructionsOurs)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("RestGetInstructions/ref", InstructionsRef)->Iterations(1)->UseManualTime();
  benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);
  return kGoal;
}();

}  // namespace
