// Test helper: the sample data built beside the test program, for whole-game tests that run the
// game on it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace Prelk::Testing {

// The built sample-data folder (with its signature) whose build also holds the asset key; empty
// when the sample data is not built.
inline std::filesystem::path FindSampleData() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path dir = program.parent_path(); !ec && !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "sample-data" / "signature") &&
            fs::exists(dir / "keys" / "asset_public.hex"))
            return dir / "sample-data";
        if (dir == dir.root_path()) break;
    }
    return {};
}

// The asset key the sample data of `built` is signed for, without its line end.
inline std::string ReadSampleDataKey(const std::filesystem::path& built) {
    std::ifstream in(built.parent_path() / "keys" / "asset_public.hex", std::ios::binary);
    std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    return key;
}

// A file the data build wrote into its work folder ("<build>/data-src/<relative>"), such as a
// movie script made from a template; empty when the sample data is not built.
inline std::string ReadBuiltDataSource(const std::string& relative) {
    const std::filesystem::path data = FindSampleData();
    if (data.empty()) return std::string();
    std::ifstream in(data.parent_path() / "data-src" / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace Prelk::Testing
