// eaf_pack: writes a #EAF archive holding every file below a folder.
//   eaf_pack [--pictures] <folder> <archive.eaf>
// Entries are named by their path relative to the folder, with backslashes, in byte order.
// With --pictures, a text picture "NAME.tex.txt" (tools/text_picture.h) goes in as the texture
// bundle "NAME.tex.emz": a packed #EMB holding the picture as the DDS image "NAME.dds".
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

}  // namespace

int main(int argc, char** argv) {
    bool pictures = false;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--pictures") {
        pictures = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: eaf_pack [--pictures] <folder> <archive.eaf>\n");
        return 2;
    }
    const char* folder = argv[first];
    const char* output = argv[first + 1];
    std::vector<Prelk::Eva::EmArchiveSource> entries;
    std::string image;
    std::string error;
    if (!Prelk::Eva::EmArchiveCollectFolder(folder, entries, &error) ||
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
