#include "path_macros.h"

#include "os_info.h"
#include "path_helpers.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <winspool.h>

#include <cstring>

namespace {

bool SpecialFolder(int csidl, std::string& out) {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return false;
    char path[MAX_PATH] = "";
    bool ok = SHGetPathFromIDListA(list, path) != FALSE;
    CoTaskMemFree(list);
    out = path;
    return ok;
}

std::string PrinterEnvironment() {
    if (g_setup.osFlags & kOsFlag64Bit) return "Windows x64";
    return g_setup.osCode < 4 ? "Windows 4.0" : "Windows NT x86";
}

bool StartsWithNoCase(const char* text, const char* head) { return _strnicmp(text, head, strlen(head)) == 0; }

bool MacroFolder(const char* spec, const std::string& base, std::string& folder, size_t& macroLength) {
    char buffer[MAX_PATH] = "";
    static const char* const kHeads[] = {"@WIN", "@SYS", "@LAN", "@CDRIVE", "@APPDATA", "@PRINT", "@PROCESSOR", "@PFCOMMON"};
    for (int i = 0; i < 8; ++i) {
        if (!StartsWithNoCase(spec, kHeads[i])) continue;
        macroLength = strlen(kHeads[i]);
        DWORD needed = 0;
        switch (i) {
        case 0: GetWindowsFolder(buffer, sizeof buffer); folder = buffer; break;
        case 1: GetSystemDirectoryA(buffer, sizeof buffer); folder = buffer; break;
        case 2: folder = JoinFolder(base, g_setup.language); break;
        case 3: GetWindowsFolder(buffer, sizeof buffer); folder = std::string(buffer).substr(0, 3); break;
        case 4: SpecialFolder(CSIDL_COMMON_APPDATA, folder); break;
        case 5:
            GetPrinterDriverDirectoryA(nullptr, const_cast<char*>(PrinterEnvironment().c_str()), 1,
                                       reinterpret_cast<BYTE*>(buffer), sizeof buffer, &needed);
            folder = buffer;
            break;
        case 6:
            GetPrintProcessorDirectoryA(nullptr, const_cast<char*>(PrinterEnvironment().c_str()), 1,
                                        reinterpret_cast<BYTE*>(buffer), sizeof buffer, &needed);
            folder = buffer;
            break;
        default: SpecialFolder(CSIDL_PROGRAM_FILES_COMMON, folder); break;
        }
        return true;
    }
    return false;
}

// Cuts the last component of base (working on wide characters so that a double-byte
// character's second byte is never taken for a backslash).
std::string ParentFolder(const std::string& base) {
    std::wstring wide = OemToWide(base.c_str());
    size_t cut = wide.find_last_of(L'\\');
    if (cut == std::wstring::npos) return base;
    return WideToOem(wide.substr(0, cut));
}

// A path that would leave its base: a drive, device or network path, or a ".." part that the
// two leading levels did not take (Windows would resolve it above the base).
bool LeavesItsBase(const char* spec) {
    std::string joined;
    return !JoinBelowFolder("C:\\", spec, joined);
}

// A piece joined below a folder, its leading backslashes dropped as JoinFolder drops them,
// that would leave that folder.
bool PieceLeaves(const std::string& piece) {
    size_t start = piece.find_first_not_of('\\');
    return LeavesItsBase(start == std::string::npos ? "" : piece.c_str() + start);
}

}  // namespace

std::string JoinFolder(const std::string& folder, const std::string& name) {
    std::string result = folder;
    size_t start = 0;
    while (start < name.size() && name[start] == '\\') ++start;
    if (start >= name.size()) return result;
    if (!result.empty() && result.back() != '\\') result += '\\';
    return result + name.substr(start);
}

int ExpandPathMacro(const char* spec, const char* baseFolder, char* out, size_t outSize, int useGivenBase) {
    if (!spec || !out || outSize == 0) return 0;
    if (useGivenBase && !baseFolder) return 0;
    std::string base = useGivenBase ? baseFolder : g_setup.workFolder;
    for (int level = 0; level < 2 && strncmp(spec, "..", 2) == 0; ++level) {
        base = ParentFolder(base);
        spec += strlen(spec) >= 3 ? 3 : strlen(spec);
    }
    if (LeavesItsBase(spec)) return 0;
    // The language folder joins the base wherever "@LAN" stands: it must stay below it too.
    std::string language;
    if (StrStrIA(spec, "@LAN") && !JoinBelowFolder(base, g_setup.language, language)) return 0;
    std::string folder;
    size_t macroLength = 0;
    if (MacroFolder(spec, base, folder, macroLength)) {
        // What follows the macro stays below its folder too ("@WIN..\\X" names no folder).
        if (PieceLeaves(spec + macroLength)) return 0;
        folder = JoinFolder(folder, spec + macroLength);
    } else if (const char* lan = strstr(spec, "@LAN")) {
        // Each side of the language folder stays below where it is joined ("\\..@LAN" too).
        if (PieceLeaves(std::string(spec, lan)) || PieceLeaves(lan + 4)) return 0;
        folder = JoinFolder(JoinFolder(JoinFolder(base, std::string(spec, lan)), g_setup.language), lan + 4);
    } else {
        folder = JoinFolder(base, spec);
    }
    if (folder.size() >= outSize) return 0;
    memcpy(out, folder.c_str(), folder.size() + 1);
    return 1;
}
