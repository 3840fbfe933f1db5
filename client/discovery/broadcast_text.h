// The texts of the broadcast list as an INI file keeps it: each address as hexadecimal digits,
// the count of entries as a decimal number.
#pragma once

#include <cstddef>
#include <cstdint>

// One to eight hexadecimal digits (either case); anything else is no address.
bool ReadHexAddress(const char* text, uint32_t* value);
// A decimal count cut at limit; text that is not a plain number counts as 0.
size_t ReadBroadcastCount(const char* text, size_t limit);
