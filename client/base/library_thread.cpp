#include "library_thread.h"

#include <new>

#include "thread_marks.h"

namespace {

struct Launch {
    LPTHREAD_START_ROUTINE main;
    void* context;
    HMODULE module;
};

DWORD WINAPI LibraryThreadMain(void* parameter) {
    Launch launch = *static_cast<Launch*>(parameter);
    delete static_cast<Launch*>(parameter);
    MarkLibraryThread();
    DWORD rc = launch.main(launch.context);
    // The last reference may go here: the library's end then runs on this thread, after which
    // no code of the library runs on it.
    FreeLibraryAndExitThread(launch.module, rc);
}

}  // namespace

HANDLE StartLibraryThread(LPTHREAD_START_ROUTINE main, void* context, SIZE_T stack, DWORD flags, DWORD* id) {
    auto* launch = new (std::nothrow) Launch{main, context, nullptr};
    if (!launch) return nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&LibraryThreadMain),
                            &launch->module)) {
        delete launch;
        return nullptr;
    }
    HANDLE thread = CreateThread(nullptr, stack, LibraryThreadMain, launch, flags | STACK_SIZE_PARAM_IS_A_RESERVATION, id);
    if (!thread) {
        FreeLibrary(launch->module);
        delete launch;
    }
    return thread;
}
