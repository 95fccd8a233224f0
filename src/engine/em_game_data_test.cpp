/*
 * Runs the game-data check and its message inside a fresh temporary working folder, since both
 * depend on the process's current directory. The first test changes the folder's contents step by
 * step, so each expectation rests on the steps before it.
 */
#include "engine/em_game_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "testsupport/temp_dir.h"

namespace Prelk::Eva {
namespace {

TEST(EmGameDataTest, TheSignListOrTheResourceFolderMarkGameData) {
    Testing::TempDir dir;
    Testing::ScopedWorkingFolder inside(dir.Path());
    EXPECT_FALSE(EmWorkingFolderHasGameData());
    dir.Write("resource", "a file is not the folder");
    EXPECT_FALSE(EmWorkingFolderHasGameData());
    std::filesystem::remove(dir.Path() / "resource");
    std::filesystem::create_directories(dir.Path() / "Resource" / "battle");
    EXPECT_TRUE(EmWorkingFolderHasGameData());  // any letter case, as the file system resolves
    // With the folder gone, the sign list alone has to satisfy the last check.
    std::filesystem::remove_all(dir.Path() / "Resource");
    dir.Write("signature", "Asset sign list version: ");
    EXPECT_TRUE(EmWorkingFolderHasGameData());
}

TEST(EmGameDataTest, TheMessageNamesTheWorkingFolderAndTheWayOut) {
    Testing::TempDir dir;
    Testing::ScopedWorkingFolder inside(dir.Path());
    const std::u16string message = EmNoGameDataMessage();
    const std::string expected = "no game data in " + std::filesystem::current_path().string() +
                                 ": run ./run.sh or start the game in build/sample-data";
    // Narrowing each UTF-16 unit to a char gives back the path only while it is ASCII.
    EXPECT_EQ(std::string(message.begin(), message.end()), expected);
}

}  // namespace
}  // namespace Prelk::Eva
