#include "progress_text.h"

#include <vector>

#include "message_text.h"
#include "progress_events.h"

std::wstring ProgressStatusText(const wchar_t* iniPath, const ProgressState& state) {
    const StatusTextPlan plan = PlanStatusText(state);
    std::wstring text;
    if (plan.withName) {
        std::vector<wchar_t> line(8192, L'\0');
        LoadIniText(iniPath, plan.section, plan.key, state.displayName.c_str(), line.data(),
                    line.size() * sizeof(wchar_t));
        text = line.data();
    } else {
        text = IniText(iniPath, plan.section, plan.key, 8192);
    }
    if (plan.appendWait) text += IniText(iniPath, L"CONNECT", L"WAIT", 512);
    return text;
}

void DrawProgressText(HDC dc, const wchar_t* iniPath, ProgressState state, RECT rect) {
    const std::wstring full = state.displayName;
    auto fits = [&](const std::wstring& name) {
        state.displayName = name;
        const std::wstring text = ProgressStatusText(iniPath, state);
        RECT measure = rect;
        DrawTextW(dc, text.c_str(), -1, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
        return measure.bottom <= rect.bottom && measure.right <= rect.right;
    };
    if (!full.empty()) state.displayName = FitDisplayName(full, fits);
    const std::wstring text = ProgressStatusText(iniPath, state);
    DrawTextW(dc, text.c_str(), -1, &rect, DT_WORDBREAK | DT_NOPREFIX);
}
