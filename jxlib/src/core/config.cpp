#include "core/config.h"

#include <atomic>
#include <mutex>

#include "base/debug.h"
#include "core/logonce.h"

namespace CV52 {

std::map<str, str> TConfig::mConfigMap;

namespace {

std::recursive_mutex& ConfigLock() {
  static std::recursive_mutex sLock;
  return sLock;
}

std::atomic<TConfig::TListener> sListener{nullptr};

uint32_t Fnv1a(const str& text, uint32_t h) {
  for (const char* p = text.get_utf8(); *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

// Developer cheat mode: on when the cheat code is the check value of the
// store key and the computer id, never when either of the first two is empty.
// The caller holds the lock.
void CheatCheckLocked() {
  auto& map = TConfig::mConfigMap;
  const auto code = map.find(str(TConfig::kCheatCode));
  const auto key = map.find(str(TConfig::kEncryptionKey));
  const auto computer = map.find(str(TConfig::kComputerId));
  bool on = false;
  if (code != map.end() && key != map.end() && !code->second.empty() && !key->second.empty()) {
    const uint32_t h = Fnv1a(computer != map.end() ? computer->second : str(), Fnv1a(key->second, 2166136261u));
    on = code->second == str::getFormatted("%08x", h);
  }
  map[str(TConfig::kCheatMode)] = on ? "1" : "0";
}

// A flag's text as the settings file should give it: blanks around an
// optional sign and at least one digit.
bool IsWholeNumber(const str& text) {
  const char* p = text.get_utf8();
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (blank(*p)) ++p;
  if (*p == '-' || *p == '+') ++p;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == digits) return false;
  while (blank(*p)) ++p;
  return *p == '\0';
}

}  // namespace

void TConfig::Set(const str& key, const str& value) {
  {
    std::lock_guard<std::recursive_mutex> hold(ConfigLock());
    mConfigMap[key] = value;
    msGeneration.fetch_add(1, std::memory_order_release);
    if (key == kEncryptionKey || key == kCheatCode || key == kComputerId) CheatCheckLocked();
  }
  if (TListener listener = sListener.load(std::memory_order_acquire)) listener(key, value);
}

str TConfig::Get(const str& key, const str& fallback) {
  std::lock_guard<std::recursive_mutex> hold(ConfigLock());
  const auto it = mConfigMap.find(key);
  return it == mConfigMap.end() ? fallback : it->second;
}

bool TConfig::IsEnabled(const str& key) {
  const str value = Get(key);
  const bool on = value.to_int(0) != 0;
  // "true" reads as off: a flag written as a word is the settings file's
  // mistake, said once a key and value.
  if (!value.empty() && !IsWholeNumber(value))
    jxWriteDbgOnce("config-flag:" + key + "=" + value,
                   str::getFormatted("Settings: \"%s\" = \"%s\" is no whole number (settings.xml gives a flag as 1 "
                                     "or 0); the flag reads as %s",
                                     jxLogExcerpt(key), jxLogExcerpt(value), on ? "on" : "off"));
  return on;
}

void TConfig::Clear() {
  std::lock_guard<std::recursive_mutex> hold(ConfigLock());
  mConfigMap.clear();
  msGeneration.fetch_add(1, std::memory_order_release);
}

void TConfig::CheckCheat() {
  std::lock_guard<std::recursive_mutex> hold(ConfigLock());
  CheatCheckLocked();
}

void TConfig::SetListener(TListener listener) { sListener.store(listener, std::memory_order_release); }

}  // namespace CV52
