// The logical palette of a device-independent bitmap's colour table, for the utility's pictures
// and the install tools' wizard bitmaps alike. The colour table is read as the validated layout
// describes it (common/dib_parse.h); no narrow or wide calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "dib_parse.h"

namespace qz {

// A palette of the `layout.colours` entries of the colour table inside `packedDib` (the bytes
// the layout was parsed from), or nullptr for a bitmap without a colour table or when the
// system refuses one. The table is of RGBQUAD: blue, green, red, reserved.
inline HPALETTE CreateColourTablePalette(const uint8_t* packedDib, const DibLayout& layout) {
    if (!packedDib || layout.colours == 0) return nullptr;
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * layout.colours);
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(layout.colours);
    const uint8_t* table = packedDib + layout.colourTableOffset;
    for (uint32_t i = 0; i < layout.colours; ++i) {
        palette->palPalEntry[i] = {table[i * 4 + 2], table[i * 4 + 1], table[i * 4], 0};
    }
    return CreatePalette(palette);
}

}  // namespace qz
