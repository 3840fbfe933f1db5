// What the calling thread is to the library, kept in a thread slot of the library's own: a
// library thread (it holds the library from its start to its last instruction), and how deep
// it is inside the library's own serving of sent messages (its joins and waits).
#pragma once

#include <windows.h>

// Marks the calling thread as a library thread (StartLibraryThread does, first thing).
void MarkLibraryThread();
bool IsLibraryThread();

// Held while the library itself serves the messages sent to this thread: a thread inside
// one is still inside the library's code.
class LibraryServingMark {
public:
    LibraryServingMark();
    ~LibraryServingMark();
    LibraryServingMark(const LibraryServingMark&) = delete;
    LibraryServingMark& operator=(const LibraryServingMark&) = delete;
};
bool InLibraryServing();

// At unload: the slot goes.
void CloseThreadMarks();
