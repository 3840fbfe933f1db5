// What a failed install takes back before it ends, so that it leaves the PC as it found it.
#pragma once

#include "setup_context.h"

// For each checked application that was not installed before the run: the port monitor it
// added (with its ports), the services, helper
// programs and drivers this run installed, in the reverse of their order (their use counts
// with them), its firewall rules, shortcuts, files, the registry keys, shared-use key and
// Uninstall entry it recorded, the folders it made (each only when recorded), and its working
// list; and the RunOnce values the run wrote. An application installed before keeps what it
// has: its records still describe it. A port monitor that was there before and that the run
// took down without adding it again goes back, with its ports.
void UndoInstall(HWND page, SetupContext* context);
