// usbhelper.exe: the printer helper service. It is only ever started by the service control
// manager; started any other way, the dispatcher call fails and the program ends at once with
// that error as its exit code.
#include <windows.h>
#include <commctrl.h>

#include "helper_service.h"
#include "system_library.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();
    InitCommonControls();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES};
    InitCommonControlsEx(&controls);
    return static_cast<int>(RunServiceDispatcher());
}
