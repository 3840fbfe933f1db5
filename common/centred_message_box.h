// Message boxes centred on their owner: a CBT hook of the calling thread centres the box when
// it first activates and removes itself. Boxes may nest (one shown from a window procedure
// while another runs its loop), so each call keeps a request of its own. The install tools show
// narrow boxes, the utility wide ones; each passes its own centring on the owner's monitor.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace qz {

using CentreFn = void (*)(HWND window, HWND reference);

namespace detail {

struct CentreRequest {
    HWND owner;
    HHOOK hook;
    HWND box;  // the window this request centred, once done
    CentreFn centre;
};

// Requests of this thread, newest last.
inline thread_local std::vector<CentreRequest*> t_centreRequests;

inline LRESULT CALLBACK CentreOnActivate(int code, WPARAM wParam, LPARAM lParam) {
    auto& requests = t_centreRequests;
    HHOOK next = requests.empty() ? nullptr : requests.back()->hook;
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        bool claimed = std::any_of(requests.begin(), requests.end(),
                                   [window](const CentreRequest* r) { return r->box == window; });
        // The newest request that has not centred its box yet owns this activation.
        for (auto it = requests.rbegin(); !claimed && it != requests.rend(); ++it) {
            CentreRequest* request = *it;
            if (request->box || !request->hook) continue;
            request->box = window;
            request->centre(window, request->owner);
            UnhookWindowsHookEx(request->hook);
            request->hook = nullptr;
            break;
        }
    }
    return CallNextHookEx(next, code, wParam, lParam);
}

}  // namespace detail

// MessageBox with `flags`; with an owner and a centring the box is centred on the owner.
template <typename Ch>
int MessageBoxCentredOn(HWND owner, const Ch* text, const Ch* title, UINT flags, CentreFn centre) {
    detail::CentreRequest request{owner, nullptr, nullptr, centre};
    auto& requests = detail::t_centreRequests;
    if (owner && centre) {
        request.hook = SetWindowsHookExW(WH_CBT, detail::CentreOnActivate, nullptr, GetCurrentThreadId());
        if (request.hook) requests.push_back(&request);
    }
    int answer;
    if constexpr (sizeof(Ch) == 1) answer = MessageBoxA(owner, text, title, flags);
    else answer = MessageBoxW(owner, text, title, flags);
    if (request.hook) UnhookWindowsHookEx(request.hook);  // the box never activated
    requests.erase(std::remove(requests.begin(), requests.end(), &request), requests.end());
    return answer;
}

// The flags every INI message box gets: in front, and read right to left in such a language.
inline UINT IniMessageBoxFlags(UINT flags, bool rightToLeft) {
    return flags | MB_SETFOREGROUND | (rightToLeft ? MB_RTLREADING : 0);
}

}  // namespace qz
