// The automation and watcher threads (printer, process and address watchers, Auto Application,
// Auto Printer, the helper pipe's clear record): each is started here and counted, holds a
// reference to the library while it runs (a FreeLibrary meanwhile unloads the library only
// once the thread has left its code), and comes with a stop that the library's end calls. The
// watchers', Auto Application's and the helper pipe's waits end at the library's stop event
// too (lib_stop.h); an Auto Printer's waits are full with its printers' notices and hear its
// stop through its control event.
#pragma once

#include <windows.h>

// Tells a thread to end: sets its flags and events. Runs under the library lock, so it neither
// waits nor takes another lock.
using AutomationThreadStop = void (*)(void* context);

// Starts main(context) suspended: the caller resumes it once its record is complete. `stop`
// with `context` tells the thread to end. `ownsContext`: the thread frees its context itself
// and holds what it uses, so that the library's end may let it go (EndOwningAutomationThreads).
// The handle is the caller's to close; null when the thread cannot be made.
HANDLE StartAutomationThread(LPTHREAD_START_ROUTINE main, void* context, AutomationThreadStop stop,
                             bool ownsContext = false);

// Waits up to `ms` for a thread started here to end (serving sent messages meanwhile). One that
// has not ended by then is let go: no stop reaches its context any more and the library's end
// no longer waits for it, so its context must be its own (it frees it as it leaves). True when
// it has ended. No lock may be held.
bool EndAutomationThread(HANDLE thread, DWORD ms);

// A thread's last word before it frees its context: no stop reaches the context afterwards.
void AutomationThreadLeaving();

// Tells every automation and watcher thread to end and waits up to `ms` for those that own
// their context; any of them still running then (one held inside a spooler call) is let go and
// ends later on its own, keeping the library loaded until it has. True when none was let go.
// No lock may be held.
bool EndOwningAutomationThreads(DWORD ms);

// Tells every automation and watcher thread to end and waits up to `ms` (INFINITE: until they
// have), serving sent messages meanwhile; a thread started during the wait is told too. True
// when none runs any more. No lock may be held.
bool WaitAutomationThreads(DWORD ms);
