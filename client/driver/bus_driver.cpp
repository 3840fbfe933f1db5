#include "bus_driver.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "lib_state.h"
#include "lib_stop.h"
#include "log.h"
#include "text_util.h"
#include "win_handles.h"

namespace {

// Guards g_driverPath and g_driverHandle, the pointer only: a call takes its own reference to
// the open handle and runs without the lock, so that closing never waits for a driver that
// does not answer.
std::mutex g_driverMutex;
bool g_driverPathSet = false;   // OpenBusDriver ran; until then the default name is used
std::string g_driverPath;       // "\\.\<name>" of the last OpenBusDriver; empty = unusable name
std::shared_ptr<qz::FileHandle> g_driverHandle;  // the open driver, or null

std::string PathForName(const char* name) {
    if (!name || !*name) name = kDefaultDriverName;
    char path[64];
    int n = std::snprintf(path, sizeof path, "\\\\.\\%s", name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return {};
    return path;
}

// Overlapped, so that every call has a bound (DriverControl).
std::shared_ptr<qz::FileHandle> OpenPath(const std::string& path) {
    auto handle = std::make_shared<qz::FileHandle>(CreateFileA(path.c_str(), GENERIC_READ,
                                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    return handle->valid() ? handle : nullptr;
}

// The open driver (opened now when it is not); null when it cannot be opened.
std::shared_ptr<qz::FileHandle> OpenedDriver() {
    std::lock_guard lock(g_driverMutex);
    if (g_driverHandle) return g_driverHandle;
    std::string path = g_driverPathSet ? g_driverPath : PathForName(nullptr);
    if (path.empty()) return nullptr;
    g_driverHandle = OpenPath(path);
    return g_driverHandle;
}

bool EnsureDriverOpen() { return OpenedDriver() != nullptr; }

struct DriverReply {
    bool opened = false;  // the driver could be opened
    bool ok = false;      // DeviceIoControl succeeded
    DWORD bytes = 0;      // the byte count the driver gave back, as it said it
    DWORD error = 0;      // GetLastError after a failed call
};

// One call in flight. On the heap: a driver that answers neither the call nor its cancel may
// still write into the buffers later, so a call given up on is left to it, file included.
struct PendingCall {
    OVERLAPPED overlapped = {};
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    std::shared_ptr<qz::FileHandle> file;
    ~PendingCall() {
        if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
    }
};

// Waits for a call that went pending: its bound, then a cancel and a short grace. False when
// the driver answered neither (the call is then left behind).
bool FinishPending(PendingCall* call, DriverReply* reply) {
    HANDLE file = call->file->get();
    if (WaitForSingleObject(call->overlapped.hEvent, kDriverCallTimeoutMs) != WAIT_OBJECT_0) {
        CancelIoEx(file, &call->overlapped);
        if (WaitForSingleObject(call->overlapped.hEvent, kDriverCancelGraceMs) != WAIT_OBJECT_0) return false;
    }
    reply->ok = GetOverlappedResult(file, &call->overlapped, &reply->bytes, FALSE) != FALSE;
    if (!reply->ok) reply->error = GetLastError();
    return true;
}

// A control call (or, with `read`, the one-byte read), bounded: a driver that does not answer
// within kDriverCallTimeoutMs fails the call with ERROR_TIMEOUT.
DriverReply DriverCall(bool read, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize) {
    DriverReply reply;
    auto file = OpenedDriver();
    if (!file) return reply;
    reply.opened = true;
    auto call = std::make_unique<PendingCall>();
    call->overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!call->overlapped.hEvent) {
        reply.error = GetLastError();
        return reply;
    }
    if (in && inSize) call->in.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inSize);
    call->out.assign(outSize, 0);
    call->file = std::move(file);
    void* inBuffer = call->in.empty() ? nullptr : call->in.data();
    void* outBuffer = call->out.empty() ? nullptr : call->out.data();
    BOOL done = read ? ReadFile(call->file->get(), outBuffer, outSize, &reply.bytes, &call->overlapped)
                     : DeviceIoControl(call->file->get(), code, inBuffer, inSize, outBuffer, outSize, &reply.bytes,
                                       &call->overlapped);
    if (done) {
        reply.ok = true;
    } else if (GetLastError() != ERROR_IO_PENDING) {
        reply.error = GetLastError();
    } else if (!FinishPending(call.get(), &reply)) {
        call.release();  // the driver may still complete it
        reply.error = ERROR_TIMEOUT;
        return reply;
    }
    if (reply.ok && out && outSize) std::memcpy(out, call->out.data(), reply.bytes < outSize ? reply.bytes : outSize);
    return reply;
}

DriverReply DriverControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize) {
    return DriverCall(false, code, in, inSize, out, outSize);
}

// The part of an output buffer the driver really filled: never more than was handed over.
qz::ByteReader ReplyReader(const void* out, DWORD outSize, const DriverReply& reply) {
    return qz::ByteReader(out, reply.bytes <= outSize ? reply.bytes : 0);
}

void SleepWhenUnavailable(const DriverReply& reply) {
    if (!reply.opened) SleepOrStop(kDriverUnavailableSleepMs);
}

// A control call that sends a port request with an optional tail and reads nothing back but
// the 4-byte answer it must have room for.
int PortCommand(DWORD code, const void* request, DWORD size) {
    DriverPortState answer = {};
    DriverReply reply = DriverControl(code, request, size, &answer, sizeof answer);
    SleepWhenUnavailable(reply);
    return reply.ok ? 1 : 0;
}

int SetValue(DWORD code, uint32_t value) {
    DriverReply reply = DriverControl(code, &value, sizeof value, nullptr, 0);
    return reply.ok ? 1 : 0;
}

int GetValue(DWORD code, uint32_t* value) {
    if (!value) return 0;
    uint8_t out[4] = {};
    DriverReply reply = DriverControl(code, nullptr, 0, out, sizeof out);
    if (!reply.ok) return 0;
    qz::ByteReader reader = ReplyReader(out, sizeof out, reply);
    uint32_t read = reader.u32le();
    if (!reader.ok()) return 0;
    *value = read;
    return 1;
}

struct StateRead {
    DriverReply reply;
    uint16_t state = 0;
    bool ok = false;  // the call succeeded and returned a state
};

StateRead ReadPortState(DWORD code, const void* request, DWORD size) {
    StateRead read;
    uint8_t out[sizeof(DriverPortState)] = {};
    read.reply = DriverControl(code, request, size, out, sizeof out);
    qz::ByteReader reader = ReplyReader(out, sizeof out, read.reply);
    read.state = reader.u16le();
    read.ok = read.reply.ok && reader.ok();
    if (!reader.ok()) read.state = 0;
    return read;
}

}  // namespace

bool OpenBusDriver(const char* name) {
    std::lock_guard lock(g_driverMutex);
    // A name that does not fit leaves no path: nothing else is opened in its place.
    g_driverPathSet = true;
    g_driverPath = PathForName(name);
    g_driverHandle.reset();
    if (g_driverPath.empty()) return false;
    g_driverHandle = OpenPath(g_driverPath);
    return g_driverHandle != nullptr;
}

// Calls in flight keep the handle they use open until they end.
void CloseBusDriver() {
    std::lock_guard lock(g_driverMutex);
    g_driverHandle.reset();
}

bool MakePortRequest(uint32_t address, const char* location, DriverPortRequest* out) {
    if (!location || !out) return false;
    size_t length = strnlen(location, ZKUPTP_LOCATION_SIZE);
    if (length >= ZKUPTP_LOCATION_SIZE) return false;
    std::memset(out, 0, sizeof *out);
    out->address = address;
    std::memcpy(out->location, location, length);
    return true;
}

bool ReadDriverConnection() {
    uint8_t byte = 0;
    DriverReply reply = DriverCall(true, 0, nullptr, 0, &byte, 1);
    return reply.ok && reply.bytes == 1 && byte == 1;
}

int WaitDriverState(HWND logWindow, uint32_t address, const char* location, uint16_t wanted,
                    uint32_t* stuckAtFree, const std::function<bool()>& stillWanted) {
    DriverPortRequest request;
    if (!MakePortRequest(address, location, &request)) return 0;
    // Nothing to wait for without a driver: the caller must not take this as success.
    if (!EnsureDriverOpen()) return 0;

    LogLine(logWindow, "### DeviceIoControl() Start ###");
    LogLine(logWindow, "  IP Address: %s, Location: %s", Ipv4Text(address).c_str(), location);
    ULONGLONG start = GetTickCount64();
    int result = 0;
    for (;;) {
        StateRead read = ReadPortState(ZKUPTP_IOCTL_WAIT_STATE, &request, sizeof request);
        LogLine(logWindow, "  DeviceIoControl(%d) Status: 0x%08x, ReadSize: 0x%08x, LastError: 0x%08x",
                read.reply.ok ? 1 : 0, static_cast<unsigned>(read.state), static_cast<unsigned>(read.reply.bytes),
                static_cast<unsigned>(read.reply.error));
        if (!read.ok) break;
        // A serial device's port is attached in the state that also carries its COM number.
        if (read.state == wanted || (wanted == ZKUPTP_STATE_ATTACHED && read.state == ZKUPTP_STATE_SERIAL)) {
            result = 1;
            break;
        }
        // A port that never got where it was asked to go is a failure, whatever state it
        // stays in; only the caller knows whether one more command is worth it.
        if (GetTickCount64() - start >= kDriverStateTimeoutMs) {
            if (wanted == ZKUPTP_STATE_ATTACHED && read.state == ZKUPTP_STATE_FREE) {
                LogLine(logWindow, "  The state of ZKUPTP Driver does not change.");
                if (stuckAtFree) *stuckAtFree = 1;
            }
            LogLine(logWindow, "  Time Out...");
            break;
        }
        // The library going away ends the wait as a failure: nobody waits for the port now.
        if (SleepOrStop(kDriverStatePollMs)) break;
        // Nor does a device that went meanwhile: its caller hears of it within one poll.
        if (stillWanted && !stillWanted()) {
            LogLine(logWindow, "  The device is gone.");
            break;
        }
        LogLine(logWindow, "  DeviceIoControl()...");
    }
    LogLine(logWindow, "### DeviceIoControl() End ###");
    return result;
}

int LookupPortByDeviceId(const char* deviceId, DriverPortRequest* out) {
    if (!deviceId || !out) return 0;
    // Room for the longest id the driver takes plus its terminator; a longer id would be cut
    // into some other device's id.
    wchar_t wide[ZKUPTP_MAX_DEVICE_ID + 1] = {};
    int chars = MultiByteToWideChar(CP_OEMCP, 0, deviceId, -1, wide, ZKUPTP_MAX_DEVICE_ID + 1);
    if (chars <= 0) return 0;
    uint8_t answer[sizeof(DriverPortRequest)] = {};
    DriverReply reply = DriverControl(ZKUPTP_IOCTL_LOOKUP_DEVICE_ID, wide, static_cast<DWORD>(chars * sizeof(wchar_t)),
                                      answer, sizeof answer);
    if (!reply.ok) return 0;
    qz::ByteReader reader = ReplyReader(answer, sizeof answer, reply);
    DriverPortRequest port = {};
    port.address = reader.u32le();
    reader.bytes(port.location, sizeof port.location);
    if (!reader.ok()) return 0;
    port.location[sizeof port.location - 1] = '\0';
    *out = port;
    return 1;
}

int QueryPortStatus(uint32_t address, const char* location, PortStatus* status, bool longForm) {
    DriverPortRequest request;
    if (!status || !MakePortRequest(address, location, &request)) return 0;
    uint8_t out[sizeof(DriverPortStatus)] = {};
    DWORD outSize = longForm ? sizeof(DriverPortStatus) : sizeof(DriverPortState);
    DriverReply reply = DriverControl(ZKUPTP_IOCTL_PORT_STATUS, &request, sizeof request, out, outSize);
    if (!reply.ok) return 0;
    qz::ByteReader reader = ReplyReader(out, outSize, reply);
    PortStatus read = {};
    read.state = reader.u16le();
    if (longForm) {
        reader.seek(offsetof(DriverPortStatus, comPort));
        read.comPort = reader.u8();
        reader.seek(offsetof(DriverPortStatus, value));
        read.value = reader.u32le();
    }
    if (!reader.ok()) return 0;
    *status = read;
    return 1;
}

int ForceReleasePort(uint32_t address, const char* location) {
    DriverPortRequest request;
    if (!MakePortRequest(address, location, &request)) return 0;
    return PortCommand(ZKUPTP_IOCTL_FORCE_RELEASE, &request, sizeof request);
}

bool GetPortDeviceId(uint32_t address, const char* location, std::wstring* id, bool* callFailed) {
    if (callFailed) *callFailed = false;
    if (!id) return false;
    id->clear();
    DriverPortRequest request;
    if (!MakePortRequest(address, location, &request)) return false;

    // First call: no buffer, the driver says how long the id is.
    DriverReply size = DriverControl(ZKUPTP_IOCTL_PORT_DEVICE_ID, &request, sizeof request, nullptr, 0);
    SleepWhenUnavailable(size);
    if (!size.ok && size.error != ERROR_MORE_DATA) {
        if (callFailed) *callFailed = true;
        return false;
    }
    uint32_t n = size.bytes;
    if (n == 0 || n > kMaxBusDeviceIdChars) return false;

    // The driver may fill every byte it is given; one more character than it is offered keeps
    // the text terminated whatever it writes.
    DWORD offered = n * 2 + 2;
    std::vector<wchar_t> buffer(n + 2, L'\0');
    DriverReply text = DriverControl(ZKUPTP_IOCTL_PORT_DEVICE_ID, &request, sizeof request, buffer.data(), offered);
    if (!text.ok || text.bytes > offered || text.bytes % 2 != 0) return false;
    // A text longer than the driver announced is not the id it sized: take neither.
    size_t length = wcsnlen(buffer.data(), text.bytes / 2);
    if (length == 0 || length > n) return false;
    id->assign(buffer.data(), length);
    return true;
}

int SetPortComPort(uint32_t address, const char* location, uint8_t comPort) {
    DriverComPortRequest request = {};
    if (!MakePortRequest(address, location, &request.port)) return 0;
    request.comPort = comPort;
    return PortCommand(ZKUPTP_IOCTL_SET_COM_PORT, &request, sizeof request);
}

int QueryPortBlackout(uint32_t address, const char* location, uint16_t limit, uint16_t* over,
                      uint16_t* value) {
    DriverBlackoutRequest request = {};
    if (address == 0 || !MakePortRequest(address, location, &request.port)) return 0;
    request.limit = limit;
    request.kind = ZKUPTP_BLACKOUT_KIND;
    StateRead read = ReadPortState(ZKUPTP_IOCTL_PORT_BLACKOUT, &request, sizeof request);
    SleepWhenUnavailable(read.reply);
    if (!read.ok) return 0;
    if (value) *value = read.state;
    if (over) *over = (read.state != 0 && read.state > limit) ? 1 : 0;
    return 1;
}

int SetOwnershipInterface(uint32_t value) { return SetValue(ZKUPTP_IOCTL_SET_OWNERSHIP_IF, value); }
int GetOwnershipInterface(uint32_t* value) { return GetValue(ZKUPTP_IOCTL_GET_OWNERSHIP_IF, value); }
int SetOwnershipReleaseTime(uint32_t value) { return SetValue(ZKUPTP_IOCTL_SET_OWNERSHIP_RELEASE, value); }
int GetOwnershipReleaseTime(uint32_t* value) { return GetValue(ZKUPTP_IOCTL_GET_OWNERSHIP_RELEASE, value); }

int SetHidFilter(uint16_t mode, const uint16_t* values) {
    if (mode == 0 || !values) return 0;
    DriverHidFilterRequest request = {};
    request.size = ZKUPTP_HID_FILTER_SIZE;
    request.mode = mode;
    request.values[0] = values[0];
    request.values[1] = values[1];
    DriverReply reply = DriverControl(ZKUPTP_IOCTL_SET_HID_FILTER, &request, sizeof request, nullptr, 0);
    SleepWhenUnavailable(reply);
    return reply.ok ? 1 : 0;
}
