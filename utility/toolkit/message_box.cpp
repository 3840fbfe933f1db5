#include "message_box.h"

#include <centred_message_box.h>
#include <safe_format.h>

#include <string>

#include "window_layout.h"
#include "message_text.h"

int MessageBoxCentered(HINSTANCE /*instance*/, HWND owner, const wchar_t* text, const wchar_t* title,
                       UINT style) {
    return qz::MessageBoxCentredOn<wchar_t>(owner, text, title, style, CenterWindow);
}

int IniMessageBox(HINSTANCE instance, HWND owner, const wchar_t* iniPath, const wchar_t* section,
                  const wchar_t* textKey, const wchar_t* titleKey, UINT style,
                  const wchar_t* argument) {
    std::wstring title = ReadIniValue(iniPath, section, titleKey, 255);
    std::wstring text = IniText(iniPath, section, textKey, 511);
    if (argument) text = qz::FormatTexts(text.c_str(), {argument});
    if (text.size() > 1023) text.resize(1023);
    return MessageBoxCentered(instance, owner, text.c_str(), title.c_str(),
                              qz::IniMessageBoxFlags(style, IsRightToLeft()));
}
