#include "automation_threads.h"

#include <algorithm>
#include <new>
#include <vector>

#include "lib_lock.h"
#include "library_thread.h"
#include "lib_stop.h"

namespace {

constexpr DWORD kLookAgainMs = 50;

struct Launch {
    LPTHREAD_START_ROUTINE main;
    void* context;
};

struct Running {
    DWORD id;
    AutomationThreadStop stop;  // null once the thread has let go of its context
    void* context;
    bool ownsContext;
};

std::vector<Running> g_running;  // library lock

// The thread's frame: once the thread's own code has returned it is no longer counted (its
// reference to the library goes as it leaves, see StartLibraryThread).
DWORD WINAPI AutomationThreadMain(void* param) {
    Launch launch = *static_cast<Launch*>(param);
    delete static_cast<Launch*>(param);
    DWORD rc = launch.main(launch.context);
    {
        LibraryLock lock;
        DWORD self = GetCurrentThreadId();
        for (size_t i = 0; i < g_running.size(); ++i) {
            if (g_running[i].id != self) continue;
            g_running.erase(g_running.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return rc;
}

}  // namespace

HANDLE StartAutomationThread(LPTHREAD_START_ROUTINE main, void* context, AutomationThreadStop stop, bool ownsContext) {
    auto* launch = new (std::nothrow) Launch{main, context};
    if (!launch) return nullptr;
    LibraryLock lock;
    DWORD id = 0;
    HANDLE thread = StartLibraryThread(AutomationThreadMain, launch, kLibraryThreadStack, CREATE_SUSPENDED, &id);
    if (!thread) {
        delete launch;
        return nullptr;
    }
    g_running.push_back({id, stop, context, ownsContext});
    return thread;
}

bool EndAutomationThread(HANDLE thread, DWORD ms) {
    if (JoinLibraryThread(thread, ms)) return true;
    DWORD id = GetThreadId(thread);
    LibraryLock lock;
    for (size_t i = 0; i < g_running.size(); ++i) {
        if (g_running[i].id != id) continue;
        g_running.erase(g_running.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    return false;
}

void AutomationThreadLeaving() {
    LibraryLock lock;
    DWORD self = GetCurrentThreadId();
    for (Running& r : g_running) {
        if (r.id == self) r.stop = nullptr;
    }
}

namespace {

// Tells every thread to end and waits up to `ms` until none of those `counted` counts runs.
bool TellAndWait(DWORD ms, bool (*counted)(const Running&)) {
    ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        {
            LibraryLock lock;
            if (std::none_of(g_running.begin(), g_running.end(), counted)) return true;
            // Told again on every round: a thread started meanwhile hears it too.
            for (const Running& r : g_running) {
                if (r.stop) r.stop(r.context);
            }
        }
        ULONGLONG now = GetTickCount64();
        if (ms != INFINITE && now >= deadline) return false;
        ServeSentMessages(ms == INFINITE ? kLookAgainMs : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, kLookAgainMs)));
    }
}

}  // namespace

bool EndOwningAutomationThreads(DWORD ms) {
    if (TellAndWait(ms, [](const Running& r) { return r.ownsContext; })) return true;
    LibraryLock lock;
    std::erase_if(g_running, [](const Running& r) { return r.ownsContext; });
    return false;
}

bool WaitAutomationThreads(DWORD ms) {
    return TellAndWait(ms, [](const Running&) { return true; });
}
