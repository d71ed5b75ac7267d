/*
 * Keeps the latest connect request in one process-wide record: each new request overwrites the
 * last and raises the count, and a reset clears both.
 */
#include "host/offerwall.h"

#include "base/debug.h"

namespace CV52 {

namespace {

struct SOfferWall {
  THostOfferWall::TRecord record;
  str key;
};

SOfferWall& OfferWall() {
  static SOfferWall sOfferWall;
  return sOfferWall;
}

}  // namespace

void THostOfferWall::RequestConnect(const str& applicationId, const str& secretKey,
                                    const std::map<str, str>& options) {
  SOfferWall& wall = OfferWall();
  ++wall.record.connects;
  wall.record.applicationId = applicationId;
  wall.record.keyGiven = !secretKey.empty();
  wall.record.options = options;
  wall.key = secretKey;
  const auto logging = options.find(str(kOptionEnableLogging));
  // The request is already recorded by now, so a missing or different value skips only the log
  // line.
  if (logging == options.end() || logging->second != "yes") return;
  // The identifier and the key are the game's service credentials: the line
  // says only what was asked.
  jxWriteDbgVerbose(str::getFormatted("Offer wall (recorded only): connect %d requested with %s, %d options",
                                      wall.record.connects, wall.record.keyGiven ? "a key" : "no key",
                                      static_cast<int>(options.size())));
}

// Without the count test, an empty candidate would match the default key before any request.
bool THostOfferWall::WasGivenKey(const str& key) { return OfferWall().record.connects > 0 && OfferWall().key == key; }

const THostOfferWall::TRecord& THostOfferWall::Record() { return OfferWall().record; }

// Assigns into the same static object, so a reference obtained from Record() stays valid and then
// reads the cleared values.
void THostOfferWall::Reset() { OfferWall() = SOfferWall(); }

}  // namespace CV52
