#include "script_numbers.h"

#include <cstdlib>

std::string ParseBinaryData(const char* data) {
    std::string text = data ? data : "";
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = text.substr(2);
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        std::string piece = text.substr(i, 2);
        bytes.push_back(static_cast<char>(strtoul(piece.c_str(), nullptr, 10) & 0xFF));
    }
    return bytes;
}

bool ParseFirewallPort(const std::string& text, uint16_t* port) {
    if (text.empty() || text.size() > 5) return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}
