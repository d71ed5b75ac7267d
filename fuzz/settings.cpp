// "settings.xml" is the content's configuration: every element under its
// root becomes a setting, and the engine then reads them as switches, byte
// counts, key texts and names. Whatever the document holds, applying it and
// every such reading must stay defined, and what was applied must read back
// as the document said.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "core/assembly.h"
#include "core/config.h"
#include "core/encrypt.h"
#include "core/net/simplehttp.h"
#include "core/usagereport.h"
#include "core/xml.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TConfig::Clear();
  TXmlDocument doc;
  if (!doc.LoadBytes(reinterpret_cast<const char*>(data), size, str("settings.xml"))) return 0;
  jxApplySettings(doc);

  // The last element of each name holds; an element without text is empty.
  std::map<std::string, std::string> expected;
  if (const TiXmlElement* root = doc.FirstChildElement())
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
      const char* text = e->GetText();
      expected[e->Value()] = text ? text : "";
    }
  for (const auto& [key, value] : expected) {
    // The cheat switch is worked out from other keys whenever they change.
    if (key == TConfig::kCheatMode) continue;
    if (!(TConfig::Get(str(key.c_str())) == str(value.c_str()))) __builtin_trap();
    TConfig::IsEnabled(str(key.c_str()));
  }

  // The readers of the engine's own keys.
  for (const char* key : {TConfig::kCheatMode, TConfig::kGlimmerly, TConfig::kPostMetrics, TConfig::kVerboseDebug,
                          TConfig::kKeepOGGUncompressed, TConfig::kSoftwareTextureCulling, TConfig::kFixDrawSprite,
                          TConfig::kUseIPadLayout, TConfig::kAllowRetinaAndNonRetina})
    TConfig::IsEnabled(str(key));
  const int64_t answerCap = TSimpleHttp::GetMaxAnswerBytes();
  if (answerCap < 1 || answerCap > INT32_MAX) __builtin_trap();
  IsPostMetricsEnabled(false);

  // The store key: a text of any length or alphabet keys the cipher or is
  // refused; a keyed cipher gives back what it was given.
  TEncrypt cipher;
  if (cipher.IsKeyed()) {
    const char plain[] = "settings fuzz round trip";
    char sealed[128] = {};
    char opened[128] = {};
    // Each call answers 0 when it wrote its result, else the size it needs.
    if (cipher.EncryptBinary(plain, sizeof plain, sealed, sizeof sealed, false) != 0) __builtin_trap();
    const int32_t n = cipher.GetLastSize();
    if (n <= 0 || n > static_cast<int32_t>(sizeof sealed)) __builtin_trap();
    if (cipher.DecryptBinary(sealed, static_cast<unsigned>(n), opened, sizeof opened, false) != 0) __builtin_trap();
    if (cipher.GetLastSize() != static_cast<int32_t>(sizeof plain) || std::memcmp(plain, opened, sizeof plain) != 0)
      __builtin_trap();
  }
  return 0;
}
