// Stage fixtures for tests: texture bundles, texture archives and stage archives with their
// set-up scripts, built in memory with the bundle writer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "render/em_bundle.h"
#include "render/em_texture_test_support.h"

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

}  // namespace Prelk::Game::Battle::Stage::Testing
