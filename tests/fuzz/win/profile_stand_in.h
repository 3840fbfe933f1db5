// The INI that the private profile stand-ins read and write (one for the whole process, whatever
// file name the code asks for, loaded from the bytes of a fuzz input) and the registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_ini {

// Replaces the INI with the one these bytes make as Windows reads an INI file: lines end at LF
// (a CR before it is dropped), "[name]" starts a section, "key=value" is a value with blanks
// around key and value trimmed and one pair of quotes around the value removed.
void Load(const char* text, size_t size);
// The INI as the file it would be now.
std::string Text();

}  // namespace fuzz_ini

// The registry of the stand-ins: values by key path (below any root) and name.
namespace fuzz_registry {

void Clear();
void Set(const std::string& path, const std::string& name, uint32_t type, const std::string& bytes);
// The value's bytes, or null when there is none.
const std::string* Get(const std::string& path, const std::string& name, uint32_t* type);

}  // namespace fuzz_registry
