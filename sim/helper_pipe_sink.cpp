// A stand-in printer helper service that accepts every writer on the helper pipe and never
// reads a byte: for the tests that the client library's writes to the pipe end in time.
// It holds a few instances for the seconds its argument gives (default 60) or until its input
// ends, prints "ready" once they listen and "connected" for each writer, and ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "helper_pipe_record.h"

namespace {
constexpr DWORD kInstances = 4;

DWORD WINAPI ReadInputToItsEnd(void* ended) {
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    SetEvent(static_cast<HANDLE>(ended));
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0 || seconds > 600) seconds = 60;
    std::string name = std::string("\\\\.\\pipe\\") + kHelperPipeHost + "\\" + kHelperPipeVersion;
    HANDLE pipes[kInstances];
    HANDLE events[kInstances + 1];
    OVERLAPPED overlapped[kInstances] = {};
    for (DWORD i = 0; i < kInstances; ++i) {
        pipes[i] = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                                    kInstances, 4096, 4096, 0, nullptr);
        if (pipes[i] == INVALID_HANDLE_VALUE) {
            std::printf("error %lu\n", GetLastError());
            return 1;
        }
        events[i] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        overlapped[i].hEvent = events[i];
        if (ConnectNamedPipe(pipes[i], &overlapped[i]) || GetLastError() == ERROR_PIPE_CONNECTED) SetEvent(events[i]);
    }
    events[kInstances] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, ReadInputToItsEnd, events[kInstances], 0, nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        DWORD got = WaitForMultipleObjects(kInstances + 1, events, FALSE, static_cast<DWORD>(end - now));
        if (got >= WAIT_OBJECT_0 + kInstances) break;
        ResetEvent(events[got - WAIT_OBJECT_0]);  // the writer keeps this instance: never read
        std::printf("connected\n");
        std::fflush(stdout);
    }
    return 0;
}
