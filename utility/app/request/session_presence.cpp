#include "session_presence.h"

#include <wtsapi32.h>

// The console and the remote connection are followed apart, so that a remote connect that
// Windows reports before the console's disconnect still leaves the session attached.
void SessionPresence::Apply(WPARAM event) {
    switch (event) {
        case WTS_CONSOLE_CONNECT: console_ = true; break;
        case WTS_CONSOLE_DISCONNECT: console_ = false; break;
        case WTS_REMOTE_CONNECT: remote_ = true; break;
        case WTS_REMOTE_DISCONNECT: remote_ = false; break;
        case WTS_SESSION_LOCK: locked_ = true; break;
        case WTS_SESSION_UNLOCK: locked_ = false; break;
        default: break;
    }
}
