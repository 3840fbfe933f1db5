#include "broadcast_text.h"

#include <cstring>

bool ReadHexAddress(const char* text, uint32_t* value) {
    size_t length = std::strlen(text);
    if (length == 0 || length > 8) return false;
    uint32_t result = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        result = result * 16 + static_cast<uint32_t>(digit);
    }
    *value = result;
    return true;
}

size_t ReadBroadcastCount(const char* text, size_t limit) {
    if (std::strspn(text, "0123456789") != std::strlen(text)) return 0;
    size_t count = 0;
    for (const char* p = text; *p; ++p) {
        count = count * 10 + static_cast<size_t>(*p - '0');
        if (count > limit) return limit;
    }
    return count;
}
