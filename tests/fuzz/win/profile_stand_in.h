// The INI that the private profile stand-ins read and write: one for the whole process, whatever
// file name the code asks for, loaded from the bytes of a fuzz input.
#pragma once

#include <cstddef>

namespace fuzz_ini {

// Replaces the INI with the one these bytes make as Windows reads an INI file: lines end at LF
// (a CR before it is dropped), "[name]" starts a section, "key=value" is a value with blanks
// around key and value trimmed and one pair of quotes around the value removed.
void Load(const char* text, size_t size);

}  // namespace fuzz_ini
