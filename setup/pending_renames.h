// The renames Windows carries out at the next restart, as the system keeps them: one
// multi-string of pairs (what is renamed, "\??\"-prefixed; what it becomes, empty for a
// delete, "!"-prefixed to replace what is there), the list closed by an empty string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The list without the pairs whose first name is one of `sources` (letters compared without
// case); `removed` counts the pairs taken out. Whatever follows the pairs (the closing empty
// string, or a tail that is no pair) is kept as it is.
std::u16string WithoutRenamesOf(std::u16string_view list, const std::vector<std::u16string>& sources, size_t* removed);
// True when the list holds no pair, only its closing.
bool HoldsNoRename(std::u16string_view list);
