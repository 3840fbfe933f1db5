#include "button_texts.h"

#include <cwchar>

#include "app.h"
#include "message_text.h"

namespace {

const struct {
    const wchar_t* key;
    const wchar_t* label;
} kOwnLabels[] = {
    {L"OK", L"OK"},           {L"CANCEL", L"Cancel"},       {L"APPLY", L"Apply"},
    {L"YES", L"Yes"},         {L"NO", L"No"},               {L"CLOSE", L"Close"},
    {L"ADD", L"&Add"},        {L"DELETE", L"&Delete"},      {L"UP", L"Move &up"},
    {L"DOWN", L"Move do&wn"}, {L"SHOW", L"&Show"},          {L"HIDE", L"&Hide"},
    {L"EFFECT", L"&Effect"},  {L"REFERENCE", L"&Browse..."}, {L"SERVER", L"&Web page"},
    {L"SETUP", L"&Set up..."}, {L"CONFIRM", L"&Printers..."},
};

}  // namespace

std::wstring ButtonText(const wchar_t* key) {
    std::wstring text = IniText(g_app.iniPath, L"BUTTON", key, 128);
    if (!text.empty() || !key) return text;
    for (const auto& own : kOwnLabels) {
        if (_wcsicmp(own.key, key) == 0) return own.label;
    }
    return key;  // a key of its own still names the button
}

void SetButtonText(HWND dialog, int control, const wchar_t* key) {
    SetDlgItemTextW(dialog, control, ButtonText(key).c_str());
    InvalidateRect(GetDlgItem(dialog, control), nullptr, FALSE);
}

void LabelLayoutButtons(HWND dialog, const ThemeItemInfo* rows) {
    if (!rows || rows[0].id == -1) return;
    for (const ThemeItemInfo* row = rows + 1; row->id != -1; ++row) {
        if (!row->section || !row->key || _wcsicmp(row->section, L"BUTTON") != 0) continue;
        HWND control = GetDlgItem(dialog, row->id);
        if (control && GetWindowTextLengthW(control) == 0) SetWindowTextW(control, ButtonText(row->key).c_str());
    }
}
