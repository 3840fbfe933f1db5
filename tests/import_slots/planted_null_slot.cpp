// A program whose only use of a delay-imported function goes through its dllimport slot: linked
// without keeping the function's stub, the i686 linker leaves the slot at 0.
#include <windows.h>
#include <commctrl.h>

int main() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&controls) ? 0 : 1;
}
