// eaf_pack: writes a #EAF archive holding every file below a folder.
//   eaf_pack <folder> <archive.eaf>
// Entries are named by their path relative to the folder, with backslashes, in byte order.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/em_archive_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: eaf_pack <folder> <archive.eaf>\n");
        return 2;
    }
    std::vector<Prelk::Eva::EmArchiveSource> entries;
    std::string image;
    std::string error;
    if (!Prelk::Eva::EmArchiveCollectFolder(argv[1], entries, &error) ||
        !Prelk::Eva::EmArchiveBuild(entries, image, &error)) {
        std::fprintf(stderr, "eaf_pack: %s\n", error.c_str());
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        if (!out.good()) {
            std::fprintf(stderr, "eaf_pack: cannot write %s\n", argv[2]);
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "eaf_pack: cannot replace %s\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    std::printf("eaf_pack: %zu entries, %zu bytes -> %s\n", entries.size(), image.size(), argv[2]);
    return 0;
}
