// Where a joined path lands once Windows has resolved it, for the targets that check that a
// part joined below a folder stays there.
#pragma once

#include <algorithm>
#include <string>

// Resolves a joined path as Windows does; false when it leaves the folder on the way. A name of
// dots and blanks only is the folder itself (one dot or none) or its parent (two dots or more).
inline bool StaysBelow(const std::string& folder, const std::string& joined) {
    if (joined.compare(0, folder.size(), folder) != 0) return false;
    if (joined.size() > folder.size() && joined[folder.size()] != '\\') return false;
    std::string rest = joined.substr(folder.size());
    if (rest.find(':') != std::string::npos) return false;
    int depth = 0;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string::npos) end = rest.size();
        std::string name = rest.substr(start, end - start);
        if (name.find_first_not_of(". ") != std::string::npos) ++depth;
        else if (std::count(name.begin(), name.end(), '.') >= 2 && --depth < 0) return false;
        start = end + 1;
    }
    return true;
}
