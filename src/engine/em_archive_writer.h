// Builds #EAF archive images: the tool that packs sample data and the tests' fixtures share it.
#pragma once

#include <string>
#include <vector>

namespace Prelk::Eva {

struct EmArchiveSource {
    std::string name;  // entry name, '\' separators (a '/' is turned into '\')
    std::string bytes;
};

// The archive image: header, name table in the given order, then each entry's bytes in the same
// order. False (with `error`) for a name of 256 characters or more, or an image that would not
// fit the format's 32-bit offsets.
bool EmArchiveBuild(const std::vector<EmArchiveSource>& entries, std::string& image,
                    std::string* error);

// Every file below `folder`, named by its path relative to it, in byte order of the names.
bool EmArchiveCollectFolder(const std::string& folder, std::vector<EmArchiveSource>& entries,
                            std::string* error);

}  // namespace Prelk::Eva
