#include "button_texts.h"

#include <cwchar>

#include "app.h"
#include "message_text.h"

namespace {

struct OwnLabel {
    const wchar_t* key;
    const wchar_t* label;
};

const OwnLabel kOwnButtonLabels[] = {
    {L"OK", L"OK"},           {L"CANCEL", L"Cancel"},       {L"APPLY", L"Apply"},
    {L"YES", L"Yes"},         {L"NO", L"No"},               {L"CLOSE", L"Close"},
    {L"ADD", L"&Add"},        {L"DELETE", L"&Delete"},      {L"UP", L"Move &up"},
    {L"DOWN", L"Move do&wn"}, {L"SHOW", L"&Show"},          {L"HIDE", L"&Hide"},
    {L"EFFECT", L"&Effect"},  {L"REFERENCE", L"&Browse..."}, {L"SERVER", L"&Web page"},
    {L"SETUP", L"&Set up..."}, {L"CONFIRM", L"&Printers..."},
};

const OwnLabel kOwnMenuLabels[] = {
    {L"CONNECT", L"&Connect"},         {L"DISCONNECT", L"&Disconnect"},     {L"REQUEST", L"&Request release"},
    {L"PROPERTY", L"&Properties"},     {L"REFRESH", L"Re&fresh"},           {L"ALLCONNECT", L"Connect &all"},
    {L"ALLDISCONNECT", L"Disconnect a&ll"}, {L"SERVER", L"Device &server web page"}, {L"MOUNT", L"&Mount"},
    {L"OPEN", L"&Open"},               {L"REMOVE", L"R&emove"},             {L"ALLMOUNT", L"Mount &all"},
    {L"ALLOPEN", L"Open a&ll"},        {L"ALLREMOVE", L"Remove all"},       {L"HELP", L"&Help"},
    {L"HELP_MAIN", L"&Help"},          {L"HELP_COMPANY", L"&Web site"},     {L"HELP_SUPPORT", L"&Support"},
    {L"HELP_VERSION", L"&About"},      {L"ABOUT", L"&About"},               {L"SHOW", L"&Show window"},
    {L"HIDE", L"Hi&de window"},        {L"OPTION", L"&Options..."},         {L"EXIT", L"E&xit"},
    {L"SWITCH", L"&View"},
    {L"CULUM00", L"Name"},             {L"CULUM01", L"Class"},              {L"CULUM02", L"State"},
    {L"CULUM03", L"Server"},           {L"CULUM04", L"IP address"},         {L"CULUM05", L"MAC address"},
    {L"CULUM06", L"Model"},            {L"CULUM07", L"Automatic connect"},  {L"CULUM08", L"&More..."},
};

const OwnLabel kOwnTabLabels[] = {
    {L"TAB00", L"General"}, {L"TAB01", L"Broadcast"}, {L"TAB02", L"Display"},
    {L"TAB10", L"Device"},  {L"TAB11", L"Options"},
};

template <size_t N>
std::wstring OwnLabelOf(const OwnLabel (&labels)[N], const wchar_t* key) {
    for (const auto& own : labels) {
        if (_wcsicmp(own.key, key) == 0) return own.label;
    }
    return key;  // a key of its own still names the item
}

}  // namespace

std::wstring MenuText(const wchar_t* key) { return key ? OwnLabelOf(kOwnMenuLabels, key) : L""; }

std::wstring TabText(const wchar_t* key) {
    std::wstring text = IniText(g_app.iniPath, L"TAB", key, 127);
    return !text.empty() || !key ? text : OwnLabelOf(kOwnTabLabels, key);
}

std::wstring ButtonText(const wchar_t* key) {
    std::wstring text = IniText(g_app.iniPath, L"BUTTON", key, 128);
    return !text.empty() || !key ? text : OwnLabelOf(kOwnButtonLabels, key);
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
