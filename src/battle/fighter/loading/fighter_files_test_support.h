// Test support: valid bytes for every file the fighter loader asks for, so loader and unit
// tests run on a fake file system. Scripts and commands are the ZEB mini-fighter's sources,
// compiled once; models and animations are least headers, materials an empty library; texture
// bundles hold one small picture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/command/command_data_compiler.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/extras/secondary_file.h"
#include "engine/em_signature.h"
#include "render/assets/em_material_source.h"
#include "render/assets/em_texture_test_support.h"

namespace Prelk::Game::Battle::Testing {

inline bool EndsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

inline std::string LeastFile(const char* signature) {
    Eva::EmLeastHeader header{};
    std::memcpy(header.signature, signature, 4);
    header.version = 1;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// A secondary-motion file with no parts: a costume whose hair and cloth do not move.
inline std::string EmptySecondaryFile() {
    Game::Chara::BsrHeader header{};
    std::memcpy(header.signature, "#BSR", 4);
    header.mark = 0xFFFE;
    header.headerSize = 36;
    header.major = 1;
    header.minor = 2;
    header.partTableOffset = header.nameTableA = header.nameTableB = sizeof header;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

inline std::string MakeFighterFileFor(const std::string& path) {
    using Command::Testing::ReadFile;
    using Command::Testing::SourcePath;
    static const std::string bac = [] {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(Action::CompileActionSource(
            ReadFile(SourcePath("data-src/fighters/ZEB.bac.txt")), &bytes, &error))
            << error;
        return std::string(bytes.begin(), bytes.end());
    }();
    static const std::string bcm = [] {
        Command::CompiledCommandData compiled;
        std::string error;
        EXPECT_TRUE(Command::CompileCommandData(
            ReadFile(SourcePath("data-src/fighters/ZEB.bcm.txt")), &compiled, &error))
            << error;
        return std::string(compiled.bytes.begin(), compiled.bytes.end());
    }();
    if (EndsWith(path, ".emo")) return LeastFile("#EMO");
    if (EndsWith(path, ".emm")) return Eva::EmMaterialSource().Write();  // no materials
    if (EndsWith(path, ".ema")) return LeastFile("#EMA");
    if (EndsWith(path, ".emb")) return Eva::Testing::MakeBundle({Eva::Testing::MakeDds(4, 4)});
    if (EndsWith(path, ".bac")) return bac;
    if (EndsWith(path, ".bcm")) return bcm;
    if (EndsWith(path, ".bsr")) return EmptySecondaryFile();
    return "bytes";
}

}  // namespace Prelk::Game::Battle::Testing
