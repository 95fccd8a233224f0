#include "shim/media/media_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shim/audio/audio_kit.h"
#include "testsupport/sample_data.h"
#include "shim/media/movie_file.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Media {
namespace {

constexpr int32_t kW = 64;
constexpr int32_t kH = 32;
constexpr int32_t kRate = 30;

// Picture n of the counting movie is one flat grey: Y = 16 + 2n.
uint8_t CountingLevel(int32_t n) {
    return static_cast<uint8_t>(16 + 2 * n);
}

// Writes a movie of `seconds` whose pictures count up in their grey level.
std::string WriteCountingMovie(const Testing::TempDir& folder, const std::string& name,
                               int32_t seconds) {
    const std::string path = (folder.Path() / name).string();
    MovieWriter writer;
    MovieWriterSettings settings;
    settings.width = kW;
    settings.height = kH;
    settings.framesPerSecond = kRate;
    std::string error;
    EXPECT_TRUE(writer.Open(path, settings, &error)) << error;
    std::vector<uint8_t> y(kW * kH), chroma(kW * kH / 4, 128);
    for (int32_t n = 0; n < seconds * kRate; ++n) {
        std::fill(y.begin(), y.end(), CountingLevel(n));
        EXPECT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error)) << error;
    }
    std::vector<float> silence(static_cast<size_t>(seconds) * 44100 * 2, 0.0f);
    EXPECT_TRUE(writer.WriteSound(silence.data(), silence.size() / 2, &error)) << error;
    EXPECT_TRUE(writer.Finish(&error)) << error;
    return path;
}

// The picture number a counting picture shows (from its middle).
int32_t CountingPicture(const std::vector<uint8_t>& yv12) {
    const int32_t level = yv12[static_cast<size_t>(kH / 2) * kW + kW / 2];
    return (level - 16 + 1) / 2;
}

class CapturingRenderer final : public BaseVideoRenderer {
public:
    CapturingRenderer() : BaseVideoRenderer("{capture}", "capture", nullptr, nullptr) {}
    Result CheckMediaType(const MediaType& type) override {
        return std::memcmp(type.subtype, "YV12", 4) == 0 ? kOk : kTypeNotAccepted;
    }
    Result SetMediaType(const MediaType& type) override {
        accepted = type;
        return kOk;
    }
    Result DoRenderSample(const Sample& sample) override {
        last.assign(sample.data, sample.data + sample.bytes);
        ++samples;
        return kOk;
    }
    MediaType accepted;
    std::vector<uint8_t> last;
    int32_t samples = 0;
};

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A graph with a capturing renderer; the test owns one reference on each.
struct Graph {
    Graph() {
        EXPECT_EQ(CreateFilterGraph(&graph), kOk);
        renderer = new CapturingRenderer();
        graph->AddFilter(renderer, u"capture");
        graph->QueryMediaControl(&control);
        graph->QueryMediaSeeking(&seeking);
    }
    ~Graph() {
        control->Release();
        seeking->Release();
        renderer->Release();
        graph->Release();
    }
    Result Render(const std::string& path) { return graph->RenderFile(Wide(path).c_str(), nullptr); }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) graph->StepClock(1, 60);
    }
    int64_t Position() {
        int64_t at = -1;
        seeking->GetCurrentPosition(&at);
        return at;
    }
    GraphBuilder* graph = nullptr;
    CapturingRenderer* renderer = nullptr;
    MediaControl* control = nullptr;
    MediaSeeking* seeking = nullptr;
};

class MediaGraphTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMediaTest(); }
    void TearDown() override { ResetMediaTest(); }
    Testing::TempDir folder_;
};

// ---- Sound ----

constexpr int32_t kToneRate = 44100;

// Stereo sound of `seconds`: silence but for a tone of `hertz` at `level` from `from` to `to`.
std::vector<float> ToneBetween(double seconds, double from, double to, double hertz, double level) {
    std::vector<float> out(static_cast<size_t>(seconds * kToneRate) * 2, 0.0f);
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kToneRate;
        if (t >= from && t < to)
            out[2 * i] = out[2 * i + 1] = static_cast<float>(level * std::sin(2 * M_PI * hertz * t));
    }
    return out;
}

// A counting movie of `seconds` with `sound`, or (no pictures) a sound file.
std::string WriteSoundMovie(const Testing::TempDir& folder, const std::string& name, int32_t seconds,
                            const std::vector<float>& sound, bool pictures) {
    const std::string path = (folder.Path() / name).string();
    MovieWriter writer;
    MovieWriterSettings settings;
    settings.width = pictures ? kW : 0;
    settings.height = kH;
    settings.framesPerSecond = kRate;
    settings.sampleRate = kToneRate;
    std::string error;
    EXPECT_TRUE(writer.Open(path, settings, &error)) << error;
    std::vector<uint8_t> y(kW * kH), chroma(kW * kH / 4, 128);
    for (int32_t n = 0; pictures && n < seconds * kRate; ++n) {
        std::fill(y.begin(), y.end(), CountingLevel(n));
        EXPECT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error)) << error;
    }
    EXPECT_TRUE(writer.WriteSound(sound.data(), sound.size() / 2, &error)) << error;
    EXPECT_TRUE(writer.Finish(&error)) << error;
    return path;
}

// The root mean square of the kit's kept mix over output seconds [from, to) (full scale 1).
double MixLevel(double from, double to) {
    const std::vector<int16_t>& mix = AudioKit::KitTest().mix;
    const size_t a = static_cast<size_t>(from * AudioKit::kOutputRate) * 2;
    const size_t b = std::min(mix.size(), static_cast<size_t>(to * AudioKit::kOutputRate) * 2);
    if (b <= a) return -1.0;
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) sum += (mix[i] / 32768.0) * (mix[i] / 32768.0);
    return std::sqrt(sum / static_cast<double>(b - a));
}

class MediaSoundTest : public MediaGraphTest {
protected:
    void SetUp() override {
        MediaGraphTest::SetUp();
        AudioKit::ResetKitTest();
        AudioKit::KitTest().keepMix = true;
    }
    void TearDown() override {
        AudioKit::ResetKitTest();
        MediaGraphTest::TearDown();
    }
    // Game frames as the game runs them: the graph's clock, then the kit's mix.
    static void Frames(Graph& g, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            g.graph->StepClock(1, 60);
            AudioKit::Execute();
        }
    }
};

// A tone of 0.5 is heard at about 0.35 (its root mean square); silence at 0.
constexpr double kToneLevel = 0.5 / M_SQRT2;

TEST_F(MediaSoundTest, TheMoviesSoundIsMixedAtItsPlaceOnTheGamesClock) {
    // Silent for a second, then a tone for a second, then silent again.
    const std::string path =
        WriteSoundMovie(folder_, "tone.wmv", 3, ToneBetween(3.0, 1.0, 2.0, 440.0, 0.5), true);
    Graph g;
    ASSERT_EQ(g.Render(path), kOk);
    ASSERT_EQ(g.graph->GetSoundTrackCount(), 1);
    // Not running: nothing is heard.
    Frames(g, 30);
    EXPECT_LT(MixLevel(0.0, 0.5), 0.001);
    AudioKit::KitTest().mix.clear();
    g.control->Run();
    Frames(g, 180);
    // Mix second n is movie second n: the tone in the middle one only.
    EXPECT_LT(MixLevel(0.05, 0.95), 0.01);
    EXPECT_NEAR(MixLevel(1.05, 1.95), kToneLevel, 0.05);
    EXPECT_LT(MixLevel(2.05, 2.95), 0.01);
    // It sets in where the movie has it, within a few milliseconds (the encoder's delay, a
    // frame of the sound, is not heard as an early start).
    double onset = -1.0;
    for (double t = 0.5; t < 1.5 && onset < 0; t += 0.002)
        if (MixLevel(t, t + 0.002) > kToneLevel / 2) onset = t;
    EXPECT_NEAR(onset, 1.0, 0.008);
}

TEST_F(MediaSoundTest, PauseStopSeekAndVolumeActOnTheSound) {
    const std::string path =
        WriteSoundMovie(folder_, "steady.wmv", 3, ToneBetween(3.0, 0.0, 3.0, 330.0, 0.5), true);
    Graph g;
    ASSERT_EQ(g.Render(path), kOk);
    BasicAudio* audio = nullptr;
    g.graph->QueryBasicAudio(&audio);
    g.control->Run();
    Frames(g, 30);  // mix 0 .. 0.5 s: playing
    g.control->Pause();
    Frames(g, 30);  // 0.5 .. 1 s: paused
    g.control->Run();
    ASSERT_EQ(audio->PutVolume(-2000), kOk);  // a tenth
    Frames(g, 30);  // 1 .. 1.5 s: a tenth as loud
    g.control->Stop();
    Frames(g, 30);  // 1.5 .. 2 s: stopped
    audio->PutVolume(0);
    int64_t target = kUnitsPerSecond / 2;
    int64_t none = 0;
    g.seeking->SetPositions(&target, kSeekAbsolute, &none, kSeekNoPositioning);
    g.control->Run();
    Frames(g, 30);  // 2 .. 2.5 s: from 0.5 s again, whole
    audio->PutVolume(-10000);
    Frames(g, 30);  // 2.5 .. 3 s: silent at the lowest level
    audio->Release();
    struct Span {
        double from, to, level;
    };
    for (const Span& span : {Span{0.05, 0.45, kToneLevel}, Span{0.55, 0.95, 0.0},
                             Span{1.05, 1.45, kToneLevel / 10}, Span{1.55, 1.95, 0.0},
                             Span{2.05, 2.45, kToneLevel}, Span{2.55, 2.95, 0.0}}) {
        SCOPED_TRACE(span.from);
        EXPECT_NEAR(MixLevel(span.from, span.to), span.level, span.level / 8 + 0.002);
    }
}

TEST_F(MediaSoundTest, ASeparateSoundFilePlaysWithASilentMovie) {
    const std::string movie = WriteCountingMovie(folder_, "talk.wmv", 2);
    const std::string sound =
        WriteSoundMovie(folder_, "talk_E.wma", 2, ToneBetween(2.0, 0.5, 1.5, 500.0, 0.5), false);
    std::vector<int16_t> runs[2];
    for (std::vector<int16_t>& heard : runs) {
        AudioKit::KitTest().mix.clear();
        Graph g;
        ASSERT_EQ(g.Render(movie), kOk);
        ASSERT_EQ(g.graph->RenderFile(Wide(sound).c_str(), nullptr), kOk);
        EXPECT_EQ(g.graph->GetSoundTrackCount(), 2);
        g.control->Run();
        Frames(g, 120);
        EXPECT_LT(MixLevel(0.05, 0.45), 0.01);
        EXPECT_NEAR(MixLevel(0.55, 1.45), kToneLevel, 0.05);
        EXPECT_LT(MixLevel(1.55, 1.95), 0.01);
        heard = AudioKit::KitTest().mix;
    }
    // The same samples on every run.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(AudioKit::GetLiveSoundStreamCount(), 0);
}

TEST_F(MediaSoundTest, ASoundFileThatCannotBePlayedIsNamedAndTheMovieStillPlays) {
    const std::string movie = WriteCountingMovie(folder_, "quiet.wmv", 1);
    const std::string broken = folder_.Write("quiet_J.wma", std::string(3000, '\x11')).string();
    Graph g;
    ASSERT_EQ(g.Render(movie), kOk);
    testing::internal::CaptureStdout();
    EXPECT_EQ(g.graph->RenderFile(Wide(broken).c_str(), nullptr), kUnsupportedStream);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("media: " + broken + ": not played: "), std::string::npos) << out;
    EXPECT_EQ(g.graph->GetSoundTrackCount(), 1);
    g.control->Run();
    Frames(g, 10);
    EXPECT_EQ(g.renderer->samples, 5);
}

TEST_F(MediaGraphTest, TheColourBarMovieDecodesToItsYuvLevels) {
    const std::filesystem::path data = Testing::FindSampleData();
    const std::filesystem::path movie = data.parent_path() / "data-src" / "movie" / "colour_bars.wmv";
    if (data.empty() || !std::filesystem::exists(movie)) GTEST_SKIP() << "the sample data is not built";
    Graph g;
    ASSERT_EQ(g.Render(movie.string()), kOk);
    ASSERT_EQ(g.renderer->accepted.width, 640);
    ASSERT_EQ(g.renderer->accepted.height, 360);
    g.control->Run();
    g.Frames(1);
    ASSERT_EQ(g.renderer->samples, 1);
    const std::vector<uint8_t>& p = g.renderer->last;
    ASSERT_EQ(p.size(), 640u * 360 * 3 / 2);
    // The bars of tools/movie_make.md, by studio-range BT.601.
    const double bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                               {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    const uint8_t* v = p.data() + 640 * 360;
    const uint8_t* u = v + 320 * 180;
    for (int bar = 0; bar < 8; ++bar) {
        const double r = bars[bar][0], gr = bars[bar][1], b = bars[bar][2];
        const double wantY = 16 + 65.481 * r + 128.553 * gr + 24.966 * b;
        const double wantU = 128 - 37.797 * r - 74.203 * gr + 112 * b;
        const double wantV = 128 + 112 * r - 93.786 * gr - 18.214 * b;
        const int x = bar * 80 + 40;
        SCOPED_TRACE("bar " + std::to_string(bar));
        EXPECT_NEAR(p[180 * 640 + x], wantY, 4.0);
        EXPECT_NEAR(u[90 * 320 + x / 2], wantU, 4.0);
        EXPECT_NEAR(v[90 * 320 + x / 2], wantV, 4.0);
    }
}

TEST_F(MediaGraphTest, PicturesArriveAtTheirTimesOnTheGraphsClock) {
    const std::string path = WriteCountingMovie(folder_, "count.wmv", 3);
    Graph g;
    ASSERT_EQ(g.Render(path), kOk);
    int64_t duration = 0;
    g.seeking->GetDuration(&duration);
    // The file's play time: 3 s of pictures, the sound's encoder padding after them.
    EXPECT_GE(duration, 3 * kUnitsPerSecond);
    EXPECT_LT(duration, 3 * kUnitsPerSecond + kUnitsPerSecond / 8);
    // Nothing moves before the graph runs.
    g.Frames(10);
    EXPECT_EQ(g.Position(), 0);
    EXPECT_EQ(g.renderer->samples, 0);
    g.control->Run();
    g.Frames(1);
    EXPECT_EQ(CountingPicture(g.renderer->last), 0);
    g.Frames(59);  // one second
    EXPECT_EQ(g.Position(), kUnitsPerSecond);
    EXPECT_EQ(CountingPicture(g.renderer->last), 30);
    EXPECT_EQ(g.renderer->samples, 31);
    // Paused: the position and the picture hold.
    g.control->Pause();
    g.Frames(30);
    EXPECT_EQ(g.Position(), kUnitsPerSecond);
    EXPECT_EQ(CountingPicture(g.renderer->last), 30);
    g.control->Run();
    g.Frames(30);
    EXPECT_EQ(CountingPicture(g.renderer->last), 45);
    // Stopped: the streaming thread ends; running again goes on from where it was.
    g.control->Stop();
    g.Frames(30);
    EXPECT_EQ(g.Position(), kUnitsPerSecond * 3 / 2);
    g.control->Run();
    g.Frames(15);
    EXPECT_EQ(CountingPicture(g.renderer->last), 52);
    // The position stops at the end.
    g.Frames(600);
    EXPECT_EQ(g.Position(), duration);
    EXPECT_EQ(CountingPicture(g.renderer->last), 89);
}

TEST_F(MediaGraphTest, SeekingShowsThePictureAtTheNewPosition) {
    const std::string path = WriteCountingMovie(folder_, "seek.wmv", 3);
    Graph g;
    ASSERT_EQ(g.Render(path), kOk);
    g.control->Run();
    g.Frames(90);
    struct Case {
        double seconds;
        int32_t picture;
    };
    // Backwards to the start, into the middle of a key interval, forwards, past the end.
    for (const Case& c : {Case{0.0, 0}, Case{1.5, 45}, Case{2.5, 75}, Case{0.4, 12}, Case{9.0, 89}}) {
        SCOPED_TRACE(c.seconds);
        int64_t target = static_cast<int64_t>(c.seconds * kUnitsPerSecond);
        int64_t none = 0;
        ASSERT_EQ(g.seeking->SetPositions(&target, kSeekAbsolute, &none, kSeekNoPositioning), kOk);
        g.Frames(1);
        EXPECT_EQ(CountingPicture(g.renderer->last), c.picture);
    }
    // A seek while paused shows its picture without moving on.
    g.control->Pause();
    int64_t target = kUnitsPerSecond;
    int64_t none = 0;
    g.seeking->SetPositions(&target, kSeekAbsolute, &none, kSeekNoPositioning);
    g.Frames(5);
    EXPECT_EQ(g.Position(), kUnitsPerSecond);
    EXPECT_EQ(CountingPicture(g.renderer->last), 30);
}

TEST_F(MediaGraphTest, AHeadlessRunShowsTheSamePicturesEveryTime) {
    const std::string path = WriteCountingMovie(folder_, "same.wmv", 2);
    std::vector<int32_t> runs[2];
    for (std::vector<int32_t>& shown : runs) {
        Graph g;
        ASSERT_EQ(g.Render(path), kOk);
        g.control->Run();
        for (int32_t frame = 0; frame < 130; ++frame) {
            g.Frames(1);
            shown.push_back(CountingPicture(g.renderer->last));
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0][119], 59);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The header's picture size, everywhere it is written (the stream's own fields and its bitmap
// header), replaced by another.
std::string WithPictureSize(std::string bytes, int32_t width, int32_t height) {
    int32_t pair[2] = {kW, kH};
    const std::string old(reinterpret_cast<const char*>(pair), sizeof pair);
    pair[0] = width;
    pair[1] = height;
    const std::string now(reinterpret_cast<const char*>(pair), sizeof pair);
    for (size_t at = bytes.find(old); at != std::string::npos; at = bytes.find(old, at + 1))
        bytes.replace(at, now.size(), now);
    return bytes;
}

// Where the file's packets begin (its data object), npos when it has none.
size_t DataObjectOffset(const std::string& bytes) {
    static const unsigned char kDataObject[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    return bytes.find(std::string(reinterpret_cast<const char*>(kDataObject), 16));
}

TEST_F(MediaGraphTest, AMovieThatCannotBePlayedIsRefusedAndNamedOnce) {
    const std::string good = ReadBytes(WriteCountingMovie(folder_, "good.wmv", 1));
    const size_t data = DataObjectOffset(good);
    ASSERT_NE(data, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"header_cut.wmv", good.substr(0, data / 2), "not a movie file"},
        {"no_packets.wmv", good.substr(0, data + 50), "no picture"},
        {"noise.wmv", std::string(5000, '\x5a'), "not a movie file"},
        {"empty.wmv", std::string(), "not a movie file"},
        {"huge.wmv", WithPictureSize(good, 100000, 100000), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.Write(c.name, c.bytes).string();
        testing::internal::CaptureStdout();
        for (int attempt = 0; attempt < 2; ++attempt) {
            Graph g;
            EXPECT_EQ(g.Render(path), kUnsupportedStream);
            EXPECT_FALSE(g.graph->HasDecodedMovie());
            g.control->Run();
            g.Frames(10);
            EXPECT_EQ(g.renderer->samples, 0);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = "media: " + path + ": not played: ";
        ASSERT_NE(out.find(line), std::string::npos) << out;
        EXPECT_EQ(out.find(line), out.rfind(line)) << "named twice: " << out;
        EXPECT_NE(out.find(c.why), std::string::npos) << out;
    }
}

TEST_F(MediaGraphTest, AMovieDamagedInTheMiddlePlaysWhatItCanToItsEnd) {
    std::string bytes = ReadBytes(WriteCountingMovie(folder_, "whole.wmv", 2));
    // The second half of the packets is noise; the header still says 2 s.
    for (size_t at = bytes.size() / 2; at < bytes.size(); ++at)
        bytes[at] = static_cast<char>((at * 7919u) >> 3);
    const std::string path = folder_.Write("damaged.wmv", bytes).string();
    Graph g;
    ASSERT_EQ(g.Render(path), kOk);
    int64_t duration = 0;
    g.seeking->GetDuration(&duration);
    g.control->Run();
    g.Frames(150);
    EXPECT_GT(g.renderer->samples, 10);
    EXPECT_EQ(g.Position(), duration);
    // Seeking back into the good half shows its pictures again.
    int64_t target = kUnitsPerSecond / 3;
    int64_t none = 0;
    g.seeking->SetPositions(&target, kSeekAbsolute, &none, kSeekNoPositioning);
    g.Frames(1);
    EXPECT_EQ(CountingPicture(g.renderer->last), 10);
}

TEST_F(MediaGraphTest, ClosingAPlayingGraphEndsItsStreamingThread) {
    const std::string path = WriteCountingMovie(folder_, "close.wmv", 1);
    for (int round = 0; round < 3; ++round) {
        Graph g;
        ASSERT_EQ(g.Render(path), kOk);
        g.control->Run();
        g.Frames(round * 7);
        // The graph goes with its last reference, the thread with it (a hang or a race here is
        // the fault).
    }
    EXPECT_EQ(GetLiveObjectCount(), 0);
}

}  // namespace
}  // namespace Prelk::Media
