// Writes a file as one gzip member, optionally with a stored name and comment.
//   gzip_pack <input> <output> [--name TEXT] [--comment TEXT] [--extra TEXT] [--header-crc]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/em_emz_writer.h"

// Options are parsed before either file is opened, so a bad one leaves the output untouched. Exit
// code 2 means wrong arguments and 1 a file that could not be read or written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: gzip_pack <input> <output> [--name TEXT] [--comment TEXT] "
                     "[--extra TEXT] [--header-crc]\n");
        return 2;
    }
    Prelk::Eva::EmGzipOptions options;
    for (int i = 3; i < argc; ++i) {
        // An option that needs a text but comes last matches no branch, so it is reported as
        // unknown.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--name") == 0 && hasValue) {
            // Stepping past the value keeps it from being read as an option, even when it begins
            // with dashes.
            options.name = argv[++i];
        } else if (std::strcmp(argv[i], "--comment") == 0 && hasValue) {
            options.comment = argv[++i];
        } else if (std::strcmp(argv[i], "--extra") == 0 && hasValue) {
            options.extra = argv[++i];
        } else if (std::strcmp(argv[i], "--header-crc") == 0) {
            options.headerCrc = true;
        } else {
            std::fprintf(stderr, "gzip_pack: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gzip_pack: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses stop this from being parsed as a function declaration. The whole input
    // is in memory before the output is truncated.
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::uint8_t> packed = Prelk::Eva::EmPackGzip(data.data(), data.size(), options);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (!out) {
        std::fprintf(stderr, "gzip_pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
