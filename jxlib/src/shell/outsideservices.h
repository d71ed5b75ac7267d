// The outside services the application shell starts: the crash reporter's
// configuration in core/net/hockeyapp.h, the install tracker's in
// core/net/hasoffers.h (the game's launch reporting calls it too). The
// clients themselves are the host's local recorders
// (host/servicerecorders.h): nothing leaves the machine. The social-network
// hooks are in core/net/notifications.h.
#pragma once

#include "core/net/hasoffers.h"
#include "core/net/hockeyapp.h"
#include "base/str.h"
