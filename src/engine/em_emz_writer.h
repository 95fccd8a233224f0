// Writers of the compressed containers, shared by the packing tools and the tests that need
// fixtures: #EMZ files and gzip members with any of the optional header fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Prelk::Eva {

// Raw deflate data (no zlib or gzip wrapper) of `size` bytes at the given level (0..9).
std::vector<std::uint8_t> EmDeflateRaw(const void* data, std::size_t size, int level = 6);

// An #EMZ file: header with the CRC-32 and size of the data, then its raw deflate data.
std::vector<std::uint8_t> EmPackEmz(const void* data, std::size_t size, int level = 6);

struct EmGzipOptions {
    std::optional<std::string> name;     // FNAME
    std::optional<std::string> comment;  // FCOMMENT
    std::optional<std::string> extra;    // FEXTRA payload
    bool headerCrc = false;              // FHCRC
    int level = 6;
};

// A single gzip member holding the data.
std::vector<std::uint8_t> EmPackGzip(const void* data, std::size_t size,
                                     const EmGzipOptions& options = {});

}  // namespace Prelk::Eva
