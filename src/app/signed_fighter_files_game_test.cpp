// The whole game over the built sample data checks its fighters' signatures: the demo's action
// scripts come from folders where they must be signed, so a copy of the data whose scripts were
// changed (a byte flipped in every one, or the two sample fighters' scripts swapped) fails the
// demo battle's load and the demo suite, while the data as built passes it. A signed stray copy
// in a folder the rules refuse is present and refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/game_main.h"
#include "app/whole_game_test_support.h"
#include "autotest/test_system.h"
#include "engine/em_file.h"
#include "engine/em_file_system.h"
#include "engine/em_signature.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"
#include "shim/win/message_box.h"
#include "shim/win/window.h"
#include "testsupport/sample_data.h"
#include "testsupport/temp_dir.h"

namespace Prelk {
namespace {

namespace fs = std::filesystem;
using Testing::FindSampleData;

// The demo suite's own bound on a run.
constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    ASSERT_TRUE(out) << path;
}

class SignedFighterFilesGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path built = FindSampleData();
        if (built.empty()) GTEST_SKIP() << "the sample data is not built";
        const std::string key = Testing::ReadSampleDataKey(built);
        fs::copy(built, data_.Path(), fs::copy_options::recursive);
        for (const char* folder : {"patch_rd2_tu2", "patch_rd2_tu3"}) {
            for (const auto& entry : fs::recursive_directory_iterator(data_.Path() / folder)) {
                if (entry.path().extension() == ".bac")
                    scripts_[entry.path()] = ReadFile(entry.path());
            }
        }
        ASSERT_FALSE(scripts_.empty());
        Eva::EmSetAssetPublicKey(key.c_str());
        Win::WindowTest::Reset();
        previousBox_ = Win::SetMessageBoxHook([](const Win::MessageBoxCall&) { return Win::kIdOk; });
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr) previousRuntime_ = runtime;
        // The single-instance lock goes to a runtime folder of this test's own.
        setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1);
        ready_ = true;
    }
    void TearDown() override {
        if (!ready_) return;
        Win::SetMessageBoxHook(previousBox_);
        if (previousRuntime_.has_value()) {
            setenv("XDG_RUNTIME_DIR", previousRuntime_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        Eva::EmSetAssetPublicKey(nullptr);
        Eva::EmAssetSignList::ResetForTesting();
        Steam::SteamTest::Reset();
        Win::WindowTest::Reset();
    }

    // Runs the demo suite on the copy, unpaced, as `xkvviird -runsuite demo` would.
    int32_t RunDemo() {
        Prelk::Testing::ScopedWorkingFolder inside(data_.Path());
        Eva::EmAssetSignList::ResetForTesting();  // each run reads the copy's own sign list
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        Win::WindowTest::Reset();
        Afx::System platform;
        Afx::System::SetInstanceOverride(&platform);
        Afx::SetHeadlessFrameLimit(kDemoFrames);
        Afx::SetFramePacingEnabled(false);
        std::vector<std::string> args = {"xkvviird", "-runsuite", "demo"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int32_t result = GameMain(static_cast<int32_t>(args.size()), argv.data());
        Afx::System::SetInstanceOverride(nullptr);
        Afx::SetHeadlessFrameLimit(0);
        Afx::SetFramePacingEnabled(true);
        Yorn::Test::TestSystem::GetInstance()->StartSuite(nullptr, false);
        return result;
    }

    // Rewrites every action script the demo can load from the signed folders.
    void ChangeScripts(const std::function<std::string(const std::string&)>& change) {
        for (const auto& [path, bytes] : scripts_) WriteFile(path, change(bytes));
    }

    Prelk::Testing::TempDir home_;
    Prelk::Testing::ScopedHome scopedHome_{home_.Path()};
    Prelk::Testing::TempDir data_;
    std::map<fs::path, std::string> scripts_;
    Win::MessageBoxHook previousBox_;
    std::optional<std::string> previousRuntime_;
    bool ready_ = false;
};

TEST_F(SignedFighterFilesGameTest, ChangedActionScriptsFailTheDemoAndTheBuiltOnesPassIt) {
    EXPECT_EQ(RunDemo(), 0) << "the sample data as built";

    ChangeScripts([](const std::string& bytes) {
        std::string flipped = bytes;
        flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
        return flipped;
    });
    EXPECT_EQ(RunDemo(), 1) << "a byte flipped in every action script";

    // Each fighter wears one of two sample fighters: give every one the other's script.
    std::string first = scripts_.begin()->second;
    std::string second;
    for (const auto& [path, bytes] : scripts_)
        if (bytes != first) second = bytes;
    ASSERT_FALSE(second.empty());
    ChangeScripts([&](const std::string& bytes) { return bytes == first ? second : first; });
    EXPECT_EQ(RunDemo(), 1) << "the two sample fighters' scripts swapped";
}

TEST_F(SignedFighterFilesGameTest, ASignedStrayCopyInARefusedFolderIsRefused) {
    Prelk::Testing::ScopedWorkingFolder inside(data_.Path());
    const std::string stray = "patch\\battle\\regulation\\latest\\ZEB\\ZEB.bac";
    ASSERT_TRUE(fs::exists(data_.Path() / "patch/battle/regulation/latest/ZEB/ZEB.bac"));
    ASSERT_TRUE(Eva::EmIsRefusedAssetPath(stray));
    bool signedInList = false;
    std::vector<Eva::EmAssetSignRecord> records;
    ASSERT_TRUE(Eva::EmParseAssetSignList(ReadFile("signature"), &records));
    for (const Eva::EmAssetSignRecord& r : records)
        signedInList |= Eva::EmCanonicalAssetPath(r.path) == Eva::EmCanonicalAssetPath(stray);
    EXPECT_TRUE(signedInList);
    Eva::EmAssetSignList::ResetForTesting();
    Eva::EmFile* file = Eva::EmFile::Create(nullptr, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Load(stray.c_str(), Eva::kEmFileQuiet, nullptr, 0), 0);
    EXPECT_EQ(file->GetError(), Eva::kEmFileErrorRefused);
    file->Release();
}

}  // namespace
}  // namespace Prelk
