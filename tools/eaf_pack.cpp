// eaf_pack: writes a #EAF archive holding every file below a folder.
//   eaf_pack [--pictures] [--numbered icon|title RANGES] <folder> <archive.eaf>
// Entries are named by their path relative to the folder, with backslashes, in byte order.
// With --pictures, a text picture "NAME.tex.txt" (tools/text_picture.h) goes in as the texture
// bundle "NAME.tex.emz": a packed #EMB holding the picture as the DDS image "NAME.dds".
// With --numbered, every id of RANGES ("0-300,1000-1015") that the folder has no picture for
// gets a tile with its number ("%03d.tex.txt"): an icon's square or a title's plate, so that
// each item of a catalogue shows a picture of its own.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/em_archive_writer.h"
#include "engine/em_emz_writer.h"
#include "render/core/em_bundle.h"
#include "text_picture.h"

namespace {

constexpr const char* kPictureTail = ".tex.txt";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Turns the text pictures among the entries into packed texture bundles.
bool MakePictures(std::vector<Prelk::Eva::EmArchiveSource>& entries, std::string* error) {
    for (Prelk::Eva::EmArchiveSource& e : entries) {
        if (!EndsWith(e.name, kPictureTail)) continue;
        const std::string stem = e.name.substr(0, e.name.size() - std::string(kPictureTail).size());
        std::string dds;
        if (!Prelk::Tools::PictureToDds(e.bytes, &dds, error)) {
            *error = e.name + ": " + *error;
            return false;
        }
        const size_t slash = stem.find_last_of('\\');
        const std::string leaf = slash == std::string::npos ? stem : stem.substr(slash + 1);
        const std::string bundle =
            Prelk::Eva::EmWriteBundle({Prelk::Eva::EmBundleEntry{leaf + ".dds", dds, true}}, true);
        const std::vector<std::uint8_t> packed =
            Prelk::Eva::EmPackEmz(bundle.data(), bundle.size(), 6);
        e.name = stem + ".tex.emz";
        e.bytes.assign(packed.begin(), packed.end());
    }
    return true;
}

// The numbered tiles of the ranges, for the ids the entries have no picture of. False for
// ranges that do not read.
bool AddNumberedTiles(std::vector<Prelk::Eva::EmArchiveSource>& entries, const std::string& kind,
                      const std::string& ranges, std::string* error) {
    const bool icon = kind == "icon";
    if (!icon && kind != "title") {
        *error = "--numbered takes icon or title, not " + kind;
        return false;
    }
    size_t at = 0;
    while (at <= ranges.size()) {
        const size_t comma = std::min(ranges.find(',', at), ranges.size());
        const std::string range = ranges.substr(at, comma - at);
        int low = 0, high = 0, used = 0;
        if (std::sscanf(range.c_str(), "%d-%d%n", &low, &high, &used) != 2 ||
            used != static_cast<int>(range.size()) || low < 0 || high < low || high > 9999) {
            *error = "the range \"" + range + "\" does not read as FIRST-LAST";
            return false;
        }
        for (int id = low; id <= high; ++id) {
            char name[32];
            std::snprintf(name, sizeof name, "%03d.tex.txt", id);
            const bool present = std::any_of(entries.begin(), entries.end(),
                                             [&](const auto& e) { return e.name == name; });
            if (present) continue;
            char source[160];
            if (icon)
                std::snprintf(source, sizeof source,
                              "# icon %d (numbered)\n@canvas 48 48 3\n"
                              "@text 2 8 44 32 22 F center dejavu/DejaVuSans-Bold.ttf %d\n",
                              id, id);
            else
                std::snprintf(source, sizeof source,
                              "# title %d (numbered)\n@canvas 160 20 2\n"
                              "@text 4 1 152 18 15 E center dejavu/DejaVuSans-Bold.ttf TITLE %d\n",
                              id, id);
            entries.push_back(Prelk::Eva::EmArchiveSource{name, source});
        }
        at = comma + 1;
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool pictures = false;
    std::string numberedKind;
    std::string numberedRanges;
    int first = 1;
    while (first < argc) {
        const std::string option = argv[first];
        if (option == "--pictures") {
            pictures = true;
            ++first;
        } else if (option == "--numbered" && first + 2 < argc) {
            numberedKind = argv[first + 1];
            numberedRanges = argv[first + 2];
            first += 3;
        } else {
            break;
        }
    }
    if (argc - first != 2 || (!numberedKind.empty() && !pictures)) {
        std::fprintf(stderr,
                     "usage: eaf_pack [--pictures] [--numbered icon|title RANGES] <folder> "
                     "<archive.eaf>\n");
        return 2;
    }
    const char* folder = argv[first];
    const char* output = argv[first + 1];
    std::vector<Prelk::Eva::EmArchiveSource> entries;
    std::string image;
    std::string error;
    if (!Prelk::Eva::EmArchiveCollectFolder(folder, entries, &error) ||
        (!numberedKind.empty() && !AddNumberedTiles(entries, numberedKind, numberedRanges, &error)) ||
        (pictures && !MakePictures(entries, &error)) ||
        !Prelk::Eva::EmArchiveBuild(entries, image, &error)) {
        std::fprintf(stderr, "eaf_pack: %s\n", error.c_str());
        return 1;
    }
    const std::string temporary = std::string(output) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        if (!out.good()) {
            std::fprintf(stderr, "eaf_pack: cannot write %s\n", output);
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output) != 0) {
        std::fprintf(stderr, "eaf_pack: cannot replace %s\n", output);
        std::remove(temporary.c_str());
        return 1;
    }
    std::printf("eaf_pack: %zu entries, %zu bytes -> %s\n", entries.size(), image.size(), output);
    return 0;
}
