// What the manager base draws, decoded from the recorded frame: under the plain menu a black
// veil of alpha 0xA8 over the battle; with a full-screen panel the option background at UI layer
// 2 and the fighter's portrait fading in over fifteen frames, asked again for another fighter
// and released for none.
#include "battle/hud/pause/pause_menu_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/hud/pause/menu_portrait.h"
#include "battle/resource/battle_resource.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "engine/em_emz_writer.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_system.h"
#include "engine/em_file_test_support.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_bundle.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_state_test_support.h"
#include "testsupport/temp_dir.h"
#include "ui/gfx_manager.h"

namespace Prelk::Game::Pause {
namespace {

// The battle's overlay group, as the battle's passes set it.
constexpr uint32_t kOverlayGroup = 33;
constexpr uint32_t kPictureWidth = 64;
constexpr uint32_t kPictureHeight = 32;

// The smallest concrete manager: the base leaves Open pure, and the flag lets a test switch
// between the veil and the background branch of DrawBackground.
class ScreenManager final : public IPauseMenuManager {
public:
    void Open(int32_t, int32_t) override {}
    bool IsFullScreen() override { return fullScreen; }
    bool fullScreen = false;
};

class PauseBackgroundTest : public Eva::Testing::ShadedFrameTest {
protected:
    // The archive is written into the temporary folder before the file loader starts, so
    // LoadResources finds it by its relative path. The movie manager gets the render state's own
    // writer, which puts the movie's display in the same command arena the tests decode. Pass kind
    // 6 is mapped to group 33, so a draw that used the kind itself as its group would fail the key
    // checks.
    void SetUp() override {
        ShadedFrameTest::SetUp();
        folder_.emplace(dir_.Path());
        Eva::EmSetBaseFolder(nullptr);
        Eva::EmAssetSignList::SetForTesting({});
        const std::string bundle = Eva::EmWriteBundle(
            {{kOptionBackgroundMovie, "stage(1280, 720, 60)\n", true}}, true);
        dir_.Write("ui/option/option_bg.emz",
                   Eva::Testing::AsString(Eva::EmPackEmz(bundle.data(), bundle.size())));
        Eva::EmFileLoader::Initialize(nullptr);
        GFx::Manager::GetInstance()->Initialize(State()->GetWriter());
        ASSERT_EQ(Battle::ResourceManager::GetInstance()->Initialize(), 1);
        StartFrame();
        State()->SetPassGroup(kOverlayPassKind, kOverlayGroup);
    }
    // The manager goes first, while the resource, movie and file services that its portrait and
    // background rely on still run. The last step maps pass kind 6 back to group 6, so the next
    // test does not inherit group 33.
    void TearDown() override {
        manager_.reset();
        Battle::ResourceManager::GetInstance()->Finalize();
        GFx::Manager::GetInstance()->Shutdown();
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        folder_.reset();
        State()->SetPassGroup(kOverlayPassKind, kOverlayPassKind);
        ShadedFrameTest::TearDown();
    }
    // The screen rectangles drawn since the last call.
    std::vector<Eva::Testing::RecordedDraw> NewDraws() {
        // The arena is decoded from its start each time and the draws already returned are
        // skipped. After one veil seen_ is 1, so the next call returns only what follows it. This
        // holds only while the arena keeps growing, that is, within one frame.
        std::vector<Eva::Testing::RecordedDraw> all =
            Eva::Testing::FindRecordedDraws(*System()->GetCommandArena());
        std::vector<Eva::Testing::RecordedDraw> fresh(all.begin() + seen_, all.end());
        seen_ = all.size();
        return fresh;
    }
    static uint32_t ColourOf(const Eva::Testing::RecordedDraw& draw) {
        // The stride tells the two vertex layouts apart: textured for the portrait, colour only
        // for the veil. The bytes are copied out because the recorded data need not be aligned for
        // the vertex type.
        if (draw.stride == sizeof(Eva::EmColorTexVertex)) {
            Eva::EmColorTexVertex v;
            std::memcpy(&v, draw.vertices, sizeof v);
            return v.color;
        }
        return draw.ColorVertex(0).color;
    }
    static std::string Picture(int32_t fighter) { return MenuPortrait::PicturePath(fighter); }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> folder_;
    Battle::Testing::FakeFileSystem files_;
    // Optional so that TearDown can destroy the manager before the services shut down, rather than
    // with the fixture's members.
    std::optional<ScreenManager> manager_{std::in_place};
    size_t seen_ = 0;
};

TEST_F(PauseBackgroundTest, UnderThePlainMenuTheBattleIsVeiled) {
    // Four different parts, so that a part not restored after the veil shows in the key compared
    // below.
    State()->SetSortKeyParts(1, 2, 3, 4);
    manager_->DrawBackground(3);
    const std::vector<Eva::Testing::RecordedDraw> draws = NewDraws();
    ASSERT_EQ(draws.size(), 1u) << "the veil only: no portrait without a panel";
    EXPECT_EQ(draws[0].sortKey, Eva::EmPackSortKey({3, kOverlayGroup, 12, 2}));
    ASSERT_EQ(draws[0].stride, sizeof(Eva::EmColorVertex));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(draws[0].ColorVertex(i).color, kVeilColour);
    // Blending goes off and the depth test back on; the caller's key comes back.
    EXPECT_EQ(State()->GetBlendState(0), Eva::kEmBlendOff);
    uint32_t zEnable = 0, zWrite = 0;
    State()->GetDepthState(&zEnable, &zWrite);
    EXPECT_EQ(zEnable, 1u);
    EXPECT_EQ(zWrite, 1u);
    EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()), Eva::EmPackSortKey({1, 2, 3, 4}));
    // A full-screen panel without its background movie (not loaded) is veiled too.
    manager_->fullScreen = true;
    // LoadResources was not called, so the background movie is invalid and the second half of
    // DrawBackground's condition fails.
    manager_->DrawBackground(3);
    EXPECT_EQ(NewDraws().size(), 1u);
}

TEST_F(PauseBackgroundTest, AFullScreenPanelShowsTheBackgroundAndTheFightersPortraitFadingIn) {
    files_.Add(Picture(3), Eva::Testing::MakeBundle({Eva::Testing::MakeDds(kPictureWidth, kPictureHeight)}));
    files_.Add(Picture(7), Eva::Testing::MakeBundle({Eva::Testing::MakeDds(kPictureWidth, kPictureHeight)}));
    manager_->LoadResources();
    // Loading finishes in the background, so the wait polls, with a limit that turns a load that
    // never ends into a failure. IsReady also creates the movie, so the loop is needed for more
    // than waiting.
    for (int i = 0; i < 100000 && !manager_->IsReady(); ++i) std::this_thread::yield();
    ASSERT_TRUE(manager_->IsReady()) << "the option background";
    manager_->fullScreen = true;
    MenuPortrait* portrait = manager_->GetPortrait();
    ASSERT_NE(portrait, nullptr);

    manager_->DrawBackground(3);
    // The draw that first names a fighter already asks for the picture, so the state has moved on
    // to loading when it returns.
    EXPECT_EQ(portrait->GetState(), MenuPortrait::kLoading);
    EXPECT_EQ(files_.FlagsOf(Picture(3)), 0x4000u);
    const std::vector<std::string> decoded = Eva::Testing::DecodeArena(*System()->GetCommandArena());
    bool background = false;
    // The movie is recorded as a callback, not as vertices, so it is looked for in the decoded
    // commands. The callback must directly follow the key to count as drawn under it.
    for (size_t i = 0; i + 1 < decoded.size(); ++i)
        if (decoded[i] == "key 3 33 12 2" && decoded[i + 1] == "Callback 0") background = true;
    EXPECT_TRUE(background) << "the option background's display at UI layer 2";
    EXPECT_TRUE(NewDraws().empty()) << "no veil under a full-screen panel";

    // Waiting until the loads are done makes the next draw certain to find the picture, whatever
    // the loading thread's speed.
    Battle::ResourceManager::GetInstance()->WaitIdle();
    manager_->DrawBackground(3);
    EXPECT_EQ(portrait->GetState(), MenuPortrait::kFadingIn);
    EXPECT_TRUE(NewDraws().empty()) << "built: the fade starts next frame";
    std::vector<uint32_t> alphas;
    // One frame more than the fade lasts, to show that the alpha stays at its top value.
    for (int32_t frame = 1; frame <= 16; ++frame) {
        manager_->DrawBackground(3);
        const std::vector<Eva::Testing::RecordedDraw> draws = NewDraws();
        ASSERT_EQ(draws.size(), 1u) << frame;
        EXPECT_EQ(draws[0].sortKey, Eva::EmPackSortKey({3, 33, 12, 2}));
        EXPECT_EQ(ColourOf(draws[0]) & 0x00FFFFFFu, 0x00FFFFFFu);
        alphas.push_back(ColourOf(draws[0]) >> 24);
        // The state changes in the same draw that reaches full alpha: still fading in on frame 14,
        // shown on frame 15.
        EXPECT_EQ(portrait->GetState(),
                  frame < MenuPortrait::kFadeFrames ? MenuPortrait::kFadingIn : MenuPortrait::kShown)
            << frame;
        // Centred on (300, 550) of the reference screen, as large as the picture.
        Eva::EmColorTexVertex v[4];
        std::memcpy(v, draws[0].vertices, sizeof v);
        // With a 64 by 32 picture the left edge is 300 - 32 - 0.5 = 267.5 and the bottom edge 550
        // + 16 - 0.5 = 565.5.
        EXPECT_EQ(v[0].x, 300.0f - kPictureWidth / 2 - 0.5f);
        EXPECT_EQ(v[2].y, 550.0f + kPictureHeight / 2 - 0.5f);
    }
    // Each frame adds a fifteenth of 255, which is 17: frame 1 gives 17, frame 8 gives 136 and
    // frame 15 gives 255, where it stays.
    const std::vector<uint32_t> expected = {17,  34,  51,  68,  85,  102, 119, 136,
                                            153, 170, 187, 204, 221, 238, 255, 255};
    EXPECT_EQ(alphas, expected) << "fully opaque on the fifteenth frame";
    EXPECT_EQ(portrait->GetState(), MenuPortrait::kShown);

    // Another fighter starts over; none (or one off the roster) lets the picture go.
    Battle::TextureResource* first = portrait->GetTexture();
    manager_->DrawBackground(7);
    EXPECT_EQ(portrait->GetState(), MenuPortrait::kLoading);
    EXPECT_EQ(portrait->GetFighter(), 7);
    EXPECT_NE(portrait->GetTexture(), first);
    EXPECT_TRUE(NewDraws().empty());
    // Fighter 3 is drawn first in each round so that there is a request to let go of; 44 must end
    // in the same state as -1.
    for (int32_t none : {-1, 44}) {
        SCOPED_TRACE(none);
        manager_->DrawBackground(3);
        manager_->DrawBackground(none);
        EXPECT_EQ(portrait->GetTexture(), nullptr);
        EXPECT_EQ(portrait->GetFighter(), -1);
        EXPECT_EQ(portrait->GetState(), MenuPortrait::kRequest);
    }
    manager_->UnloadResources();
    EXPECT_EQ(manager_->GetPortrait(), nullptr);
    EXPECT_FALSE(manager_->GetBackgroundMovie().IsValid());
}

// Scaling 0.5 by 255 gives 127.5, and the byte is 127, not 128. Values outside 0 to 1 need holding
// because converting an out-of-range float to an unsigned integer is undefined in C++. NaN is a
// case of its own: it compares false with every bound, yet must give 0.
TEST(MenuPortraitTest, TheAlphaByteIsTruncatedAndHeldInItsRange) {
    const struct {
        float alpha;
        uint32_t byte;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {3.0f, 255}, {std::nanf(""), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        EXPECT_EQ(MenuPortrait::AlphaByte(c.alpha), c.byte);
    }
    // Indices off the roster have an empty path, which is how a caller can tell that there is no
    // picture to ask for.
    EXPECT_EQ(MenuPortrait::PicturePath(44), "");
    EXPECT_EQ(MenuPortrait::PicturePath(-1), "");
}

}  // namespace
}  // namespace Prelk::Game::Pause
