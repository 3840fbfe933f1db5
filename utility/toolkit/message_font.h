// Fonts described by [FONT] keys of the message file: "face,size,charset[,weight[,UNDERLINE]]"
// (the fields and name tables are common/ini_font.h), created with the wide CreateFont.
#pragma once

#include <windows.h>

// The font of [FONT] key, or null when the key is empty or has fewer than three fields.
HFONT CreateIniFont(const wchar_t* key, const wchar_t* iniPath);
