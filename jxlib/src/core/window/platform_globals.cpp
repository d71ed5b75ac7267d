// The engine's "platform" Lua module: random numbers, time, configuration,
// clipboard, input and the movie host.
#include "core/window/platform_globals.h"

#include <cctype>
#include <memory>

#include "core/config.h"
#include "base/debug.h"
#include "base/random.h"
#include "core/services.h"
#include "core/window/window_script.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

str AsciiLower(const str& text) {
  // Built from the byte count, so a zero byte inside the text does not cut it short. The cast to
  // unsigned char below is needed because std::tolower is undefined for negative values other than
  // EOF.
  std::string s(text.get_utf8(), static_cast<size_t>(text.bytes()));
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return str(s.data(), s.size());
}

}  // namespace

TPlatformGlobals::TPlatformGlobals(TWindowScript&) {}

// Goes through StopMovie so that a host still held is told to stop before it is destroyed.
TPlatformGlobals::~TPlatformGlobals() { StopMovie(); }

// Binds to the object the script keeps for this module, not to a new one. The bindings hold a raw
// pointer to it, so each also gets a token from that object's mLiveness, which ties the binding to
// the object's lifetime. The quoted names are what scripts call; some differ from the method names
// by a leading underscore, so renaming one side does not rename the other.
void TPlatformGlobals::Bind(TWindowScript& script) {
  TPlatformGlobals* self = &script.GetModuleObject<TPlatformGlobals>();
  lua_State* L = script.GetOwnState();
  const auto alive = self->mLiveness.Token();
  jxLuaBind(L, "RandRange", self, &TPlatformGlobals::RandRange, alive);
  jxLuaBind(L, "RandFloat", self, &TPlatformGlobals::RandFloat, alive);
  jxLuaBind(L, "GetTimer", self, &TPlatformGlobals::GetTimer, alive);
  jxLuaBind(L, "GetConfig", self, &TPlatformGlobals::GetConfig, alive);
  jxLuaBind(L, "IsEnabled", self, &TPlatformGlobals::IsEnabled, alive);
  jxLuaBind(L, "StringToClipboard", self, &TPlatformGlobals::StringToClipboard, alive);
  jxLuaBind(L, "IgnoreInputEvents", self, &TPlatformGlobals::IgnoreInputEvents, alive);
  jxLuaBind(L, "_StartMovie", self, &TPlatformGlobals::StartMovie, alive);
  jxLuaBind(L, "_IsMoviePlaying", self, &TPlatformGlobals::IsMoviePlaying, alive);
  jxLuaBind(L, "IsMovieReady", self, &TPlatformGlobals::IsMovieReady, alive);
  jxLuaBind(L, "StopMovie", self, &TPlatformGlobals::StopMovie, alive);
  jxLuaBind(L, "_GetMovieVariable", self, &TPlatformGlobals::GetMovieVariable, alive);
  jxLuaBind(L, "_SetMovieVariable", self, &TPlatformGlobals::SetMovieVariable, alive);
}

int TPlatformGlobals::RandRange(int lo, int hi) {
  // The platform's generator, shared with every other script.
  TRandom* random = TEngineServices::Get().GetSharedRandom();
  // The generator may not exist yet when a script first runs. The low end is then a valid answer
  // for the range asked for, and the log line shows that it was not random.
  if (!random) {
    jxWriteDbg("ERROR RandRange: no platform random generator yet; answering the low end");
    return lo;
  }
  return random->RandRange(lo, hi);
}

double TPlatformGlobals::RandFloat() {
  TRandom* random = TEngineServices::Get().GetSharedRandom();
  if (!random) {
    jxWriteDbg("ERROR RandFloat: no platform random generator yet; answering 0");
    return 0;
  }
  return random->RandFloat();
}

double TPlatformGlobals::GetTimer() {
  TEngineServices& services = TEngineServices::Get();
  // Answers 0 until the platform exists, so a script that reads the time very early gets a number
  // and no error.
  return services.HasPlatform() ? jxGetMsSinceStart() : 0;
}

// Compares in lower case, so "InstallKey" matches "installkey"; entries in the table must be in
// lower case or they can never match. The table needs the whole key to be equal, while the three
// words at the end match anywhere in it: "MyApiKeyName" is refused because it contains "apikey".
bool TPlatformGlobals::IsSecretKey(const str& key) {
  const str lower = AsciiLower(key);
  static const char* const kSecrets[] = {"encryptionkey",     "installkey",         "device.secureudid",
                                         "computerid",        "hasoffersadvertiserkey", "cheatcode",
                                         "chartboostappsignature", "devicehashsalt"};
  for (const char* secret : kSecrets)
    if (lower == secret) return true;
  // Passwords and service keys by their names.
  return lower.find(str("password")) >= 0 || lower.find(str("secret")) >= 0 || lower.find(str("apikey")) >= 0;
}

str TPlatformGlobals::GetConfig(const str& key, const str& fallback) {
  // Tested before the configuration is read, so the stored value is never fetched for such a key.
  // The log line names the key and not its value.
  if (IsSecretKey(key)) {
    jxWriteDbg(str::getFormatted("GetConfig: \"%s\" is a secret key; scripts get their default",
                                 jxLogExcerpt(key)));
    return fallback;
  }
  return TConfig::Get(key, fallback);
}

bool TPlatformGlobals::IsEnabled(const str& key) {
  // The same test as in GetConfig; both must keep it, since either one would otherwise reveal
  // something about the key.
  if (IsSecretKey(key)) {
    jxWriteDbg(str::getFormatted("IsEnabled: \"%s\" is a secret key; scripts get false", jxLogExcerpt(key)));
    return false;
  }
  return TConfig::IsEnabled(key);
}

bool TPlatformGlobals::StringToClipboard(const str& text) {
  return TEngineServices::Get().StringToClipboard(text);
}

void TPlatformGlobals::IgnoreInputEvents(bool on) {
  TEngineServices::Get().IgnoreInputEvents(on);
}

// The movie host of this platform never starts: a request makes a host,
// asks it to start and deletes it again, so every movie query answers
// "nothing playing" and the scripts take their path without a movie.
bool TPlatformGlobals::StartMovie(const str& file, bool translate, bool allowInput) {
  // The current movie ends before the new one is tried, so at most one host is held, and a failed
  // start leaves none.
  StopMovie();
  auto host = std::make_unique<TFlashHost>(file);
  // The host stays in the local pointer until it has started, so returning on failure deletes it.
  if (!host->Start(translate, allowInput, false)) {
    jxWriteDbg(str::getFormatted("StartMovie: %s not played: this platform has no movie player",
                                 jxLogExcerpt(file)));
    return false;
  }
  // Only a started host is stored here. An empty mMovie therefore means there is nothing to query,
  // which the methods below rely on.
  mMovie = std::move(host);
  return true;
}

bool TPlatformGlobals::IsMoviePlaying() { return mMovie && mMovie->IsPlaying(); }
bool TPlatformGlobals::IsMovieReady() { return mMovie && mMovie->IsReady(); }

void TPlatformGlobals::StopMovie() {
  // Makes the call harmless when nothing is held, so StartMovie, the destructor and scripts can
  // call it without asking first.
  if (!mMovie) return;
  mMovie->Stop();
  mMovie.reset();
}

str TPlatformGlobals::GetMovieVariable(const str& name, const str& fallback) {
  // Needs a playing movie, not merely a held one; otherwise the caller's fallback comes back and
  // the host is not asked.
  return IsMoviePlaying() ? mMovie->GetVariable(name, fallback) : fallback;
}

bool TPlatformGlobals::SetMovieVariable(const str& name, const str& value) {
  // Without a playing movie the value is dropped, not kept for a later one, and false tells the
  // script so.
  if (!IsMoviePlaying()) return false;
  mMovie->SetVariable(name, value);
  return true;
}

}  // namespace CV52
