// Stage fixtures for tests: texture bundles, texture archives and stage archives with their
// set-up scripts, built in memory with the bundle writer.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/em_file_system.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game::Battle::Stage::Testing {

// A texture bundle of `count` small images (cube maps when asked).
inline std::string MakeTextureBundle(int count = 1, bool cube = false) {
    std::vector<Eva::EmBundleEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({"t" + std::to_string(i) + ".dds", Eva::Testing::MakeDds(4, 4, 0, cube)});
    return Eva::EmWriteBundle(entries);
}

// A texture archive: one texture bundle per name ("X_CUBE.emb" names get cube maps).
inline std::string MakeTextureArchive(const std::vector<std::pair<std::string, int>>& bundles) {
    std::vector<Eva::EmBundleEntry> entries;
    for (const auto& [name, count] : bundles)
        entries.push_back(
            {name, MakeTextureBundle(count, name.find("_CUBE") != std::string::npos)});
    return Eva::EmWriteBundle(entries);
}

// A stage archive holding the two set-up scripts of the code (an empty text leaves it out).
inline std::string MakeStageArchive(const std::string& code, const std::string& param,
                                    const std::string& obj) {
    std::vector<Eva::EmBundleEntry> entries;
    entries.push_back({code + ".emo", "#EMO model"});
    if (!param.empty()) entries.push_back({code + "_SetupParam.lua", param});
    if (!obj.empty()) entries.push_back({code + "_SetupObj.lua", obj});
    return Eva::EmWriteBundle(entries);
}

// The sample data folder built beside the test program when it holds the stages and effects;
// empty otherwise.
inline std::filesystem::path FindSampleStageData() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    for (std::filesystem::path dir = program.parent_path(); !ec && !dir.empty();
         dir = dir.parent_path()) {
        const std::filesystem::path data = dir / "sample-data";
        if (std::filesystem::exists(data / "resource/battle/stage/STG_TRN.emz") &&
            std::filesystem::exists(data / "resource/battle/vfx/CMN.vfx.emz"))
            return data;
        if (dir == dir.root_path()) break;
    }
    return {};
}

// The one search folder of the sample data.
class ResourceFolder final : public Eva::IEmFilePathList {
public:
    const char* First() override { return "resource"; }
    const char* Next() override { return nullptr; }
};

}  // namespace Prelk::Game::Battle::Stage::Testing
