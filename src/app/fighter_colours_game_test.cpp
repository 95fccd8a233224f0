// The sample fighters' colour textures, as the data build wrote them: every costume and colour
// a player can pick for a fighter is a picture of its own, so each choice shows in the battle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "testsupport/sample_data.h"

namespace Prelk {
namespace {

constexpr int kCostumes = 8;
constexpr int kColours = 10;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FighterColoursTest, EveryCostumeAndColourOfAFighterHasItsOwnPicture) {
    const std::filesystem::path data = Testing::FindSampleData();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    for (const char* code : {"ZEB", "VAQ", "WOJ"}) {
        std::map<std::string, std::string> seen;  // bytes -> the file that held them first
        for (int costume = 1; costume <= kCostumes; ++costume)
            for (int colour = 1; colour <= kColours; ++colour) {
                char name[32];
                std::snprintf(name, sizeof name, "%s_%02d_%02d.col.emb", code, costume, colour);
                const std::string bytes =
                    ReadFile(data / "resource" / "battle" / "chara" / code / name);
                ASSERT_FALSE(bytes.empty()) << name;
                const auto [at, added] = seen.emplace(bytes, name);
                EXPECT_TRUE(added) << name << " is the same picture as " << at->second;
            }
    }
}

}  // namespace
}  // namespace Prelk
