#include "host/urlopen.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <utility>

#include "base/debug.h"

extern char** environ;

namespace CV52 {

namespace {

constexpr const char* kHandler = "xdg-open";
// Longer addresses are not ones a game opens.
constexpr int kMaxUrlBytes = 8192;

TUrlLauncher gLauncher;

bool HasPrefixNoCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Starts the handler with the address as its only argument. The child is
// reaped by a thread of its own so that no finished handler lingers.
bool Spawn(const char* program, const char* url) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  char* const argv[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool jxIsOpenableUrl(const str& url) {
  const char* text = url.get_utf8();
  const int bytes = url.bytes();
  if (bytes == 0 || bytes > kMaxUrlBytes) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p <= 0x20 || *p == 0x7F) return false;
  if (HasPrefixNoCase(text, "http://")) return text[7] != 0 && text[7] != '/';
  if (HasPrefixNoCase(text, "https://")) return text[8] != 0 && text[8] != '/';
  if (HasPrefixNoCase(text, "mailto:")) return text[7] != 0;
  return false;
}

bool jxOpenUrl(const str& url) {
  // The address itself is not logged: a query may carry keys.
  if (!jxIsOpenableUrl(url)) {
    jxWriteDbg("Address not opened: only http, https and mailto addresses go to the desktop.");
    return false;
  }
  const bool started = gLauncher ? gLauncher(kHandler, url.get_utf8()) : Spawn(kHandler, url.get_utf8());
  if (!started) jxWriteDbg(str::getFormatted("Address not opened: %s could not be started.", kHandler));
  return started;
}

void jxSetUrlLauncher(TUrlLauncher launcher) { gLauncher = std::move(launcher); }

}  // namespace CV52
