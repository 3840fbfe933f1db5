// Texts from outside the program (names a server, a device or another PC sends) as the
// utility shows them.
#pragma once

#include <windows.h>

#include <string>

#include "store_text.h"

// `text` converted from `codePage`, every control character a blank (qz::BlankControlCharacters):
// no name breaks a line of the list, the tree, a toast or the log, or shows as a box. Empty for
// a null text.
std::wstring ShownText(const char* text, UINT codePage);
