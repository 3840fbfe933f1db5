// The install tools' log for the fuzz targets: each line is formatted, as the tools would, and
// dropped.
#include <cstdarg>
#include <cstdio>

#include "setup_log.h"

int LogPrintf(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return n;
}
