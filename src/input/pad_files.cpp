// Folder helpers of the pad code over the engine's folder listing.
#include "input/pad_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/em_file_system.h"

namespace Prelk::Pad {

namespace {

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
    // Without this test a name shorter than the suffix, such as "a" against ".ini", would make the
    // iterator below point before the start of the name.
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char can hold for bytes above
        // 0x7F, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& suffix) {
    std::vector<Eva::EmDirectoryEntry> entries;
    Eva::EmScanDirectory(folder.c_str(), entries);
    std::vector<std::string> names;
    for (const Eva::EmDirectoryEntry& e : entries) {
        if ((e.flags & Eva::kEmDirectoryEntryFolder) != 0) continue;
        std::string name = e.name;
        if (EndsWithNoCase(name, suffix)) names.push_back(std::move(name));
    }
    return names;
}

std::string FullPath(const std::string& path) {
    if (!path.empty() &&
        (path[0] == '/' || path[0] == '\\' || path.find(":\\") != std::string::npos))
        return path;
    std::error_code ec;
    // The error_code form reports failure without throwing; the path then goes back unchanged.
    // Otherwise "pads\a.ini" becomes the working folder, a backslash and "pads\a.ini".
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? path : cwd.string() + "\\" + path;
}

}  // namespace Prelk::Pad
