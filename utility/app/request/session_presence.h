// Whether this program's Windows session is active (attached to the console or to a remote
// connection, and unlocked), followed through the session-change events in whatever order
// Windows sends them: a console user who comes back through a remote connection sees console
// disconnect, remote connect and unlock; a switch of users lock, console disconnect, console
// connect and unlock; each road may skip the lock or the unlock.
#pragma once

#include <windows.h>

class SessionPresence {
public:
    // Starts attached where the program runs (a remote session or the console) and unlocked.
    explicit SessionPresence(bool remote = false) : console_(!remote), remote_(remote) {}
    // One WM_WTSSESSION_CHANGE event; others (log-on, log-off, remote control) change nothing.
    void Apply(WPARAM event);
    bool Active() const { return (console_ || remote_) && !locked_; }

private:
    bool console_;        // attached to the console
    bool remote_;         // attached to a remote connection
    bool locked_ = false;
};
