// The status text of the progress dialog: which message the state shows, with the device's
// name in it shortened until the text fits its rectangle. The name is shown as it is written.
#pragma once

#include <windows.h>

#include <string>

#include "progress_events.h"

std::wstring ProgressStatusText(const wchar_t* iniPath, const ProgressState& state);
// Draws the text word-wrapped into `rect` with the DC's font and colours.
void DrawProgressText(HDC dc, const wchar_t* iniPath, ProgressState state, RECT rect);
