// The command file compiler: readable text (charges, sequences, entries, lists, in the
// program's own quoted names) to the bytes of a .bcm file. tools/bcm_make runs it; tests build
// their fixtures with it. tools/bcm_make.md describes the text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Prelk::Game::Battle::Command {

struct CompiledCommandData {
    std::vector<uint8_t> bytes;
    // Index of every named record, by kind.
    std::map<std::string, int32_t> charges;
    std::map<std::string, int32_t> sequences;
    std::map<std::string, int32_t> entries;
    std::map<std::string, int32_t> lists;
};

// False with "line N: ..." in `error` when the text is not a valid command file.
bool CompileCommandData(const std::string& text, CompiledCommandData* out, std::string* error);

}  // namespace Prelk::Game::Battle::Command
