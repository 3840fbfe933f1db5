// A program that delay-imports a function its DLL does not export: the loader cannot bind it.
#include <windows.h>

extern "C" int WINAPI QzNoSuchFunction(int value);

int main() {
    return QzNoSuchFunction(1);
}
