// Numbers and bytes written as text in the setup script: the data of a BINARY registry value
// and the port of a firewall entry.
#pragma once

#include <cstdint>
#include <string>

// The bytes of BINARY data: an optional "0x", then pieces of two decimal digits.
std::string ParseBinaryData(const char* data);
// A firewall port: one to five decimal digits, 1 to 65535; anything else (a sign, blanks, a
// value past 65535, no digits) is no port.
bool ParseFirewallPort(const std::string& text, uint16_t* port);
