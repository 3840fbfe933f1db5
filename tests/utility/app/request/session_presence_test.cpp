// The request listener's view of the session: each road Windows takes between two active
// states, in every order its messages can come (a lock before its unlock, a disconnect before
// the connect of the same kind), ends active; the session is away between.
#include <gtest/gtest.h>

#include <windows.h>
#include <wtsapi32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session_presence.h"

namespace {

// The message that undoes `event` (the unlock of a lock, the connect of a disconnect).
WPARAM ReturnOf(WPARAM event) {
    switch (event) {
        case WTS_SESSION_LOCK: return WTS_SESSION_UNLOCK;
        case WTS_CONSOLE_DISCONNECT: return WTS_CONSOLE_CONNECT;
        case WTS_REMOTE_DISCONNECT: return WTS_REMOTE_CONNECT;
        default: return 0;
    }
}

bool Possible(const std::vector<WPARAM>& order) {
    for (size_t i = 0; i < order.size(); ++i) {
        const WPARAM back = ReturnOf(order[i]);
        if (back && std::find(order.begin(), order.begin() + i, back) != order.begin() + i) return false;
    }
    return true;
}

std::string Text(const std::vector<WPARAM>& order) {
    std::string text;
    for (WPARAM e : order) text += std::to_string(e) + " ";
    return text;
}

// Messages of the session, from a start on the console or in a remote session.
struct Road {
    const char* what;
    bool startsRemote;
    std::vector<WPARAM> messages;
};

TEST(SessionPresence, EveryRoadInEveryOrderEndsActive) {
    const Road roads[] = {
        {"lock and unlock", false, {WTS_SESSION_LOCK, WTS_SESSION_UNLOCK}},
        {"console user back through a remote connection", false,
         {WTS_CONSOLE_DISCONNECT, WTS_REMOTE_CONNECT, WTS_SESSION_UNLOCK}},
        {"the same from a locked screen", false,
         {WTS_SESSION_LOCK, WTS_CONSOLE_DISCONNECT, WTS_REMOTE_CONNECT, WTS_SESSION_UNLOCK}},
        {"console disconnect and connect without an unlock", false, {WTS_CONSOLE_DISCONNECT, WTS_CONSOLE_CONNECT}},
        {"switch user and back", false,
         {WTS_SESSION_LOCK, WTS_CONSOLE_DISCONNECT, WTS_CONSOLE_CONNECT, WTS_SESSION_UNLOCK}},
        {"remote user back at the console", true, {WTS_REMOTE_DISCONNECT, WTS_CONSOLE_CONNECT, WTS_SESSION_UNLOCK}},
        {"remote reconnect", true, {WTS_REMOTE_DISCONNECT, WTS_REMOTE_CONNECT}},
    };
    for (const Road& road : roads) {
        std::vector<WPARAM> order = road.messages;
        std::sort(order.begin(), order.end());
        int tried = 0;
        do {
            if (!Possible(order)) continue;
            ++tried;
            // Twice over: the second time starts from where the first ended, as the next road
            // of a session does.
            SessionPresence session(road.startsRemote);
            for (int round = 0; round < 2; ++round) {
                for (WPARAM e : order) session.Apply(e);
                EXPECT_TRUE(session.Active()) << road.what << ": " << Text(order) << "round " << round;
            }
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_GT(tried, 0) << road.what;
    }
}

TEST(SessionPresence, AwayWhileLockedOrAttachedNowhere) {
    const Road cases[] = {
        {"locked", false, {WTS_SESSION_LOCK}},
        {"off the console", false, {WTS_CONSOLE_DISCONNECT}},
        {"unlocked but off the console", false, {WTS_SESSION_LOCK, WTS_CONSOLE_DISCONNECT, WTS_SESSION_UNLOCK}},
        {"attached again but locked", false, {WTS_SESSION_LOCK, WTS_CONSOLE_DISCONNECT, WTS_REMOTE_CONNECT}},
        {"remote connection gone", true, {WTS_REMOTE_DISCONNECT}},
        {"locked after a log-on", false, {WTS_SESSION_LOGON, WTS_SESSION_LOCK, WTS_SESSION_REMOTE_CONTROL}},
    };
    for (const Road& c : cases) {
        SessionPresence session(c.startsRemote);
        EXPECT_TRUE(session.Active()) << c.what;
        for (WPARAM e : c.messages) session.Apply(e);
        EXPECT_FALSE(session.Active()) << c.what;
    }
}

}  // namespace
