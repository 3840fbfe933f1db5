// The connect queue (service window list 1003) and its worker thread. The requests themselves
// live in the queue state, guarded by the library lock; the list only shows them, and only the
// service window's thread touches it. The worker never sends to a window while it holds the
// lock.
#pragma once

#include <windows.h>

#include <cstdint>

#include "connect_request.h"
#include "pnxscapi.h"

struct DeviceEntry;

// Posted to the service window whenever the requests changed: it shows them in its list.
constexpr UINT PNXM_QUEUE_ROWS = 0x8198;

// Gives the queue list its queue state; false when it cannot be made.
bool AttachConnectQueueState(HWND queueList);
// Forgets the list (service window destruction); a running worker stops before its next phase.
void DetachConnectQueueState(HWND queueList);

// Starts the worker when none runs (PNXM_QUEUE_START).
void StartConnectQueueWorker(HWND service);

// The end notice of a worker (PNXM_QUEUE_END): waits for the worker that let go, starts a new
// one for requests queued meanwhile; true when no worker runs, so that the queue is done.
bool ConnectQueueEnded(HWND service);

// Waits until the worker thread, if any, has ended (after ReleaseConnectQueueWorker(true) or
// the library's stop), serving what it sends to this thread's windows. No lock may be held.
// Called from inside a phase handler (the worker waits for this very thread to return), it
// cannot wait: it leaves the worker, which runs no further phase, and returns false. A worker
// held elsewhere is waited for 35 s at most, then left to end on its own (logged; false), and
// later joins of that same worker return false at once.
bool JoinConnectQueueWorker();
// True while a worker has the queue; the wait for that to end, false when it did not in `ms`.
bool ConnectWorkerRuns();
bool WaitConnectWorkerLetGo(DWORD ms);

// Shows the requests in the queue list (PNXM_QUEUE_ROWS). Service window thread.
void ShowConnectQueueRows();

// Releases a worker held by PnxConnectStop: with `shutdown` it runs no further phase.
void ReleaseConnectQueueWorker(bool shutdown);

// Drops the waiting requests of a device whose row is deleted; the running one sees the
// mark when it next looks.
void DropQueuedRequestsLocked(DeviceEntry* device);

// Kinds of request the queue holds for a device.
enum class QueuedKind {
    Connect,
    Disconnect,
    Any,
};

// True when the connect queue holds a request of `kind` for the device.
bool IsDeviceQueued(const DeviceEntry* device, QueuedKind kind);
// True when a queued request has that device and message. Library lock taken inside.
bool IsRequestQueued(const DeviceEntry* device, uint16_t message);

// Asks the bus driver for the COM port it gave a serial device that this PC uses and, when it
// has one, stores it in the device's record. Returns the number, 0 when there is none. No lock
// may be held (driver call).
uint8_t RefreshDeviceComPort(DeviceEntry* device);

// Text of an action or wait mode as the log prints it.
const char* ActionText(uint16_t action, char* fallback, size_t capacity);
const char* WaitText(uint16_t wait, char* fallback, size_t capacity);

// Queues a storage connect or remove of a storage entry (PnxNasConnectDrive, PnxNasSafeRemove).
int QueueStorageRequest(HWND service, HWND requester, DeviceEntry* entry, uint16_t message);

// The bodies of the queue exports. Connects and disconnects go to the end of the queue, or to
// a position (negative counts as the front, which a running request keeps); 1 also when the
// same request is queued already.
int QueueConnect(HWND service, HWND requester, HPnxDv device, uint16_t wait, uint16_t action, void* buffer,
                 uint32_t size);
int QueueConnectAt(HWND service, HWND requester, HPnxDv device, uint16_t wait, uint16_t action, int position);
int QueueDisconnect(HWND service, HWND requester, HPnxDv device, uint16_t action);
int QueueDisconnectAt(HWND service, HWND requester, HPnxDv device, uint16_t action, int position);
// The answer to a Permit phase; holding the queue before its next step; cancelling it.
int QueueStepAnswer(HWND service, uint16_t step);
int QueueHold(HWND service);
int QueueCancel(HWND service);
// Queued request `index` (PnxEnumConnect).
int QueueEnumRequest(HWND service, int index, ConnectEnumItem* out);
// Sets or clears the pending automatic connect of a device (type: the action it is for).
int ChangeAutoConnect(HWND service, HPnxDv device, uint16_t type, bool set);
