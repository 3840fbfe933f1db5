// Files of the running program: the folder of its main program and the version numbers a
// file's version resource holds.
#pragma once

#include <windows.h>

#include <cstddef>

// The folder of the process's main program (not of this library), without the trailing
// backslash, converted to the OEM code page. False when it does not fit.
bool ProgramFolder(char* out, size_t capacity);

// The FileVersionMS or FileVersionLS (named by `which`, any case) of a file's fixed version
// information. False and *value = 0 when the file has no version resource.
bool FileVersionPart(const char* path, const char* which, DWORD* value);
