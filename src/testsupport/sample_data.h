// Test helper: the sample data built beside the test program, for whole-game tests that run the
// game on it.
#pragma once

#include <filesystem>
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

}  // namespace Prelk::Testing
