// Folder helpers of the pad code: the files of a folder by their ending, and paths made
// absolute against the working folder. Paths are game paths (backslashes allowed).
#pragma once

#include <string>
#include <vector>

namespace Prelk::Pad {

// Names (not paths) of the files (not folders) of a folder whose names end with suffix,
// compared without regard to letter case, in the order the platform lists them; empty when the
// folder cannot be listed.
std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& suffix);
// An absolute path stays; any other is taken relative to the working folder.
std::string FullPath(const std::string& path);

}  // namespace Prelk::Pad
