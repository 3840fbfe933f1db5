#include "dialog_layout.h"

#include "ini_text.h"

#include <ini_font.h>
#include <layout_windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>

int RtlLayout = 0;

namespace {

constexpr DWORD kFontValueChars = 128;

}  // namespace

void PickVistaIniKey(const char* key, const char* iniPath, int osCode, char* out, size_t size) {
    snprintf(out, size, "%s", key);
    if (osCode < 8) return;
    char vistaKey[64];
    snprintf(vistaKey, sizeof vistaKey, "%s_VISTA", key);
    char value[260];
    if (GetPrivateProfileStringA("FONT", vistaKey, "", value, sizeof value, iniPath) > 0) snprintf(out, size, "%s", vistaKey);
}

HFONT CreateIniFont(HWND /*window*/, const char* key, const char* iniPath) {
    if (!key || !*key || !iniPath) return nullptr;
    char value[kFontValueChars + 1] = "";
    GetPrivateProfileStringA("FONT", key, "", value, sizeof value, iniPath);
    qz::IniFontSpec spec;
    if (!qz::ParseIniFontSpec(std::string(value), spec)) return nullptr;
    return CreateFontA(spec.height, 0, 0, 0, spec.weight, FALSE, spec.underline ? TRUE : FALSE, FALSE, spec.charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, spec.face.c_str());
}

void LayoutDialog(HWND dialog, HFONT font, const LayoutRow* table, int mode, const char* iniPath) {
    qz::ApplyLayoutTable<char>(dialog, font, table, mode, qz::kLayoutEndZero, qz::LayoutSizeOrder::NotTopmost,
                               [iniPath](const char* section, const char* key) {
                                   return GetIniString(iniPath, section, key);
                               });
}

int FindControlLayout(const LayoutRow* table, uint32_t controlId, LayoutRow* row) {
    if (!table) return 0;
    int index = 0;
    if (table[0].controlId != controlId) {
        for (int i = 1; table[i].controlId != 0; ++i) {
            if (table[i].controlId == controlId) {
                index = i;
                break;
            }
        }
    }
    if (row) *row = table[index];
    return index;
}

int MirrorDialogControls(HWND dialog, const LayoutRow* table) {
    return qz::MirrorLayoutTable<char>(dialog, table, qz::kLayoutEndZero) ? 1 : 0;
}
