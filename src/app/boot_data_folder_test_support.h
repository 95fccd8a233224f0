// Test helper: a game data folder as the boot needs it (empty shader tables, no signed assets).
// Either a folder of its own that becomes the working folder, or shader tables written into a
// folder the test already works in.
#pragma once

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/em_signature.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Testing {

class BootDataFolder {
public:
    BootDataFolder() {
        WriteShaderTables(dir_.Path());
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
    }
    explicit BootDataFolder(const std::filesystem::path& folder) {
        WriteShaderTables(folder);
        Eva::EmAssetSignList::SetForTesting({});
    }
    ~BootDataFolder() {
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
    }
    BootDataFolder(const BootDataFolder&) = delete;
    BootDataFolder& operator=(const BootDataFolder&) = delete;

private:
    static void WriteShaderTables(const std::filesystem::path& folder) {
        std::string bundle(32, '\0');
        std::memcpy(bundle.data(), "#EMB", 4);
        bundle[24] = 32;
        bundle[28] = 32;
        std::string programs(20, '\0');
        programs[16] = 20;
        std::filesystem::create_directories(folder / "resource/shader");
        for (const char* name : {"VsUserShader", "PsUserShader", "VsBgShader", "PsBgShader"})
            Write(folder / "resource/shader" / (std::string(name) + ".emz"), bundle);
        Write(folder / "resource/shader/setting_technique.emz", programs);
    }
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    TempDir dir_;
    std::optional<ScopedWorkingFolder> workingFolder_;
};

}  // namespace Prelk::Testing
