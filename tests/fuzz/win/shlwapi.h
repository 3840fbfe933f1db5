#pragma once
#include "windows.h"
// The first place of find in text, compared without regard to case (ASCII letters); null when
// it is not there.
LPSTR StrStrIA(LPCSTR text, LPCSTR find);
