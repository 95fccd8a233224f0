// Packs a file into the engine's #EMZ container.
//   emz_pack <input> <output> [level]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/em_emz_writer.h"

// Reads the whole input into memory, packs it in one call and writes the result over the output,
// returning 2 for a wrong argument count and 1 when a file cannot be read or written.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: emz_pack <input> <output> [level 0-9]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "emz_pack: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Text that is not a number reads as 0 here, not as the default 6.
    const int level = argc == 4 ? std::atoi(argv[3]) : 6;
    const std::vector<std::uint8_t> packed = Prelk::Eva::EmPackEmz(data.data(), data.size(), level);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    // A failed open also leaves the stream failed, so this one test covers opening and writing.
    if (!out) {
        std::fprintf(stderr, "emz_pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
