// Text pictures, the sample data's way of writing small images: one row per line, one
// hexadecimal digit per pixel (its grey level, 0 black to F white) or '.' for a transparent
// pixel; lines starting with '#' are notes. Shared by the data builders.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Prelk::Tools {

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The picture as a 32-bit A8R8G8B8 DDS image.
inline bool PictureToDds(const std::string& source, std::string* out, std::string* error) {
    auto put = [](std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); };
    std::vector<std::string> rows;
    for (const std::string& line : Lines(source))
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    if (rows.empty()) {
        *error = "no picture";
        return false;
    }
    const uint32_t w = static_cast<uint32_t>(rows[0].size());
    const uint32_t h = static_cast<uint32_t>(rows.size());
    std::string dds(128, '\0');
    std::memcpy(dds.data(), "DDS ", 4);
    put(dds, 4, 124);
    put(dds, 8, 0x100F);
    put(dds, 12, h);
    put(dds, 16, w);
    put(dds, 20, w * 4);
    put(dds, 76, 32);
    put(dds, 80, 0x41);
    put(dds, 88, 32);
    put(dds, 92, 0x00FF0000u);
    put(dds, 96, 0x0000FF00u);
    put(dds, 100, 0x000000FFu);
    put(dds, 104, 0xFF000000u);
    put(dds, 108, 0x1000);
    for (const std::string& row : rows) {
        if (row.size() != w) {
            *error = "rows differ in length";
            return false;
        }
        for (char c : row) {
            uint32_t pixel = 0;
            if (c != '.') {
                const char* digits = "0123456789ABCDEF";
                const char* at = std::strchr(digits, c >= 'a' && c <= 'f' ? c - 32 : c);
                if (at == nullptr || c == '\0') {
                    *error = std::string("bad pixel '") + c + "'";
                    return false;
                }
                const uint32_t g = static_cast<uint32_t>(at - digits) * 17;
                pixel = 0xFF000000u | g << 16 | g << 8 | g;
            }
            dds.append(reinterpret_cast<const char*>(&pixel), 4);
        }
    }
    *out = std::move(dds);
    return true;
}

}  // namespace Prelk::Tools
