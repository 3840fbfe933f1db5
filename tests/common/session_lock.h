// A lock across the test processes of one Wine session: tests that run side by side share the
// session's printers, Windows folder and registry, and a test that changes one of those holds
// the lock of its name meanwhile. The owner may take it again.
#pragma once

#include <windows.h>

namespace qz_test {

class SessionLock {
public:
    SessionLock(const char* name, DWORD waitMs) : mutex_(CreateMutexA(nullptr, FALSE, name)) {
        if (mutex_) WaitForSingleObject(mutex_, waitMs);
    }
    ~SessionLock() {
        if (!mutex_) return;
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    HANDLE mutex_;
};

}  // namespace qz_test
