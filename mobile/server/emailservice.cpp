/*
 * Keeps one e-mail address per profile in the user defaults and posts it to the backend until a
 * post succeeds. Two dictionaries hold the state: the addresses, and the sent marks whose absence
 * means a post is still due. Each post is tracked in memory by its request identifier, which leads
 * back to the profile to mark when the answer comes. Subscribing stores first and posts second, so
 * the address outlasts a failed post.
 */
#include "mobile/server/emailservice.h"

#include <time.h>

#include <regex>
#include <utility>

#include "core/services.h"
#include "host/timesource.h"
#include "host/userdefaults.h"
#include "mobile/utilities/luaresponder.h"

using CV52::str;

namespace {

std::map<str, str> Dictionary(const char* key) { return CV52::TUserDefaults::Standard().GetDictionary(str(key)); }

// Takes the whole dictionary, so callers read it, change their copy and write it back.
void Store(const char* key, const std::map<str, str>& entries) {
  CV52::TUserDefaults& defaults = CV52::TUserDefaults::Standard();
  defaults.SetDictionary(str(key), entries);
  defaults.Synchronize();
}

// The date as the store keeps it: UTC, "YYYY-MM-DD HH:MM:SS +0000".
str StoreDateNow() {
  const time_t seconds = static_cast<time_t>(CV52::jxGetWallSeconds());
  tm parts{};
  gmtime_r(&seconds, &parts);
  char text[40];
  // The offset is literal text, correct because gmtime_r yields UTC; with a four-digit year the
  // result is 25 characters, within the buffer.
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return str(text);
}

}  // namespace

EmailService* EmailService::getInstance() {
  CV52::TServiceRegistry& services = CV52::TEngineServices::Get().mGameServices;
  if (EmailService* service = services.Find<EmailService>()) return service;
  EmailService* service = services.Install(std::make_unique<EmailService>());
  // Posting starts only once the service is installed, so a getInstance call made meanwhile finds
  // it instead of making a second one.
  service->postEmailsIfUnsent();
  return service;
}

void EmailService::clearInstance() { CV52::TEngineServices::Get().mGameServices.Remove<EmailService>(); }

EmailService::~EmailService() = default;

void EmailService::subscribeEmail(const str& email, const str& profile) {
  storeEmail(email, profile);
  postEmail(email, profile);
}

void EmailService::storeEmail(const str& email, const str& profile) {
  std::map<str, str> emails = Dictionary(kEmailDictionary);
  const auto known = emails.find(profile);
  // A new profile or a different address clears the sent mark. The mark is cleared before the
  // address is written: if the program stops in between, the old address is posted once more,
  // whereas the other order could leave a new address marked as sent.
  if (known == emails.end() || !(known->second == email)) {
    std::map<str, str> sent = Dictionary(kAlreadySent);
    sent.erase(profile);
    Store(kAlreadySent, sent);
    emails[profile] = email;
  }
  Store(kEmailDictionary, emails);
}

void EmailService::postEmail(const str& email, const str& profile) {
  auto poster = std::make_unique<ServerPoster>(str("api/email/"), this);
  ServerPoster* p = poster.get();
  const int64_t id = p->requestIdentifier();
  // A post without a profile is not recorded here, so its success sets no sent mark.
  if (!profile.empty()) mProfiles[id] = profile;
  mPosters[id] = std::move(poster);
  p->postToServer({{str("email"), email}, {str("profile_id"), profile}});
}

void EmailService::postEmailsIfUnsent() {
  const std::map<str, str> sent = Dictionary(kAlreadySent);
  // With addresses stored for profiles a and b and a mark for a, only b is posted.
  for (const auto& [profile, email] : Dictionary(kEmailDictionary))
    if (sent.find(profile) == sent.end()) postEmail(email, profile);
}

void EmailService::setEmailSent(const str& profile) {
  std::map<str, str> sent = Dictionary(kAlreadySent);
  sent[profile] = StoreDateNow();
  Store(kAlreadySent, sent);
}

str EmailService::getEmail(const str& profile) {
  const std::map<str, str> emails = Dictionary(kEmailDictionary);
  const auto it = emails.find(profile);
  return it == emails.end() ? str() : it->second;
}

bool EmailService::hasEmail(const str& profile) {
  const std::map<str, str> emails = Dictionary(kEmailDictionary);
  return emails.find(profile) != emails.end();
}

bool EmailService::hasAlreadySentEmail(const str& profile) {
  const std::map<str, str> sent = Dictionary(kAlreadySent);
  return sent.find(profile) != sent.end();
}

str EmailService::getSentDate(const str& profile) {
  const std::map<str, str> sent = Dictionary(kAlreadySent);
  const auto it = sent.find(profile);
  return it == sent.end() ? str() : it->second;
}

bool EmailService::isValidEmail(const str& address) {
  // The pattern is matched by a recursive engine: a bound on the length
  // keeps it from running out of stack.
  if (address.bytes() > kMaxEmailBytes) return false;
  static const std::regex kPattern(
      R"([A-Za-z0-9_$+-][A-Za-z0-9_$+!&*/=?^|~#.-]*@(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\.)+[A-Za-z]{2,4})");
  const char* text = address.get_utf8();
  return std::regex_match(text, text + address.bytes(), kPattern);
}

void EmailService::setResponder(std::unique_ptr<LuaResponder> responder) { mResponder = std::move(responder); }

void EmailService::requestFinished(ServerPoster& request) {
  const int64_t id = request.requestIdentifier();
  const auto profile = mProfiles.find(id);
  if (profile != mProfiles.end()) {
    // The mark is stored before the responder runs, so a script asking from its callback already
    // sees the address as sent.
    setEmailSent(profile->second);
    mProfiles.erase(profile);
  }
  // The poster goes when this returns; it does nothing after the call.
  std::unique_ptr<ServerPoster> done = std::move(mPosters[id]);
  mPosters.erase(id);
  // Let go before the call: the script may set a new responder from it.
  std::unique_ptr<LuaResponder> responder = std::move(mResponder);
  if (responder) responder->DoOnSuccess();
}

void EmailService::requestFailed(ServerPoster& request) {
  const int64_t id = request.requestIdentifier();
  // Forgetting the profile without marking it is what leaves the address due for another post.
  mProfiles.erase(id);
  // Held in a local because `request` is this poster and must live until the method returns.
  std::unique_ptr<ServerPoster> done = std::move(mPosters[id]);
  mPosters.erase(id);
  std::unique_ptr<LuaResponder> responder = std::move(mResponder);
  if (responder) responder->DoOnError();
}
