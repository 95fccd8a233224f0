// The whole game over the built sample data records every frame in the renderer's frame order:
// the frame's start with the blend sub-groups of layers 0 to 3, then the frame defaults (the
// shader globals' reset, depth, blending, culling, the viewport) before any scene draws. A frame
// of the title and a frame of the attract demo's battle are decoded from the merged frame the
// platform is about to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/game_main.h"
#include "app/root_event.h"
#include "autotest/test_system.h"
#include "engine/em_signature.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state_test_support.h"
#include "scene/event_controller.h"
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
using Lines = std::vector<std::string>;

constexpr uint64_t kDemoFrames = 9000;

std::string CurrentRootScene() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (root == nullptr || root->GetChildController() == nullptr) return "";
    Event::EventBase* current = root->GetChildController()->GetCurrentEvent();
    return current != nullptr ? current->GetName() : "";
}

// The keys of the frame's start as the game records them, the main scene's group being 0: the
// list opened under key 0, then per layer the heads and tails of sub-groups 6, 7 and 5, each
// layer followed by the list the drawing goes on in.
Lines FrameStartKeys() {
    Lines keys = {"key 0 0 0 0"};
    for (int layer = 0; layer < 4; ++layer) {
        const std::string l = "key " + std::to_string(layer) + " 0 ";
        for (const char* sub : {"6 0", "6 1048575", "7 0", "7 1048575", "5 0", "5 1048575"})
            keys.push_back(l + sub);
        keys.push_back("key 0 0 0 0");
    }
    return keys;
}

// Where the frame's start begins in the decoded frame (its key lines in a row, each head list
// switching its blending on), and the frame defaults after it; an empty string when it holds.
std::string CheckFrameOrder(const Lines& decoded) {
    Lines keys;
    std::vector<size_t> at;
    for (size_t i = 0; i < decoded.size(); ++i)
        if (decoded[i].rfind("key ", 0) == 0) {
            keys.push_back(decoded[i]);
            at.push_back(i);
        }
    const Lines start = FrameStartKeys();
    for (size_t k = 0; k + start.size() <= keys.size(); ++k) {
        if (!std::equal(start.begin(), start.end(), keys.begin() + static_cast<std::ptrdiff_t>(k)))
            continue;
        // The defaults: the next list, under (0, 0, 0, 0), starts with the shader globals' reset
        // and holds the states and the viewport before anything else is drawn.
        const size_t defaults = k + start.size();
        if (defaults >= keys.size() || keys[defaults] != "key 0 0 0 0")
            return "no frame defaults after the frame's start";
        const size_t first = at[defaults] + 1;
        const size_t end = defaults + 1 < at.size() ? at[defaults + 1] : decoded.size();
        const Lines list(decoded.begin() + static_cast<std::ptrdiff_t>(first),
                         decoded.begin() + static_cast<std::ptrdiff_t>(end));
        const Lines expectedHead = {"VsBool 0 1: 0", "VsBool 3 1: 0", "VsFloat 46 1: 0 0 0 1"};
        if (list.size() < 21 || !std::equal(expectedHead.begin(), expectedHead.end(), list.begin())) {
            std::string shown;
            for (size_t i = 0; i < list.size() && i < 8; ++i) shown += " | " + list[i];
            return "the frame defaults do not start with the shader globals' reset:" + shown;
        }
        const Lines states(list.begin() + 16, list.begin() + 21);
        const Lines expectedStates = {"ZEnable 1", "ZWrite 1", "Blend 0 0x01220122", "Cull 3"};
        if (!std::equal(expectedStates.begin(), expectedStates.end(), states.begin()) ||
            states[4].rfind("Viewport ", 0) != 0)
            return "the frame defaults' states are out of order";
        return "";
    }
    return "no frame start";
}

class RenderFrameGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path built = FindSampleData();
        if (built.empty()) GTEST_SKIP() << "the sample data is not built";
        const std::string key = Testing::ReadSampleDataKey(built);
        fs::copy(built, data_.Path(), fs::copy_options::recursive);
        Eva::EmSetAssetPublicKey(key.c_str());
        Win::WindowTest::Reset();
        previousBox_ = Win::SetMessageBoxHook([](const Win::MessageBoxCall&) { return Win::kIdOk; });
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) previousRuntime_ = runtime;
        setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1);
        ready_ = true;
    }
    void TearDown() override {
        if (!ready_) return;
        Win::SetMessageBoxHook(previousBox_);
        if (previousRuntime_.has_value())
            setenv("XDG_RUNTIME_DIR", previousRuntime_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        Eva::EmSetAssetPublicKey(nullptr);
        Eva::EmAssetSignList::ResetForTesting();
        Steam::SteamTest::Reset();
        Win::WindowTest::Reset();
    }

    Prelk::Testing::TempDir home_;
    Prelk::Testing::ScopedHome scopedHome_{home_.Path()};
    Prelk::Testing::TempDir data_;
    Win::MessageBoxHook previousBox_;
    std::optional<std::string> previousRuntime_;
    bool ready_ = false;
};

TEST_F(RenderFrameGameTest, EveryFrameOfTheAttractLoopFollowsTheFrameOrder) {
    Prelk::Testing::ScopedWorkingFolder inside(data_.Path());
    Eva::EmAssetSignList::ResetForTesting();
    Steam::SteamTest::Reset();
    Steam::SteamTest::SetInitResult(true);
    Afx::System platform;
    Afx::System::SetInstanceOverride(&platform);
    Afx::SetHeadlessFrameLimit(kDemoFrames);
    Afx::SetFramePacingEnabled(false);

    uint64_t framesChecked = 0;
    std::vector<std::string> faults;
    Lines titleFrame;
    Lines battleFrame;
    Win::WindowTest::SetFrameHook([&](Win::WindowHandle, uint64_t frame) {
        // The merged frame waits for the render thread, which is idle until the next frame.
        auto* graphics = dynamic_cast<Afx::DeviceFrameGraphics*>(platform.GetFrameGraphics());
        Afx::CommandArena* merged = graphics != nullptr ? graphics->GetMergedArena() : nullptr;
        if (merged == nullptr || merged->GetListCount() == 0) return;
        const Lines decoded = Eva::Testing::DecodeArena(*merged);
        ++framesChecked;
        const std::string fault = CheckFrameOrder(decoded);
        if (!fault.empty() && faults.size() < 5)
            faults.push_back("frame " + std::to_string(frame) + ": " + fault);
        const std::string scene = CurrentRootScene();
        if (scene == "Title" && titleFrame.empty()) titleFrame = decoded;
        // A battle frame in which the fighters draw (their stencil passes are on).
        if (scene == "DemoBattle" && battleFrame.empty() &&
            std::find(decoded.begin(), decoded.end(), "StencilEnable 1") != decoded.end())
            battleFrame = decoded;
    });
    std::vector<std::string> args = {"xkvviird", "-runsuite", "demo"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int32_t result = GameMain(static_cast<int32_t>(args.size()), argv.data());
    Win::WindowTest::SetFrameHook(nullptr);
    Afx::System::SetInstanceOverride(nullptr);
    Afx::SetHeadlessFrameLimit(0);
    Afx::SetFramePacingEnabled(true);
    Yorn::Test::TestSystem::GetInstance()->StartSuite(nullptr, false);

    EXPECT_EQ(result, 0) << "the demo suite";
    EXPECT_GT(framesChecked, 100u);
    EXPECT_TRUE(faults.empty()) << faults.front();
    ASSERT_FALSE(titleFrame.empty()) << "no title frame";
    ASSERT_FALSE(battleFrame.empty()) << "no battle frame with the fighters drawn";
    for (const Lines* frame : {&titleFrame, &battleFrame}) {
        EXPECT_EQ(CheckFrameOrder(*frame), "");
        // The head lists switch their blending on; layer 3's subtractive head, for one.
        const Lines layer3 = Eva::Testing::ListsOf(*frame, 3, 0);
        const auto head = std::find(layer3.begin(), layer3.end(), "key 3 0 7 0");
        ASSERT_NE(head, layer3.end());
        ASSERT_LT(head + 1, layer3.end());
        EXPECT_EQ(*(head + 1), "Blend 0 0x02650265");
    }
}

}  // namespace
}  // namespace Prelk
