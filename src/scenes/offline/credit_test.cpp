// The staff credits: the credit text's rules, the window scale's text, the data file's checked
// walk, and the scene on a controller with small credit files in a working folder (a roll
// movie that logs what it gets, the ending theme's video): its start-up wait, one record a frame,
// START and its volume fade, the roll's end and the closing wait, missing and damaged files, the
// half rate on a small back buffer, the edition's files and the BGM volume.
#include "scenes/offline/credit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/records/option_data.h"
#include "engine/em_file_loader.h"
#include "engine/em_emz_writer.h"
#include "engine/em_file_test_support.h"
#include "engine/em_signature.h"
#include "render/core/em_render_state_test_support.h"
#include "testsupport/temp_dir.h"
#include "render/core/em_bundle.h"
#include "scene/event_controller.h"
#include "scene/scene_test_support.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/movie_scenes.h"
#include "shim/audio/audio_kit.h"
#include "shim/media/media_graph.h"
#include "shim/media/movie_file.h"
#include "ui/gfx_manager.h"
#include "video/movie_control_win32.h"
#include "video/movie_graph.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::MarkerScene;

// Entries keep the order given, so the damage tests can reach the second one by adding one entry's
// size to the table's offset.
std::string Bundle(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<Eva::EmBundleEntry> e;
    for (const auto& [name, data] : entries) e.push_back({name, data, true});
    return Eva::EmWriteBundle(e, true);
}

// Each row compares the whole parsed result, so a record too many, a lost empty field or a wrong
// split all fail it.
TEST(CreditTextTest, LinesFieldsQuotesAndTheEndOfTheData) {
    using Records = std::vector<CreditRecord>;
    struct Case {
        const char* name;
        std::string text;
        Records records;
    };
    // Empty fields differ by origin. Those between neighbouring tabs vanish, so "a\t\t\tb" has two
    // fields, while a field of one or two quotes stays, so the row with x has three fields, the
    // first and last empty. An EOF field also throws away the record it stands in: "b\tEOF\tc"
    // leaves nothing of b.
    const Case cases[] = {
        {"lines and fields", "a\tb\nc\n", {{"a", "b"}, {"c"}}},
        {"empty lines and a last line without LF", "\n\na\n\n\tb\t\n\nc", {{"a"}, {"b"}, {"c"}}},
        {"empty fields between tabs are dropped", "a\t\t\tb\n", {{"a", "b"}}},
        {"quotes come off, doubled quotes become one", "\"a b\"\t\"say \"\"hi\"\"\"\n",
         {{"a b", "say \"hi\""}}},
        {"one or two quotes are an empty field that stays", "\"\"\tx\t\"\n", {{"", "x", ""}}},
        {"a quote only at one end stays", "\"a\tb\"\n", {{"\"a", "b\""}}},
        {"quotes in the middle stay", "a\"b\"c\n", {{"a\"b\"c"}}},
        {"EOF first ends the data", "EOF\na\n", {}},
        {"EOF as a later field ends it too", "a\nb\tEOF\tc\nd\n", {{"a"}}},
        {"EOF in a later line", "a\nEOF\nb\n", {{"a"}}},
        {"EOF inside a word is a word", "EOFS\tnoEOF\n", {{"EOFS", "noEOF"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length goes beside the pointer, and the last row passes a length of 0, which has to
        // give no records.
        EXPECT_EQ(ParseCreditText(c.text.data(), c.text.size()), c.records);
    }
}

TEST(CreditWindowScaleTest, TheScaleForEachAspectModeAndScreen) {
    struct Case {
        int32_t width, height, mode;
        const char* text;
    };
    // The texts are ratios against a 1280 by 720 layout: 1280 / 1024 gives 1.25 in mode 0, and 720
    // / 768 gives 0.9375 in mode 2. They have at most twelve significant digits and no trailing
    // zeros, so 2 / 3 is 0.666666666667 and a whole scale is a bare 1.
    const Case cases[] = {
        {1280, 720, 2, "1"},
        {1280, 720, 3, "1.11111111111"},
        {1280, 720, 1, "1.33333333333"},
        {1280, 720, 0, "1"},
        {1024, 768, 0, "1.25"},
        {1024, 768, 2, "0.9375"},
        {1024, 768, 1, "1.25"},
        {1920, 1080, 2, "0.666666666667"},
        // A screen the platform has no size for yet sends 1, not a division by zero.
        {0, 720, 2, "1"},
        {1280, 0, 0, "1"},
        {0, 0, 3, "1"},
    };
    for (const Case& c : cases) {
        // These rows have no name, so the trace is built from their inputs.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                     std::to_string(c.mode));
        // The exact text counts, not only the value, because the roll is sent the scale as a
        // string.
        EXPECT_EQ(FormatWindowScale(c.width, c.height, c.mode), c.text);
    }
}

// The container's header fields that the walk reads.
void Put32(std::string* bytes, size_t at, uint32_t value) {
    // Lowest byte first: 4000 is 0xFA0 and goes in as A0 0F 00 00. The string does not grow, so
    // all four bytes from `at` must already be there.
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}
// The reverse of Put32, with the same need for four bytes from `at`.
uint32_t Get32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // The step through uint8_t keeps a byte of 0x80 or more positive. Where char is signed, 0xF0
    // would otherwise widen to 0xFFFFFFF0 and spoil the bytes above it.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

// The text asked for is in the first entry, yet damage to the second entry or to the name table
// must refuse the file too. Nearly all rows change one thing in a sound container, so a failing
// row points to one check.
TEST(CreditDataTest, TheWalkChecksTheWholeContainerAgainstTheFile) {
    const std::string good = Bundle({{"credit.tsv", "Direction\tThe team\n"}, {"notes", "x"}});
    // The table positions are read from the container itself, so the patches below follow wherever
    // the writer put the tables.
    const uint32_t entries = Get32(good, Eva::kEmBundleEntriesOffset);
    const uint32_t names = Get32(good, Eva::kEmBundleNamesOffset);
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
    };
    std::vector<Case> cases;
    cases.push_back({"a sound container", good, true});
    cases.push_back({"31 bytes", good.substr(0, 31), false});
    std::string bad = good;
    // Only the count changes; the two real entries and their data stay as written.
    Put32(&bad, Eva::kEmBundleCountOffset, 4000);
    cases.push_back({"a count beyond the entry table's room", bad, false});
    // Patches must not add up, so each one starts again from the sound bytes.
    bad = good;
    // The table now starts inside the file, but the four bytes left cannot hold even one entry,
    // whose offset and size alone take eight. A check of the start alone would let it through.
    Put32(&bad, Eva::kEmBundleEntriesOffset, static_cast<uint32_t>(good.size()) - 4);
    cases.push_back({"an entry table past the end", bad, false});
    // The first entry is sound; the second one's data lies past the end of the file.
    bad = good;
    // The first word of an entry is its data's offset. An offset equal to the file's size is the
    // first position outside it, so this row tests the exact edge.
    Put32(&bad, entries + Eva::kEmBundleEntrySize, static_cast<uint32_t>(good.size()));
    cases.push_back({"the second entry's data outside", bad, false});
    bad = good;
    // The second word is the size. The start is still good here and only the end lies outside.
    // Offset plus size can pass 2^31 while fitting in 32 unsigned bits, so a signed sum could turn
    // negative and seem to fit.
    Put32(&bad, entries + Eva::kEmBundleEntrySize + 4, 0x7FFFFFF0u);
    cases.push_back({"the second entry's size outside", bad, false});
    bad = good;
    // The name table has one 32-bit word per entry, which puts the second name's word four bytes
    // in.
    Put32(&bad, names + 4, static_cast<uint32_t>(good.size()) + 10);
    cases.push_back({"the second name outside", bad, false});
    bad = good;
    // Two bytes are left from here, less than one name word.
    Put32(&bad, Eva::kEmBundleNamesOffset, static_cast<uint32_t>(good.size()) - 2);
    cases.push_back({"the name table outside", bad, false});
    bad = good;
    // Only the first four bytes change; everything after them would still pass the walk.
    std::memcpy(bad.data(), "#EMX", 4);
    cases.push_back({"another magic", bad, false});
    // The layout is sound here, but a text of no bytes counts as not found, and the second entry's
    // bytes are not taken in its place.
    cases.push_back({"an empty first entry",
                     Eva::EmWriteBundle({{"credit.tsv", "", false}, {"b", "12345678"}}, true),
                     false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t* text = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(FindCreditText(c.bytes.data(), c.bytes.size(), &text, &size), c.found);
        // The outputs are looked at only after a success, so the test promises nothing about them
        // after a refusal.
        if (c.found) {
            // The string is built with the size, since the text in a container need not end in a
            // zero byte.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), size), "Direction\tThe team\n");
        }
    }
}

// ---- the scene ----

struct CreditState {
    // One button mask for each of the two players.
    uint32_t held[2] = {0, 0};
    // 720 runs the roll at its full rate; a test sets 480 to get the half rate.
    int32_t backBuffer = 720;
};

// The callbacks handed over in SetUp capture nothing, so they need one fixed place to read from.
// SetUp puts the defaults back, which keeps one test's buttons out of the next.
CreditState& Inputs() {
    static CreditState state;
    return state;
}

// Returned by reference so that SetUp can point it at the fixture's option data and TearDown can
// clear it before that data is destroyed.
Game::OptionData*& Options() {
    static Game::OptionData* options = nullptr;
    return options;
}

// A roll that logs what it gets (the kit's call log) and says it is over when asked to.
constexpr const char* kRollScript =
    "stage(1280, 720, 60)\n"
    "function Initialize(n) end\n"
    "function CalculateVelocity(...) end\n"
    "function SetWindowScale(s) end\n"
    "function Communicate(...) end\n"
    "function Start() end\n"
    "function SetElapsedTime(t) end\n"
    "function Finish() answer = external('EI_CALL_BACK', 'credit_is_finished') end\n";

// Exit 0 leads to TFP and exit 1 to Gameover, so the marker scene that arrives tells which way the
// credits left.
constexpr const char* kFlow =
    "Credit, 0, TFP, BLACK, 300.0f, BLACK, 60.0f\n"
    "Credit, 1, Gameover, BLACK, 60.0f\n";

// A test writes its files, calls StartCredits, steps with Frame and then reads the roll's call log
// or the list of arrived scenes. The file loader is the real one with its own thread, so only the
// frames after the start can be counted exactly.
class CreditSceneTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        // The folder has to be in place before anything loads, because the scene's files are found
        // by relative paths.
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmFileLoader::Initialize(nullptr);
        Media::ResetMediaTest();
        AudioKit::ResetKitTest();
        // The manager is one instance for the whole process, so it is closed before it is opened
        // again, whatever state it was left in.
        ui_->Shutdown();
        ui_->Initialize(nullptr);
        // This list is shared between tests, and an empty list is read as "the credits have not
        // left yet".
        Arrivals().clear();
        Inputs() = {};
        options_.CreateSettings();
        Options() = &options_;
        Game::SetRootOptionDataSource([] { return Options(); });
        // The & 1 folds the index onto the two masks, so player 2 reads mask 0 instead of running
        // past the array.
        SetMovieSceneInputs({[](int player) { return Inputs().held[player & 1]; },
                             [](int) { return false; }, nullptr});
        // Only the back buffer can vary. The fixed sixtieth of a second lets the elapsed times be
        // checked as numbers, and 1280 by 720 with mode 2 gives the window scale 1.
        SetCreditEnvironment({[] { return 1280; }, [] { return 720; }, [] { return 2; },
                              [] { return Inputs().backBuffer; }, [] { return 1.0f / 60.0f; }});
        Event::EventControllerParam param{nullptr, "Arcade"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        controller_->GetEventFlow()->Load(kFlow);
        // The controller gets the address of fade_, which therefore has to outlive it; TearDown
        // releases the controller while the fixture's members still exist.
        controller_->RegisterTransition("BLACK", &fade_);
        controller_->RegisterCreator("Credit", &Event::CreateScene<Credit>);
        for (const char* name : {"TFP", "Gameover"})
            controller_->RegisterCreator(name, &Event::CreateScene<MarkerScene>);
    }
    void TearDown() override {
        // The scene goes first, while the loader, the UI manager and the option data are still up.
        // Taking those away earlier would leave a scene that is still stopping without them.
        controller_->CancelNext();
        controller_->StopAll();
        // Stopping takes several updates. The limit of 400 keeps a scene that never ends from
        // hanging the test run.
        for (int i = 0; i < 400 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        Movie::MovieGraphDirectShow::GetInstance()->Close();
        SetMovieSceneInputs({});
        SetCreditEnvironment({});
        Game::SetRootOptionDataSource(nullptr);
        Options() = nullptr;
        ui_->Shutdown();
        AudioKit::ResetKitTest();
        Media::ResetMediaTest();
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        // The old working folder comes back only after the loader has shut down.
        workingFolder_.reset();
        PlayedFrameTest::TearDown();
    }
    // The bytes are packed as they are, damaged or not, so the archive itself unpacks and the
    // damage is met only in the container inside.
    void WriteEmz(const std::string& relative, const std::string& bytes) {
        dir_.Write(relative, Eva::Testing::AsString(Eva::EmPackEmz(bytes.data(), bytes.size())));
    }

    // The base edition's files: the roll, its data (`text`, or the bytes as given) and a 2 s
    // video of the ending theme.
    // The roll's archive, latest edition's name (the default), its data and the video.
    void WriteFiles(const std::string& text) {
        WriteEmz("movie/credit/credit_tu04.emz", Bundle({{"credit.gfx", kRollScript}}));
        WriteData(Bundle({{"credit.tsv", text}}), "_tu04");
        WriteVideo();
    }
    // The suffix selects the edition: "_tu04" writes data_tu04.emz and an empty one writes
    // data.emz.
    void WriteData(const std::string& bytes, const std::string& suffix = "") {
        WriteEmz("movie/credit/data" + suffix + ".emz", bytes);
    }
    void WriteVideo() {
        const std::filesystem::path path = dir_.Path() / "movie" / "credit" / "ending.wmv";
        std::filesystem::create_directories(path.parent_path());
        Media::MovieWriter writer;
        Media::MovieWriterSettings settings;
        settings.width = 32;
        settings.height = 16;
        std::string error;
        // A failed ASSERT here ends only this helper; the test that called it runs on, already
        // marked as failed.
        ASSERT_TRUE(writer.Open(path.string(), settings, &error)) << error;
        // One luma byte per pixel for 32 by 16, and chroma at a quarter of the width and the full
        // height. The value 128 is neutral, so the picture is plain grey and one buffer serves
        // both chroma planes.
        std::vector<uint8_t> y(32 * 16, 100), chroma(8 * 16, 128);
        for (int n = 0; n < 60; ++n)
            ASSERT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error));
        // Two channels at 44100 samples a second need 44100 * 4 floats for two seconds. WriteSound
        // counts samples per channel, hence the halved size.
        std::vector<float> quiet(static_cast<size_t>(44100) * 4, 0.0f);
        ASSERT_TRUE(writer.WriteSound(quiet.data(), quiet.size() / 2, &error) &&
                    writer.Finish(&error))
            << error;
    }
    void SetEdition(int latest, int previous) {
        Game::OptionDLC2Setting flags;
        // A set bit means that the edition is absent: (1, 0) gives 0x4 and (0, 0) gives 0xC.
        flags.SetFlagByte(static_cast<uint8_t>((latest ? 0 : 0x8) | (previous ? 0 : 0x4)));
        ASSERT_EQ(options_.SetEditionFlags(flags), 1);
    }

    void Frame() {
        // The video graph goes first, so the scene sees the video's state of this same frame.
        Movie::MovieGraphDirectShow::GetInstance()->Update();
        controller_->Update();
    }
    const Credit* Scene() {
        // Null when no scene is current or when the current one is a marker scene. The pointer
        // must not be kept past a Frame that may end the credits.
        return dynamic_cast<const Credit*>(controller_->GetCurrentEvent());
    }
    // Starts the credits; the number of updates it took (the file thread works meanwhile).
    int StartCredits() {
        EXPECT_EQ(controller_->ChangeEvent("Credit", 0, 0, 0), 1);
        controller_->ActivateNext();
        // The limit is in real time because loading depends on the file thread. The number of
        // updates differs from run to run, so tests compare it only with a lower bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int updates = 0;
        // An arrival also ends the loop: credits that skip themselves may never be seen running.
        while (std::chrono::steady_clock::now() < deadline && Arrivals().empty()) {
            Frame();
            ++updates;
            if (Scene() != nullptr && controller_->GetCurrentState() == Event::kEventRunning)
                return updates;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // -1 means a timeout only. Credits that were skipped still return their count, so a caller
        // that needs the scene has to check for it.
        return Arrivals().empty() ? -1 : updates;
    }
    // A copy, so it stays valid after the scene has gone but does not grow; take it again after
    // each Frame. It is empty when the scene, its implementation or its log is absent.
    std::vector<GFxKit::CallLogEntry> Log() {
        const CreditImpl* impl = Scene() != nullptr ? Scene()->GetImpl() : nullptr;
        const auto* log = impl != nullptr ? impl->GetMovie().GetCallLog() : nullptr;
        return log != nullptr ? *log : std::vector<GFxKit::CallLogEntry>{};
    }
    // Keeps the order of the calls and leaves out entries of any other kind.
    static std::vector<std::string> Names(const std::vector<GFxKit::CallLogEntry>& log) {
        std::vector<std::string> out;
        for (const GFxKit::CallLogEntry& e : log)
            if (e.kind == GFxKit::CallLogEntry::kInvoke) out.push_back(e.name);
        return out;
    }
    static int Count(const std::vector<GFxKit::CallLogEntry>& log, const std::string& name) {
        int n = 0;
        for (const GFxKit::CallLogEntry& e : log)
            if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == name) ++n;
        return n;
    }

    // Declared before workingFolder_ and so destroyed after it: the folder is not removed while it
    // is still the working folder.
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    GFx::Manager* ui_ = GFx::Manager::GetInstance();
    Game::OptionData options_;
    Event::Testing::RecordingTransition fade_;
    Event::EventController* controller_ = nullptr;
};

TEST_F(CreditSceneTest, TheRollGetsItsSetUpThenOneRecordAFrameAndStartsWithTheVideo) {
    // The blank line gives no record and EOF cuts off x, which leaves three records.
    WriteFiles("Staff roll\nDirection\tThe team\n\nSound\t\"Music, \"\"synthesized\"\"\"\nEOF\nx\n");
    const int updates = StartCredits();
    // Waiting for the files can add updates to the 30, so only the lower bound is fixed.
    ASSERT_GT(updates, kCreditStartupFrames) << "the start-up wait is 30 frames";
    ASSERT_NE(Scene(), nullptr);
    const CreditImpl* impl = Scene()->GetImpl();
    ASSERT_TRUE(impl->GetMovie().IsValid());
    // The frame that starts the scene ran its set-up already.
    std::vector<GFxKit::CallLogEntry> log = Log();
    // CalculateVelocity comes once for each of the three records, all before the first one is
    // shown.
    EXPECT_EQ(Names(log), (std::vector<std::string>{"Initialize", "CalculateVelocity",
                                                     "CalculateVelocity", "CalculateVelocity",
                                                     "SetWindowScale"}));
    EXPECT_EQ(log[0].args, std::vector<std::string>{"18240"});
    // The doubled quotes of the file have become single ones; the outermost pair is added by the
    // log around a string argument.
    EXPECT_EQ(log[3].args, (std::vector<std::string>{"\"Sound\"", "\"Music, \"synthesized\"\""}));
    EXPECT_EQ(log[4].args, std::vector<std::string>{"\"1\""});
    ASSERT_NE(impl->GetVideo(), nullptr);
    // The video is open by now but has to wait for the roll, so that both start in the same frame.
    EXPECT_FALSE(impl->GetVideo()->IsPlaying());
    // The next frame: the first record, the roll's start and the video's, the first time step.
    Frame();
    EXPECT_EQ(Names(Log()), (std::vector<std::string>{"Initialize", "CalculateVelocity",
                                                       "CalculateVelocity", "CalculateVelocity",
                                                       "SetWindowScale", "Communicate", "Start",
                                                       "SetElapsedTime"}));
    EXPECT_TRUE(impl->GetVideo()->IsPlaying());
    EXPECT_EQ(impl->GetRecordsSent(), 1);
    EXPECT_EQ(GetCreditRecordsSent(), 1);
    // Then one a frame until none are left.
    Frame();
    EXPECT_EQ(Count(Log(), "Communicate"), 2);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Count(Log(), "Communicate"), 3);
    // Five frames have run since the set-up. Time goes on in each of them, while the records
    // stopped at three.
    EXPECT_EQ(Count(Log(), "SetElapsedTime"), 5);
    // Running out of records does not end the scene; the roll has to say that it is over.
    EXPECT_TRUE(Arrivals().empty());
}

// A movie call takes at most 14 arguments: a record of more fields reaches the roll with its
// first 14, not dropped.
TEST_F(CreditSceneTest, ARecordOfMoreFieldsThanACallTakesReachesTheRollWithItsFirst14) {
    std::string wide;
    // Sixteen fields, f1 to f16, with tabs between them and a line feed after the last.
    for (int i = 1; i <= 16; ++i) wide += "f" + std::to_string(i) + (i < 16 ? "\t" : "\n");
    WriteFiles(wide);
    ASSERT_GT(StartCredits(), 0);
    Frame();
    std::vector<std::string> want;
    for (int i = 1; i <= 14; ++i) want.push_back("\"f" + std::to_string(i) + "\"");
    int velocities = 0, communicated = 0;
    for (const GFxKit::CallLogEntry& e : Log()) {
        if (e.kind != GFxKit::CallLogEntry::kInvoke) continue;
        if (e.name == "CalculateVelocity") {
            ++velocities;
            EXPECT_EQ(e.args, want);
        }
        if (e.name == "Communicate") {
            ++communicated;
            EXPECT_EQ(e.args, want);
        }
    }
    // The counts are needed because the checks in the loop would also pass if no call had been
    // made.
    EXPECT_EQ(velocities, 1);
    EXPECT_EQ(communicated, 1);
    EXPECT_EQ(Scene()->GetImpl()->GetRecords().at(0).size(), 16u) << "the record itself is whole";
}

// An empty list is not treated like a damaged file: the roll is still set up and started.
TEST_F(CreditSceneTest, AnEofFirstGivesNoRecordsButTheRollIsSetUp) {
    WriteFiles("EOF\nDirection\tThe team\n");
    ASSERT_GT(StartCredits(), 0);
    Frame();
    Frame();
    const std::vector<GFxKit::CallLogEntry> log = Log();
    EXPECT_EQ(Count(log, "Initialize"), 1);
    EXPECT_EQ(Count(log, "SetWindowScale"), 1);
    EXPECT_EQ(Count(log, "CalculateVelocity"), 0);
    EXPECT_EQ(Count(log, "Communicate"), 0);
    EXPECT_EQ(Count(log, "Start"), 1);
}

TEST_F(CreditSceneTest, StartDuringTheStartUpDoesNothingLaterItLeavesByExitOneAndFadesTheVideo) {
    WriteFiles("Staff roll\n");
    Game::OptionSoundSetting sound = *options_.GetSoundSetting();
    sound.SetParam1(4);  // rate 0.5
    ASSERT_EQ(options_.SetSoundSetting(sound), 1);
    // Held from before the start-up until the end, so the same press is first ignored and later
    // obeyed.
    Inputs().held[0] = 0x1000 | 0x40;
    const int updates = StartCredits();
    ASSERT_GT(updates, kCreditStartupFrames);
    EXPECT_TRUE(Arrivals().empty());
    const Movie::MovieControlWin32* video = Scene()->GetImpl()->GetVideo();
    ASSERT_NE(video, nullptr);
    EXPECT_FLOAT_EQ(video->GetVolume(), 0.5f);
    // The update's first frame only switches to the watch: the exit comes on the next.
    const int before = fade_.begins;
    Frame();
    ASSERT_GT(fade_.begins, before) << "exit 1 fades out";
    // The volume falls by a sixtieth of the rate each frame while the fade runs.
    std::vector<float> volumes;
    // Each volume is read before its Frame. From index 1 on it is (61 - i) / 60 of the rate: index
    // 2 gives 59 / 60 * 0.5, about 0.492, and index 60 gives 1 / 60 * 0.5, about 0.008.
    for (int i = 0; i < 61 && Scene() != nullptr; ++i) {
        volumes.push_back(Scene()->GetImpl()->GetVideo()->GetVolume());
        Frame();
    }
    ASSERT_GE(volumes.size(), 61u);
    EXPECT_FLOAT_EQ(volumes[0], 0.5f);
    EXPECT_FLOAT_EQ(volumes[1], 0.5f);
    EXPECT_FLOAT_EQ(volumes[2], 59.0f / 60.0f * 0.5f);
    EXPECT_FLOAT_EQ(volumes[3], 58.0f / 60.0f * 0.5f);
    EXPECT_FLOAT_EQ(volumes[60], 1.0f / 60.0f * 0.5f);
    for (int i = 0; i < 400 && Arrivals().empty(); ++i) Frame();
    ASSERT_FALSE(Arrivals().empty());
    EXPECT_EQ(Arrivals().back().name, "Gameover");
}

TEST_F(CreditSceneTest, TheRollsEndLeavesByExitZero300FramesLater) {
    WriteFiles("Staff roll\nDirection\tThe team\n");
    ASSERT_GT(StartCredits(), 0);
    for (int i = 0; i < 5; ++i) Frame();
    GFx::Value answer;
    // The script's Finish makes the same external call that ends a real roll and keeps the reply
    // in `answer`.
    ASSERT_TRUE(Scene()->GetImpl()->GetMovie().InvokeNoArgs("Finish", nullptr));
    GFx::Value said;
    ASSERT_TRUE(Scene()->GetImpl()->GetMovie().GetVariable("answer", &said));
    EXPECT_EQ(said.GetString(), "OK.");
    // The flag drops inside the call itself, before any further frame.
    EXPECT_FALSE(Scene()->GetImpl()->IsRunning());
    int frames = 0;
    const int before = fade_.begins;
    // The limit lies above the 301 frames expected, so a scene that never leaves fails the count
    // instead of hanging.
    while (fade_.begins == before && frames < 400) {
        Frame();
        ++frames;
    }
    // One update sees the flag and starts the wait; the wait's 300th update leaves.
    EXPECT_EQ(frames, 1 + kCreditClosingFrames);
    for (int i = 0; i < 1000 && Arrivals().empty(); ++i) Frame();
    ASSERT_FALSE(Arrivals().empty());
    EXPECT_EQ(Arrivals().back().name, "TFP");
}

TEST_F(CreditSceneTest, MissingOrDamagedFilesSkipTheCreditsWithoutTheVideo) {
    struct Case {
        const char* name;
        bool movie;
        std::string data;  // empty: no data file
    };
    std::string damaged = Bundle({{"credit.tsv", "Direction\tThe team\n"}, {"b", "x"}});
    // The second entry's data starts past the end: the first entry alone looks sound.
    const uint32_t entries = Get32(damaged, Eva::kEmBundleEntriesOffset);
    // 0x10000 is 65536, far past the end of this small container.
    Put32(&damaged, entries + Eva::kEmBundleEntrySize, 0x10000);
    const Case cases[] = {
        {"no credit movie", false, Bundle({{"credit.tsv", "a\n"}})},
        {"no data", true, ""},
        {"a data file of 31 bytes", true, std::string(31, 'x')},
        {"a damaged container", true, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the row before would otherwise be found and hide what is missing in this one.
        std::filesystem::remove_all(dir_.Path() / "movie");
        WriteVideo();
        if (c.movie) WriteEmz("movie/credit/credit_tu04.emz", Bundle({{"credit.gfx", kRollScript}}));
        if (!c.data.empty()) WriteData(c.data, "_tu04");
        Arrivals().clear();
        fade_.begins = 0;
        const int updates = StartCredits();
        ASSERT_NE(updates, -1);
        // The skipped scene may be gone already, so the video is checked only if there still is
        // one.
        const Credit* scene = Scene();
        if (scene != nullptr && scene->GetImpl()->GetVideo() != nullptr) {
            EXPECT_FALSE(scene->GetImpl()->GetVideo()->IsPlaying()) << "the video started";
        }
        for (int i = 0; i < 1000 && Arrivals().empty(); ++i) Frame();
        ASSERT_FALSE(Arrivals().empty());
        // A skip leaves by the same exit as a roll that has finished.
        EXPECT_EQ(Arrivals().back().name, "TFP");
        EXPECT_EQ(GetCreditRecordsSent(), 0);
        // The controller has to be empty before the next row asks for the credits again.
        controller_->StopAll();
        for (int i = 0; i < 400 && controller_->IsEmpty() == 0; ++i) controller_->Update();
    }
}

TEST_F(CreditSceneTest, OnASmallBackBufferTheRollMovesEverySecondFrameByTwoFramesTime) {
    WriteFiles("Staff roll\n");
    Inputs().backBuffer = 480;
    ASSERT_GT(StartCredits(), 0);
    // Eight frames at 1 / 60 s and four steps of 2 / 60 s cover the same time, so the roll keeps
    // its speed and only moves less often.
    for (int i = 0; i < 8; ++i) Frame();
    std::vector<std::string> times;
    for (const GFxKit::CallLogEntry& e : Log())
        if (e.name == "SetElapsedTime") times.push_back(e.args.at(0));
    // Eight elapsed-time steps: four go on, each with two frames' time.
    ASSERT_EQ(times.size(), 4u);
    for (const std::string& t : times) EXPECT_NEAR(std::stod(t), 2.0 / 60.0, 1e-6) << t;
}

TEST_F(CreditSceneTest, TheEditionChoosesTheArchiveAndTheDataAndLevelZeroIsSilent) {
    struct Case {
        int latest, previous;
        const char* suffix;
        const char* heading;
    };
    // The latest edition wins whatever the previous one's flag says; the previous one counts only
    // without it.
    const Case cases[] = {
        {1, 1, "_tu04", "latest"},
        {1, 0, "_tu04", "latest"},
        {0, 1, "_tu03", "previous"},
        {0, 0, "", "base"},
    };
    Game::OptionSoundSetting sound = *options_.GetSoundSetting();
    // Level 0 gives volume 0, where level 4 gives 0.5 in the START test.
    sound.SetParam1(0);
    ASSERT_EQ(options_.SetSoundSetting(sound), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        std::filesystem::remove_all(dir_.Path() / "movie");
        // Each edition's own data names it in its only record.
        WriteEmz("movie/credit/credit.emz", Bundle({{"credit.gfx", kRollScript}}));
        // Data is written under this edition's name only, so reading another edition's name would
        // find no file.
        WriteData(Bundle({{"credit.tsv", std::string(c.heading) + "\n"}}), c.suffix);
        if (std::string(c.suffix) != "")
            WriteEmz(std::string("movie/credit/credit") + c.suffix + ".emz",
                     Bundle({{"credit.gfx", kRollScript}}));
        WriteVideo();
        SetEdition(c.latest, c.previous);
        Arrivals().clear();
        ASSERT_GT(StartCredits(), 0);
        Frame();
        ASSERT_EQ(Scene()->GetImpl()->GetRecords().size(), 1u);
        // The heading proves which data file was read.
        EXPECT_EQ(Scene()->GetImpl()->GetRecords()[0], CreditRecord{c.heading});
        ASSERT_NE(Scene()->GetImpl()->GetVideo(), nullptr);
        EXPECT_FLOAT_EQ(Scene()->GetImpl()->GetVideo()->GetVolume(), 0.0f);
        controller_->StopAll();
        for (int i = 0; i < 400 && controller_->IsEmpty() == 0; ++i) controller_->Update();
    }
}

}  // namespace
}  // namespace Prelk::GameEvents
