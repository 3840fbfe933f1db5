// Validation of device-independent bitmaps: the utility's pictures from files and from other
// modules' resources, and the install tools' wizard bitmaps. No Windows headers: the parser is
// also built natively for fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_reader.h"

namespace qz {

struct DibLayout {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;  // always positive; see bottomUp
    bool bottomUp = true;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colours = 0;         // entries of the colour table
    size_t colourTableOffset = 0; // from the start of the packed DIB
    size_t bitsOffset = 0;        // from the start of the packed DIB
    size_t stride = 0;            // bytes per row
    size_t bitsSize = 0;          // stride x height
};

// What a program accepts beyond the common core (known header, one plane, uncompressed or bit
// fields, everything inside the bytes given). The utility draws its pictures itself and refuses
// a colour count the bit depth cannot index; the install tools hand a wizard bitmap to the
// system with the colour table cut to what was read, so they cut an over-long count instead.
struct DibRules {
    int32_t maxSide;          // largest width and height; keeps stride x height far from overflow
    bool version2And3Headers; // the 52- and 56-byte headers as well as 40, 108 and 124
    bool cutColourCount;      // true: cut to 256 and to the bit depth; false: refuse more
};
constexpr DibRules kPictureDibRules{16384, true, false};
constexpr DibRules kWizardBitmapRules{32768, false, true};

constexpr size_t kDibFileHeaderBytes = 14;

// The 14-byte file header begins with "BM".
inline bool IsDibFileHeader(const uint8_t* data, size_t size) {
    return data && size >= kDibFileHeaderBytes && data[0] == 'B' && data[1] == 'M';
}

// A packed DIB (info header, colour table, bits) of `size` bytes. bitsOffset 0 means "right
// after the colour table"; otherwise it is the file's own offset of the bits, relative to the
// packed DIB. Accepts uncompressed 1, 4, 8, 16, 24 and 32-bit images and bit fields for 16 and
// 32 bits; everything must lie inside the bytes given.
inline bool ParsePackedDib(const uint8_t* data, size_t size, size_t bitsOffset, DibLayout* out,
                           const DibRules& rules = kPictureDibRules);

// A bitmap file: "BM", a file size of at least the two headers and at most the real length,
// then the packed DIB. On success packedOffset is 14 and packedSize the DIB's bytes.
inline bool ParseDibFile(const uint8_t* data, size_t size, DibLayout* out, size_t* packedSize);

// Colour index (8 or 4 bits) or packed colour (24 bits: 0xRRGGBB) of a pixel; row 0 is the
// first row of the bits (the bottom row of a bottom-up DIB). Callers stay inside the layout.
inline uint32_t DibPixel(const uint8_t* packed, const DibLayout& layout, int32_t x, int32_t row);

namespace detail {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

inline bool KnownHeaderSize(uint32_t size, const DibRules& rules) {
    return size == 40 || size == 108 || size == 124 || (rules.version2And3Headers && (size == 52 || size == 56));
}

}  // namespace detail

inline bool ParsePackedDib(const uint8_t* data, size_t size, size_t bitsOffset, DibLayout* out, const DibRules& rules) {
    ByteReader r(data, size);
    DibLayout d;
    d.headerSize = r.u32le();
    int32_t width = static_cast<int32_t>(r.u32le());
    int32_t height = static_cast<int32_t>(r.u32le());
    uint16_t planes = r.u16le();
    d.bitCount = r.u16le();
    d.compression = r.u32le();
    r.skip(4 + 4 + 4);  // image size, resolution
    uint32_t used = r.u32le();
    if (!r.ok() || !detail::KnownHeaderSize(d.headerSize, rules) || d.headerSize > size || planes != 1) return false;
    if (width <= 0 || width > rules.maxSide || height == 0 || height < -rules.maxSide || height > rules.maxSide) {
        return false;
    }
    d.width = width;
    d.bottomUp = height > 0;
    d.height = height > 0 ? height : -height;
    switch (d.bitCount) {
        case 1: case 4: case 8: case 24:
            if (d.compression != detail::kBiRgb) return false;
            break;
        case 16: case 32:
            if (d.compression != detail::kBiRgb && d.compression != detail::kBiBitfields) return false;
            break;
        default:
            return false;
    }
    uint32_t max = d.bitCount <= 8 ? 1u << d.bitCount : 256;
    if (used > max && !rules.cutColourCount) return false;
    d.colours = used > max ? max : used ? used : d.bitCount <= 8 ? max : 0;
    // Bit-field masks follow a 40-byte header; larger headers hold them inside. The sizes are
    // reckoned in 64 bits so that the largest side cannot wrap them in a 32-bit build.
    uint64_t masks = (d.compression == detail::kBiBitfields && d.headerSize == 40) ? 12 : 0;
    uint64_t tableEnd = d.headerSize + masks + uint64_t{d.colours} * 4;
    uint64_t stride = ((uint64_t(d.width) * d.bitCount + 31) / 32) * 4;
    uint64_t bitsSize = stride * uint64_t(d.height);
    uint64_t bits = bitsOffset ? bitsOffset : tableEnd;
    if (tableEnd > size || bits < tableEnd || bits > size || bitsSize > size - bits) return false;
    d.colourTableOffset = static_cast<size_t>(d.headerSize + masks);
    d.stride = static_cast<size_t>(stride);
    d.bitsSize = static_cast<size_t>(bitsSize);
    d.bitsOffset = static_cast<size_t>(bits);
    *out = d;
    return true;
}

inline bool ParseDibFile(const uint8_t* data, size_t size, DibLayout* out, size_t* packedSize) {
    ByteReader r(data, size);
    uint16_t magic = r.u16le();
    uint32_t fileSize = r.u32le();
    r.skip(4);
    uint32_t offBits = r.u32le();
    if (!r.ok() || magic != 0x4D42) return false;
    if (fileSize < kDibFileHeaderBytes + 40 || fileSize > size) return false;
    size_t packed = fileSize - kDibFileHeaderBytes;
    size_t bitsOffset = 0;
    if (offBits) {
        if (offBits < kDibFileHeaderBytes || offBits > fileSize) return false;
        bitsOffset = offBits - kDibFileHeaderBytes;
    }
    if (!ParsePackedDib(data + kDibFileHeaderBytes, packed, bitsOffset, out)) return false;
    if (packedSize) *packedSize = packed;
    return true;
}

inline uint32_t DibPixel(const uint8_t* packed, const DibLayout& d, int32_t x, int32_t row) {
    const uint8_t* line = packed + d.bitsOffset + d.stride * size_t(row);
    switch (d.bitCount) {
        case 8:
            return line[x];
        case 4:
            return (x & 1) ? (line[x / 2] & 0x0F) : (line[x / 2] >> 4);
        case 1:
            return (line[x / 8] >> (7 - (x % 8))) & 1;
        case 24: {
            const uint8_t* p = line + size_t(x) * 3;
            return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        case 32: {
            const uint8_t* p = line + size_t(x) * 4;
            return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        default: {
            const uint8_t* p = line + size_t(x) * 2;
            return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
        }
    }
}

}  // namespace qz
