// The window script's platform globals: RandRange, RandFloat, GetTimer,
// GetConfig, IsEnabled, StringToClipboard, IgnoreInputEvents and the movie
// globals (_StartMovie, _IsMoviePlaying, IsMovieReady, StopMovie,
// _GetMovieVariable, _SetMovieVariable).
#include <cctype>
#include <memory>

#include "core/config.h"
#include "core/debug.h"
#include "core/random.h"
#include "core/services.h"
#include "core/window/window_script.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

str Lower(const str& text) {
  std::string s(text.get_utf8(), static_cast<size_t>(text.bytes()));
  // The cast to unsigned char comes first because std::tolower is undefined for a negative char,
  // which is what the bytes of a multi-byte UTF-8 character are where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return str(s.data(), s.size());
}

}  // namespace

void TWindowScript::RegisterPlatformGlobals() {
  lua_State* L = GetOwnState();
  // Each binding below gets the plain this pointer together with the same liveness token. A new
  // global bound here needs the token too.
  const auto alive = mLiveness.Token();
  jxLuaBind(L, "RandRange", this, &TWindowScript::RandRange, alive);
  jxLuaBind(L, "RandFloat", this, &TWindowScript::RandFloat, alive);
  jxLuaBind(L, "GetTimer", this, &TWindowScript::GetTimer, alive);
  jxLuaBind(L, "GetConfig", this, &TWindowScript::GetConfig, alive);
  jxLuaBind(L, "IsEnabled", this, &TWindowScript::IsEnabled, alive);
  jxLuaBind(L, "StringToClipboard", this, &TWindowScript::StringToClipboard, alive);
  jxLuaBind(L, "IgnoreInputEvents", this, &TWindowScript::IgnoreInputEvents, alive);
  jxLuaBind(L, "_StartMovie", this, &TWindowScript::StartMovie, alive);
  jxLuaBind(L, "_IsMoviePlaying", this, &TWindowScript::IsMoviePlaying, alive);
  jxLuaBind(L, "IsMovieReady", this, &TWindowScript::IsMovieReady, alive);
  jxLuaBind(L, "StopMovie", this, &TWindowScript::StopMovie, alive);
  jxLuaBind(L, "_GetMovieVariable", this, &TWindowScript::GetMovieVariable, alive);
  jxLuaBind(L, "_SetMovieVariable", this, &TWindowScript::SetMovieVariable, alive);
}

int TWindowScript::RandRange(int lo, int hi) {
  // The platform's generator, shared with every other script.
  TRandom* random = TEngineServices::Get().GetSharedRandom();
  // The answer stays inside the range the caller asked for: without a generator RandRange(3, 9)
  // gives 3, each time.
  if (!random) {
    jxWriteDbg("ERROR RandRange: no platform random generator yet; answering the low end");
    return lo;
  }
  return random->RandRange(lo, hi);
}

double TWindowScript::RandFloat() {
  TRandom* random = TEngineServices::Get().GetSharedRandom();
  if (!random) {
    jxWriteDbg("ERROR RandFloat: no platform random generator yet; answering 0");
    return 0;
  }
  return random->RandFloat();
}

double TWindowScript::GetTimer() {
  TEngineServices& services = TEngineServices::Get();
  // The clock is read only once the services have a platform. Until then a script sees 0, so a
  // difference taken across that moment is not a real duration.
  return services.HasPlatform() ? jxGetMsSinceStart() : 0;
}

bool TWindowScript::IsSecretKey(const str& key) {
  const str lower = Lower(key);
  // These names are compared whole and with the lowered key, so an entry written with a capital
  // would never match. "InstallKey" is caught here. "MyApiKeyId" is not, but the search below
  // finds "apikey" in it at position 2; a match at position 0 counts as well.
  static const char* const kSecrets[] = {"encryptionkey",     "installkey",         "device.secureudid",
                                         "computerid",        "hasoffersadvertiserkey", "cheatcode"};
  for (const char* secret : kSecrets)
    if (lower == secret) return true;
  // Passwords and service keys by their names.
  return lower.find(str("password")) >= 0 || lower.find(str("secret")) >= 0 || lower.find(str("apikey")) >= 0;
}

str TWindowScript::GetConfig(const str& key, const str& fallback) {
  // The test runs before TConfig is asked, so the value of a secret key is not even read. The
  // script gets the fallback it passed in, and the log line names the key but not its value.
  if (IsSecretKey(key)) {
    jxWriteDbg(str::getFormatted("GetConfig: \"%s\" is a secret key; scripts get their default", key));
    return fallback;
  }
  return TConfig::Get(key, fallback);
}

bool TWindowScript::IsEnabled(const str& key) {
  // Keeps to the same rule as GetConfig, so both ways of reading the configuration refuse the same
  // keys.
  if (IsSecretKey(key)) {
    jxWriteDbg(str::getFormatted("IsEnabled: \"%s\" is a secret key; scripts get false", key));
    return false;
  }
  return TConfig::IsEnabled(key);
}

bool TWindowScript::StringToClipboard(const str& text) {
  return TEngineServices::Get().StringToClipboard(text);
}

// The same switch that Resume turns back off when the screen flow ends with an error, so a script
// that turned it on cannot leave input dead after a crash.
void TWindowScript::IgnoreInputEvents(bool on) {
  TEngineServices::Get().IgnoreInputEvents(on);
}

// The movie host of this platform never starts: a request makes a host,
// asks it to start and deletes it again, so every movie query answers
// "nothing playing" and the scripts take their path without a movie.
bool TWindowScript::StartMovie(const str& file, bool translate, bool allowInput) {
  // The old movie goes first, even when the new one then fails to start, so there is at most one
  // host at a time.
  StopMovie();
  auto host = std::make_unique<TFlashHost>(file);
  // Until Start succeeds the host belongs to the local pointer. The early return therefore deletes
  // it and leaves mMovie empty.
  if (!host->Start(translate, allowInput, false)) {
    jxWriteDbg(str::getFormatted("StartMovie: %s not played: this platform has no movie player", file));
    return false;
  }
  mMovie = std::move(host);
  return true;
}

// The empty pointer is tested first; GetMovieVariable and SetMovieVariable rely on that and use
// mMovie without a test of their own.
bool TWindowScript::IsMoviePlaying() { return mMovie && mMovie->IsPlaying(); }
bool TWindowScript::IsMovieReady() { return mMovie && mMovie->IsReady(); }

void TWindowScript::StopMovie() {
  // Makes a second call, or a call before any movie, do nothing; StartMovie depends on this.
  if (!mMovie) return;
  mMovie->Stop();
  mMovie.reset();
}

str TWindowScript::GetMovieVariable(const str& name, const str& fallback) {
  return IsMoviePlaying() ? mMovie->GetVariable(name, fallback) : fallback;
}

bool TWindowScript::SetMovieVariable(const str& name, const str& value) {
  // With nothing playing the value is dropped, not kept for a later movie, and false tells the
  // script so.
  if (!IsMoviePlaying()) return false;
  mMovie->SetVariable(name, value);
  return true;
}

}  // namespace CV52
