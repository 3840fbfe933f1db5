#include "thread_marks.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr uintptr_t kLibraryThreadBit = 1;  // bit 0 library thread, the rest serving depth
constexpr uintptr_t kServingStep = 2;

std::atomic<DWORD> g_slot{TLS_OUT_OF_INDEXES};

DWORD Slot() {
    DWORD slot = g_slot.load();
    if (slot != TLS_OUT_OF_INDEXES) return slot;
    DWORD made = TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES) return made;
    if (!g_slot.compare_exchange_strong(slot, made)) {
        TlsFree(made);
        return slot;
    }
    return made;
}

// TlsGetValue clears the last error; the callers' callers may still want it.
uintptr_t Marks() {
    DWORD slot = Slot();
    if (slot == TLS_OUT_OF_INDEXES) return 0;
    DWORD error = GetLastError();
    auto value = reinterpret_cast<uintptr_t>(TlsGetValue(slot));
    SetLastError(error);
    return value;
}

void SetMarks(uintptr_t value) {
    DWORD slot = Slot();
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, reinterpret_cast<void*>(value));
}

}  // namespace

void MarkLibraryThread() { SetMarks(Marks() | kLibraryThreadBit); }
bool IsLibraryThread() { return (Marks() & kLibraryThreadBit) != 0; }

LibraryServingMark::LibraryServingMark() { SetMarks(Marks() + kServingStep); }
LibraryServingMark::~LibraryServingMark() { SetMarks(Marks() - kServingStep); }
bool InLibraryServing() { return Marks() >= kServingStep; }

void CloseThreadMarks() {
    if (DWORD slot = g_slot.exchange(TLS_OUT_OF_INDEXES); slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
}
