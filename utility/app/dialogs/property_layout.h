// The property pages fitted to their texts, and the file icon inside the application field.
#pragma once

#include <windows.h>

#include "theme_api.h"

// Device page: the labels of the device group widen to the widest of their texts (the fields
// beside them give the room up) and the web-page button grows leftwards to its text.
void FitDeviceLabels(HWND page, const ThemeItemInfo* layout);
// Options page of a printer: the two printer texts take their wrapped heights and every row
// below them moves down by what they grew (the rows come from the printer form `layout`, so
// the texts can be fitted again after they change).
void FitPrinterTexts(HWND page, const ThemeItemInfo* layout);

// A 17 x 17 child inside the application field's leading margin shows the shell icon of the
// file the field names (the theme's missing-file icon when there is none), greyed while the
// child is disabled. The field's subclass passes WM_DRAWITEM to DrawApplicationIcon.
void CreateApplicationIcon(HWND page);
void UpdateApplicationIcon(HWND page);
void EnableApplicationIcon(HWND page, bool enable);
BOOL DrawApplicationIcon(const DRAWITEMSTRUCT* draw);
void DestroyApplicationIcon(HWND page);
