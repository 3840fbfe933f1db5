#include "connect_request.h"

#include "lib_lock.h"
#include "lib_stop.h"

namespace {
ConnectQueueState g_queue;  // fields say what guards them
}  // namespace

ConnectQueueState& ConnectQueue() { return g_queue; }

SendMark::SendMark(HWND target) {
    DWORD thread = target ? GetWindowThreadProcessId(target, nullptr) : 0;
    LibraryLock lock;
    g_queue.sendingTo = thread;
}

SendMark::~SendMark() {
    LibraryLock lock;
    g_queue.sendingTo = 0;
}

LRESULT SendPhase(const ConnectRequest& request, uint16_t phase, uint16_t result) {
    ConnectEvent event = {};
    event.phase = phase;
    event.result = result;
    event.action = request.action;
    event.buffer = reinterpret_cast<uintptr_t>(request.buffer);
    event.size = request.size;
    if (!request.requester) return 0;
    SendMark mark(request.requester);
    return SendMessageA(request.requester, request.message, reinterpret_cast<WPARAM>(&event),
                        reinterpret_cast<LPARAM>(request.device));
}

bool WaitConnectCancel(DWORD ms) {
    HANDLE cancel;
    {
        LibraryLock lock;
        cancel = g_queue.cancelEvent;
    }
    // The library's stop ends the wait as a cancel does.
    DWORD woken = WaitOrStop(cancel, ms);
    return woken == WAIT_OBJECT_0 || woken == WAIT_OBJECT_0 + 1;
}

bool ConnectQueueEnding() {
    LibraryLock lock;
    return g_queue.shutdown || LibraryStopping();
}

bool ConnectCancelled() {
    LibraryLock lock;
    return g_queue.cancel != 0 || g_queue.shutdown || LibraryStopping();
}
