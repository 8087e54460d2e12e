#pragma once
// Picture data made by hand, for tests and benchmarks of image decoding.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// A well-formed greyscale progressive JPEG whose scans (`scans` copies of
// one) say "no detail" for every 8 x 8 block with as few codes as the format
// allows: a few dozen bytes a scan, whatever size it declares. It decodes as
// mid grey.
inline std::vector<uint8_t> sparseProgressiveJPEG(uint16_t width, uint16_t height, int scans = 1) {
    std::vector<uint8_t> out{0xFF, 0xD8};
    auto segment = [&](uint8_t marker, std::vector<uint8_t> body) {
        const size_t length = body.size() + 2;
        out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
        out.insert(out.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> quantization(65, 1);
    quantization[0] = 0;  // 8-bit table 0
    segment(0xDB, quantization);
    segment(0xC2, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
    // AC table 0: a single one-bit code, the longest run of empty bands (EOB14).
    std::vector<uint8_t> table(18, 0);
    table[0] = 0x10;
    table[1] = 1;
    table[17] = 0xE0;
    segment(0xC4, table);
    // Each code (0, then 14 one bits) covers 32767 blocks.
    const uint64_t blocks = uint64_t((width + 7) / 8) * ((height + 7) / 8);
    std::vector<bool> bits;
    for (uint64_t covered = 0; covered < blocks; covered += 32767) {
        bits.push_back(false);
        bits.insert(bits.end(), 14, true);
    }
    while (bits.size() % 8) bits.push_back(true);
    std::vector<uint8_t> scanData;
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t k = 0; k < 8; ++k) byte = uint8_t(byte << 1 | (bits[i + k] ? 1 : 0));
        scanData.push_back(byte);
        if (byte == 0xFF) scanData.push_back(0x00);
    }
    for (int scan = 0; scan < scans; ++scan) {
        segment(0xDA, {1, 1, 0x00, 1, 63, 0x00});  // bands 1-63 of the one component, and no DC scan
        out.insert(out.end(), scanData.begin(), scanData.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace testing_support
