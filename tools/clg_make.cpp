// Compiles the text form of a fighter's trials into a .clg file and checks it the way the game
// does, so that a written file is one whose every trial the game reads.
//   clg_make <source.txt> <output.clg> <code>
//   clg_make --roster <folder> <even.txt> <odd.txt>
// "@CODE@" in a source stands for the fighter's code. The roster form writes every fighter's two
// files (its own set and the latest edition's, "_vrim") below <folder> where the game asks for
// them, from the first source for even fighter numbers and the second for odd ones, as the
// fighters themselves wear the two mini-fighters.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/tables/fighter_table.h"
#include "scenes/offline/trial_file.h"
#include "scenes/offline/trial_file_compiler.h"

namespace {

using namespace Prelk::Game;

bool ReadText(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "clg_make: cannot read %s\n", path);
        return false;
    }
    text->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}

// Compiles, checks and writes one fighter's file.
bool Make(const char* sourcePath, const std::string& text, const std::string& code,
          const std::string& outPath) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileTrialFile(text, code, &bytes, &error)) {
        std::fprintf(stderr, "clg_make: %s: %s\n", sourcePath, error.c_str());
        return false;
    }
    // Every trial the text wrote must come back.
    TrialFile check;
    check.AdoptBytes(bytes, 0);
    int32_t written = 0;
    std::memcpy(&written, bytes.data() + offsetof(Clg::Header, trialCount), sizeof(written));
    if (check.GetTrialCount() != written) {
        std::fprintf(stderr, "clg_make: %s: the game would read no trials from the result\n",
                     sourcePath);
        return false;
    }
    for (int32_t level = 0; level < written; ++level) {
        if (check.GetTrialEntry(level) == nullptr) {
            std::fprintf(stderr, "clg_make: %s: trial %d would not read\n", sourcePath, level);
            return false;
        }
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(outPath).parent_path(), ignored);
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "clg_make: cannot write %s\n", outPath.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--roster") {
        std::string texts[2];
        if (!ReadText(argv[3], &texts[0]) || !ReadText(argv[4], &texts[1])) return 1;
        for (int32_t fighter = 0; fighter < TrialFile::kFighterCount; ++fighter) {
            const std::string code = GetFighterCode(fighter);
            for (bool latest : {false, true}) {
                const std::string out =
                    std::string(argv[2]) + "/" + TrialFile::PathFor(fighter, latest);
                if (!Make(argv[3 + fighter % 2], texts[fighter % 2], code, out)) return 1;
            }
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: clg_make <source.txt> <output.clg> <code>\n"
                     "       clg_make --roster <folder> <even.txt> <odd.txt>\n");
        return 2;
    }
    std::string text;
    if (!ReadText(argv[1], &text)) return 1;
    return Make(argv[1], text, argv[3], argv[2]) ? 0 : 1;
}
