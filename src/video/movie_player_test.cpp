// The movie player with subtitles: which subtitle file it takes, the timing text, lines shown
// and hidden by the movie's position through the subtitle display (five slots), and a sample
// prologue played whole: its sound in the kit's mix, its lines on the display at their times.
#include "video/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/tables/fighter_table.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_bundle.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/audio/audio_kit.h"
#include "shim/media/media_graph.h"
#include "shim/media/movie_file.h"
#include "testsupport/sample_data.h"
#include "testsupport/temp_dir.h"
#include "video/movie_control_win32.h"
#include "video/movie_graph.h"

namespace Prelk::Movie {
namespace {

using Display = Game::SubtitleDisplay;

// The picture index each display slot holds (-1 for a free slot).
std::vector<int32_t> SlotIndices(const Display* display) {
    std::vector<int32_t> out;
    for (int32_t slot = 0; slot < Display::kSlotCount; ++slot) {
        const Display::Slot* s = display->GetSlot(slot);
        out.push_back(s != nullptr && s->state != Display::kFree ? s->line.index : -1);
    }
    return out;
}

bool Holds(const std::vector<int32_t>& slots, int32_t index) {
    return std::find(slots.begin(), slots.end(), index) != slots.end();
}

// A slot holding `index` that is fading in or shown (not going).
bool Showing(const Display* display, int32_t index) {
    for (int32_t slot = 0; slot < Display::kSlotCount; ++slot) {
        const Display::Slot* s = display->GetSlot(slot);
        if (s->line.index == index && (s->state == Display::kFadingIn || s->state == Display::kShown))
            return true;
    }
    return false;
}

class MoviePlayerTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        // None of the movie files is one the signature rules reach.
        Eva::EmAssetSignList::SetForTesting({});
        Media::ResetMediaTest();
        AudioKit::ResetKitTest();
        AudioKit::KitTest().keepMix = true;
    }
    void TearDown() override {
        player_.Close();
        player_.FreeSubtitleBuffer();
        MovieGraphDirectShow::GetInstance()->Close();
        AudioKit::ResetKitTest();
        Media::ResetMediaTest();
        Eva::EmAssetSignList::ResetForTesting();
        PlayedFrameTest::TearDown();
    }
    // A game frame: the movie graph, the kit's mix, then the player.
    void Frame() {
        MovieGraphDirectShow::GetInstance()->Update();
        AudioKit::Execute();
        player_.Update();
    }
    // A 2 s movie of the fighter under movie\prologue of the working folder.
    void WriteMovie(const std::string& code) {
        std::filesystem::create_directories(folder_.Path() / "movie" / "prologue" / "subtitle" / "ENG");
        Media::MovieWriter writer;
        Media::MovieWriterSettings settings;
        settings.width = 32;
        settings.height = 16;
        settings.sampleRate = 0;
        std::string error;
        const std::string path = (folder_.Path() / "movie" / "prologue" / (code + ".wmv")).string();
        ASSERT_TRUE(writer.Open(path, settings, &error)) << error;
        std::vector<uint8_t> y(32 * 16, 100), chroma(8 * 16, 128);
        for (int n = 0; n < 60; ++n) ASSERT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error));
        ASSERT_TRUE(writer.Finish(&error)) << error;
    }
    // A subtitle file of `pictures` line pictures (picture n is 8 x (10 + 2n)) and its timing.
    void WriteSubtitles(const std::string& name, int32_t pictures, const std::string& timing) {
        std::vector<std::string> textures;
        for (int32_t n = 0; n < pictures; ++n)
            textures.push_back(Eva::Testing::MakeDds(8, static_cast<uint32_t>(10 + 2 * n)));
        const std::string archive = Eva::EmWriteBundle(
            {{"lines.emb", Eva::Testing::MakeBundle(textures)}, {"timing.txt", timing}});
        folder_.Write("movie/prologue/subtitle/ENG/" + name, archive);
    }

    Testing::TempDir folder_;
    MoviePlayer player_;
    const int32_t zeb_ = Game::FindFighterByCode("ZEB");
};

TEST_F(MoviePlayerTest, TheSubtitleFileFollowsTheSoundsLanguageAndFallsBackToThePlainOne) {
    WriteMovie("ZEB");
    Testing::ScopedWorkingFolder inside(folder_.Path());
    struct Case {
        const char* name;
        std::vector<std::string> files;
        int32_t audio;
        const char* chosen;
    };
    const std::string at = "movie\\prologue\\subtitle\\ENG\\";
    const Case cases[] = {
        {"English sound, its own file", {"ZEB_E.emz", "ZEB_J.emz", "ZEB.emz"}, 1, "ZEB_E.emz"},
        {"Japanese sound, its own file", {"ZEB_E.emz", "ZEB_J.emz", "ZEB.emz"}, 2, "ZEB_J.emz"},
        {"Japanese sound, no _J file", {"ZEB_E.emz", "ZEB.emz"}, 2, "ZEB.emz"},
        {"no sound reads the English file", {"ZEB_E.emz", "ZEB.emz"}, 0, "ZEB_E.emz"},
        {"English sound, no _E file", {"ZEB_J.emz", "ZEB.emz"}, 1, "ZEB.emz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_.Path() / "movie" / "prologue" / "subtitle" / "ENG");
        std::filesystem::create_directories(folder_.Path() / "movie" / "prologue" / "subtitle" / "ENG");
        // Each file shows one line, whose picture index tells the files apart.
        for (size_t i = 0; i < c.files.size(); ++i)
            WriteSubtitles(c.files[i], 3, "0.0,1.0," + std::to_string(i) + "\n");
        ASSERT_TRUE(player_.Open(zeb_, MoviePlayer::kPrologue, c.audio, 1, 1.0f, 0));
        EXPECT_EQ(player_.GetMoviePath(), "movie\\prologue\\ZEB.wmv");
        EXPECT_EQ(player_.GetSubtitlePath(), at + c.chosen);
        const auto chosen = std::find(c.files.begin(), c.files.end(), c.chosen) - c.files.begin();
        ASSERT_EQ(player_.GetLineCount(), 1);
        EXPECT_EQ(player_.GetLine(0)->record.index, chosen);
        player_.Close();
    }
}

TEST_F(MoviePlayerTest, ASecondOpenReplacesTheFirstOnesLines) {
    WriteMovie("ZEB");
    WriteSubtitles("ZEB_E.emz", 3, "0,1,0\n1,2,1\n");
    WriteSubtitles("ZEB.emz", 3, "0,1,2\n");
    Testing::ScopedWorkingFolder inside(folder_.Path());
    ASSERT_TRUE(player_.Open(zeb_, MoviePlayer::kPrologue, 1, 1, 1.0f, 0));
    ASSERT_EQ(player_.GetLineCount(), 2);
    ASSERT_TRUE(player_.Open(zeb_, MoviePlayer::kPrologue, 2, 1, 1.0f, 0));
    ASSERT_EQ(player_.GetLineCount(), 1);
    EXPECT_EQ(player_.GetLine(0)->record.index, 2);
}

TEST_F(MoviePlayerTest, OpenFailsForAFighterOutOfRangeOrAMissingMovie) {
    WriteMovie("ZEB");
    Testing::ScopedWorkingFolder inside(folder_.Path());
    EXPECT_FALSE(player_.Open(44, MoviePlayer::kPrologue, 1, 1, 1.0f, 0));
    EXPECT_FALSE(player_.Open(-1, MoviePlayer::kPrologue, 1, 1, 1.0f, 0));
    player_.Close();
    // VAQ has no movie here.
    EXPECT_FALSE(player_.Open(Game::FindFighterByCode("VAQ"), MoviePlayer::kPrologue, 1, 1, 1.0f, 0));
    EXPECT_EQ(player_.GetControl(), nullptr);
    EXPECT_EQ(player_.GetDisplay(), nullptr);
    // Without a control the player is at 0 and not finished.
    EXPECT_EQ(player_.GetPosition(), 0.0f);
    EXPECT_FALSE(player_.IsFinished());
    // Subtitles asked for but absent: the movie plays without lines.
    ASSERT_TRUE(player_.Open(zeb_, MoviePlayer::kPrologue, 1, 1, 1.0f, 0));
    EXPECT_EQ(player_.GetLineCount(), 0);
}

TEST_F(MoviePlayerTest, TheTimingTextIsSplitAtLineFeedsAndByte255AndReadAsNumbers) {
    struct Want {
        float start, end;
        int32_t index;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Want> lines;
    };
    const Case cases[] = {
        {"line feeds", "0.5,1.5,0\n2,3.25,1\n", {{0.5f, 1.5f, 0}, {2.0f, 3.25f, 1}}},
        {"byte 255 and empty pieces", "1,2,2\xff\xff\n3,4,0\xff",
         {{1.0f, 2.0f, 2}, {3.0f, 4.0f, 0}}},
        // A last line without its separator is still a line of the file.
        {"no separator at the end", "0,1,0\n1,2,1", {{0.0f, 1.0f, 0}, {1.0f, 2.0f, 1}}},
        // A picture index outside the pictures, or one that does not read, has nothing to show.
        {"indices outside the pictures", "0,1,3\n0,1,-1\n0,1,x\n0,1\n0,1,2\n", {{0.0f, 1.0f, 2}}},
        // Blanks before a number and a plus sign read as a scan reads them.
        {"blanks and signs", " 0.25, +1, 1\n", {{0.25f, 1.0f, 1}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MoviePlayer::Line> lines =
            MoviePlayer::ParseTiming(c.text.data(), c.text.size(), 3);
        std::vector<Want> got;
        for (const MoviePlayer::Line& line : lines) {
            got.push_back({line.start, line.end, line.record.index});
            EXPECT_EQ(line.state, MoviePlayer::kLineWaiting);
            EXPECT_EQ(line.record.shownFrames, -1);
            EXPECT_EQ(line.record.fadeInFrames, 10);
            EXPECT_EQ(line.record.fadeOutFrames, 10);
        }
        ASSERT_EQ(got.size(), c.lines.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.lines[i].start) << i;
            EXPECT_EQ(got[i].end, c.lines[i].end) << i;
            EXPECT_EQ(got[i].index, c.lines[i].index) << i;
        }
    }
}

TEST_F(MoviePlayerTest, LinesShowAtTheirStartGoAtTheirEndAndASixthWaitsForAFreeSlot) {
    WriteMovie("ZEB");
    // Six lines due at 0.5 s (the sixth has no slot until one frees), one whose end comes before
    // its start, one after the others.
    WriteSubtitles("ZEB_E.emz", 8,
                   "0.5,0.75,0\n0.5,1.0,1\n0.5,1.0,2\n0.5,1.0,3\n0.5,1.0,4\n0.5,1.0,5\n"
                   "1.3,0.2,6\n1.6,1.9,7\n");
    Testing::ScopedWorkingFolder inside(folder_.Path());
    ASSERT_TRUE(player_.Open(zeb_, MoviePlayer::kPrologue, 1, 1, 1.0f, 0));
    ASSERT_EQ(player_.GetLineCount(), 8);
    // The offset centres each picture on the anchor.
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(player_.GetLine(i)->record.yOffset, -(10.0f + 2 * i) / 2) << i;
    const Display* display = player_.GetDisplay();
    player_.Play();
    int32_t sixthAt = -1;
    int32_t firstGoneAt = -1;
    int32_t crossedShown = -1;
    int32_t crossedGone = -1;
    for (int32_t frame = 1; frame <= 120; ++frame) {
        Frame();
        const float at = player_.GetPosition();
        const std::vector<int32_t> slots = SlotIndices(display);
        SCOPED_TRACE("frame " + std::to_string(frame) + " at " + std::to_string(at));
        // Nothing before its start.
        if (at < 0.5f) EXPECT_EQ(slots, std::vector<int32_t>(5, -1));
        if (at >= 0.5f && at < 0.75f) {
            // The first five take the slots in order at once; the sixth waits.
            EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 3, 4}));
            EXPECT_EQ(player_.GetLine(5)->state, MoviePlayer::kLineWaiting);
        }
        if (firstGoneAt < 0 && at >= 0.75f) {
            firstGoneAt = frame;
            EXPECT_FALSE(Showing(display, 0)) << "the first line did not go at its end";
        }
        if (sixthAt < 0 && Holds(slots, 5)) sixthAt = frame;
        if (crossedShown < 0 && Holds(slots, 6)) crossedShown = frame;
        if (crossedShown > 0 && crossedGone < 0 && !Showing(display, 6)) crossedGone = frame;
        if (at >= 1.0f) EXPECT_FALSE(Showing(display, 1));
        if (at >= 1.6f && at < 1.9f) EXPECT_TRUE(Showing(display, 7));
    }
    // The sixth line gets slot 0 once the first line's fade-out (10 frames) has freed it.
    ASSERT_GT(firstGoneAt, 0);
    EXPECT_EQ(sixthAt, firstGoneAt + 11);
    EXPECT_EQ(display->GetSlot(0)->line.index, 7) << "slot 0 was free again for the last line";
    // The line ending before its start: shown at one update, going at the next.
    ASSERT_GT(crossedShown, 0);
    EXPECT_EQ(crossedGone, crossedShown + 1);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(player_.GetLine(i)->state, MoviePlayer::kLineDone) << i;
    // A loop does not bring them back; a stop clears the screen at once.
    player_.Stop(0);
    EXPECT_EQ(SlotIndices(display), std::vector<int32_t>(5, -1));
}

// The mix's root mean square in dB of full scale over seconds [from, to) of the kept mix.
double MixDb(double from, double to) {
    const std::vector<int16_t>& mix = AudioKit::KitTest().mix;
    const size_t a = static_cast<size_t>(from * AudioKit::kOutputRate) * 2;
    const size_t b = std::min(mix.size(), static_cast<size_t>(to * AudioKit::kOutputRate) * 2);
    if (b <= a) return -200.0;
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(mix[i]) * mix[i];
    const double rms = std::sqrt(sum / static_cast<double>(b - a));
    return rms > 0.0 ? 20.0 * std::log10(rms / 32768.0) : -200.0;
}

TEST_F(MoviePlayerTest, ASampleProloguePlaysWithItsSpokenLinesAndTheirSubtitlesAtTheirTimes) {
    const std::filesystem::path data = Testing::FindSampleData();
    if (data.empty() || !std::filesystem::exists(data / "resource" / "movie" / "prologue" / "ZEB.wmv"))
        GTEST_SKIP() << "the sample data is not built";
    Testing::ScopedWorkingFolder inside(data / "resource");
    for (int32_t audio : {1, 2}) {
        SCOPED_TRACE(audio == 1 ? "English" : "Japanese");
        AudioKit::KitTest().mix.clear();
        ASSERT_TRUE(player_.Open(zeb_, MoviePlayer::kPrologue, audio, 1, 1.0f, 0));
        EXPECT_EQ(player_.GetSubtitlePath(), std::string("movie\\prologue\\subtitle\\ENG\\ZEB") +
                                                 (audio == 1 ? "_E" : "") + ".emz");
        ASSERT_EQ(player_.GetLineCount(), 3);
        const std::string sound = player_.GetControl()->GetSecondPath();
        EXPECT_NE(sound.find(audio == 1 ? "ZEB_E.wma" : "ZEB_J.wma"), std::string::npos) << sound;
        const Display* display = player_.GetDisplay();
        player_.Play();
        std::vector<int32_t> shownAt(3, -1);
        std::vector<int32_t> goneAt(3, -1);
        int32_t frames = 0;
        while (!player_.IsFinished() && frames < 600) {
            Frame();
            ++frames;
            for (int32_t i = 0; i < 3; ++i) {
                const bool showing = Showing(display, i);
                if (showing && shownAt[i] < 0) shownAt[i] = frames;
                if (!showing && shownAt[i] > 0 && goneAt[i] < 0) goneAt[i] = frames;
            }
        }
        // A 4 s movie: over at the first frame where its position is within 0.1 s of the end.
        EXPECT_GE(frames, 230);
        EXPECT_LE(frames, 236);
        for (int32_t i = 0; i < 3; ++i) {
            const MoviePlayer::Line* line = player_.GetLine(i);
            SCOPED_TRACE("line " + std::to_string(i));
            // Frame n shows the movie at n / 60 s.
            EXPECT_NEAR(shownAt[i], line->start * 60.0f, 1.0f);
            EXPECT_NEAR(goneAt[i], line->end * 60.0f, 1.0f);
            // The line is spoken from its start: the mix is well above silence there.
            EXPECT_GT(MixDb(line->start + 0.05, line->start + 0.6), -40.0);
        }
        // Before the first line nothing is said.
        EXPECT_LT(MixDb(0.0, player_.GetLine(0)->start - 0.02), -60.0);
        player_.Close();
    }
}

}  // namespace
}  // namespace Prelk::Movie
