// The labels of the utility's push buttons, menu items and tabs: [BUTTON], [MENU] and [TAB]
// texts of the message file, with the program's own labels for a file that lacks them, so that
// no button, item or tab is ever blank.
#pragma once

#include <windows.h>

#include <string>

#include "theme_api.h"

// [BUTTON] key of the message file, or the program's own label for it when the file has none.
std::wstring ButtonText(const wchar_t* key);
// [MENU] key's own label (the message file was read already: see SetMenuResources), or the key.
std::wstring MenuText(const wchar_t* key);
// [TAB] key of the message file, or the program's own label for it.
std::wstring TabText(const wchar_t* key);
// Sets the control's text to ButtonText(key) and repaints it (an owner-drawn button draws it).
void SetButtonText(HWND dialog, int control, const wchar_t* key);
// After a layout table was applied: every [BUTTON] row whose control stayed without a text
// gets the program's own label.
void LabelLayoutButtons(HWND dialog, const ThemeItemInfo* rows);
