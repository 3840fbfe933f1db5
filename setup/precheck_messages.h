// The message boxes of the checks before the install, from the message INI's [ERROR] section.
#pragma once

#include "setup_context.h"

// None in silent mode: OK, respectively No, is the answer.
int PrecheckMessage(HWND frame, const SetupContext* context, const char* key, const char* argument, UINT extraFlags);
int PrecheckQuestion(HWND frame, const SetupContext* context, const char* key, const char* argument, UINT icon);
