// The opening, prologue and ending scenes on small movies written into a working folder: the
// opening's choice of file, each scene's skip rule, the fighter's voice and subtitle files, the
// ending's start-up wait and the volume the movies play at.
#include "scenes/offline/movie_scenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "engine/em_signature.h"
#include "render/core/em_render_state_test_support.h"
#include "scene/event_controller.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "shim/audio/audio_kit.h"
#include "shim/media/media_graph.h"
#include "shim/media/movie_file.h"
#include "testsupport/temp_dir.h"
#include "video/movie_control_win32.h"
#include "video/movie_graph.h"
#include "video/movie_player.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::Injected;
using Testing::MarkerScene;

// What the injected pad, processor and locale functions answer. The defaults are two pads with
// nothing held, no second device, four cores and a user who is not US English.
struct PadState {
    uint32_t held[2] = {0, 0};
    bool secondDevice = false;
    int32_t cores = 4;
    bool usEnglish = false;
};

PadState& Pads() {
    // The state is static because the inputs are plain function pointers: the lambdas behind them
    // can capture nothing, so they cannot reach the fixture's members.
    static PadState state;
    return state;
}

// Returns a reference to the pointer, so SetUp can aim it at the fixture's options and TearDown
// can clear it.
Game::OptionData*& Options() {
    static Game::OptionData* options = nullptr;
    return options;
}

// Each row gives a scene, an exit code and the scene that follows. The movie scenes leave with
// exit 0, so a row with another code would never be taken here.
constexpr const char* kFlow =
    "Opening, 0, Title\n"
    "Prologue, 0, VersusFromBtl\n"
    "Ending, 0, Credit\n";

// Runs the real scenes on a real controller, with pads, cores, locale and options injected. Tests
// either step the controller alone, which holds the movie at position 0, or run whole frames
// through Frame.
class MovieSceneTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        Eva::EmAssetSignList::SetForTesting({});
        Media::ResetMediaTest();
        AudioKit::ResetKitTest();
        // Arrivals, injected input and pads are static and would carry over from the test before.
        Arrivals().clear();
        Injected() = {};
        Pads() = {};
        // The tests copy settings out of the options through their getters, so the settings are
        // created before any of them runs.
        options_.CreateSettings();
        Options() = &options_;
        Game::SetRootOptionDataSource([] { return Options(); });
        // Any held bit inside the mask counts as a trigger here, so a button set once keeps
        // triggering until the test clears it.
        SetAttractInputs({[](uint32_t mask) { return (Injected().held & mask) != 0 ? 1 : 0; },
                          [] { return Injected().invitation; }, [] { return 1.0f / 60.0f; },
                          [] { return Pads().usEnglish; }});
        // The mask keeps the index inside the two-entry array. Only player 1 can have a device,
        // and only when the test says so.
        SetMovieSceneInputs({[](int player) { return Pads().held[player & 1]; },
                             [](int player) { return player == 1 && Pads().secondDevice; },
                             [] { return Pads().cores; }});
        MakeController();
    }
    void MakeController() {
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        controller_->GetEventFlow()->Load(kFlow);
        controller_->RegisterCreator("Opening", &Event::CreateScene<Opening>);
        controller_->RegisterCreator("Prologue", &Event::CreateScene<Prologue>);
        controller_->RegisterCreator("Ending", &Event::CreateScene<Ending>);
        // The scenes that follow the movies are markers; a test sees that a movie scene has left
        // by a new entry in Arrivals().
        for (const char* name : {"Title", "VersusFromBtl", "Credit"})
            controller_->RegisterCreator(name, &Event::CreateScene<MarkerScene>);
    }
    // Cancels what was asked for and stops what runs, then updates until the controller is empty,
    // at most 100 times, since the scenes wind down over updates. Only then is it released.
    void ReleaseController() {
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 100 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        controller_ = nullptr;
    }
    void TearDown() override {
        // The controller goes first, while the options and inputs are still installed, because its
        // scenes may still run during these updates.
        ReleaseController();
        Movie::MovieGraphDirectShow::GetInstance()->Close();
        SetAttractInputs({});
        SetMovieSceneInputs({});
        // The option source is taken away before the fixture, which owns the options, is
        // destroyed.
        Game::SetRootOptionDataSource(nullptr);
        Options() = nullptr;
        AudioKit::ResetKitTest();
        Media::ResetMediaTest();
        Eva::EmAssetSignList::ResetForTesting();
        PlayedFrameTest::TearDown();
    }

    // A movie of `pictures` at 30 a second (and, when asked, its sound files beside it).
    void WriteMovie(const std::string& relative, int pictures = 30,
                    std::vector<std::string> sounds = {}) {
        const std::filesystem::path path = folder_.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        Media::MovieWriter writer;
        Media::MovieWriterSettings settings;
        settings.width = 32;
        settings.height = 16;
        // The movie file gets pictures only; its sound goes into separate files below, whose
        // writer has width 0 and so no pictures.
        settings.sampleRate = 0;
        std::string error;
        ASSERT_TRUE(writer.Open(path.string(), settings, &error)) << error;
        // One grey picture serves for every frame. Each chroma plane is a quarter of the width at
        // full height, 8 by 16, and one buffer is used for both.
        std::vector<uint8_t> y(32 * 16, 100), chroma(8 * 16, 128);
        for (int n = 0; n < pictures; ++n)
            ASSERT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error));
        ASSERT_TRUE(writer.Finish(&error)) << error;
        for (const std::string& suffix : sounds) {
            std::string sound = path.string();
            // The last four characters, the extension, give way to the suffix: ZEB.wmv with
            // "_E.wma" becomes ZEB_E.wma.
            sound.replace(sound.size() - 4, 4, suffix);
            Media::MovieWriter audio;
            Media::MovieWriterSettings only;
            only.width = 0;
            ASSERT_TRUE(audio.Open(sound, only, &error)) << error;
            // Silence of 44100 frames with two samples each. WriteSound is given the number of
            // frames, hence the half of the vector's size.
            std::vector<float> quiet(static_cast<size_t>(44100) * 2, 0.0f);
            ASSERT_TRUE(audio.WriteSound(quiet.data(), quiet.size() / 2, &error) &&
                        audio.Finish(&error))
                << error;
        }
    }
    void WriteSubtitle(const std::string& relative) {
        // The content is a dummy: the tests look at which path is chosen, not at the lines inside.
        folder_.Write(relative, "not a subtitle file");
    }

    void Frame() {
        // The movie's clock and the sound move before the controller, so a scene's step already
        // sees this frame's position. The skip tests rely on this when they expect an exit after
        // exactly one frame.
        Movie::MovieGraphDirectShow::GetInstance()->Update();
        AudioKit::Execute();
        controller_->Update();
    }
    // Starts the scene and runs updates until it runs, without moving the movie's clock: the
    // movie is still at position 0.
    void StartScene(const char* name, intptr_t word1 = 0) {
        // Each scene starts on a fresh controller.
        if (controller_->GetCurrentEvent() != nullptr) {
            ReleaseController();
            MakeController();
        }
        ASSERT_EQ(controller_->ChangeEvent(name, word1, 0, 0), 1) << name;
        controller_->ActivateNext();
        // Only the controller is updated, so the movie does not advance. The limit of 60 leaves
        // room for the ending's 30 waiting calls.
        for (int i = 0; i < 60 && !IsRunning(name); ++i) controller_->Update();
        ASSERT_TRUE(IsRunning(name)) << name << " current " << (controller_->GetCurrentEvent() ? controller_->GetCurrentEvent()->GetName() : "none") << " state " << controller_->GetCurrentState();
    }
    // Scene updates with the movie's clock held; the number of scenes that arrived meanwhile.
    size_t UpdatesAtPositionZero(int count) {
        // Only arrivals after this point count, so earlier entries need not be cleared.
        const size_t before = Arrivals().size();
        for (int i = 0; i < count; ++i) controller_->Update();
        return Arrivals().size() - before;
    }
    bool IsRunning(const char* name) {
        Event::EventBase* current = controller_->GetCurrentEvent();
        // The name alone is not enough: an ending still in its start-up wait can be current
        // without running.
        return current != nullptr && std::string(current->GetName()) == name &&
               controller_->GetCurrentState() == Event::kEventRunning;
    }
    template <typename T>
    T* Current() {
        // Null when the current scene is of another type or there is none.
        return dynamic_cast<T*>(controller_->GetCurrentEvent());
    }
    // Frames until a marker scene arrives, at most `limit`; -1 when none did.
    int FramesUntilArrival(int limit) {
        const size_t before = Arrivals().size();
        // The count starts at 1, so 1 means that the scene left during the very first frame.
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (Arrivals().size() > before) return i;
        }
        return -1;
    }
    void SetVoice(int language) {
        // The setting is changed on a copy and handed back through the setter.
        Game::OptionVoiceSetting voice = *options_.GetVoiceSetting();
        voice.SetLanguageByte(static_cast<int8_t>(language));
        options_.SetVoiceSetting(voice);
    }

    Prelk::Testing::TempDir folder_;
    Game::OptionData options_;
    Event::EventController* controller_ = nullptr;
    // The fighter's id is looked up by code, and the movies the tests write carry the same code as
    // their file name.
    const int32_t zeb_ = Game::FindFighterByCode("ZEB");
};

TEST(OpeningChoiceTest, CoresEditionAndLocalePickOneOfFiveMovies) {
    struct Case {
        int32_t cores;
        bool latest;
        bool usEnglish;
        const char* path;
    };
    // With the latest edition on, cores and locale make no difference; with it off, they pick one
    // of four files.
    const Case cases[] = {
        {1, true, true, "movie\\opening\\opening.wmv"},
        {1, true, false, "movie\\opening\\opening.wmv"},
        {4, true, true, "movie\\opening\\opening.wmv"},
        {4, true, false, "movie\\opening\\opening.wmv"},
        {1, false, true, "movie\\opening\\opening_r_low.wmv"},
        {1, false, false, "movie\\opening\\opening_tm_low.wmv"},
        {4, false, true, "movie\\opening\\opening_r.wmv"},
        {4, false, false, "movie\\opening\\opening_tm.wmv"},
        // A machine whose cores cannot be read is not taken for a one-core one.
        {0, false, true, "movie\\opening\\opening_r.wmv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cores) + (c.latest ? " latest" : " older") +
                     (c.usEnglish ? " US" : " other"));
        // Compares the characters, since equal paths need not share a pointer.
        EXPECT_STREQ(ChooseOpeningMovie(c.cores, c.latest, c.usEnglish), c.path);
    }
}

TEST_F(MovieSceneTest, TheOpeningReadsTheOptionsEditionTheCoresAndTheLocaleAndItsEnglishSound) {
    // Both candidates exist, so the path checked below is the outcome of the choice and not of a
    // missing file.
    WriteMovie("movie/opening/opening_tm_low.wmv", 30, {"_E.wma"});
    WriteMovie("movie/opening/opening.wmv", 30, {"_E.wma"});
    // The scenes open their movies by relative paths, so the working folder has to be the one the
    // movies were written to.
    Prelk::Testing::ScopedWorkingFolder inside(folder_.Path());
    Game::OptionDLC2Setting flags;
    flags.SetFlagByte(Game::OptionDLC2Setting::kLatestEditionOff);
    ASSERT_EQ(options_.SetEditionFlags(flags), 1);
    // One core, the latest edition off and the default locale, not US English, lead to
    // opening_tm_low.wmv.
    Pads().cores = 1;
    StartScene("Opening");
    const Opening* opening = Current<Opening>();
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->GetPath(), "movie\\opening\\opening_tm_low.wmv");
    ASSERT_NE(opening->GetControl(), nullptr);
    const std::string second = opening->GetControl()->GetSecondPath();
    // The last 20 characters are exactly the file name "opening_tm_low_E.wma", whatever folder
    // stands before it.
    EXPECT_EQ(second.substr(second.size() - 20), "opening_tm_low_E.wma");
    EXPECT_EQ(GetMovieSceneStatus().path, "movie\\opening\\opening_tm_low.wmv");
}

TEST_F(MovieSceneTest, TheOpeningEndsByAPressOnlyOnceItPlaysAndAtOnceForAnInvitation) {
    // 60 pictures at 30 a second last two seconds, so the movie cannot end by itself within the
    // few frames of a case.
    WriteMovie("movie/opening/opening.wmv", 60, {"_E.wma"});
    Prelk::Testing::ScopedWorkingFolder inside(folder_.Path());
    struct Case {
        const char* name;
        uint32_t press;
        bool invitation;
        bool endsAtOnce;
    };
    const Case cases[] = {
        {"START", 0x1000, false, false},
        {"button 0x80", 0x80, false, false},
        {"decide", 0x40, false, false},
        {"an invitation", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arrivals().clear();
        // Input is cleared before the scene starts; otherwise the last case's press or invitation
        // would still be there.
        Injected() = {};
        StartScene("Opening");
        // Without a control the scene would leave at once, and the invitation case would pass for
        // the wrong reason.
        ASSERT_NE(Current<Opening>()->GetControl(), nullptr);
        // While the position is still 0 presses do nothing; an invitation ends it at once.
        Injected().held = c.press;
        Injected().invitation = c.invitation;
        if (c.endsAtOnce) {
            // Three updates but a single arrival: the scene leaves at the first chance and does
            // not ask again.
            EXPECT_EQ(UpdatesAtPositionZero(3), 1u);
        } else {
            EXPECT_EQ(UpdatesAtPositionZero(3), 0u) << "a press at position 0 ended the movie";
            // The button is still held from above. The first whole frame moves the position off 0,
            // and the same frame's step ends the movie.
            EXPECT_EQ(FramesUntilArrival(5), 1) << "a press once it plays did not end it";
        }
        ASSERT_FALSE(Arrivals().empty());
        EXPECT_EQ(Arrivals().back().name, "Title");
    }
}

TEST_F(MovieSceneTest, TheOpeningPlaysToItsEndOrLeavesAtOnceWithoutAMovie) {
    WriteMovie("movie/opening/opening.wmv", 30, {"_E.wma"});
    Prelk::Testing::ScopedWorkingFolder inside(folder_.Path());
    // No movie file (the previous edition's opening is not there): the scene holds no control
    // and leaves on its first update.
    Game::OptionDLC2Setting flags;
    // With the latest edition off, the choice falls on opening_tm.wmv, which was not written.
    flags.SetFlagByte(Game::OptionDLC2Setting::kLatestEditionOff);
    ASSERT_EQ(options_.SetEditionFlags(flags), 1);
    // StartScene is not used because it insists on seeing the scene run, and this one leaves on
    // its first update.
    ASSERT_EQ(controller_->ChangeEvent("Opening", 0, 0, 0), 1);
    controller_->ActivateNext();
    EXPECT_GT(FramesUntilArrival(10), 0);
    EXPECT_EQ(Arrivals().back().name, "Title");
    // A 1 s movie that nobody skips: about 60 frames.
    flags.SetFlagByte(0);
    ASSERT_EQ(options_.SetEditionFlags(flags), 1);
    StartScene("Opening");
    const int frames = FramesUntilArrival(300);
    // 30 pictures at 30 a second are one second, or 60 frames; ten either way are allowed for
    // starting and stopping.
    EXPECT_GE(frames, 50);
    EXPECT_LE(frames, 70);
}

// The held buttons that end the prologue and the ending once the movie plays, and at its start.
TEST_F(MovieSceneTest, ThePrologueAndTheEndingEachHaveTheirOwnSkipRule) {
    // 90 pictures last three seconds, about 180 frames, which sets a full showing clearly apart
    // from a skip.
    WriteMovie("movie/prologue/ZEB.wmv", 90, {"_E.wma", "_J.wma"});
    WriteMovie("movie/ending/ZEB.wmv", 90, {"_E.wma", "_J.wma"});
    Prelk::Testing::ScopedWorkingFolder inside(folder_.Path());
    struct Case {
        const char* scene;
        uint32_t held;
        bool secondDevice;
        int heldPlayer;
        bool skipsAtStart;
        bool skipsLater;
    };
    // The prologue wants a button held alone, so 0x1000 | 0x40 fails there but passes for the
    // ending. The bit 0x10000 works in both, and in the ending even at position 0.
    const Case cases[] = {
        {"Prologue", 0x1000, false, 0, false, true},
        {"Prologue", 0x80, false, 0, false, true},
        {"Prologue", 0x1000 | 0x40, false, 0, false, false},
        {"Prologue", 0x80 | 0x1000, false, 0, false, false},
        {"Prologue", 0x10000 | 0x4, false, 0, false, true},
        {"Prologue", 0x40, false, 0, false, false},
        // The prologue reads the first player only.
        {"Prologue", 0x1000, true, 1, false, false},
        {"Ending", 0x1000, false, 0, false, true},
        {"Ending", 0x1000 | 0x40 | 0x2, false, 0, false, true},
        {"Ending", 0x80, false, 0, false, false},
        {"Ending", 0x10000, false, 0, true, true},
        // The arcade player: the second when it has a device, else the first.
        {"Ending", 0x1000, true, 1, false, true},
        {"Ending", 0x1000, true, 0, false, false},
        {"Ending", 0x1000, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " held " + std::to_string(c.held) + " by " +
                     std::to_string(c.heldPlayer) + (c.secondDevice ? ", second device" : ""));
        Arrivals().clear();
        Pads() = {};
        Pads().secondDevice = c.secondDevice;
        StartScene(c.scene, zeb_);
        ASSERT_NE(Current<FighterMovieScene>()->GetPlayer(), nullptr);
        // Set only once the scene runs, so the updates that start it see no button held.
        Pads().held[c.heldPlayer] = c.held;
        if (c.skipsAtStart) {
            EXPECT_EQ(UpdatesAtPositionZero(3), 1u);
            // The scene has already left, so there is no later skip to measure.
            continue;
        }
        EXPECT_EQ(UpdatesAtPositionZero(3), 0u) << "ended at position 0";
        const int frames = FramesUntilArrival(400);
        if (c.skipsLater) {
            EXPECT_EQ(frames, 1);
        } else {
            // Unskipped, the movie takes about 180 frames; more than 150 shows that it ran
            // through, and the limit of 400 leaves room for that.
            EXPECT_GT(frames, 150) << "the movie was cut short";
        }
    }
}

TEST_F(MovieSceneTest, AFighterOutsideTheRosterHasNoMovieAndLeavesAtOnce) {
    // 3 s movies: a scene that played one would take over 180 frames.
    WriteMovie("movie/prologue/ZEB.wmv", 90);
    WriteMovie("movie/ending/ZEB.wmv", 90);
    Prelk::Testing::ScopedWorkingFolder inside(folder_.Path());
    for (const char* scene : {"Prologue", "Ending"}) {
        // The ids just past either end of 0 to 43, and one far outside.
        for (int32_t fighter : {44, -1, 1000}) {
            SCOPED_TRACE(std::string(scene) + " " + std::to_string(fighter));
            ReleaseController();
            MakeController();
            Arrivals().clear();
            ASSERT_EQ(controller_->ChangeEvent(scene, fighter, 0, 0), 1);
            controller_->ActivateNext();
            // Ready at once (the ending after its 30 frames), then gone on its first update.
            const int frames = FramesUntilArrival(200);
            ASSERT_GT(frames, 0);
            // The prologue has 5 frames to be gone, the ending 30 + 5 = 35 because of its wait.
            EXPECT_LE(frames, std::string(scene) == "Ending" ? kEndingStartFrames + 5 : 5);
            // Start returns before its report when there is no movie, so no path is ever shown.
            EXPECT_TRUE(GetMovieSceneStatus().path.empty());
        }
    }
}

TEST_F(MovieSceneTest, TheVoiceLanguageChoosesTheSoundAndTheSubtitleLetterWithItsFallback) {
    WriteMovie("movie/ending/ZEB.wmv", 30, {"_E.wma", "_J.wma"});
    Prelk::Testing::ScopedWorkingFolder inside(folder_.Path());
    Game::OptionDisplaySetting display = *options_.GetDisplaySetting();
    // 1 is the only value that turns subtitles on; with any other there would be no choice of
    // subtitle file to check.
    display.SetParam3(1);
    ASSERT_EQ(options_.SetDisplaySetting(display), 1);
    const std::string at = "movie\\ending\\subtitle\\ENG\\";
    struct Case {
        int voice;
        std::vector<std::string> files;
        const char* sound;
        const char* subtitle;
    };
    // Voice 0 takes the J files, 1 and 2 the E files. When the subtitle of that letter is missing,
    // the plain ZEB.emz is used and not the other letter's file, as the fourth case shows with
    // ZEB_E.emz present.
    const Case cases[] = {
        {0, {"ZEB_J.emz", "ZEB_E.emz", "ZEB.emz"}, "ZEB_J.wma", "ZEB_J.emz"},
        {1, {"ZEB_J.emz", "ZEB_E.emz", "ZEB.emz"}, "ZEB_E.wma", "ZEB_E.emz"},
        {2, {"ZEB_J.emz", "ZEB_E.emz", "ZEB.emz"}, "ZEB_E.wma", "ZEB_E.emz"},
        {0, {"ZEB_E.emz", "ZEB.emz"}, "ZEB_J.wma", "ZEB.emz"},
        {1, {"ZEB_J.emz", "ZEB.emz"}, "ZEB_E.wma", "ZEB.emz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("voice " + std::to_string(c.voice) + ", " + c.subtitle);
        // Files left by the case before would hide the fallback: a ZEB_J.emz still there would be
        // found in the fourth case.
        std::filesystem::remove_all(folder_.Path() / "movie" / "ending" / "subtitle");
        for (const std::string& file : c.files) WriteSubtitle("movie/ending/subtitle/ENG/" + file);
        SetVoice(c.voice);
        StartScene("Ending", zeb_);
        const Movie::MoviePlayer* player = Current<FighterMovieScene>()->GetPlayer();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->GetControl(), nullptr);
        const std::string second = player->GetControl()->GetSecondPath();
        // "ZEB_J.wma" and "ZEB_E.wma" are nine characters long, so only the file name is compared.
        EXPECT_EQ(second.substr(second.size() - 9), c.sound);
        EXPECT_EQ(player->GetSubtitlePath(), at + c.subtitle);
        EXPECT_EQ(GetMovieSceneStatus().path, "movie\\ending\\ZEB.wmv");
        ASSERT_GT(FramesUntilArrival(200), 0);
    }
}

TEST_F(MovieSceneTest, TheEndingWaits30FramesBeforeItStartsAndThePrologueNone) {
    WriteMovie("movie/prologue/ZEB.wmv");
    WriteMovie("movie/ending/ZEB.wmv");
    Prelk::Testing::ScopedWorkingFolder inside(folder_.Path());
    int toRun[2] = {-1, -1};
    const char* scenes[2] = {"Prologue", "Ending"};
    for (int n = 0; n < 2; ++n) {
        if (controller_->GetCurrentEvent() != nullptr) {
            ReleaseController();
            MakeController();
        }
        ASSERT_EQ(controller_->ChangeEvent(scenes[n], zeb_, 0, 0), 1);
        controller_->ActivateNext();
        // Stops at the first frame that finds the scene running; -1 would mean it never got there.
        for (int i = 1; i <= 100 && toRun[n] < 0; ++i) {
            Frame();
            if (IsRunning(scenes[n])) toRun[n] = i;
        }
        ASSERT_GT(toRun[n], 0) << scenes[n];
        ASSERT_GT(FramesUntilArrival(200), 0);
    }
    // Both scenes go through the same start on a controller, so the difference leaves just the
    // ending's wait of 30.
    EXPECT_EQ(toRun[1] - toRun[0], kEndingStartFrames);
}

TEST_F(MovieSceneTest, TheMoviesPlayAtTheBgmRateAndTheFighterMoviesAtFourFifthsOfIt) {
    WriteMovie("movie/opening/opening.wmv", 30, {"_E.wma"});
    WriteMovie("movie/prologue/ZEB.wmv", 30, {"_E.wma", "_J.wma"});
    Prelk::Testing::ScopedWorkingFolder inside(folder_.Path());
    struct Case {
        int level;
        float opening;
        float prologue;
    };
    // The fighter movies play at 0.8 of the option's rate: level 4 gives 0.5 for the opening and
    // 0.5 * 0.8 = 0.4 for the prologue. Level 0 is silent in both.
    for (const Case& c : {Case{4, 0.5f, 0.4f}, Case{9, 1.0f, 0.8f}, Case{0, 0.0f, 0.0f}}) {
        SCOPED_TRACE("BGM level " + std::to_string(c.level));
        Game::OptionSoundSetting sound = *options_.GetSoundSetting();
        sound.SetParam1(c.level);
        ASSERT_EQ(options_.SetSoundSetting(sound), 1);
        StartScene("Opening");
        ASSERT_NE(Current<Opening>()->GetControl(), nullptr);
        EXPECT_FLOAT_EQ(Current<Opening>()->GetControl()->GetVolume(), c.opening);
        // The status must carry the volume read from the control itself.
        EXPECT_FLOAT_EQ(GetMovieSceneStatus().volume, c.opening);
        // The opening is still playing here; StartScene releases its controller and starts the
        // prologue on a new one.
        StartScene("Prologue", zeb_);
        ASSERT_NE(Current<FighterMovieScene>()->GetPlayer(), nullptr);
        EXPECT_FLOAT_EQ(Current<FighterMovieScene>()->GetPlayer()->GetControl()->GetVolume(),
                        c.prologue);
        ASSERT_GT(FramesUntilArrival(200), 0);
    }
}

}  // namespace
}  // namespace Prelk::GameEvents
