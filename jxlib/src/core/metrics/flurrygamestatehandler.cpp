/*
 * Turns a finished status block into one analytics event. WriteStatusBlock collects the block's
 * values, finds the parameter names stored for its name by AddFlurryEventDescriptor, pairs the two
 * lists by position and hands the pairs to the host's analytics client. The logging setting is
 * read anew for each block and decides what the debug log shows, not what is sent.
 */
#include "core/metrics/flurrygamestatehandler.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/config.h"
#include "base/debug.h"
#include "host/analytics.h"

namespace CV52 {

TFlurryGameStateHandler::TFlurryGameStateHandler(const str& gameId) {
  THostAnalytics::InstallUncaughtExceptionHook();
  THostAnalytics::StartSession(gameId);
}

// Called from this destructor because a virtual call made from a base class's destructor no longer
// reaches this class's WriteStatusBlock.
TFlurryGameStateHandler::~TFlurryGameStateHandler() { WriteDueAndSavePlayTime(); }

void TFlurryGameStateHandler::AddFlurryEventDescriptor(const str& event, const std::vector<str>& parameterNames) {
  mEventDescriptors[event] = parameterNames;
}

bool TFlurryGameStateHandler::IsFlurryLoggingEnabled() const {
  std::string text = TConfig::Get(kLoggingKey).get_utf8();
  if (text.empty()) return false;
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (text == "true") return true;
  if (text == "false") return false;
  // Digits only (with a sign), read without the locale.
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  // The digits are never converted, so a long number cannot overflow: "+007" gives true, while
  // "-5" and "000" give false.
  bool positive = text[0] != '-';
  bool nonZero = false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (text[i] != '0') nonZero = true;
  }
  return positive && nonZero;
}

void TFlurryGameStateHandler::LogUsingNSLog(const str& text) { jxWriteDbgVerbose(text); }

const std::vector<str>* TFlurryGameStateHandler::FindDescriptor(const str& blockName) const {
  const auto exact = mEventDescriptors.find(blockName);
  if (exact != mEventDescriptors.end()) return &exact->second;
  const std::string name = blockName.get_utf8();
  for (const auto& [event, parameters] : mEventDescriptors) {
    const std::string pattern = event.get_utf8();
    const size_t star = pattern.find('*');
    if (star == std::string::npos) continue;
    // For "level*" star is 5, so the first five bytes of both are compared. A shorter name such as
    // "lev" compares unequal, and text after the star has no say.
    if (name.compare(0, star, pattern, 0, star) == 0) return &parameters;
  }
  return nullptr;
}

void TFlurryGameStateHandler::WriteStatusBlock(TStatusBlock& block, TGameData& data) {
  std::vector<str> values;
  block.CollectGameStateValues(data, values);
  const str& name = block.GetName();
  const std::vector<str>* parameters = FindDescriptor(name);
  const bool logging = IsFlurryLoggingEnabled();
  if (!parameters) {
    if (logging)
      LogUsingNSLog(str::getFormatted(
          "[FLURRY] Flurry Event not found: %s\nAttempt to log an unrecognized type of Flurry metric event which is "
          "not defined for this game! (in flurryevents.xml)\nThe given metric event will be ignored, and NOT logged!",
          name));
    return;
  }
  std::map<str, str> dictionary;
  // The shorter list sets the count: three names and two values give two pairs, and the third name
  // is left out.
  const size_t count = parameters->size() < values.size() ? parameters->size() : values.size();
  str text = str::getFormatted("[FLURRY] Logging Event: %s\n", name);
  for (size_t i = 0; i < count; ++i) {
    dictionary[(*parameters)[i]] = values[i];
    text += str::getFormatted("\tParameter: %s\n\t\tValue: %s\n", (*parameters)[i], values[i]);
  }
  if (logging) LogUsingNSLog(text);
  THostAnalytics::LogEvent(name, dictionary);
}

}  // namespace CV52
