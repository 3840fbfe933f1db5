#include "pipe_server.h"

#include <cstring>

#include "helper_context.h"
#include "helper_log.h"
#include "helper_messages.h"
#include "pair_table.h"
#include "pipe_security.h"
#include "printer_comments.h"

namespace {

constexpr DWORD kRecordSize = sizeof(HelperPipeRecord);

enum class Outcome { Continue, End };

// One instance of the pipe and the call under way on it. Every call is overlapped, so that a
// client that sends slowly or nothing holds only its own instance, and only until its deadline.
struct PipeInstance {
    enum class State {
        Listen,      // a connect is to be started
        Connecting,  // the connect is under way
        Client,      // a client is connected: a read of the rest of its record is to be started
        Reading,     // the read is under way
    };
    HANDLE pipe = INVALID_HANDLE_VALUE;  // owned by the context
    qz::Handle event;                    // manual reset; set when the call under way is done
    OVERLAPPED overlapped = {};
    State state = State::Listen;
    ULONGLONG connectedAt = 0;
    ULONGLONG deadline = 0;  // when the connected client is dropped
    DWORD received = 0;
    uint8_t record[kRecordSize] = {};
};

DWORD LastErrorOr(DWORD fallback) {
    DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

qz::FileHandle CreateInstance(const std::string& name, bool first) {
    DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | WRITE_DAC | WRITE_OWNER;
    if (first) openMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    return qz::FileHandle(CreateNamedPipeA(name.c_str(), openMode,
                                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                           kPipeInstances, kPipeBufferSize, kPipeBufferSize, kPipeTimeoutMs, nullptr));
}

DWORD InstanceCount(HANDLE pipe) {
    DWORD count = 0;
    return GetNamedPipeHandleState(pipe, nullptr, &count, nullptr, nullptr, nullptr, 0) ? count : 0;
}

void Arm(PipeInstance& instance) {
    ResetEvent(instance.event.get());
    instance.overlapped = {};
    instance.overlapped.hEvent = instance.event.get();
}

// Waits until a call under way has ended (the buffer and the OVERLAPPED are free again).
void CancelCall(PipeInstance& instance) {
    if (instance.state != PipeInstance::State::Connecting && instance.state != PipeInstance::State::Reading) return;
    CancelIo(instance.pipe);
    DWORD got = 0;
    GetOverlappedResult(instance.pipe, &instance.overlapped, &got, TRUE);
}

void DropClient(PipeInstance& instance) {
    DisconnectNamedPipe(instance.pipe);
    instance.state = PipeInstance::State::Listen;
    instance.received = 0;
}

void BeginClient(PipeInstance& instance) {
    instance.state = PipeInstance::State::Client;
    instance.received = 0;
    instance.connectedAt = GetTickCount64();
    instance.deadline = instance.connectedAt + kPipeTimeoutMs;
}

// A record changes the table or it changes nothing; only a change wakes the watcher, which does
// the printers' part, so that no record keeps this thread or the spooler busy.
void AddPair(HelperContext& context, const char* driver, const char* port) {
    int row = 0;
    if (FindPairRow(context.list, driver, port, &row)) return;
    if (PairRowCount(context.list) >= kMaxPairRows) {
        // Once until the table has room again, and not again within kTableFullLogGapMs: a flood,
        // or pairs that go and come at the cap, must not flood the log as well.
        ULONGLONG now = GetTickCount64();
        if (!context.tableFullLogged &&
            (!context.tableFullLoggedAt || now - context.tableFullLoggedAt >= kTableFullLogGapMs)) {
            context.tableFullLoggedAt = now;
            HelperLog("The pair table is full (%d pairs): the pair \"%s\" on \"%s\" is refused, and so are "
                      "further new pairs until one goes.",
                      kMaxPairRows, driver, port);
            context.tableFullLogged = true;
        }
        return;
    }
    if (AddPairRow(context.list, 0, driver, port) >= 0) SetEvent(context.watchEvent.get());
}

void ServeRecord(HelperContext& context, const uint8_t* bytes) {
    std::optional<PipeRequest> request = ParsePipeRecord(bytes, kRecordSize);
    if (request) HandlePipeRecord(context, *request);
}

// A client whose time is up: what it has delivered is read and, when it is a whole record, served
// (the server may have been busy while the client wrote); then the client is dropped.
void SettleClient(HelperContext& context, PipeInstance& instance) {
    using State = PipeInstance::State;
    DWORD got = 0;
    if (instance.state == State::Reading) {
        CancelIo(instance.pipe);
        if (GetOverlappedResult(instance.pipe, &instance.overlapped, &got, TRUE)) instance.received += got;
    }
    while (instance.received < kRecordSize) {
        DWORD available = 0;
        if (!PeekNamedPipe(instance.pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
        Arm(instance);
        if (!ReadFile(instance.pipe, instance.record + instance.received, kRecordSize - instance.received, nullptr,
                      &instance.overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING) break;
            CancelIo(instance.pipe);
        }
        got = 0;
        if (!GetOverlappedResult(instance.pipe, &instance.overlapped, &got, TRUE) || got == 0) break;
        instance.received += got;
    }
    if (instance.received == kRecordSize) ServeRecord(context, instance.record);
    DropClient(instance);
}

// Takes one instance as far as it goes without waiting: connects, reads, serves a whole record,
// drops the client and listens again.
Outcome Advance(HelperContext& context, PipeInstance& instance) {
    using State = PipeInstance::State;
    for (;;) {
        DWORD got = 0;
        switch (instance.state) {
        case State::Listen: {
            Arm(instance);
            if (ConnectNamedPipe(instance.pipe, &instance.overlapped)) {
                BeginClient(instance);
                break;
            }
            DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING) {
                instance.state = State::Connecting;
                return Outcome::Continue;
            }
            if (error == ERROR_PIPE_CONNECTED) {
                BeginClient(instance);
            } else if (error == ERROR_NO_DATA) {
                DisconnectNamedPipe(instance.pipe);  // a client came and went before the call
            } else {
                return Outcome::End;
            }
            break;
        }
        case State::Connecting:
            if (GetOverlappedResult(instance.pipe, &instance.overlapped, &got, FALSE)) {
                BeginClient(instance);
            } else if (GetLastError() == ERROR_IO_INCOMPLETE) {
                return Outcome::Continue;
            } else {
                DropClient(instance);
            }
            break;
        case State::Client:
            // The deadline also bounds a client that sends empty writes without end.
            if (GetTickCount64() >= instance.deadline) {
                SettleClient(context, instance);
                SetEvent(instance.event.get());
                return Outcome::Continue;
            }
            Arm(instance);
            if (ReadFile(instance.pipe, instance.record + instance.received, kRecordSize - instance.received, nullptr,
                         &instance.overlapped) ||
                GetLastError() == ERROR_IO_PENDING) {
                instance.state = State::Reading;
            } else {
                DropClient(instance);  // the client went before a whole record
            }
            break;
        case State::Reading:
            if (!GetOverlappedResult(instance.pipe, &instance.overlapped, &got, FALSE)) {
                if (GetLastError() == ERROR_IO_INCOMPLETE) return Outcome::Continue;
                DropClient(instance);
                break;
            }
            instance.received += got;
            if (instance.received < kRecordSize) {
                instance.state = State::Client;
                break;
            }
            // Only the first record counts; whatever follows goes with the disconnect. One record
            // per instance and pass: the set event brings this instance round again after the
            // others.
            ServeRecord(context, instance.record);
            DropClient(instance);
            SetEvent(instance.event.get());
            return Outcome::Continue;
        }
    }
}

bool Occupied(const PipeInstance& instance) {
    return instance.state == PipeInstance::State::Client || instance.state == PipeInstance::State::Reading;
}

// With every instance taken, the client that has waited longest without a whole record makes
// room once it has had kBusyPipeGraceMs: however many clients hold on and say nothing, an
// instance comes free for the next writer several times a second. Null while any instance is
// free or no client has had its grace; `wait` then says how long until one has.
PipeInstance* ClientToMakeRoom(std::vector<PipeInstance>& instances, ULONGLONG now, DWORD* wait) {
    PipeInstance* oldest = nullptr;
    for (PipeInstance& instance : instances) {
        if (!Occupied(instance)) return nullptr;
        if (!oldest || instance.connectedAt < oldest->connectedAt) oldest = &instance;
    }
    if (!oldest) return nullptr;
    ULONGLONG due = oldest->connectedAt + kBusyPipeGraceMs;
    if (now >= due) return oldest;
    if (wait) *wait = static_cast<DWORD>(due - now);
    return nullptr;
}

// How long the server may sleep: until the nearest client deadline, or until a client must make
// room.
DWORD NextWait(std::vector<PipeInstance>& instances) {
    ULONGLONG now = GetTickCount64();
    DWORD wait = INFINITE;
    for (const PipeInstance& instance : instances) {
        if (!Occupied(instance)) continue;
        DWORD left = instance.deadline > now ? static_cast<DWORD>(instance.deadline - now) : 0;
        if (left < wait) wait = left;
    }
    DWORD roomWait = INFINITE;
    if (ClientToMakeRoom(instances, now, &roomWait)) return 0;
    return roomWait < wait ? roomWait : wait;
}

void SettleLateClients(HelperContext& context, std::vector<PipeInstance>& instances) {
    ULONGLONG now = GetTickCount64();
    for (PipeInstance& instance : instances) {
        if (Occupied(instance) && now >= instance.deadline) SettleClient(context, instance);
    }
    if (PipeInstance* oldest = ClientToMakeRoom(instances, now, nullptr)) SettleClient(context, *oldest);
}

void Serve(HelperContext& context, std::vector<PipeInstance>& instances) {
    // The stop event first: a stop is seen however busy the instances are.
    std::vector<HANDLE> events{context.stopEvent.get()};
    for (PipeInstance& instance : instances) {
        if (Advance(context, instance) == Outcome::End) return;
        events.push_back(instance.event.get());
    }
    for (;;) {
        DWORD wait = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, NextWait(instances));
        if (wait == WAIT_FAILED || wait == WAIT_OBJECT_0) return;
        SettleLateClients(context, instances);
        // Every instance is looked at after each wake, so that a busy one cannot starve the rest.
        for (PipeInstance& instance : instances) {
            if (Advance(context, instance) == Outcome::End) return;
        }
    }
}

}  // namespace

std::string ServicePipeName() { return std::string("\\\\.\\pipe\\") + kHelperPipeHost + "\\" + kHelperPipeVersion; }

DWORD CreateHelperPipes(const std::string& name, std::vector<qz::FileHandle>* instances) {
    instances->clear();
    PSID everyone = CreateEveryoneSid();
    if (!everyone) return LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
    DWORD error = ERROR_SUCCESS;
    for (DWORD made = 0; made < kPipeInstances && error == ERROR_SUCCESS; ++made) {
        qz::FileHandle pipe = CreateInstance(name, made == 0);
        if (!pipe) {
            error = LastErrorOr(ERROR_PIPE_BUSY);
        } else if (InstanceCount(pipe.get()) != made + 1) {
            error = ERROR_ALREADY_EXISTS;
        } else if (!GrantEveryonePipeAccess(everyone, pipe.get())) {
            error = LastErrorOr(ERROR_ACCESS_DENIED);
        } else {
            instances->push_back(std::move(pipe));
        }
    }
    FreeSid(everyone);
    if (error != ERROR_SUCCESS) instances->clear();
    return error;
}

void HandlePipeRecord(HelperContext& context, const PipeRequest& request) {
    const char* driver = request.driver.c_str();
    const char* port = request.port.c_str();
    int row = 0;
    switch (request.code) {
    case kHelperPipeAddPair:
        AddPair(context, driver, port);
        break;
    case kHelperPipeRemovePair:
        if (FindPairRow(context.list, driver, port, &row)) {
            DeletePairRow(context.list, row);
            context.tableFullLogged = false;
            SetEvent(context.watchEvent.get());
        }
        break;
    case kHelperPipeRemoveAll:
        if (PairRowCount(context.list) > 0) {
            DeleteAllPairRows(context.list);
            context.tableFullLogged = false;
            SetEvent(context.watchEvent.get());
        }
        break;
    default:
        // Code 4 (a registry write into HKEY_LOCAL_MACHINE on anyone's behalf) is not served, nor
        // is a stop from a client: the service stops through its stop event only.
        break;
    }
}

DWORD WINAPI PipeServerThread(void* param) {
    auto& context = *static_cast<HelperContext*>(param);
    std::vector<PipeInstance> instances(context.pipes.size());
    bool ready = !instances.empty();
    for (size_t i = 0; i < instances.size(); ++i) {
        instances[i].pipe = context.pipes[i].get();
        instances[i].event.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        ready = ready && instances[i].event;
    }
    if (ready && context.stopEvent) Serve(context, instances);
    for (PipeInstance& instance : instances) {
        CancelCall(instance);
        DisconnectNamedPipe(instance.pipe);
    }
    context.pipes.clear();
    PostMessageA(context.window, WM_HELPER_PIPE_ENDED, 0, 0);
    return 0;
}
