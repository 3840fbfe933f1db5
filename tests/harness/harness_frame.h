// The harness's own part: notifications the client window receives, and quitting.
#pragma once

#include <windows.h>

#include "harness_commands.h"
#include "pnxscapi.h"

namespace harness {

// Prints one PNXN_ message as a "notify" line and gives the window's answer.
LRESULT ReportNotification(Context& ctx, UINT message, WPARAM wParam, LPARAM lParam);

// The server's status word as PnxGetServerInfo gives it now; -1 when the call fails
// (harness_servers.cpp).
int ServerStatusNow(Context& ctx, HPnxSv server);

// Runs what the "phasehook" command asked for inside a connect event (harness_connect.cpp).
void RunPhaseHook(const ConnectEvent* event);
// Runs the teardown asked by "messagehook" inside the message of that name, once.
void RunMessageHook(const char* name);
// Ends the harness: destroys the client window, which ends the message loop.
void RequestQuit(Context& ctx);

}  // namespace harness
