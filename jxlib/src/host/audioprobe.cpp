#include "host/audioprobe.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace CV52 {

namespace {

// ALSA's error handler type: where its library writes its messages.
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

using TAlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using TSetAlsaErrorHandler = int (*)(TAlsaErrorHandler);

}  // namespace

void jxQuietAudioProbing() {
  static std::once_flag sOnce;
  std::call_once(sOnce, [] {
    if (std::getenv("ALSOFT_LOGLEVEL")) return;
    // OpenAL Soft reads its log level when it is first used.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL Soft loads ALSA by name; this handle keeps the same library
    // loaded for the life of the process, so the handler set here is the one
    // its probing meets. Without ALSA there is nothing to quieten.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<TSetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(&DropAlsaMessage);
  });
}

}  // namespace CV52
