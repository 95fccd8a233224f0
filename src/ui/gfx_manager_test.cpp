// Tests of the Flash UI manager: slots, the definition cache, the movie list, keys, fonts,
// viewports and the display command.
#include "ui/gfx_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/afx_command_buffer.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GFx {
namespace {

using Testing::UiTest;
constexpr const char* kKeyScript =
    "seen = ''\n"
    "function onKey(kind, code) seen = seen .. kind .. code .. ' ' end\n"
    "function onChar(c) seen = seen .. 'c' .. c .. ' ' end\n";

TEST_F(UiTest, SlotsOutOfRangeUseSlotZero) {
    struct Case {
        int32_t slot;
        int32_t used;
    } const cases[] = {{3, 3}, {9, 0}, {-1, 0}, {7, 7}, {8, 0}};
    for (const Case& c : cases) {
        ui->PurgeMovies();
        const uint32_t before = Loads(c.used);
        MovieHandle h = Movie("x = 1", c.slot);
        EXPECT_TRUE(h.IsValid()) << c.slot;
        EXPECT_EQ(Loads(c.used), before + 1) << c.slot;
    }
}

TEST_F(UiTest, DefinitionsLoadOncePerFrameAndAgainAfterAPurge) {
    FileTableHandle table = Table("ui\\a", {{"m.gfx", "x = 1"}});
    MovieHandle a, b, c;
    ui->CreateMovie(&a, "m.gfx", table, nullptr, 0);
    ui->CreateMovie(&b, "m.gfx", table, nullptr, 0);
    EXPECT_EQ(Loads(0), 1u);
    ui->PurgeMovies();
    ui->CreateMovie(&c, "m.gfx", table, nullptr, 0);
    EXPECT_EQ(Loads(0), 2u);
    EXPECT_EQ(a.GetRecord()->url, "ui\\a.m.gfx");
    // The cache is keyed by URL: the same name from another table is another movie.
    MovieHandle other;
    ui->CreateMovie(&other, "m.gfx", Table("ui\\b", {{"m.gfx", "x = 2"}}), nullptr, 0);
    EXPECT_EQ(Loads(0), 3u);
    Value x;
    ASSERT_TRUE(other.GetVariable("x", &x));
    EXPECT_EQ(x.GetNumber(), 2);
    // An unnamed table gives a URL of a full stop and the name; a missing file no movie.
    MovieHandle unnamed, missing;
    FileTableHandle plain;
    FileTable::Create(&plain);
    ui->CreateMovie(&unnamed, "m.gfx", plain, nullptr, 0);
    EXPECT_FALSE(unnamed.IsValid());
    ui->CreateMovie(&missing, "gone.gfx", table, nullptr, 0);
    EXPECT_FALSE(missing.IsValid());
}

TEST_F(UiTest, PurgeDropsDeadMoviesFromTheListAndFindMovieAnswersLiveOnes) {
    MovieHandle a = Movie("x = 1");
    MovieHandle b = Movie("y = 1");
    EXPECT_EQ(ui->GetUiSystem()->movies.size(), 2u);
    MovieHandle found;
    ui->FindMovie(&found, a.GetRecord()->view.get());
    EXPECT_EQ(found.GetRecord(), a.GetRecord());
    found.Reset();
    a.Reset();
    EXPECT_EQ(ui->GetLiveMovieCount(), 1u);
    ui->PurgeMovies();
    EXPECT_EQ(ui->GetUiSystem()->movies.size(), 1u);
    ui->FindMovie(&found, nullptr);
    EXPECT_FALSE(found.IsValid());
}

TEST_F(UiTest, LoadOptionsStayOnTheirSlotForTheNextMovie) {
    // The image comes from the load options' table, not the movie's.
    const std::string script = "export('icon')\nimage('i', {src = 'icon'})\n";
    FileTableHandle images = Table("imgs", {{"img://icon", GFxKit::Testing::MakeDds(8, 8)}});
    LoadOptionsHandle options;
    LoadOptions::Create(&options);
    LoadOptions::SetFileTable(options, &images);
    MovieCreateParams params;
    params.loadOptions = &options;
    MovieHandle first, second, third;
    ui->CreateMovie(&first, "m.gfx", Table("t1", {{"m.gfx", script}}), &params, 3);
    ui->CreateMovie(&second, "m.gfx", Table("t2", {{"m.gfx", script}}), nullptr, 3);
    ui->CreateMovie(&third, "m.gfx", Table("t3", {{"m.gfx", script}}), nullptr, 4);
    EXPECT_EQ(first.GetRecord()->view->TakeSnapshot()->quads.size(), 1u);
    EXPECT_EQ(second.GetRecord()->view->TakeSnapshot()->quads.size(), 1u);
    EXPECT_EQ(third.GetRecord()->view->TakeSnapshot()->quads.size(), 0u);
    // Disabled options serve nothing.
    LoadOptions::SetFileTable(options, nullptr);
    MovieHandle fourth;
    ui->CreateMovie(&fourth, "m.gfx", Table("t4", {{"m.gfx", script}}), &params, 5);
    EXPECT_EQ(fourth.GetRecord()->view->TakeSnapshot()->quads.size(), 0u);
}

TEST_F(UiTest, KeyMessagesReachEveryTargetAsKitEvents) {
    MovieHandle a = Movie(kKeyScript);
    MovieHandle b = Movie(kKeyScript, 1);
    ui->HandleKeyMessage(kKeyDownMessage, 'A');  // no targets yet: ignored
    ui->AddKeyboardMovie(&a);
    ui->AddKeyboardMovie(&a);  // listed once
    ui->AddKeyboardMovie(&b);
    struct Case {
        uint32_t message;
        uintptr_t code;
        const char* seen;
    } const cases[] = {
        {kKeyDownMessage, 53, ""},             // digit 5 of the main row: no event
        {kKeyDownMessage, 101, "down101 "},    // keypad 5
        {kKeyUpMessage, 13, "up13 "},          // Return
        {kKeyDownMessage, 126, "down126 "},    // F15
        {kKeyDownMessage, 127, ""},            // F16: no event
        {kCharMessage, u'\u00e9', "c233 "},    // a character
        {0x0104, 65, ""},                      // another message
    };
    for (const Case& c : cases) {
        a.SetVariable("seen", Value(""));
        b.SetVariable("seen", Value(""));
        ui->HandleKeyMessage(c.message, c.code);
        Value sa, sb;
        a.GetVariable("seen", &sa);
        b.GetVariable("seen", &sb);
        EXPECT_EQ(sa.GetString(), c.seen) << c.code;
        EXPECT_EQ(sb.GetString(), c.seen) << c.code;
    }
    ui->RemoveKeyboardMovie(&a);
    ui->RemoveKeyboardMovie(&a);  // absent: nothing
    a.SetVariable("seen", Value(""));
    ui->HandleKeyMessage(kKeyDownMessage, 'B');
    Value sa;
    a.GetVariable("seen", &sa);
    EXPECT_EQ(sa.GetString(), "");
}

TEST(MovieViewportTest, ScaleAndAspectFollowTheAspectSetting) {
    struct Case {
        int32_t width, height, mode;
        float aspect, scale;
    } const cases[] = {
        {1920, 1080, 0, 1.0f, 1280.0f / 1920.0f},
        {1920, 1080, 1, 0.75f, 1280.0f / 1440.0f},
        {1920, 1080, 2, 1.0f, 1280.0f / 1920.0f},
        {1280, 1024, 3, 1.6f / 1.25f, 1280.0f / 1639.0f},
        {1280, 720, 0, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const GFxKit::ViewportDesc vp = ComputeMovieViewport(10, 20, c.width, c.height, c.mode);
        EXPECT_FLOAT_EQ(vp.aspectRatio, c.aspect) << c.width << " " << c.mode;
        EXPECT_FLOAT_EQ(vp.scale, c.scale) << c.width << " " << c.mode;
        EXPECT_EQ(vp.left, 10);
        EXPECT_EQ(vp.top, 20);
        EXPECT_EQ(vp.bufferWidth, c.width);
    }
}

TEST_F(UiTest, SetupFontsInstallsTheMapAndLibraryOnEverySlot) {
    UiSystem& s = *ui->GetUiSystem();
    // Slot 0 had a movie opener from a creation: every slot ends with it.
    MovieHandle m = Movie("x = 1");
    std::shared_ptr<GFxKit::FileOpener> slot0 = s.loaders[0].states.opener;
    FontConfigHandle config;
    FontConfig::Create(&config);
    config->AddFontMap("$NormalFont", "Main", 0, 1.0f);
    config->SetFileTable(Table("fonts", {{"fontfile0", "font{name='Main'}"},
                                         {"fontfile1", "this is not a font movie"}}));
    ui->SetupFonts(&config, 0, 0);
    ASSERT_NE(s.fontMap, nullptr);
    ASSERT_NE(s.fontLib, nullptr);
    EXPECT_EQ(s.fontLib->GetDefCount(), 1u);  // the bad movie adds nothing
    for (const auto& l : s.loaders) {
        EXPECT_EQ(l.states.opener, slot0);
        EXPECT_EQ(l.states.fontMap, s.fontMap);
        EXPECT_EQ(l.states.fontLib, s.fontLib);
    }
    // Without a configuration fonts are unmapped but the objects stay in the UI system.
    ui->SetupFonts(nullptr, 0, 0);
    EXPECT_NE(s.fontMap, nullptr);
    EXPECT_NE(s.fontLib, nullptr);
    for (const auto& l : s.loaders) {
        EXPECT_EQ(l.states.fontMap, nullptr);
        EXPECT_EQ(l.states.fontLib, nullptr);
    }
}

// Records into an arena of our own and plays it back through the display executor.
class DisplayTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_EQ(arena.Init(4096, 64), 0);
        writer.Init();
        writer.SetArena(&arena);
        ui->GetUiSystem()->writer = &writer;
        ui->GetUiSystem()->renderer->SetDependentVideoMode(device.device, {}, kVideoModeFlags);
        device.device->BeginScene();
    }
    void TearDown() override {
        device.device->EndScene();
        writer.DetachArena();
        UiTest::TearDown();
    }
    // Runs every callback-0 command of the arena; the number run.
    int Execute() {
        int n = 0;
        const uint32_t* p = arena.GetWords();
        const uint32_t* end = arena.GetWritePointer();
        while (p < end) {
            if (*p == Afx::kCommandEndWord) {
                ++p;
                continue;
            }
            const uint32_t size = Afx::CommandSize(*p);
            if (size == 0) break;
            if (Afx::CommandOpcode(*p) == Afx::CommandOp::kCallback && p[1] == 0) {
                Manager::ExecuteDisplay(p);
                ++n;
            }
            p += size;
        }
        return n;
    }
    std::vector<const D3D9::CallRecord*> Draws() {
        std::vector<const D3D9::CallRecord*> out;
        for (const auto& r : device.device->Log().Records())
            if (r.call == D3D9::Call::DrawPrimitiveUP) out.push_back(&r);
        return out;
    }
    GFxKit::Testing::TestDevice device;
    Afx::CommandArena arena;
    Afx::CommandBuffer writer;
};

TEST_F(DisplayTest, DrawRecordsCallbackZeroWithItsBlockAndDrawsASnapshot) {
    FileTableHandle table = Table("t", {{"m.gfx",
                                         "export('logo')\n"
                                         "logo = image('logo', {src = 'logo', x = 0, y = 0})\n"},
                                        {"img://logo", GFxKit::Testing::MakeDds(16, 8)}});
    MovieHandle movie;
    ui->CreateMovie(&movie, "m.gfx", table, nullptr, 0);
    ASSERT_TRUE(movie.IsValid());
    movie.GetRecord()->view->SetViewport(ComputeMovieViewport(0, 0, 1280, 720, 0));
    writer.Begin(0);
    movie.Draw(0xE1C00010, 0);
    movie.Draw(0xE1C00010, 0);  // twice in a frame: two displays
    EXPECT_EQ(writer.GetSortKey(), 0xE1C00010u);
    // The command: callback 0 without payload, then an 8-byte inline block {index, keep}.
    const uint32_t* c = arena.GetWords();
    const uint32_t* end = arena.GetWritePointer();
    while (c < end && Afx::CommandOpcode(*c) != Afx::CommandOp::kCallback)
        c += *c == Afx::kCommandEndWord ? 1 : Afx::CommandSize(*c);
    ASSERT_LT(c, end);
    EXPECT_EQ(Afx::CommandSize(c[0]), 2u);
    EXPECT_EQ(c[1], 0u);
    const uint32_t* block = c + 2;
    EXPECT_EQ(Afx::CommandOpcode(block[0]), Afx::CommandOp::kInline);
    EXPECT_NE(block[1], 0u);
    EXPECT_EQ(block[2], 0u);
    // The handle may go before the frame is drawn: the snapshot does not need it.
    movie.Reset();
    ui->PurgeMovies();
    EXPECT_EQ(Execute(), 2);
    EXPECT_EQ(Draws().size(), 2u);
    EXPECT_EQ(ui->GetPendingDisplayCount(), 0u);
    // A block names its display once: a replay draws nothing.
    EXPECT_EQ(Execute(), 2);
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(DisplayTest, KeepViewportUsesTheMoviesOwnViewportAndUndrawnDisplaysExpire) {
    MovieHandle movie;
    ui->CreateMovie(&movie, "m.gfx",
                    Table("t", {{"m.gfx", "image('logo', {src = 'logo', x = 0, y = 0, w = 10})"},
                                {"img://logo", GFxKit::Testing::MakeDds(16, 8)}}),
                    nullptr, 0);
    GFxKit::ViewportDesc own = ComputeMovieViewport(100, 50, 1280, 720, 0);
    movie.GetRecord()->view->SetViewport(own);
    writer.Begin(0);
    movie.Draw(1, 1);
    Execute();
    ASSERT_EQ(Draws().size(), 1u);
    float x0;
    std::memcpy(&x0, &Draws()[0]->data[0], 4);
    EXPECT_FLOAT_EQ(x0, 100.0f);
    // Displays whose frame is never drawn are dropped after a few purges.
    movie.Draw(1, 0);
    EXPECT_EQ(ui->GetPendingDisplayCount(), 1u);
    for (uint64_t i = 0; i < kDisplayKeepFrames; ++i) ui->PurgeMovies();
    EXPECT_EQ(ui->GetPendingDisplayCount(), 0u);
}

TEST_F(DisplayTest, TheRenderSideDrawsWhileTheGameChangesAndDropsTheMovie) {
    MovieHandle movie;
    ui->CreateMovie(&movie, "m.gfx",
                    Table("t", {{"m.gfx", "logo = image('logo', {src = 'logo', x = 0})\n"
                                          "function Move(x) logo.x = x end\n"},
                                {"img://logo", GFxKit::Testing::MakeDds(16, 8)}}),
                    nullptr, 0);
    ASSERT_TRUE(movie.IsValid());
    movie.GetRecord()->view->SetViewport(ComputeMovieViewport(0, 0, 1280, 720, 0));
    writer.Begin(0);
    for (int i = 0; i < 8; ++i) movie.Draw(1, 0);
    // The frame plays on another thread, as with the render thread on, while the game moves
    // the logo, queues the next frame's displays and drops its handle.
    std::thread render([this] { Execute(); });
    for (int i = 0; i < 50; ++i) movie.Invoke("Move", ValueArray{Value::Number(i)}, nullptr);
    movie.Reset();
    ui->PurgeMovies();
    render.join();
    EXPECT_EQ(Draws().size(), 8u);
}

}  // namespace
}  // namespace Prelk::GFx
