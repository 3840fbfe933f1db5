// Feeds arbitrary bytes to the bitmap checks: as a whole file, and as the packed DIB after the
// file header under the rules of each program. What they accept must have its colour table and
// every pixel row inside the data, so reading every pixel of it shows a layout that points
// outside the input under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dib_parse.h"

namespace {

void ReadAll(const std::vector<uint8_t>& packed, const qz::DibLayout& d) {
    if (d.width <= 0 || d.height <= 0 || d.colours > 256 ||
        d.colourTableOffset + size_t{d.colours} * 4 > d.bitsOffset || d.bitsOffset > packed.size() ||
        d.bitsSize > packed.size() - d.bitsOffset) {
        std::abort();
    }
    volatile uint32_t sink = 0;
    for (size_t i = 0; i < size_t{d.colours} * 4; ++i) sink = sink + packed[d.colourTableOffset + i];
    for (int32_t row = 0; row < d.height; ++row) {
        for (int32_t x = 0; x < d.width; ++x) sink = sink + qz::DibPixel(packed.data(), d, x, row);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Private copies, so that reads past the input are reads past a heap block.
    std::vector<uint8_t> bytes(data, data + size);
    qz::DibLayout layout;
    size_t packedSize = 0;
    if (qz::ParseDibFile(bytes.data(), bytes.size(), &layout, &packedSize)) {
        if (packedSize + qz::kDibFileHeaderBytes > size) std::abort();
        auto begin = bytes.begin() + qz::kDibFileHeaderBytes;
        ReadAll(std::vector<uint8_t>(begin, begin + static_cast<ptrdiff_t>(packedSize)), layout);
    }
    if (!qz::IsDibFileHeader(bytes.data(), bytes.size())) return 0;
    std::vector<uint8_t> packed(bytes.begin() + qz::kDibFileHeaderBytes, bytes.end());
    for (const qz::DibRules& rules : {qz::kPictureDibRules, qz::kWizardBitmapRules}) {
        if (qz::ParsePackedDib(packed.data(), packed.size(), 0, &layout, rules)) ReadAll(packed, layout);
    }
    return 0;
}
