// dds_make: writes a small uncompressed DDS texture (32-bit A8R8G8B8, one level) from a text
// picture (tools/text_picture.h): one line per row, one hexadecimal digit per pixel giving its
// grey level (0 black, F white), fully opaque, with words typeset over the rows by "@text"
// lines, or a "@canvas" of words. All rows must be as long as the first. With --alpha the digit
// is the pixel's coverage instead: white, from 0 (clear) to F (opaque), for the effects' soft
// shapes.
//   dds_make [--alpha] <picture.txt> <output.dds>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text_picture.h"

namespace {

// Header fields (after the four magic bytes) as the DDS layout numbers them.
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;  // caps, height, width, pitch, format
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kPixelRgbAlpha = 0x40 | 0x1;
constexpr uint32_t kCapsTexture = 0x1000;

void Put(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    std::memcpy(out.data() + at, &value, 4);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool coverage = argc == 4 && std::strcmp(argv[1], "--alpha") == 0;
    if (coverage) {
        --argc;
        ++argv;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: dds_make [--alpha] <picture.txt> <output.dds>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "dds_make: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!coverage) {
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string dds, error;
        if (!Prelk::Tools::PictureToDds(source, &dds, &error)) {
            std::fprintf(stderr, "dds_make: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
        file.write(dds.data(), static_cast<std::streamsize>(dds.size()));
        if (!file) {
            std::fprintf(stderr, "dds_make: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        rows.push_back(line);
    }
    if (rows.empty() || rows[0].empty()) {
        std::fprintf(stderr, "dds_make: %s holds no picture\n", argv[1]);
        return 1;
    }
    const uint32_t width = static_cast<uint32_t>(rows[0].size());
    const uint32_t height = static_cast<uint32_t>(rows.size());
    std::vector<uint8_t> out(4 + kHeaderSize, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put(out, 4, kHeaderSize);
    Put(out, 8, kFlags);
    Put(out, 12, height);
    Put(out, 16, width);
    Put(out, 20, width * 4);         // pitch
    Put(out, 76, kPixelFormatSize);  // pixel format block at 76
    Put(out, 80, kPixelRgbAlpha);
    Put(out, 88, 32);            // bits per pixel
    Put(out, 92, 0x00FF0000u);   // red mask
    Put(out, 96, 0x0000FF00u);   // green mask
    Put(out, 100, 0x000000FFu);  // blue mask
    Put(out, 104, 0xFF000000u);  // alpha mask
    Put(out, 108, kCapsTexture);
    for (const std::string& row : rows) {
        if (row.size() != width) {
            std::fprintf(stderr, "dds_make: rows of %s differ in length\n", argv[1]);
            return 1;
        }
        for (char c : row) {
            const int v = HexValue(c);
            if (v < 0) {
                std::fprintf(stderr, "dds_make: '%c' is not a hexadecimal digit\n", c);
                return 1;
            }
            const uint8_t level = static_cast<uint8_t>(v * 17);
            if (coverage)
                out.insert(out.end(), {0xFF, 0xFF, 0xFF, level});  // B, G, R, A
            else
                out.insert(out.end(), {level, level, level, 0xFF});
        }
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "dds_make: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
