#include "client_send.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "lib_state.h"
#include "library_thread.h"
#include "messages.h"
#include "thread_marks.h"

namespace {

constexpr UINT kAskWaitMs = 60000;
constexpr DWORD kAskAgainMs = 10;
constexpr SIZE_T kReleaserStack = 64 * 1024;

std::atomic<bool> g_classRegistered{false};

// A thread that sent to a client and has references waiting to be let go.
struct PendingRelease {
    DWORD thread = 0;
    HANDLE handle = nullptr;     // the sending thread, to see it end
    HWND marker = nullptr;       // written by the sending thread only
    unsigned refs = 0;           // references handed over, not yet let go
    bool releaserRunning = false;
};
std::mutex g_mutex;  // guards g_pending and g_module
std::vector<PendingRelease> g_pending;
HMODULE g_module = nullptr;

PendingRelease* FindLocked(DWORD thread) {
    for (PendingRelease& p : g_pending) {
        if (p.thread == thread) return &p;
    }
    return nullptr;
}

// Runs on the sending thread when it serves the releaser's question: outside the library's own
// serving, none of its code is on this thread's stack any more.
LRESULT CALLBACK SendMarkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != PNXM_SEND_MARK_ASK) return DefWindowProcA(window, message, wParam, lParam);
    if (InLibraryServing()) return 0;
    {
        std::lock_guard lock(g_mutex);
        if (PendingRelease* p = FindLocked(GetCurrentThreadId()); p && p->marker == window) p->marker = nullptr;
    }
    // The window's procedure is the library's: it goes before the library can.
    DestroyWindow(window);
    return 1;
}

HWND CreateSendMark() {
    if (!g_classRegistered.load()) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = SendMarkProc;
        wc.hInstance = g_lib.instance;
        wc.lpszClassName = kSendMarkClass;
        if (RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) g_classRegistered = true;
    }
    return CreateWindowExA(0, kSendMarkClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, g_lib.instance, nullptr);
}

// Returns once the sending thread has served the question outside the library, or has ended.
void WaitOffLibrary(HWND marker, HANDLE thread) {
    for (;;) {
        DWORD_PTR answer = 0;
        if (marker && SendMessageTimeoutA(marker, PNXM_SEND_MARK_ASK, 0, 0, SMTO_NORMAL, kAskWaitMs, &answer)) {
            if (answer == 1) return;
            Sleep(kAskAgainMs);
            continue;
        }
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) return;
        // No window to ask (it could not be made): the thread's end is the only sure sign.
        if (!marker || !IsWindow(marker)) {
            WaitForSingleObject(thread, INFINITE);
            return;
        }
    }
}

DWORD WINAPI ReleaserMain(void* parameter) {
    auto thread = static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
    for (;;) {
        unsigned refs;
        HWND marker;
        HANDLE handle;
        HMODULE module;
        {
            std::lock_guard lock(g_mutex);
            PendingRelease* p = FindLocked(thread);
            if (!p) return 0;
            refs = p->refs;
            p->refs = 0;
            marker = p->marker;
            handle = p->handle;
            module = g_module;
            if (refs == 0) {
                CloseHandle(p->handle);
                *p = g_pending.back();
                g_pending.pop_back();
                return 0;
            }
        }
        WaitOffLibrary(marker, handle);
        // This thread holds the library itself: these are never its last reference.
        for (unsigned i = 0; i < refs; ++i) FreeLibrary(module);
    }
}

// After a send: the reference goes to the sending thread's releaser.
void HandOver(HMODULE module) {
    DWORD self = GetCurrentThreadId();
    bool needMarker;
    {
        std::lock_guard lock(g_mutex);
        PendingRelease* p = FindLocked(self);
        needMarker = !p || !p->marker;
    }
    // Made outside the lock: making a window may serve sent messages, the question among them.
    HWND made = needMarker ? CreateSendMark() : nullptr;
    bool start = false;
    {
        std::lock_guard lock(g_mutex);
        g_module = module;
        PendingRelease* p = FindLocked(self);
        if (!p) {
            HANDLE handle = nullptr;
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, SYNCHRONIZE, FALSE, 0);
            g_pending.push_back(PendingRelease{self, handle, nullptr, 0, false});
            p = &g_pending.back();
        }
        if (!p->marker) std::swap(p->marker, made);
        ++p->refs;
        if (!p->releaserRunning && p->handle) p->releaserRunning = start = true;
    }
    if (made) DestroyWindow(made);
    if (!start) return;
    HANDLE releaser = StartLibraryThread(ReleaserMain, reinterpret_cast<void*>(static_cast<uintptr_t>(self)),
                                         kReleaserStack, 0, nullptr);
    if (releaser) {
        CloseHandle(releaser);
        return;
    }
    // Kept for the next send's try: a reference not let go costs only an unload.
    std::lock_guard lock(g_mutex);
    if (PendingRelease* p = FindLocked(self)) p->releaserRunning = false;
}

}  // namespace

LRESULT SendToClient(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HMODULE module = nullptr;
    if (!IsLibraryThread()) {
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&SendToClient), &module);
    }
    LRESULT answer = SendMessageA(window, message, wParam, lParam);
    if (module) HandOver(module);
    return answer;
}

void CloseClientSend(HINSTANCE instance) {
    if (g_classRegistered.exchange(false)) UnregisterClassA(kSendMarkClass, instance);
}
