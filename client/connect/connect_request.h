// A queued connect or disconnect: its record and constants, the queue's state, and what the
// request the worker runs asks of the queue while it runs (its phases sent to the requester,
// the cancel, the end of the service).
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>

#include "pnxscapi.h"

struct DeviceEntry;

// Request messages.
constexpr uint16_t kRequestConnect = 0x806E;       // PNXN_CONNECT
constexpr uint16_t kRequestDisconnect = 0x806F;    // PNXN_DISCONNECT
constexpr uint16_t kRequestNasConnect = 0x8078;    // PNXN_NAS_CONNECT
constexpr uint16_t kRequestNasRemove = 0x8079;     // PNXN_NAS_REMOVE

// Wait modes of a connect.
constexpr uint16_t kWaitNone = 0;
constexpr uint16_t kWaitConnection = 1;
constexpr uint16_t kWaitCompleteInstall = 2;

// Actions.
constexpr uint16_t kActionButton = 1;
constexpr uint16_t kActionApplication = 2;
constexpr uint16_t kActionAutoPrinter = 3;
constexpr uint16_t kActionAutoConnect = 4;
constexpr uint16_t kActionKeepAlive = 5;
constexpr uint16_t kActionNewDevice = 6;

// Phases and the steps of the worker.
constexpr uint16_t kPhaseStart = 1;
constexpr uint16_t kPhasePermit = 2;
constexpr uint16_t kPhaseResult = 3;
constexpr uint16_t kPhaseEnd = 4;

// One queued connect or disconnect. The request holds its device entry (HoldDeviceEntryLocked)
// from queuing until it leaves the queue.
struct ConnectRequest {
    HWND requester;
    DeviceEntry* device;
    uint16_t message;
    uint16_t wait;
    uint16_t action;
    void* buffer;
    uint32_t size;
};

// The queue's state. One per process, like the service window.
struct ConnectQueueState {
    HWND service = nullptr;          // library lock: last service handle given; the log window
    HWND list = nullptr;             // GUI thread: the queue list
    uint16_t step = 0;               // library lock
    bool stepGiven = false;          // library lock: PnxConnectStart chose the next step
    uint16_t cancel = 0;             // library lock
    bool shutdown = false;           // library lock: the service is going; run no more phases
    HANDLE cancelEvent = nullptr;    // library lock; only while a worker runs
    HANDLE runEvent = nullptr;       // library lock; only while a worker runs
    bool workerRunning = false;      // library lock
    DWORD workerThread = 0;          // library lock: the worker of this registration; another
                                     // that still runs belongs to an ended one and touches
                                     // nothing of the queue, nor sends anything
    DWORD sendingTo = 0;             // library lock: thread of the window the worker sends a phase to
    HANDLE worker = nullptr;         // GUI thread: the worker's thread handle
    std::deque<ConnectRequest*> requests;  // library lock; the front one runs
};

extern ConnectQueueState g_connectQueue;  // fields say what guards them

// Tells the library's end, while the worker sends to a window, which thread it waits for: a
// handler there that ends the library cannot wait for the worker. Held around each send.
class SendMark {
public:
    explicit SendMark(HWND target);
    ~SendMark();
    SendMark(const SendMark&) = delete;
    SendMark& operator=(const SendMark&) = delete;
};

// True on the worker of the live registration (library lock held).
bool CurrentWorkerLocked();

// Sends the request's message with a ConnectEvent of that phase to its requester; the answer.
// Nothing (0) from a worker whose registration ended: its client has gone.
LRESULT SendPhase(const ConnectRequest& request, uint16_t phase, uint16_t result);

// Waits up to `ms` on the request's cancel event; true when it was set.
bool WaitConnectCancel(DWORD ms);
// True when PnxConnectCancel was called for the running request.
bool ConnectCancelled();
// True when the service or the library is ending: a request then ends without further phases.
bool ConnectQueueEnding();
