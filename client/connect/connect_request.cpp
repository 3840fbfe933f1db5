#include "connect_request.h"

#include "client_send.h"
#include "lib_lock.h"
#include "lib_stop.h"

ConnectQueueState g_connectQueue;

SendMark::SendMark(HWND target) {
    DWORD thread = target ? GetWindowThreadProcessId(target, nullptr) : 0;
    LibraryLock lock;
    g_connectQueue.sendingTo = thread;
}

SendMark::~SendMark() {
    LibraryLock lock;
    g_connectQueue.sendingTo = 0;
}

bool CurrentWorkerLocked() { return g_connectQueue.workerThread == GetCurrentThreadId(); }

LRESULT SendPhase(const ConnectRequest& request, uint16_t phase, uint16_t result) {
    ConnectEvent event = {};
    event.phase = phase;
    event.result = result;
    event.action = request.action;
    event.buffer = reinterpret_cast<uintptr_t>(request.buffer);
    event.size = request.size;
    if (!request.requester) return 0;
    {
        LibraryLock lock;
        if (!CurrentWorkerLocked()) return 0;
    }
    SendMark mark(request.requester);
    return SendToClient(request.requester, request.message, reinterpret_cast<WPARAM>(&event),
                        reinterpret_cast<LPARAM>(request.device));
}

bool WaitConnectCancel(DWORD ms) {
    HANDLE cancel;
    {
        LibraryLock lock;
        if (!CurrentWorkerLocked()) return true;
        cancel = g_connectQueue.cancelEvent;
    }
    // The library's stop ends the wait as a cancel does.
    DWORD woken = WaitOrStop(cancel, ms);
    return woken == WAIT_OBJECT_0 || woken == WAIT_OBJECT_0 + 1;
}

bool ConnectQueueEnding() {
    LibraryLock lock;
    return g_connectQueue.shutdown || LibraryStopping() || !CurrentWorkerLocked();
}

bool ConnectCancelled() {
    LibraryLock lock;
    return g_connectQueue.cancel != 0 || g_connectQueue.shutdown || LibraryStopping() || !CurrentWorkerLocked();
}
