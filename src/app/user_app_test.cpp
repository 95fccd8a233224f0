// The game layer: focus and mute rules, the lobby join from the command line, the frame step,
// the letterbox, the renderer's smallest viewport, the recorder at termination and the online
// pump's rate.
#include "app/user_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/apl_app.h"
#include "app/app.h"
#include "app/shutdown_watchdog.h"
#include "app/app_input_host.h"
#include "app/eva_app.h"
#include "app/game_speed.h"
#include "app/online_services_pump.h"
#include "battle/system/battle_system.h"
#include "engine/em_signature.h"
#include "online/online_services.h"
#include "platform/afx_system.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_system.h"
#include "scene/event_base.h"
#include "scene/event_controller.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/input/raw_input.h"
#include "shim/media/media_graph.h"
#include "shim/steam/steam_api.h"
#include "shim/win/imm.h"
#include "shim/win/message_queue.h"
#include "shim/win/window.h"
#include "sound/sound.h"
#include "sound/sound_test_support.h"
#include "ui/gfx_manager.h"
#include "ui/sprite/sprite_renderer.h"
#include "video/movie_graph.h"
#include "video/video_recorder.h"

namespace Prelk {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;

// The platform with its framework update reachable, to run the pause bookkeeping alone.
class TestPlatform : public Afx::System {
public:
    using SystemBase::UpdateFrame;
};

class UserAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        Afx::System::SetInstanceOverride(&platform_);
        Game::Sound::Finalize();
        Eva::EmAssetSignList::SetForTesting({});
        EmSoundInitialize(Testing::kTestSoundConfig);
        Game::Sound::Initialize();
        Game::Sound::SetMasterVolume(1.0f);
        EmSoundSetOutputPause(0);
        // A movie plays (the media stand-in decodes this one) into textures of a test device.
        d3d_ = D3D9::Direct3DCreate9(D3D9::kSdkVersion);
        D3D9::PresentParameters p;
        p.backBufferWidth = 64;
        p.backBufferHeight = 64;
        p.windowed = true;
        d3d_->CreateDevice(0, D3D9::kDevTypeHal, 0, 0, &p, &device_);
        Movie::MovieTextureRenderer::SetTextureDevice(device_, {});
        Media::MediaTest().movies["focus.wmv"] = {16, 8, 600000000};
        auto* movie = Movie::MovieGraphDirectShow::GetInstance();
        movie->RequestPause(false);
        movie->Update();  // no request left over from an earlier test
        Movie::MovieOpenDescription open;
        open.path = "focus.wmv";
        EXPECT_EQ(movie->Open(open), 0);
        movie->Play(0, 0);
        Eva::EmVideoRecorder::GetInstance()->SetState(Eva::kRecorderIdle);
        // The frame order is read from the online services' log.
        SetOnlineServicesCallLogEnabled(true);
    }
    void TearDown() override {
        Movie::MovieGraphDirectShow::GetInstance()->Terminate();
        Movie::MovieTextureRenderer::SetTextureDevice(nullptr, {});
        Media::ResetMediaTest();
        if (device_ != nullptr) device_->Release();
        d3d_->Release();
        Game::Sound::Finalize();
        EmSoundFinalize();
        Eva::EmAssetSignList::ResetForTesting();
        Afx::System::SetInstanceOverride(nullptr);
    }

    bool MoviePauseRequested() {
        auto* movie = Movie::MovieGraphDirectShow::GetInstance();
        return movie->IsPauseRequested() && movie->GetRequestedPause();
    }

    TestPlatform platform_;
    UserApp app_;
    D3D9::Direct3D* d3d_ = nullptr;
    D3D9::Device* device_ = nullptr;
};

TEST_F(UserAppTest, LosingFocusMutesAndPausesTheMovieUnlessRecording) {
    app_.OnWindowMessage(nullptr, kWmKillFocus, 0, 0);
    EXPECT_EQ(Game::Sound::GetMasterVolume(), 0.0f);
    EXPECT_TRUE(MoviePauseRequested());
    EXPECT_EQ(app_.IsMutedByFocus(), 1);
    EXPECT_EQ(EmSoundGetOutputState().outputPaused, 0);
    // The request is applied at the movie's next update; still unfocused next frame, the movie
    // is asked to pause again until it is paused.
    EXPECT_FALSE(Movie::MovieGraphDirectShow::GetInstance()->IsPaused());
    Movie::MovieGraphDirectShow::GetInstance()->Update();
    EXPECT_TRUE(Movie::MovieGraphDirectShow::GetInstance()->IsPaused());
    app_.ApplyFocus(false);
    EXPECT_EQ(EmSoundGetOutputState().outputPaused, 1);  // already muted: sound paused
    app_.OnWindowMessage(nullptr, kWmSetFocus, 0, 0);
    EXPECT_EQ(Game::Sound::GetMasterVolume(), 1.0f);
    EXPECT_FALSE(Movie::MovieGraphDirectShow::GetInstance()->GetRequestedPause());
    Movie::MovieGraphDirectShow::GetInstance()->Update();
    EXPECT_FALSE(Movie::MovieGraphDirectShow::GetInstance()->IsPaused());
    EXPECT_EQ(app_.IsMutedByFocus(), 0);
    app_.ApplyFocus(true);
    EXPECT_EQ(EmSoundGetOutputState().outputPaused, 0);
}

TEST_F(UserAppTest, LosingFocusWhileRecordingPausesSoundAndKeepsTheVolume) {
    Eva::EmVideoRecorder::GetInstance()->SetState(Eva::kRecorderRecording);
    app_.OnWindowMessage(nullptr, kWmKillFocus, 0, 0);
    EXPECT_EQ(Game::Sound::GetMasterVolume(), 1.0f);
    EXPECT_EQ(EmSoundGetOutputState().outputPaused, 1);
    EXPECT_FALSE(Movie::MovieGraphDirectShow::GetInstance()->IsPauseRequested());
    EXPECT_EQ(app_.IsMutedByFocus(), 0);
    app_.OnWindowMessage(nullptr, kWmSetFocus, 0, 0);
    EXPECT_EQ(EmSoundGetOutputState().outputPaused, 0);

    // Muted before the recording began: regaining focus while it records only resumes sound.
    Eva::EmVideoRecorder::GetInstance()->SetState(Eva::kRecorderIdle);
    app_.ApplyFocus(false);
    Eva::EmVideoRecorder::GetInstance()->SetState(Eva::kRecorderRecording);
    app_.ApplyFocus(true);
    EXPECT_EQ(app_.IsMutedByFocus(), 1);
    EXPECT_EQ(Game::Sound::GetMasterVolume(), 0.0f);
}

TEST_F(UserAppTest, ConnectLobbySetsOrClearsThePendingJoin) {
    struct Case {
        std::vector<const char*> args;
        uint64_t lobby;
        int32_t flag;
    } cases[] = {
        {{"game", "+connect_lobby", "109775241011218433"}, 109775241011218433ull, 1},
        {{"game", "+connect_lobby", "4294967297"}, 4294967297ull, 1},
        {{"game", "+connect_lobby"}, 0, 0},
        {{"game", "-connect_lobby", "5"}, 0, 0},
        {{"game", "+connect_lobby", "abc"}, 0, 0},
        {{"game", "x", "+connect_lobby", "5"}, 0, 0},
        // The whole unsigned range, and nothing past it or below it.
        {{"game", "+connect_lobby", "18446744073709551615"}, 18446744073709551615ull, 1},
        {{"game", "+connect_lobby", "18446744073709551616"}, 0, 0},
        {{"game", "+connect_lobby", "-5"}, 0, 0},
    };
    for (const Case& c : cases) {
        Ssnsys::SetLobbyToJoin(1, 1, 1, 0);
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(app_.OnCommandLine(static_cast<int32_t>(argv.size()), argv.data()), 0);
        EXPECT_EQ(Ssnsys::GetLobbyToJoin(), c.lobby) << c.args.size();
        EXPECT_EQ(Ssnsys::GetLobbyToJoinFlag(), c.flag);
    }
}

TEST(FrameStepTest, FrameTimeBecomesACappedStepInSixteenSixteen) {
    struct Case {
        float delta;
        float step;
        int32_t fixed;
    } cases[] = {{1.0f / 60.0f, 1.0f, 0x10000},
                 {0.05f, 2.0f, 0x20000},
                 {0.0f, 0.0f, 0},
                 {1.0f / 120.0f, 0.5f, 0x8000}};
    for (const Case& c : cases) {
        EXPECT_NEAR(FrameStepFromDelta(c.delta), c.step, 1e-5f);
        EXPECT_NEAR(FrameStepToFixed(FrameStepFromDelta(c.delta)), c.fixed, 1);
    }
    EXPECT_EQ(FrameStepToFixed(1.5f), 0x18000);
    EXPECT_EQ(FrameStepToFixed(1.0f / 3.0f), 0x5555);  // truncated
}

// A set game speed is the step whatever the frame took (the default FIXED pacing gives 1.0);
// only without one does the real frame time count.
TEST_F(UserAppTest, FrameEndHandsTheStepToBattleAndSprites) {
    platform_.GetAppTimer()->SetTimes(1.0f, 0.025f);
    SetGameSpeed(-1.0f);  // FIXED
    app_.OnFrameEnd();
    EXPECT_EQ(Game::Battle::System::GetInstance()->GetFrameStep(), 0x10000);
    EXPECT_FLOAT_EQ(Eva::EmSpriteRenderer::GetInstance()->GetFrameStep(), 1.0f);
    SetGameSpeed(1.5f);
    platform_.GetAppTimer()->SetTimes(1.0f, 0.05f);
    app_.OnFrameEnd();
    EXPECT_EQ(Game::Battle::System::GetInstance()->GetFrameStep(), 0x18000);

    SetGameSpeed(0.0f);  // no speed: the frame time decides
    platform_.GetAppTimer()->SetTimes(1.0f, 0.025f);
    app_.OnFrameEnd();
    EXPECT_EQ(Game::Battle::System::GetInstance()->GetFrameStep(), 0x18000);
    EXPECT_FLOAT_EQ(Eva::EmSpriteRenderer::GetInstance()->GetFrameStep(), 1.5f);
    platform_.GetAppTimer()->SetTimes(1.0f, 0.05f);  // 3 frames: capped at 2
    app_.OnFrameEnd();
    EXPECT_EQ(Game::Battle::System::GetInstance()->GetFrameStep(), 0x20000);
    SetGameSpeed(-1.0f);
}

TEST(LetterboxTest, OnlyFiveByFourScreensGetBars) {
    struct Case {
        int32_t w, h;
        bool draw;
        float barHeight;
    } cases[] = {{1280, 1024, true, 32.0f}, {1280, 720, false, 0},    {1920, 1080, false, 0},
                 {1024, 768, false, 0},     {1000, 800, true, 25.0f}, {1280, 0, false, 0}};
    for (const Case& c : cases) {
        const LetterboxBars bars = ComputeLetterboxBars(c.w, c.h);
        EXPECT_EQ(bars.draw, c.draw) << c.w << "x" << c.h;
        if (!bars.draw) continue;
        EXPECT_FLOAT_EQ(bars.top1 - bars.top0, c.barHeight);
        EXPECT_FLOAT_EQ(bars.bottom1 - bars.bottom0, c.barHeight);
        EXPECT_FLOAT_EQ(bars.bottom1, static_cast<float>(c.h));
    }
}

TEST_F(UserAppTest, UpdateDrawsTheLetterboxAndKeepsTheSmallestViewport) {
    // The frame is recorded into an arena of the test's own and read back.
    Afx::CommandArena arena;
    ASSERT_EQ(arena.Init(0x20000, 1024), 0);
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    state->AttachArena(&arena);
    const auto frame = [&] {
        arena.Reset();
        app_.OnUpdate(0);
        return Eva::Testing::FindRecordedDraws(arena);
    };
    Eva::EmShaderTable::GetInstance()->SetProgramCount(58);
    platform_.SetScreenRect(0, 0, 1280, 1024);
    std::vector<Eva::Testing::RecordedDraw> draws = frame();
    ASSERT_EQ(draws.size(), 2u);
    // Two opaque black full-width bars of 32 pixels, half a pixel up and left, over the frame.
    const float bars[2][2] = {{-0.5f, 31.5f}, {991.5f, 1023.5f}};
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(draws[b].type, 6u);  // a fan of two triangles
        EXPECT_EQ(draws[b].primitives, 2u);
        EXPECT_EQ(draws[b].ColorVertex(0).y, bars[b][0]);
        EXPECT_EQ(draws[b].ColorVertex(2).y, bars[b][1]);
        EXPECT_EQ(draws[b].ColorVertex(2).x, 1279.5f);
        for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(draws[b].ColorVertex(k).color, 0xFF000000u);
        const Eva::EmSortKeyParts key = Eva::EmSplitSortKey(draws[b].sortKey);
        EXPECT_EQ(key.layer, 3u);
        EXPECT_EQ(key.subGroup, 14u);
    }
    uint32_t z = 0, zw = 0;
    state->GetDepthState(&z, &zw);
    EXPECT_EQ(z + zw, 2u);  // depth back on
    // A battle frames the picture itself.
    SceneFramingFlag = 1;
    EXPECT_TRUE(frame().empty());
    SceneFramingFlag = 0;
    platform_.SetScreenRect(0, 0, 320, 200);
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(Eva::EmRenderSystem::GetInstance()->GetViewportWidth(), 640);
    EXPECT_EQ(Eva::EmRenderSystem::GetInstance()->GetViewportHeight(), 360);
    Eva::EmShaderTable::GetInstance()->SetProgramCount(0);
    state->AttachArena(nullptr);
}

TEST_F(UserAppTest, TerminationStopsAndClosesTheRecorderByState) {
    struct Case {
        int32_t state;
        int32_t after;
    } cases[] = {{Eva::kRecorderRecording, Eva::kRecorderClosed},
                 {Eva::kRecorderStartRequested, Eva::kRecorderClosed},
                 {Eva::kRecorderStopping, Eva::kRecorderClosed},
                 {Eva::kRecorderIdle, Eva::kRecorderIdle},
                 {Eva::kRecorderClosed, Eva::kRecorderClosed}};
    auto* recorder = Eva::EmVideoRecorder::GetInstance();
    for (const Case& c : cases) {
        recorder->SetState(c.state);
        recorder->SetSource(nullptr, &platform_);
        app_.OnTerminate();
        EXPECT_EQ(recorder->GetState(), c.after) << c.state;
        EXPECT_FALSE(recorder->HasSource());
    }
    recorder->SetState(Eva::kRecorderIdle);
}

// The end of the game arms the shut-down watchdog before anything stops, with the code the run
// would end with: a scene's finalisation that waits for ever on a worker cannot keep the process.
TEST_F(UserAppTest, TheEndArmsTheShutdownWatchdog) {
    int asked = 0;
    SetShutdownExitCodeSource([&asked] {
        ++asked;
        return 3;
    });
    app_.OnEnd(0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsShutdownWatchdogArmed());
    DisarmShutdownWatchdog();
    SetShutdownExitCodeSource(nullptr);
}

TEST_F(UserAppTest, AFailedUiResetIsReturnedAndTheRecorderStaysDetached) {
    GFx::Manager::GetInstance()->SetDeviceResetResult(-0x10002);
    EXPECT_EQ(app_.OnDeviceReset(), -0x10002);
    EXPECT_FALSE(Eva::EmVideoRecorder::GetInstance()->HasSource());
    GFx::Manager::GetInstance()->SetDeviceResetResult(0);
    EXPECT_EQ(app_.OnDeviceReset(), 0);
    EXPECT_TRUE(Eva::EmVideoRecorder::GetInstance()->HasSource());
    app_.OnDeviceLost();
    EXPECT_FALSE(Eva::EmVideoRecorder::GetInstance()->HasSource());
}

// A scene that writes its update and render into the online services' log, so that one log
// shows the order of services and scenes within a frame.
class ProbeScene final : public Event::EventBase {
public:
    explicit ProbeScene(const Event::EventCreateParam* param) : EventBase(param) {}
    static Event::EventBase* Create(const char*, int, Event::EventCreateParam* param) {
        return new ProbeScene(param);
    }
    void Start() override {
        Event::IEventController* owner = GetParentController();
        owner->AddUpdateTask(&update_, 0x01000000, 0, 0, "UPDATE");
        update_.SetFunctor(new Eva::EmTaskFunctor<ProbeScene>(this, &ProbeScene::Update));
        owner->AddRenderTask(&render_, 0x01000000, 0, 0, "RENDER");
        render_.SetFunctor(new Eva::EmTaskFunctor<ProbeScene>(this, &ProbeScene::Render));
    }
    void Stop() override {
        update_.Kill();
        render_.Kill();
    }

private:
    void Update(Eva::EmTaskHandle*) { OnlineServicesCallLog().push_back("scene.update"); }
    void Render(Eva::EmTaskHandle*) { OnlineServicesCallLog().push_back("scene.render"); }
    Eva::EmTaskHandle update_;
    Eva::EmTaskHandle render_;
};

class UserAppSceneTest : public UserAppTest {
protected:
    void SetUp() override {
        UserAppTest::SetUp();
        App* app = App::GetInstance();
        app->Initialize();
        root_ = app->GetRootController();
        ASSERT_NE(root_, nullptr);
        root_->RegisterCreator("Probe", &ProbeScene::Create);
        root_->ChangeEvent("Probe", 0, 0, 0);
        root_->ActivateNext();
        for (int i = 0; i < 8; ++i) root_->Update();
        OnlineServicesCallLog().clear();
    }
    void TearDown() override {
        root_->StopAll();
        for (int i = 0; i < 8 && root_->IsEmpty() == 0; ++i) root_->Update();
        App::GetInstance()->Finalize();
        UserAppTest::TearDown();
    }
    void Pause(int32_t on) {
        platform_.Pause(on);
        platform_.UpdateFrame();  // the pause takes effect at the platform's update
    }
    Event::IEventController* root_ = nullptr;
};

TEST_F(UserAppSceneTest, AFrameUpdatesServicesAndScenesInOrderThenRendersAndNothingAdvancesPaused) {
    app_.OnUpdate(0);
    EXPECT_THAT(OnlineServicesCallLog(),
                ElementsAre("OnlineStateNotifier.Update", "CommSystem.Update",
                            "SessionSystem.Update", "StreamHolder.Update",
                            "FileSpreadSystem.Update", "Stats_Steam.Update", "scene.update",
                            "SessionSystem.LateUpdate", "CommSystem.LateUpdate", "scene.render"));
    Pause(1);
    OnlineServicesCallLog().clear();
    app_.OnUpdate(0);
    app_.OnUpdate(0);
    // A paused game keeps drawing its last state.
    EXPECT_THAT(OnlineServicesCallLog(), ElementsAre("scene.render", "scene.render"));
    Pause(0);
    OnlineServicesCallLog().clear();
    app_.OnUpdate(0);
    EXPECT_THAT(OnlineServicesCallLog(), ::testing::Contains("scene.update"));
}

// With the render thread on, the frame's render holds the scenes until the render thread has
// drawn it: the wait is released by the notice that the frame was drawn, not by the update.
TEST_F(UserAppSceneTest, TheRenderWaitIsReleasedWhenTheFrameHasBeenDrawn) {
    root_->SetThreadedRendering(1);
    app_.OnUpdate(0);
    EXPECT_EQ(Event::EventController::RenderWaitFlag(), 1);
    app_.OnNotify();
    EXPECT_EQ(Event::EventController::RenderWaitFlag(), 0);
    root_->SetThreadedRendering(0);
}

class OnlinePumpTest : public UserAppTest {
protected:
    void SetUp() override {
        UserAppTest::SetUp();
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        ASSERT_TRUE(Steam::SteamAPI_Init());
        OnlineServices::ResetGatheredTime();
    }
    void TearDown() override {
        Steam::SteamTest::Reset();
        UserAppTest::TearDown();
    }
    // The frames (1-based) in which the pump ran Steam's callbacks.
    std::vector<int32_t> PumpFrames(float delta, int32_t frames) {
        platform_.GetAppTimer()->SetTimes(0.0f, delta);
        std::vector<int32_t> pumped;
        for (int32_t f = 1; f <= frames; ++f) {
            const int32_t before = Steam::SteamTest::GetRunCallbacksCount();
            OnlineServices::Update();
            if (Steam::SteamTest::GetRunCallbacksCount() != before) pumped.push_back(f);
        }
        return pumped;
    }
};

TEST_F(OnlinePumpTest, CallbacksRunEveryTenthOfASecondOfFrameTime) {
    EXPECT_THAT(PumpFrames(1.0f / 60.0f, 18), ElementsAre(6, 12, 18));
    OnlineServices::ResetGatheredTime();
    EXPECT_THAT(PumpFrames(0.25f, 3), ElementsAre(1, 2, 3));  // the excess is dropped
}

TEST_F(OnlinePumpTest, ServicesStartUpdateAndEndInTheirOrder) {
    OnlineServicesCallLog().clear();
    OnlineServices::Initialize();
    OnlineServices::Update();
    OnlineServices::LateUpdate();
    OnlineServices::Finalize();
    EXPECT_THAT(
        OnlineServicesCallLog(),
        ElementsAre("OnlineStateNotifier.Initialize", "CommSystem.Initialize",
                    "SessionSystem.Initialize", "StreamHolder.Initialize",
                    "FileSpreadSystem.Initialize", "Stats_Steam.Initialize",
                    "PUIDResolver.Initialize", "OnlineStateNotifier.Update", "CommSystem.Update",
                    "SessionSystem.Update", "StreamHolder.Update", "FileSpreadSystem.Update",
                    "Stats_Steam.Update", "SessionSystem.LateUpdate", "CommSystem.LateUpdate",
                    "PUIDResolver.Finalize", "Stats_Steam.Finalize", "FileSpreadSystem.Finalize",
                    "StreamHolder.Finalize", "SessionSystem.Finalize", "CommSystem.Finalize",
                    "OnlineStateNotifier.Finalize"));
}

TEST_F(OnlinePumpTest, APausedGameGathersNoFrameTime) {
    platform_.Pause(1);
    platform_.UpdateFrame();  // the pause takes effect at the platform's update
    ASSERT_TRUE(platform_.IsPaused());
    platform_.GetAppTimer()->SetTimes(0.0f, 0.05f);
    OnlineServicesCallLog().clear();
    app_.OnUpdate(0);
    EXPECT_TRUE(OnlineServicesCallLog().empty());
    EXPECT_FLOAT_EQ(OnlineServices::GetGatheredTime(), 0.0f);
    platform_.Pause(0);
    platform_.UpdateFrame();
    platform_.GetAppTimer()->SetTimes(0.0f, 0.05f);
    app_.OnUpdate(0);
    EXPECT_FALSE(OnlineServicesCallLog().empty());
    EXPECT_FLOAT_EQ(OnlineServices::GetGatheredTime(), 0.05f);
}

}  // namespace
}  // namespace Prelk

namespace Prelk {
namespace {

// The window's raw keyboard records reach the input devices' host, remapped, and device
// changes (from the window or after a device reset) raise the host's flag.
TEST(AppInputHostTest, RawKeyboardRecordsAndDeviceChangesReachTheInputLayer) {
    Win::WindowTest::Reset();
    Afx::System platform;
    Afx::System::SetInstanceOverride(&platform);
    Afx::AppSettings settings;
    settings.application = new AplApp(nullptr);
    settings.windowClass = u"PRELK_INPUT_HOST_TEST";
    settings.singleInstance = 0;
    char* argv[] = {nullptr};
    ASSERT_EQ(platform.Initialize(settings, 0, argv), 0);
    AppInputHost host;
    host.Install();
    auto window = static_cast<Win::WindowHandle>(platform.GetWindowHandle());
    EXPECT_TRUE(host.HasInputFocus());

    WinInput::RawDeviceHandle keyboard =
        WinInput::RawPlugDevice(WinInput::kRimTypeKeyboard, u"\\\\?\\HID#VID_1&PID_2#7&1");
    WinInput::RawKeyboard key;
    key.makeCode = 0x1D;
    key.flags = WinInput::kRiKeyE0;
    key.vKey = Win::VK_CONTROL;
    key.message = Win::WM_KEYDOWN;
    WinInput::RawInputHandle record = WinInput::RawPostKeyboard(keyboard, key);
    Win::SendMessageW(window, Win::WM_INPUT, 0, reinterpret_cast<Win::LPARAM>(record));
    Afx::RawKeyboardInput& input = host.GetRawKeyboardInput();
    ASSERT_EQ(input.events.size(), 1u);
    EXPECT_EQ(input.events[0].virtualKey, Win::VK_RCONTROL);
    EXPECT_EQ(input.events[0].device, keyboard);
    EXPECT_EQ(input.inputDevicesChanged, 0);

    Win::SendMessageW(window, Win::WM_INPUT_DEVICE_CHANGE, 1, 0);
    EXPECT_EQ(input.inputDevicesChanged, 1);
    input.inputDevicesChanged = 0;
    platform.GetApplication()->OnDeviceReset();
    EXPECT_EQ(input.inputDevicesChanged, 1);

    Win::WindowTest::SetAppActive(window, false);
    EXPECT_FALSE(host.HasInputFocus());
    host.Remove();
    EXPECT_EQ(Eva::EmGetInputHost(), nullptr);
    Afx::System::SetInstanceOverride(nullptr);
    WinInput::RawReset();
    Win::WindowTest::Reset();
}

// Input-method typing: the composition is typed into the focused text field and replaced as it
// changes (erased with backspaces first), the result replaces it, and characters after the end
// of a composition are held back until the frame ends.
TEST(UserAppImeTest, CompositionsAreTypedReplacedAndCommitted) {
    Win::WindowTest::Reset();
    Afx::System platform;
    Afx::System::SetInstanceOverride(&platform);
    Afx::AppSettings settings;
    auto* app = new UserApp();
    settings.application = app;
    settings.windowClass = u"PRELK_IME_TEST";
    settings.singleInstance = 0;
    char* argv[] = {nullptr};
    ASSERT_EQ(platform.Initialize(settings, 0, argv), 0);
    auto window = static_cast<Win::WindowHandle>(platform.GetWindowHandle());
    GFx::Manager* ui = GFx::Manager::GetInstance();
    ui->ClearKeyEvents();
    auto typed = [ui] {
        std::u16string text;
        for (const GFx::Manager::KeyEvent& e : ui->GetKeyEvents()) {
            if (e.message != Win::WM_CHAR) continue;
            if (e.wParam == 8) {
                if (!text.empty()) text.pop_back();
            } else {
                text.push_back(static_cast<char16_t>(e.wParam));
            }
        }
        return text;
    };

    Win::ImmTest::Compose(window, u"ka");
    EXPECT_EQ(typed(), u"ka");
    Win::ImmTest::Compose(window, u"kan");
    EXPECT_EQ(typed(), u"kan");
    Win::ImmTest::Commit(window, u"\u6F22");
    EXPECT_EQ(typed(), u"\u6F22");
    EXPECT_EQ(app->HasCompositionEnded(), 1);
    // Each erased character is a whole backspace key press.
    size_t backspaces = 0;
    for (const GFx::Manager::KeyEvent& e : ui->GetKeyEvents())
        if (e.message == Win::WM_KEYDOWN && e.wParam == 8) ++backspaces;
    EXPECT_EQ(backspaces, 5u);  // "ka", then "kan"
    // A character the input method still sends after its end is not typed twice.
    Win::SendMessageW(window, Win::WM_CHAR, u'x', 0);
    EXPECT_EQ(typed(), u"\u6F22");

    // A composition longer than the field's composition text is cut.
    ui->ClearKeyEvents();
    app->OnUpdate(0);  // the frame ends: typing goes on
    Win::ImmTest::Commit(window, std::u16string(70, u'a'));
    EXPECT_EQ(typed(), std::u16string(kCompositionUnits, u'a'));
    Afx::System::SetInstanceOverride(nullptr);
    Win::WindowTest::Reset();
}

}  // namespace
}  // namespace Prelk
