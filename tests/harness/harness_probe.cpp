// The probe command of the harness: how long the library's service window takes to answer a
// plain message while the library works, asked from a thread of its own as any program could.
//   probe start [every=MS]   a thread sends WM_NULL to the service window every MS (default 20)
//                            with SendMessageTimeout and keeps the longest wait
//   probe read               -> "count", "max_ms", "over_500", "timeouts" so far
//   probe stop               the same, and the thread ends
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "harness_commands.h"

namespace harness {
namespace {

constexpr UINT kWaitLimitMs = 30000;

struct Probe {
    HANDLE thread = nullptr;
    HWND target = nullptr;
    DWORD every = 20;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> count{0}, maxMs{0}, over500{0}, timeouts{0};
};
Probe g_probe;

DWORD WINAPI ProbeThread(void*) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    while (!g_probe.stop) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        DWORD_PTR answer = 0;
        LRESULT sent = SendMessageTimeoutA(g_probe.target, WM_NULL, 0, 0, SMTO_NORMAL, kWaitLimitMs, &answer);
        QueryPerformanceCounter(&end);
        uint64_t ms = static_cast<uint64_t>((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
        if (!sent) ++g_probe.timeouts;
        if (ms > 500) ++g_probe.over500;
        if (ms > g_probe.maxMs) g_probe.maxMs = ms;
        ++g_probe.count;
        Sleep(g_probe.every);
    }
    return 0;
}

void Figures(JsonLine& out) {
    out.Add("count", g_probe.count.load()).Add("max_ms", g_probe.maxMs.load());
    out.Add("over_500", g_probe.over500.load()).Add("timeouts", g_probe.timeouts.load());
}

bool ProbeCommand(Context& ctx, const Args& args, JsonLine& out) {
    std::string what = args.Get("what", 0);
    if (what == "start") {
        if (g_probe.thread || !ctx.service) {
            out.Add("error", g_probe.thread ? "a probe runs" : "no service window");
            return false;
        }
        g_probe.target = ctx.service;
        g_probe.every = static_cast<DWORD>(args.GetInt("every", 99, 20));
        g_probe.stop = false;
        g_probe.count = g_probe.maxMs = g_probe.over500 = g_probe.timeouts = 0;
        g_probe.thread = CreateThread(nullptr, 0, ProbeThread, nullptr, 0, nullptr);
        return g_probe.thread != nullptr;
    }
    if (what == "read" || what == "stop") {
        if (what == "stop" && g_probe.thread) {
            g_probe.stop = true;
            // The thread may be waiting for the window thread, which is this one.
            while (MsgWaitForMultipleObjects(1, &g_probe.thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
                MSG msg;
                PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
            }
            CloseHandle(g_probe.thread);
            g_probe.thread = nullptr;
        }
        Figures(out);
        return true;
    }
    out.Add("error", "probe start|read|stop");
    return false;
}

}  // namespace

HARNESS_COMMAND("probe", "probe start [every=MS] | read | stop", ProbeCommand);

}  // namespace harness
