// The registry keys an install run writes values into, kept as they were so that a failed run
// can put them back: every value of the key, or a note that the key was not there.
#pragma once

#include <windows.h>

// Before the run first writes into the key (in the view its writes see); a key kept already
// keeps its first state.
void KeepKeyBeforeWriting(HKEY root, const char* key);
// Every kept key back as it was: the values the run added go, the others are written back; a
// key that was not there goes (when it holds no key of its own).
void GiveBackWrittenKeys();
void DiscardKeptKeys();
