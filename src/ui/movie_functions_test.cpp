#include "ui/movie_functions.h"

#include <gtest/gtest.h>

#include "platform/afx_system.h"
#include "ui/gfx_manager.h"

namespace Prelk::Game {
namespace {

// The platform with its framework update reachable, so a pause request takes effect.
class TestPlatform : public Afx::System {
public:
    using SystemBase::UpdateFrame;
};

class MovieFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Afx::System::SetInstanceOverride(&platform_);
        ui_->Initialize(nullptr);
        ui_->PurgeMovies();
        file_.reset(new GFx::FileTable);
        file_->SetName("ui/test/test.emz");
    }
    void TearDown() override {
        ui_->Shutdown();
        Afx::System::SetInstanceOverride(nullptr);
    }
    TestPlatform platform_;
    GFx::Manager* ui_ = GFx::Manager::GetInstance();
    dtl::shared_ptr<GFx::FileTable> file_;
};

TEST_F(MovieFunctionsTest, DrawQueuesUnderTheUiLayerKey) {
    GFx::MovieHandle movie;
    DrawMovie(&movie, 3);  // empty handle: nothing queued
    EXPECT_TRUE(ui_->GetQueuedMovies().empty());
    ui_->CreateMovie(&movie, "test.gfx", file_, nullptr, 0);
    ASSERT_TRUE(movie.IsValid());
    DrawMovie(&movie, 0x12345678);
    const uint32_t key = 0x05000001;
    DrawMovieWithKey(&movie, &key);
    ASSERT_EQ(ui_->GetQueuedMovies().size(), 2u);
    EXPECT_EQ(ui_->GetQueuedMovies()[0].sortKey, 0xE1C45678u);
    EXPECT_EQ(ui_->GetQueuedMovies()[1].sortKey, 0x05000001u);
    // The queue keeps the movie alive until the frame is purged.
    movie.Reset();
    EXPECT_EQ(ui_->GetQueuedMovies()[0].record->url, "ui/test/test.emz.test.gfx");
    ui_->PurgeMovies();
    EXPECT_TRUE(ui_->GetQueuedMovies().empty());
}

TEST_F(MovieFunctionsTest, AdvanceUsesTheGameTimerAndStopsWhilePaused) {
    GFx::MovieHandle movie;
    AdvanceMovie(&movie);  // empty handle: nothing happens
    ui_->CreateMovie(&movie, "test.gfx", file_, nullptr, 0);
    platform_.GetGameTimer()->SetTimes(1.0f, 0.25f);
    AdvanceMovie(&movie);
    EXPECT_DOUBLE_EQ(movie.GetRecord()->secondsAdvanced, 0.25);
    platform_.Pause(1);
    platform_.UpdateFrame();  // the pause takes effect at the platform's update
    ASSERT_TRUE(platform_.IsPaused());
    platform_.GetGameTimer()->SetTimes(1.0f, 0.25f);
    AdvanceMovie(&movie);
    EXPECT_DOUBLE_EQ(movie.GetRecord()->secondsAdvanced, 0.25);
}

TEST_F(MovieFunctionsTest, CreateMovieNeedsTheUiSystemAFileTableAndAName) {
    struct Case {
        bool uiSystem;
        bool fileTable;
        const char* name;
        int32_t slot;
        bool valid;
        int32_t usedSlot;
    };
    const Case cases[] = {
        {true, true, "a.gfx", 3, true, 3},   {true, true, "a.gfx", 9, true, 0},
        {true, true, "a.gfx", -1, true, 0},  {true, false, "a.gfx", 1, false, 1},
        {true, true, "", 1, false, 1},       {false, true, "a.gfx", 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + c.name);
        if (c.uiSystem) {
            ui_->Initialize(nullptr);
        } else {
            ui_->Shutdown();
        }
        GFx::MovieHandle movie;
        ui_->CreateMovie(&movie, c.name, c.fileTable ? file_ : dtl::shared_ptr<GFx::FileTable>(),
                         nullptr, c.slot);
        EXPECT_EQ(movie.IsValid(), c.valid);
        EXPECT_EQ(ui_->GetLastCreateSlot(), c.usedSlot);
    }
}

}  // namespace
}  // namespace Prelk::Game
