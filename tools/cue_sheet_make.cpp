// Writes the audio kit stand-in's cue sheets (".csb") and wave-data archives (".cpk") from
// readable text; cue_sheet_make.md beside this file describes the text and both layouts.
//   cue_sheet_make csb <in.txt> <out.csb>
//   cue_sheet_make cpk <in.txt> <out.cpk>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shim/audio/cue_sheet_format.h"

namespace {

namespace Kit = Prelk::AudioKit;

bool Fail(const std::string& where, const std::string& why) {
    std::fprintf(stderr, "cue_sheet_make: %s: %s\n", where.c_str(), why.c_str());
    return false;
}

bool ParseNumber(const std::string& text, uint32_t* out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9)
        return false;
    *out = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// "cue <id> <length-ms> <once|loop> <name> [| <user data>]" and "wave <name> <bytes>" lines;
// '#' starts a comment line.
bool ReadText(const char* path, std::vector<Kit::Cue>* cues, std::vector<Kit::WaveEntry>* waves) {
    std::ifstream in(path);
    if (!in) return Fail(path, "cannot read");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = std::string(path) + ":" + std::to_string(number);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string userData;
        const size_t bar = line.find('|');
        if (bar != std::string::npos) {
            userData = line.substr(bar + 1);
            if (!userData.empty() && userData.front() == ' ') userData.erase(0, 1);
            line.erase(bar);
        }
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#') continue;
        if (kind == "cue") {
            std::string id, length, mode, name, extra;
            Kit::Cue cue;
            if (!(words >> id >> length >> mode >> name) || (words >> extra))
                return Fail(where, "expected: cue <id> <length-ms> <once|loop> <name> [| data]");
            if (!ParseNumber(id, &cue.id) || !ParseNumber(length, &cue.lengthMs))
                return Fail(where, "id and length are whole numbers");
            if (mode != "once" && mode != "loop") return Fail(where, "mode is once or loop");
            cue.loop = mode == "loop";
            cue.name = name;
            cue.userData = userData;
            cues->push_back(std::move(cue));
        } else if (kind == "wave") {
            std::string name, bytes, extra;
            uint32_t size = 0;
            if (!(words >> name >> bytes) || (words >> extra) || !ParseNumber(bytes, &size))
                return Fail(where, "expected: wave <name> <bytes>");
            waves->push_back(Kit::WaveEntry{name, std::vector<uint8_t>(size, 0)});
        } else {
            return Fail(where, "unknown line kind '" + kind + "'");
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "csb" && std::string(argv[1]) != "cpk")) {
        std::fprintf(stderr, "usage: cue_sheet_make csb|cpk <in.txt> <out>\n");
        return 2;
    }
    std::vector<Kit::Cue> cues;
    std::vector<Kit::WaveEntry> waves;
    if (!ReadText(argv[2], &cues, &waves)) return 1;
    std::string error;
    const std::vector<uint8_t> image = std::string(argv[1]) == "csb"
                                           ? Kit::WriteCueSheet(cues, &error)
                                           : Kit::WriteWaveArchive(waves, &error);
    if (!error.empty()) {
        Fail(argv[2], error);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) {
        Fail(argv[3], "cannot write");
        return 1;
    }
    return 0;
}
