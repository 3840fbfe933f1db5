// The protocol level of a server as the older release recorded it: its "major.minor.build"
// version text.
#pragma once

#include <cstdint>
#include <string>

// 1, 2 or 3 for versions 2.0-2.1, 2.2 and 2.3; 4 for any other version, and for a text that
// does not begin with two plain decimal numbers of 32 bits joined by a dot.
uint16_t OldRwpLevel(const std::string& version);
