#include "helper_pipe.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "automation_threads.h"
#include "lib_stop.h"
#include "log.h"
#include "win_handles.h"

const char* HelperPipeName() { return "\\\\.\\pipe\\ORVIK_TELVUS_HELPER\\V2.0"; }

bool BuildHelperPipeRecord(uint16_t code, const char* driver, const char* port, HelperPipeRecord* record) {
    if (!driver || !port || !record) return false;
    size_t driverLength = strnlen(driver, sizeof record->driver);
    size_t portLength = strnlen(port, sizeof record->port);
    if (driverLength >= sizeof record->driver || portLength >= sizeof record->port) return false;
    std::memset(record, 0, sizeof *record);
    record->code = code;
    std::memcpy(record->driver, driver, driverLength);
    std::memcpy(record->port, port, portLength);
    return true;
}

namespace {

// One record at a time, so that a record the service has not yet served is never overtaken by
// the next (a pair removed and added again must end added).
std::mutex g_sendOrder;
std::atomic<bool> g_clearDue{false};
constexpr DWORD kBusyLookMs = 250;

DWORD Remaining(ULONGLONG deadline) {
    ULONGLONG now = GetTickCount64();
    return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
}

qz::FileHandle OpenHelperPipe(ULONGLONG deadline) {
    auto open = [] {
        // Write-data only: the service lets everyone write records, not create pipe instances
        // (which GENERIC_WRITE's append right would ask for). Identification only: whoever holds
        // the server end may learn who writes, never act as the writer. Overlapped, so that
        // every call on it can be given up at the deadline.
        return CreateFileA(HelperPipeName(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    };
    // Other writers may take the instance that comes free first: a busy pipe is tried again
    // until the time is spent, looking at the library's stop in between.
    qz::FileHandle pipe(open());
    while (!pipe && GetLastError() == ERROR_PIPE_BUSY) {
        DWORD left = std::min(Remaining(deadline), kBusyLookMs);
        if (left == 0 || LibraryStopping()) break;
        if (!WaitNamedPipeA(HelperPipeName(), left) && GetLastError() != ERROR_SEM_TIMEOUT) break;
        pipe.reset(open());
    }
    return pipe;
}

// Waits for an overlapped call on the pipe until the deadline or the library's end; one still
// running then is cancelled, and waited for until it has let go of its buffer. False with the
// call's error, or ERROR_TIMEOUT.
bool Finish(HANDLE pipe, OVERLAPPED* call, ULONGLONG deadline, DWORD* bytes) {
    if (WaitOrStop(call->hEvent, Remaining(deadline)) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, call);
        GetOverlappedResult(pipe, call, bytes, TRUE);
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    return GetOverlappedResult(pipe, call, bytes, FALSE) != FALSE;
}

// A pair the service never hears of leaves a comment stale: worth a line in the log.
int GiveUp(uint16_t code, const char* driver, const char* port, DWORD error) {
    LogLine(LogServiceWindow(), "  ::: Helper Pipe: record %u (%s, %s) not sent (error %lu) ::: ", code,
            driver ? driver : "", port ? port : "", static_cast<unsigned long>(error));
    return 0;
}

int SendRecordLocked(uint16_t code, const char* driver, const char* port) {
    HelperPipeRecord record;
    if (!BuildHelperPipeRecord(code, driver, port, &record)) return GiveUp(code, driver, port, ERROR_INVALID_PARAMETER);
    ULONGLONG deadline = GetTickCount64() + kHelperPipeRecordMs;
    qz::FileHandle pipe = OpenHelperPipe(deadline);
    if (!pipe) return GiveUp(code, driver, port, GetLastError());
    qz::Handle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!done) return GiveUp(code, driver, port, GetLastError());
    OVERLAPPED call = {};
    call.hEvent = done.get();
    DWORD written = 0;
    if (!WriteFile(pipe.get(), &record, sizeof record, nullptr, &call) && GetLastError() != ERROR_IO_PENDING) {
        return GiveUp(code, driver, port, GetLastError());
    }
    if (!Finish(pipe.get(), &call, deadline, &written)) return GiveUp(code, driver, port, GetLastError());
    if (written != sizeof record) return GiveUp(code, driver, port, ERROR_WRITE_FAULT);
    // The service lets go of the connection once it has served the record; a read (it never
    // answers) ends then. Waiting for that, within the time left, keeps the records in order.
    ResetEvent(done.get());
    call = {};
    call.hEvent = done.get();
    char none = 0;
    DWORD got = 0;
    if (ReadFile(pipe.get(), &none, 1, nullptr, &call) || GetLastError() == ERROR_IO_PENDING) {
        Finish(pipe.get(), &call, deadline, &got);
    }
    return 1;
}

void SendDueClearLocked() {
    if (g_clearDue.exchange(false)) SendRecordLocked(kHelperPipeRemoveAll, "Dummy", "Dummy");
}

void SendDueClear() {
    std::lock_guard<std::mutex> order(g_sendOrder);
    SendDueClearLocked();
}

DWORD WINAPI SendDueClearThread(void*) {
    SendDueClear();
    AutomationThreadLeaving();
    return 0;
}

// The thread's waits end at the library's stop event: there is nothing more to tell it.
void StopClearThread(void*) {}

}  // namespace

int HelperPipeSend(uint16_t code, const char* driver, const char* port) {
    std::lock_guard<std::mutex> order(g_sendOrder);
    SendDueClearLocked();
    return SendRecordLocked(code, driver, port);
}

void MarkHelperClearDue() { g_clearDue = true; }

void SendDueHelperClearInBackground() {
    if (!g_clearDue) return;
    // Counted with the automation threads, so that the library's end waits for it too.
    HANDLE thread = StartAutomationThread(SendDueClearThread, nullptr, StopClearThread);
    if (thread) {
        ResumeThread(thread);
        CloseHandle(thread);
    } else {
        SendDueClear();
    }
}
