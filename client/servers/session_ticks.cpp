#include "session_ticks.h"

#include "device_list_reply.h"
#include "lib_lock.h"
#include "lib_state.h"
#include "live_session.h"
#include "log.h"
#include "messages.h"
#include "monitor_channel.h"
#include "notify.h"
#include "search_reply.h"
#include "server_analysis.h"
#include "server_list.h"
#include "server_session_calls.h"
#include "server_timers.h"

namespace {

constexpr int kStatusUpdateNetworkError = 0;
constexpr uint16_t kNetworkKindServerError = 2;

// The channel whose request the analysis state waits for, when it waits for one.
HWND AwaitedChannel(ServerEntry* entry) {
    LibraryLock lock;
    switch (entry->record->analysisState) {
    case kStateDeviceList:
    case kStateDeviceListEx:
    case kStateDeviceListExII:
        return entry->record->channel1;
    case kStateStorageList:
        return entry->record->channel2;
    default:
        return nullptr;
    }
}

// Network-error handling after the third unanswered tick. False when the window is gone
// (the server was lost, or the client ended it while it was being told).
bool HandleNoAnswer(HWND window, ServerEntry* entry) {
    uint16_t state, status;
    bool searched, noticed;
    ULONGLONG last;
    uint32_t special;
    {
        LibraryLock lock;
        ServerRecord* record = entry->record;
        record->timerCount = 3;
        state = record->analysisState;
        status = record->info->statusWord;
        // A server that another address claimed lately is kept: it may have moved there.
        searched = record->searched && !ServerClaimedElsewhereLocked(entry);
        noticed = record->networkNoticeSent;
        last = record->lastNetworkNotice;
        special = g_lib.specialNotification;
    }
    ULONGLONG now = GetTickCount64();
    bool due = NetworkNoticeDue(special, status, noticed, last, now);
    int errorKind = NoAnswerErrorKind(state);
    MarkServerDevicesError(entry, errorKind);
    if (TheServerStorageHooks().markError) TheServerStorageHooks().markError(window, errorKind);
    if (!SessionAlive(window, entry)) return false;
    if (searched) {
        // Lost during a search: the window goes, and with it the entry.
        DestroyWindow(window);
        return false;
    }
    if (due) {
        {
            LibraryLock lock;
            entry->record->lastNetworkNotice = now;
            entry->record->networkNoticeSent = true;
        }
        LogLine(window, "  *** Network Error ***");
        SendClientNotification(PNXN_NETWORK, kNetworkKindServerError, 0, reinterpret_cast<LPARAM>(entry));
        if (!SessionAlive(window, entry)) return false;
    }
    ApplyServerStatusUpdate(window, kStatusUpdateNetworkError, true);
    return SessionAlive(window, entry);
}
}  // namespace

void OnTimeOutTick(HWND window) {
    ServerEntry* entry = LiveSessionEntry(window);
    if (!entry) {
        KillTimer(window, kTimerTimeOut);
        return;
    }
    // Fragments came since the last tick: the reply is slow, not missing, and the tick does
    // not count. Asking again would start it over and throw away what came.
    if (MonitorReplyAdvancing(AwaitedChannel(entry), kTimeOutInterval)) {
        LogLine(window, "  Reply under way ...");
        return;
    }
    uint16_t count;
    {
        LibraryLock lock;
        count = entry->record->timerCount;
    }
    switch (TimeOutStep(count)) {
    case TimeOutAction::Retry: {
        {
            LibraryLock lock;
            entry->record->timerCount = static_cast<uint16_t>(count + 1);
        }
        LogLine(window, "  Time Out(%d) ...", count + 1);
        StepAnalysis(window, 0, true);  // the timer keeps running
        break;
    }
    case TimeOutAction::NetworkError: {
        // No tick may come while the client is told (its handler may take long).
        KillTimer(window, kTimerTimeOut);
        if (!HandleNoAnswer(window, entry)) return;  // nothing may run on a destroyed window
        StepAnalysis(window, 0, true);
        if (!SessionAlive(window, entry)) return;
        uint32_t timerSetting = TimerSetting();
        if (timerSetting) SetTimer(window, kTimerTimeOut, timerSetting, nullptr);
        break;
    }
    case TimeOutAction::Restart:
        SwitchSessionTimer(window, SessionTimer::TimeOut, false);
        RestartServerAnalysis(window);
        break;
    }
}

void OnSessionTimerTick(HWND window) {
    ServerEntry* entry = LiveSessionEntry(window);
    SessionTimer active = SessionTimer::None;
    if (entry) {
        LibraryLock lock;
        active = static_cast<SessionTimer>(entry->record->timerKind);
    }
    if (active == SessionTimer::TimeOut) {
        OnTimeOutTick(window);
    } else if (active == SessionTimer::Status) {
        OnStatusTick(window);
    } else {
        KillTimer(window, kTimerTimeOut);  // stopped: nothing restarted it
    }
}

void OnStatusTick(HWND window) {
    if (!LiveSessionEntry(window)) {
        KillTimer(window, kTimerTimeOut);
        return;
    }
    SwitchSessionTimer(window, SessionTimer::Status, false);
    StepAnalysis(window, 0, false);
}
