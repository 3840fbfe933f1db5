// The two escapes of INI texts, for narrow and wide texts alike: "\n" becomes CR LF in place of
// its two characters, "\t" one tab (the rest of the text moves left by one). Any other
// backslash stays as it stands.
#pragma once

#include <cstddef>

namespace qz {

// In place within text[0..length) (or up to its terminator). Returns the number of lines: the
// "\n" escapes plus one.
template <typename Ch>
int ExpandIniEscapes(Ch* text, size_t length) {
    int lines = 1;
    size_t in = 0, out = 0;
    while (in < length && text[in]) {
        if (text[in] == '\\' && in + 1 < length && text[in + 1] == 'n') {
            text[out++] = '\r';
            text[out++] = '\n';
            in += 2;
            ++lines;
        } else if (text[in] == '\\' && in + 1 < length && text[in + 1] == 't') {
            text[out++] = '\t';
            in += 2;
        } else {
            text[out++] = text[in++];
        }
    }
    if (out < in) text[out] = 0;  // the text got shorter: end it where it ends now
    return lines;
}

}  // namespace qz
