// Program start and end: without Steam nothing is created and the exit code is 1; a normal
// headless run brings the engine up, runs its frames until the window closes, and shuts the
// engine, the platform and Steam down.
#include "app/game_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <optional>
#include <string>
#include <vector>

#include "app/boot_data_folder_test_support.h"
#include "app/game_language.h"
#include "app/root_event.h"
#include "autotest/crash_handler.h"
#include "autotest/test_system.h"
#include "battle/base/battle_hooks.h"
#include "engine/em_signature.h"
#include "online/online_services.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"
#include "render/core/em_render_system.h"
#include "scene/event_controller.h"
#include "services/cs_sys.h"
#include "services/cs_system.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"
#include "shim/steam/steam_test_api.h"
#include "shim/win/debug_output.h"
#include "shim/win/message_box.h"
#include "shim/win/named_mutex.h"
#include "shim/win/window.h"
#include "shim/media/media_graph.h"
#include "sound/sound.h"
#include "sound/sound_resource.h"
#include "video/movie_graph.h"
#include "sound/sound_test_support.h"
#include "testsupport/temp_dir.h"
#include "ui/gfx_manager.h"

namespace Prelk {
namespace {

// Harness runs write their logs below the current folder and take the single-instance lock in
// the runtime folder: both go to `path` for the object's life, away from the user's files and
// from games other tests run meanwhile.
class HarnessRunFolder {
public:
    explicit HarnessRunFolder(const std::filesystem::path& path)
        : previous_(std::filesystem::current_path()) {
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) previousRuntime_ = runtime;
        std::filesystem::current_path(path);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~HarnessRunFolder() {
        std::filesystem::current_path(previous_);
        if (previousRuntime_.has_value())
            setenv("XDG_RUNTIME_DIR", previousRuntime_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    HarnessRunFolder(const HarnessRunFolder&) = delete;
    HarnessRunFolder& operator=(const HarnessRunFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::optional<std::string> previousRuntime_;
};

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        Steam::SteamTest::Reset();
        Afx::SetFramePacingEnabled(false);
        previousBox_ = Win::SetMessageBoxHook([this](const Win::MessageBoxCall& call) {
            boxes_.push_back(Win::Utf16ToUtf8(call.caption) + ": " + Win::Utf16ToUtf8(call.text));
            return Win::kIdOk;
        });
        previousDebug_ =
            Win::SetDebugOutputHook([this](const std::string& t) { debug_.push_back(t); });
    }
    void TearDown() override {
        Win::SetMessageBoxHook(previousBox_);
        Win::SetDebugOutputHook(previousDebug_);
        Afx::System::SetInstanceOverride(nullptr);
        Afx::SetHeadlessFrameLimit(0);
        Afx::SetFramePacingEnabled(true);
        Steam::SteamTest::Reset();
        Win::WindowTest::Reset();
    }

    Testing::TempDir home_;
    Testing::ScopedHome scopedHome_{home_.Path()};
    std::vector<std::string> boxes_;
    std::vector<std::string> debug_;
    Win::MessageBoxHook previousBox_;
    Win::DebugOutputHook previousDebug_;
};

TEST_F(GameMainTest, WithoutSteamNothingStartsAndTheExitCodeIsOne) {
    Steam::SteamTest::SetInitResult(false);
    char arg0[] = "xkvviird";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(GameMain(1, argv), 1);
    EXPECT_EQ(SteamInitialized, 0);
    EXPECT_EQ(Win::WindowTest::GetWindowCount(), 0);
    EXPECT_THAT(boxes_,
                ::testing::ElementsAre("Fatal Error: Steam must be running to play this game "
                                       "(SteamAPI_Init() failed).\n"));
    EXPECT_THAT(debug_, ::testing::Contains("SteamAPI_Init() failed\n"));
}

// Started away from its data, the game says so instead of blaming the asset key, and starts
// nothing.
TEST_F(GameMainTest, AWorkingFolderWithoutGameDataSaysSo) {
    Testing::TempDir empty;
    Testing::ScopedWorkingFolder inside(empty.Path());
    Eva::EmAssetSignList::ResetForTesting();
    Steam::SteamTest::SetInitResult(true);
    char arg0[] = "xkvviird";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(GameMain(1, argv), Eva::kEmAssetSignListExitCode);
    EXPECT_EQ(Win::WindowTest::GetWindowCount(), 0);
    EXPECT_THAT(boxes_, ::testing::ElementsAre(
                            "Error: no game data in " + std::filesystem::current_path().string() +
                            ": run ./run.sh or start the game in build/sample-data"));
}

TEST_F(GameMainTest, AHeadlessRunStartsRunsAndShutsDownInOrder) {
    Testing::BootDataFolder data;
    Steam::SteamTest::SetInitResult(true);
    Afx::System platform;
    Afx::System::SetInstanceOverride(&platform);
    Afx::SetHeadlessFrameLimit(5);
    // A harness switch needs a name; one without it is refused (see below).
    std::vector<std::string> args = {"xkvviird", "+connect_lobby", "4294967297"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    EXPECT_EQ(GameMain(static_cast<int32_t>(args.size()), argv.data()), 0);

    EXPECT_TRUE(IsCrashHandlerInstalled());
    EXPECT_EQ(SteamInitialized, 1);
    EXPECT_EQ(Steam::SteamTest::GetOverlayNotificationPosition(), Steam::kPositionTopRight);
    EXPECT_EQ(Steam::SteamTest::GetShutdownCount(), 1);
    EXPECT_EQ(platform.GetState(), Afx::kStateEnded);
    EXPECT_EQ(platform.GetExitCode(), 0);
    EXPECT_EQ(platform.IsRenderThreadEnabled(), 1);
    EXPECT_EQ(platform.GetBackBufferWidth(), kWindowWidth);
    EXPECT_EQ(platform.GetBackBufferHeight(), kWindowHeight);
    EXPECT_EQ(Win::WindowTest::GetWindowCount(), 0);  // destroyed at the end
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Ssnsys::GetLobbyToJoin(), 4294967297ull);
    // Nothing named a harness run.
    EXPECT_EQ(Yorn::Test::TestSystem::GetInstance()->GetRun(), nullptr);
    EXPECT_EQ(Yorn::Test::TestSystem::GetInstance()->GetState(), Yorn::Test::Idle);
    // The engine ran and was shut down again.
    EXPECT_FALSE(Eva::EmRenderSystem::GetInstance()->IsInitialized());
    EXPECT_EQ(Eva::EmRenderSystem::GetInstance()->GetCommandWords(), 0x50000u);
    EXPECT_GE(Eva::EmRenderSystem::GetInstance()->GetFlushCount(), 5u);
    EXPECT_FALSE(EmSoundGetOutputState().initialized);
    EXPECT_FALSE(GFx::Manager::GetInstance()->HasUiSystem());
    EXPECT_FALSE(Comsys::GetCommSystem()->IsInitialized());
    EXPECT_GE(Comsys::GetCommSystem()->GetUpdateCount(), 5u);
    // The configuration was written at the normal end, the game's keys beside the platform's.
    const std::string config = home_.Read("Documents/TARSIL/XKOVRAIVII/config.ini");
    EXPECT_NE(config.find("RenderingThread"), std::string::npos);
    EXPECT_NE(config.find("TextureFilter"), std::string::npos);
}

// "-runtest" and "-runsuite" end the game through its normal shut-down with the harness's
// verdict as the exit code; a frame limit that comes first makes the run a failure.
TEST_F(GameMainTest, AHarnessRunEndsTheGameWithItsVerdict) {
    struct Case {
        const char* option;
        const char* name;
        uint64_t frameLimit;
        int32_t exitCode;
    };
    Yorn::Test::TestSystem* harness = Yorn::Test::TestSystem::GetInstance();
    harness->AddTest("game_main_passes", "wait(3)");
    harness->AddTest("game_main_fails", "wait(3) check(false, 'fails on purpose')");
    harness->AddTest("game_main_waits_long", "wait(500)");
    harness->AddSuite("game_main_suite", {"game_main_passes", "game_main_fails"});
    const Case cases[] = {
        {"-runtest", "game_main_passes", 100, 0},
        {"-runtest", "game_main_fails", 100, 1},
        {"-runsuite", "game_main_suite", 100, 1},
        {"-runtest", "game_main_waits_long", 20, 1},  // the frame limit wins: a failure
        {"-runsuite", "no_such_suite", 20, 1},        // ends before the first frame
    };
    HarnessRunFolder folder(home_.Path());
    Testing::BootDataFolder bootData(home_.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.name);
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        Win::WindowTest::Reset();
        Afx::System platform;
        Afx::System::SetInstanceOverride(&platform);
        Afx::SetHeadlessFrameLimit(c.frameLimit);
        std::vector<std::string> args = {"xkvviird", c.option, c.name};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(GameMain(static_cast<int32_t>(args.size()), argv.data()), c.exitCode);
        // A run naming nothing ends before the main loop starts; the others end through it.
        const bool named = std::string(c.name) != "no_such_suite";
        EXPECT_EQ(platform.GetState(), named ? Afx::kStateEnded : Afx::kStateExitRequested);
        Afx::System::SetInstanceOverride(nullptr);
        // A run still open when the game ended stays for nobody.
        harness->StartSuite(nullptr, false);
    }
}

// A harness switch without its value is refused before anything starts: at the end of the line,
// with an option in the name's place, or with a limit that is no whole number.
TEST_F(GameMainTest, AHarnessSwitchWithoutItsValueIsRefusedWithTwo) {
    const struct {
        std::vector<std::string> arguments;
        const char* unnamed;  // null: the line is accepted
        const char* said;     // what the refusal says
    } cases[] = {
        {{"-runsuite"}, "-runsuite", "-runsuite needs the name of a suite after it\n"},
        {{"-runtest"}, "-runtest", "-runtest needs the name of a test after it\n"},
        {{"-runtest", "smoke", "-runsuite"}, "-runsuite",
         "-runsuite needs the name of a suite after it\n"},
        {{"+connect_lobby", "5", "-runtest"}, "-runtest",
         "-runtest needs the name of a test after it\n"},
        {{"-runsuite", "--unthrottled"}, "-runsuite",
         "-runsuite needs the name of a suite after it, not the option --unthrottled\n"},
        {{"-runsuite", "-runtest", "smoke"}, "-runsuite",
         "-runsuite needs the name of a suite after it, not the option -runtest\n"},
        {{"-testinstructionlimit", "abc", "-runsuite", "smoke"}, "-testinstructionlimit",
         "-testinstructionlimit needs a whole number of instructions after it (0 lifts the "
         "limits), not \"abc\"\n"},
        {{"-runsuite", "smoke", "-testinstructionlimit"}, "-testinstructionlimit",
         "-testinstructionlimit needs a whole number of instructions after it (0 lifts the "
         "limits), not \"\"\n"},
        {{"-testinstructionlimit", "-runsuite", "smoke"}, "-testinstructionlimit",
         "-testinstructionlimit needs a whole number of instructions after it (0 lifts the "
         "limits), not \"-runsuite\"\n"},
        {{"-testinstructionlimit", "0", "-runsuite", "smoke"}, nullptr, ""},
        {{"-testinstructionlimit", "5000", "-runsuite", "smoke"}, nullptr, ""},
        {{"-runsuite", "smoke"}, nullptr, ""},
        {{}, nullptr, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.arguments;
        args.insert(args.begin(), "xkvviird");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int32_t argc = static_cast<int32_t>(args.size());
        const char* unnamed = FindUnnamedHarnessSwitch(argc, argv.data());
        SCOPED_TRACE(args.size() > 1 ? args[1] + " " + args.back() : "nothing");
        if (c.unnamed == nullptr) {
            EXPECT_EQ(unnamed, nullptr);
            continue;
        }
        ASSERT_NE(unnamed, nullptr);
        EXPECT_STREQ(unnamed, c.unnamed);
        Steam::SteamTest::SetInitResult(true);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(GameMain(argc, argv.data()), kUsageExitCode);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(Win::WindowTest::GetWindowCount(), 0);  // nothing started
    }
}

// A run that finds another copy of the game holding the single-instance lock says so and fails,
// with the harness or without it, instead of ending with 0 as if the game had run.
TEST_F(GameMainTest, ARunBesideAnotherCopyOfTheGameSaysSoAndFails) {
    HarnessRunFolder folder(home_.Path());
    Testing::BootDataFolder bootData(home_.Path());
    Yorn::Test::TestSystem::GetInstance()->AddTest("game_main_beside_another", "wait(3)");
    Win::MutexHandle other = Win::CreateMutexW(nullptr, 0, kWindowClass);
    ASSERT_NE(other, nullptr);
    for (const bool harness : {true, false}) {
        SCOPED_TRACE(harness ? "harness run" : "plain run");
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        Afx::System platform;
        Afx::System::SetInstanceOverride(&platform);
        Afx::SetHeadlessFrameLimit(20);
        std::vector<std::string> args = {"xkvviird"};
        if (harness) args.insert(args.end(), {"-runtest", "game_main_beside_another"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        const int32_t code = GameMain(static_cast<int32_t>(args.size()), argv.data());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_THAT(said, ::testing::HasSubstr(harness ? "The test run cannot start: another copy "
                                                         "of the game is running."
                                                       : "The game cannot start: another copy of "
                                                         "the game is running."));
        // Quiet in the platform's sense: no fatal-error box.
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(said.find("did not finish"), std::string::npos) << said;
        Afx::System::SetInstanceOverride(nullptr);
        Yorn::Test::TestSystem::GetInstance()->StartSuite(nullptr, false);
    }
    Win::CloseMutex(other);
}

// The process says whether the game ended well: an error that ended it is never exit code 0.
TEST(GameMainExitTest, ExitCodesAndFrameCounts) {
    struct ExitCase {
        int32_t platformCode;
        bool fatal;
        int32_t exitCode;
    } exits[] = {{0, false, 0},  {-0x20000, false, 0}, {-0x20001, false, 0}, {-7, false, 1},
                 {-1, false, 1}, {0, true, 1},         {-0x10001, true, 1}};
    for (const ExitCase& c : exits)
        EXPECT_EQ(ProcessExitCode(c.platformCode, c.fatal), c.exitCode) << c.platformCode;

    struct FrameCase {
        const char* text;
        uint64_t frames;
    } frames[] = {{"600", 600},
                  {"1", 1},
                  {"18446744073709551615", UINT64_MAX},
                  {"0", 0},
                  {"-5", 0},
                  {"+5", 0},
                  {"5x", 0},
                  {"", 0},
                  {"ten", 0},
                  {"18446744073709551616", 0},
                  {" 5", 0}};
    for (const FrameCase& c : frames) EXPECT_EQ(ParseFrameCount(c.text), c.frames) << c.text;
    EXPECT_EQ(ParseFrameCount(nullptr), 0u);
}

class GameRunTest : public GameMainTest {
protected:
    // Runs the game headless for at most `frames` frames with a hook after every frame.
    int32_t RunGame(uint64_t frames, std::function<void(uint64_t)> everyFrame = nullptr) {
        Steam::SteamTest::SetInitResult(true);
        Afx::System platform;
        Afx::System::SetInstanceOverride(&platform);
        Afx::SetHeadlessFrameLimit(frames);
        if (everyFrame) {
            Win::WindowTest::SetFrameHook(
                [&everyFrame](Win::WindowHandle, uint64_t frame) { everyFrame(frame); });
        }
        char arg0[] = "xkvviird";
        char* argv[] = {arg0, nullptr};
        const int32_t result = GameMain(1, argv);
        Win::WindowTest::SetFrameHook(nullptr);
        Afx::System::SetInstanceOverride(nullptr);
        return result;
    }
    static std::string CurrentRootScene() {
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        if (root == nullptr || root->GetChildController() == nullptr) return "";
        Event::EventBase* current = root->GetChildController()->GetCurrentEvent();
        return current != nullptr ? current->GetName() : "";
    }
};

TEST_F(GameRunTest, AShaderTableThatCannotBeLoadedEndsTheGameWithItsMessageAndAFailure) {
    Testing::BootDataFolder data;
    std::FILE* f = std::fopen("resource/shader/setting_technique.emz", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("#EMZ this is not a compressed shader table", f);
    std::fclose(f);
    EXPECT_EQ(RunGame(600), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_THAT(boxes_[0], ::testing::HasSubstr("A required game file could not be loaded"));
}

TEST_F(GameRunTest, ALockThatCannotBeMadeEndsWithAMessageAndAFailure) {
    Testing::BootDataFolder data;
    // Something that is not a lock file stands where the lock goes.
    std::filesystem::create_directories(Win::MutexLockPath(kWindowClass));
    EXPECT_EQ(RunGame(5), 1);
    EXPECT_EQ(Win::WindowTest::GetWindowCount(), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_THAT(boxes_[0], ::testing::HasSubstr("single-instance lock could not be created"));
}

// The platform services run in the game: a friend's invitation accepted in the overlay takes
// the root scene to "Invitation", and a sign-out takes it to "Signout"; the overlay reaches the
// pads' host through the services.
TEST_F(GameRunTest, InvitationsAndSignOutReachTheRootScene) {
    Testing::BootDataFolder data;
    constexpr uint64_t kLocalUser = 76561197960287930ull;
    constexpr uint64_t kFriend = 76561197960287931ull;
    constexpr uint64_t kLobby = 109775241011218433ull;
    Steam::SteamTest::SetLocalUser(kLocalUser, "player");
    Steam::SteamTest::AddLobby(
        kLobby, kFriend,
        {{"OwnerId", "0110000100000001"}, {"SearchKey2", "1"}, {"SearchKey14", "13"}});
    enum Step { kWaitForScenes, kInvited, kInInvitation, kSignedOut, kDone };
    Step step = kWaitForScenes;
    std::vector<std::string> seen;
    bool overlaySeen = false;
    bool delivered = false;
    int32_t threadedRendering = 0;
    bool battleAsksTheGame = false;
    const int32_t result = RunGame(3000, [&](uint64_t) {
        // The scenes hand their render waits to the platform's render thread while the game
        // runs (the hand-over ends with the game, before the last frame's hook).
        threadedRendering = std::max(threadedRendering, Event::EventController::ThreadedRendering());
        // The battle reads the game's language and speeds through the hooks the game installs.
        battleAsksTheGame =
            battleAsksTheGame || (Game::Battle::HookHasGameSpeed() &&
                                  Game::Battle::HookLanguageIndex() == GetLanguageIndex());
        const std::string scene = CurrentRootScene();
        if (seen.empty() || seen.back() != scene) seen.push_back(scene);
        switch (step) {
            case kWaitForScenes:
                if (scene.empty() || scene == "Boot") return;
                // As the main menu would: invitations may start their scene now.
                CsSys::SetInvitationAcceptable(1);
                Steam::SteamTest::SetOverlayActive(true);
                {
                    Steam::GameLobbyJoinRequested_t request{kLobby, kFriend};
                    Steam::SteamTest::PostCallback(Steam::kGameLobbyJoinRequested, &request,
                                                   sizeof request);
                }
                step = kInvited;
                return;
            case kInvited:
                overlaySeen = overlaySeen || CsSys::IsOverlayActive();
                // The lobby's data comes some frames after the platform was asked for it.
                if (!delivered && Steam::SteamTest::GetLobbyDataRequestCount(kLobby) > 0) {
                    Steam::SteamTest::DeliverLobbyData(kLobby);
                    delivered = true;
                }
                if (scene != "Invitation") return;
                EXPECT_NE(CsSys::TestSystemStatus(CsSys::kStatusInvitation), 0u);
                EXPECT_EQ(CsSys::GetInvitationRecord()->target.lobbyId, kLobby);
                step = kInInvitation;
                CsSys::SetSystemStatus(CsSys::kStatusSignedOut);
                return;
            case kInInvitation:
                if (scene != "Signout") return;
                EXPECT_EQ(CsSys::TestSystemStatus(CsSys::kStatusSignedOut), 0u);
                step = kSignedOut;
                Afx::System::GetInstance()->RequestExit(0);
                return;
            default:
                return;
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(step, kSignedOut) << ::testing::PrintToString(seen);
    EXPECT_TRUE(overlaySeen);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(threadedRendering, 1);
    EXPECT_TRUE(battleAsksTheGame);
    EXPECT_FALSE(Game::Battle::HookHasGameSpeed());  // removed with the game
    // The services were shut down with the game.
    EXPECT_EQ(CsSys::TestSystemStatus(0xFFFFFFFFu), 0u);
}

// An exit from anywhere while the game runs (here after frame 10) ends the process with its
// code: the render thread is ended before the statics it uses are destroyed.
// Switching the focus in the running game: the master volume goes to 0 and back to 1.0, and the
// playing movie is paused and resumed by the pause request at its next update. The sound output
// runs on its own thread meanwhile and feeds the recorder's hooks.
TEST_F(GameRunTest, FocusChangesMuteTheSoundAndPauseTheMovie) {
    Testing::BootDataFolder data;
    Media::ResetMediaTest();
    Media::MediaTest().movies["focus.wmv"] = {16, 8, 600000000};
    auto* movie = Movie::MovieGraphDirectShow::GetInstance();
    std::vector<std::string> seen;
    auto note = [&](const char* when) {
        seen.push_back(std::string(when) + ": master " +
                       std::to_string(Game::Sound::GetMasterVolume()).substr(0, 3) +
                       (movie->IsPaused() ? ", paused" : ", running") +
                       (movie->IsPauseRequested() ? ", requested" : ""));
    };
    Win::WindowHandle window = nullptr;
    uint64_t opened = 0;  // the frame the movie opened, once the boot has made the sound manager
    EXPECT_EQ(RunGame(120, [&](uint64_t frame) {
                  if (opened == 0) {
                      if (!Game::Sound::IsCreated()) return;
                      opened = frame;
                      window = Win::GetForegroundWindow();
                      Movie::MovieOpenDescription open;
                      open.path = "focus.wmv";
                      EXPECT_EQ(movie->Open(open), 0);
                      movie->Play(0, 0);
                      note("open");
                  } else if (frame == opened + 2) {
                      Win::WindowTest::SetAppActive(window, false);
                  } else if (frame == opened + 3 || frame == opened + 5) {
                      note("unfocused");
                  } else if (frame == opened + 7) {
                      Win::WindowTest::SetAppActive(window, true);
                  } else if (frame == opened + 8) {
                      note("focused");
                  } else if (frame == opened + 10) {
                      movie->Close();
                  }
              }),
              0);
    EXPECT_NE(opened, 0u);
    EXPECT_THAT(seen, ::testing::ElementsAre("open: master 1.0, running",
                                             "unfocused: master 0.0, paused",
                                             "unfocused: master 0.0, paused",
                                             "focused: master 1.0, running"));
    Media::ResetMediaTest();
}

// The boot scene reloads the game SE sheet of the edition: from then on the game plays from
// "ui/sound/se/GAME_SE.csb" instead of the start-up sheet.
TEST_F(GameRunTest, TheBootSceneReloadsTheGameSeSheet) {
    Testing::BootDataFolder data;
    const auto write = [](const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    write("dl0/GAME_RD_SE.csb", Testing::CueSheetImage(32));
    write("resource/ui/sound/se/GAME_SE.csb", Testing::CueSheetImage(40));
    std::vector<std::string> sheets;
    // The sheets load on the file thread while the frames run unpaced, so a busy machine takes
    // more frames: the run ends once the second sheet is seen, or at a limit far past it.
    EXPECT_EQ(RunGame(6000, [&](uint64_t) {
                  const Game::Sound::SoundResource* se = Game::Sound::GetGameSeResource();
                  if (se == nullptr || se->GetState() != Game::Sound::kSoundResourceReady) return;
                  const std::string seen =
                      se->GetPath() + " " +
                      std::to_string(Game::Sound::GetCueCount(se->GetCueSheetHandle()));
                  if (sheets.empty() || sheets.back() != seen) sheets.push_back(seen);
                  if (sheets.size() == 2) Afx::System::GetInstance()->RequestExit(0);
              }),
              0);
    EXPECT_THAT(sheets, ::testing::ElementsAre("dl0/GAME_RD_SE.csb 32",
                                               "ui/sound/se/GAME_SE.csb 40"));
}

TEST_F(GameRunTest, AnExitWhileTheGameRunsEndsWithItsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Testing::BootDataFolder data;
    EXPECT_EXIT(
        {
    // What a running game leaves to the operating system at exit is not a leak.
#if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();
#endif
            RunGame(600, [](uint64_t frame) {
                if (frame == 10) std::exit(3);
            });
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace Prelk
