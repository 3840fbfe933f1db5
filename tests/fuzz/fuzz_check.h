// What the fuzz targets check with: a failed check aborts, which the fuzzer reports with the
// input that made it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// A text field terminated inside its bytes.
template <size_t N>
void CheckTerminated(const char (&text)[N]) {
    Check(strnlen(text, N) < N);
}
