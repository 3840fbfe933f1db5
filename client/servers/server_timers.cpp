#include "server_timers.h"

#include "lib_lock.h"
#include "lib_state.h"
#include "live_session.h"
#include "log.h"
#include "messages.h"
#include "search_reply.h"

namespace {


void LogTimerEnd(HWND window, SessionTimer kind) {
    LogLine(window, kind == SessionTimer::TimeOut ? "  [TimeOut : End]" : "  [StatusTimer : End]");
}

void LogTimerStart(HWND window, SessionTimer kind) {
    LogLine(window, kind == SessionTimer::TimeOut ? "  [TimeOut : Start]" : "  [StatusTimer : Start]");
}

}  // namespace

uint32_t TimerSetting() {
    LibraryLock lock;
    return g_lib.properties.timer;
}

TimerSwitch PlanTimerSwitch(uint32_t timerSetting, SessionTimer active, SessionTimer kind, bool on) {
    TimerSwitch plan;
    plan.activeAfter = active;
    if (timerSetting == 0 || kind == SessionTimer::None) return plan;
    if (on) {
        plan.stop = active;
        plan.start = kind;
        plan.interval = kind == SessionTimer::TimeOut ? kTimeOutInterval : timerSetting;
        plan.resetCount = true;
        plan.activeAfter = kind;
    } else if (active == kind) {
        plan.stop = kind;
        plan.activeAfter = SessionTimer::None;
    }
    return plan;
}

void SwitchSessionTimer(HWND window, SessionTimer kind, bool on) {
    ServerEntry* entry = ServerEntryOfWindow(window);
    if (!entry) return;
    uint32_t timerSetting = TimerSetting();
    TimerSwitch plan;
    {
        LibraryLock lock;
        if (!entry->record) return;
        ServerRecord* record = entry->record;
        plan = PlanTimerSwitch(timerSetting, static_cast<SessionTimer>(record->timerKind), kind, on);
        record->timerKind = static_cast<uint16_t>(plan.activeAfter);
        if (plan.resetCount) record->timerCount = 0;
    }
    // Both waits run on the one session timer. A stop leaves it running: the wait that follows
    // at once (the poll's TimeOut after its Status tick, the Status wait after the reply)
    // restarts it in place, and a tick with no wait active kills it (OnSessionTimerTick).
    if (plan.stop != SessionTimer::None) LogTimerEnd(window, plan.stop);
    if (plan.start != SessionTimer::None) {
        SetTimer(window, kTimerTimeOut, plan.interval, nullptr);
        LogTimerStart(window, plan.start);
    }
}

void StopSessionTimer(HWND window) {
    ServerEntry* entry = ServerEntryOfWindow(window);
    if (!entry) return;
    SessionTimer active;
    {
        LibraryLock lock;
        if (!entry->record) return;
        active = static_cast<SessionTimer>(entry->record->timerKind);
    }
    SwitchSessionTimer(window, active, false);
}

TimeOutAction TimeOutStep(uint16_t retryCount) {
    if (retryCount < 2) return TimeOutAction::Retry;
    if (retryCount == 2) return TimeOutAction::NetworkError;
    return TimeOutAction::Restart;
}

bool NetworkNoticeDue(uint32_t specialOptions, uint16_t serverStatus, bool noticedBefore, ULONGLONG lastNotice,
                      ULONGLONG now) {
    if (!(specialOptions & kSpecialNetworkError)) return false;
    if (serverStatus & kServerStatusNetworkError) return false;
    return !noticedBefore || now - lastNotice >= kNetworkNoticeGapMs;
}
