// What a failed install takes back before it ends, so that it leaves the PC as it found it.
#pragma once

#include "setup_context.h"

// For each checked application that was not installed before the run: the port monitor it
// added (with its ports), the services, helper programs and drivers this run installed, in the
// reverse of their order (their use counts with them), its firewall rules, shortcuts, files,
// the registry keys, shared-use key and Uninstall entry it recorded, the folders it made (each
// only when recorded), and its working list; and the RunOnce values the run wrote. For one
// installed before, whose records still describe it: the services and helper programs this run
// installed go, the files the run wrote over come back, the files it added go, and the services
// and programs the run removed before its copy are installed again (its drivers stay). A port
// monitor that was there before and that the run took down without adding it again goes back,
// with its ports.
void UndoInstall(HWND page, SetupContext* context);
