// The players' e-mail subscriptions, per profile, in the user defaults:
// "EMAIL_DICTIONARY" (profile -> address) and "ALREADY_SENT" (profile ->
// date of the last post the backend took), each written through the
// defaults' crash-safe write as soon as it changes. A profile's address is
// none, stored and unsent (posted at every start and every subscription
// until a post succeeds), or stored and sent. Storing a different address
// makes it unsent at once; storing the same one keeps its mark. Only an
// answer with a 2xx status counts as sent; a failed post leaves the address
// unsent for the next start. The outcome of each post reaches the responder
// of the moment (a LuaResponder), which is then let go.
//
// Main thread only. Addresses are never logged. Configuration read: through
// TServerConnector (the posts).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/str.h"
#include "mobile/server/serverposter.h"

class LuaResponder;

class EmailService : public ServerPosterDelegate {
 public:
  static constexpr const char* kEmailDictionary = "EMAIL_DICTIONARY";
  static constexpr const char* kAlreadySent = "ALREADY_SENT";

  // The shared service (one of the game's services in the services
  // context); made on first use, which posts every unsent address.
  static EmailService* getInstance();
  static void clearInstance();

  EmailService() = default;
  ~EmailService() override;

  void subscribeEmail(const CV52::str& email, const CV52::str& profile);
  void storeEmail(const CV52::str& email, const CV52::str& profile);
  void postEmail(const CV52::str& email, const CV52::str& profile);
  void postEmailsIfUnsent();
  void setEmailSent(const CV52::str& profile);

  // Empty when none is stored.
  CV52::str getEmail(const CV52::str& profile);
  bool hasEmail(const CV52::str& profile);
  bool hasAlreadySentEmail(const CV52::str& profile);
  // The sent mark's date text; empty when unsent.
  CV52::str getSentDate(const CV52::str& profile);
  // The whole address matches the mailing list's pattern. Addresses longer
  // than kMaxEmailBytes are refused unread.
  static bool isValidEmail(const CV52::str& address);
  static constexpr int kMaxEmailBytes = 1024;

  void setResponder(std::unique_ptr<LuaResponder> responder);
  LuaResponder* responder() const { return mResponder.get(); }
  size_t postsInFlight() const { return mPosters.size(); }

  void requestFinished(ServerPoster& request) override;
  void requestFailed(ServerPoster& request) override;

 private:
  std::map<int64_t, CV52::str> mProfiles;
  std::map<int64_t, std::unique_ptr<ServerPoster>> mPosters;
  std::unique_ptr<LuaResponder> mResponder;
};
