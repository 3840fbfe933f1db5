#include "pending_renames.h"

namespace {

char16_t Folded(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Folded(a[i]) != Folded(b[i])) return false;
    }
    return true;
}

bool OneOf(std::u16string_view name, const std::vector<std::u16string>& names) {
    for (const std::u16string& n : names) {
        if (SameName(name, n)) return true;
    }
    return false;
}

}  // namespace

std::u16string WithoutRenamesOf(std::u16string_view list, const std::vector<std::u16string>& sources, size_t* removed) {
    std::u16string kept;
    size_t count = 0;
    size_t at = 0;
    while (at < list.size()) {
        size_t sourceEnd = list.find(u'\0', at);
        if (sourceEnd == std::u16string_view::npos || sourceEnd == at) break;  // no name: the list ends
        size_t targetEnd = list.find(u'\0', sourceEnd + 1);
        if (targetEnd == std::u16string_view::npos) break;  // half a pair stays as it is
        if (OneOf(list.substr(at, sourceEnd - at), sources)) ++count;
        else kept.append(list.substr(at, targetEnd + 1 - at));
        at = targetEnd + 1;
    }
    kept.append(list.substr(at));
    if (removed) *removed = count;
    return kept;
}

bool HoldsNoRename(std::u16string_view list) { return list.find_first_not_of(u'\0') == std::u16string_view::npos; }
