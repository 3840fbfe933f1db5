// A window program for the Auto Application tests that is slow to go idle: it works for the
// seconds its argument gives (default 20) before it makes its window and reads its first
// message, then runs its message loop for two seconds and ends. Built for the window
// subsystem, so that Windows waits for its first idle moment.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    Sleep(static_cast<DWORD>(seconds > 0 && seconds < 600 ? seconds : 20) * 1000);
    HWND window = CreateWindowExA(0, "STATIC", "slow to go idle", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    SetTimer(window, 1, 2000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        DispatchMessageA(&msg);
    }
    if (window) DestroyWindow(window);
    return 0;
}
