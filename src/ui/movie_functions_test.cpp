#include "ui/movie_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/afx_system.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::Game {
namespace {

// The platform with its framework update reachable, so a pause request takes effect.
class TestPlatform : public Afx::System {
public:
    using SystemBase::UpdateFrame;
};

class MovieFunctionsTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        Afx::System::SetInstanceOverride(&platform_);
        UiTest::SetUp();
    }
    void TearDown() override {
        UiTest::TearDown();
        Afx::System::SetInstanceOverride(nullptr);
    }
    TestPlatform platform_;
};

TEST_F(MovieFunctionsTest, DrawQueuesUnderTheUiLayerKey) {
    GFx::MovieHandle movie;
    DrawMovie(&movie, 3);  // empty handle: nothing queued
    EXPECT_EQ(ui->GetPendingDisplayCount(), 0u);
    movie = Movie("x = 1");
    ASSERT_TRUE(movie.IsValid());
    Afx::CommandArena arena;
    ASSERT_EQ(arena.Init(1024, 16), 0);
    Afx::CommandBuffer writer;
    writer.Init();
    writer.SetArena(&arena);
    writer.Begin(0);
    ui->GetUiSystem()->writer = &writer;
    movie.GetRecord()->writer = &writer;
    DrawMovie(&movie, 0x12345678);
    EXPECT_EQ(writer.GetSortKey(), 0xE1C45678u);
    const uint32_t key = 0x05000001;
    DrawMovieWithKey(&movie, &key);
    EXPECT_EQ(writer.GetSortKey(), 0x05000001u);
    EXPECT_EQ(ui->GetPendingDisplayCount(), 2u);
    writer.DetachArena();
}

TEST_F(MovieFunctionsTest, AdvanceUsesTheGameTimerAndStopsWhilePaused) {
    GFx::MovieHandle movie;
    AdvanceMovie(&movie);  // empty handle: nothing happens
    movie = Movie("frames = 0\nfunction onFrame() frames = frames + 1 end\n");
    platform_.GetGameTimer()->SetTimes(1.0f, 2.0f / 60.0f);
    AdvanceMovie(&movie);
    GFx::Value frames;
    movie.GetVariable("frames", &frames);
    EXPECT_EQ(frames.GetNumber(), 2);
    platform_.Pause(1);
    platform_.UpdateFrame();  // the pause takes effect at the platform's update
    ASSERT_TRUE(platform_.IsPaused());
    AdvanceMovie(&movie);
    movie.GetVariable("frames", &frames);
    EXPECT_EQ(frames.GetNumber(), 2);
}

TEST_F(MovieFunctionsTest, RequestSoundPlaysTheTruncatedCueAndAnswersOne) {
    struct Case {
        GFx::ValueArray args;
        int32_t cue;
    } const cases[] = {
        {{GFx::Value::Number(3.9)}, 3},
        {{GFx::Value::Number(0)}, 0},
        {{}, -1},
        {{GFx::Value("3")}, -1},
        {{GFx::Value::Number(-1)}, -1},
        {{GFx::Value::Number(std::nan(""))}, -1},
        {{GFx::Value::Number(1e300)}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestSoundCue(c.args), c.cue);
        EXPECT_EQ(RequestSound(GFx::MovieHandle(), c.args).GetNumber(), 1.0);
    }
    RegisterRequestSound();
    EXPECT_TRUE(ui->HasCallback("RequestSound"));
    GFx::MovieHandle movie = Movie("function Ask(n) return external('RequestSound', n) end\n");
    GFx::Value r;
    ASSERT_TRUE(movie.Invoke("Ask", GFx::ValueArray{GFx::Value::Number(3.9)}, &r));
    EXPECT_EQ(r.GetNumber(), 1.0);
}

}  // namespace
}  // namespace Prelk::Game
