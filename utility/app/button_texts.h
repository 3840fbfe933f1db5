// The labels of the utility's push buttons: [BUTTON] texts of the message file, with the
// program's own labels for a file that lacks them, so that no button is ever blank.
#pragma once

#include <windows.h>

#include <string>

#include "theme_api.h"

// [BUTTON] key of the message file, or the program's own label for it when the file has none.
std::wstring ButtonText(const wchar_t* key);
// Sets the control's text to ButtonText(key) and repaints it (an owner-drawn button draws it).
void SetButtonText(HWND dialog, int control, const wchar_t* key);
// After a layout table was applied: every [BUTTON] row whose control stayed without a text
// gets the program's own label.
void LabelLayoutButtons(HWND dialog, const ThemeItemInfo* rows);
