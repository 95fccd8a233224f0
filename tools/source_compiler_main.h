// The one main of the tools that turn a text source into a game file: read the source, compile
// it, check the bytes the way the game checks them at load (so a written file is one the game
// accepts), write them. Exit codes: 0 written, 1 failed, 2 usage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace Prelk::Tools {

using CompileSource =
    std::function<bool(const std::string& text, std::vector<uint8_t>* bytes, std::string* error)>;
using CheckBytes = std::function<bool(const std::vector<uint8_t>& bytes, std::string* error)>;

inline int RunSourceCompiler(int argc, char** argv, const char* tool, const char* extension,
                             const CompileSource& compile, const CheckBytes& check) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source.txt> <output%s>\n", tool, extension);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!compile(text, &bytes, &error)) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, argv[1], error.c_str());
        return 1;
    }
    if (!check(bytes, &error)) {
        std::fprintf(stderr, "%s: %s: the game would refuse the result: %s\n", tool, argv[1],
                     error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace Prelk::Tools
