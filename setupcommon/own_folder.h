// A folder of its own below a folder that the user may change (TEMP): only the system and
// administrators may write into it, and it stays open without delete sharing while it is used,
// so that it can be neither renamed nor replaced by one of the same name.
#pragma once

#include <windows.h>

#include <win_handles.h>

#include <string>

// Makes parent\<prefix><8 hexadecimal digits> and opens it in one step (a folder of that name
// that exists already is passed over, never reused); held keeps it open. Empty when none could
// be made (the last error says why).
std::string MakeOwnFolder(const std::string& parent, const char* prefix, qz::FileHandle& held);
