// The per-stretch table of the rasterizer's time: what each stretch is charged, how a target
// drawn twice in a frame is told apart, and which frames count.
#include "shim/gl/gl_pass_profile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Prelk::Gl {
namespace {

// A clock the test moves by hand: each reading is the sum of the steps taken so far.
struct FakeClock {
    ProfileClocks now;
    void Step(uint64_t wallMs, uint64_t rasterMs, uint64_t drawMs) {
        now.wall += wallMs * 1000000;
        now.rasterizer += rasterMs * 1000000;
        now.drawing += drawMs * 1000000;
    }
};

struct Row {
    std::string name;
    double wall, rasterizer, drawing;
    unsigned frames;
};

// The table read back: name, then four numbers.
std::vector<Row> Rows(const std::string& table) {
    std::vector<Row> rows;
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        if (words.size() < 5) continue;
        Row r;
        for (size_t i = 0; i + 4 < words.size(); ++i) r.name += (i ? " " : "") + words[i];
        r.wall = std::stod(words[words.size() - 4]);
        r.rasterizer = std::stod(words[words.size() - 3]);
        r.drawing = std::stod(words[words.size() - 2]);
        r.frames = unsigned(std::stoul(words.back()));
        rows.push_back(r);
    }
    return rows;
}

TEST(PassProfileTest, ChargesEachStretchWithTheTimeUpToItsEndAndAveragesOverCountedFrames) {
    FakeClock clock;
    PassProfile profile([&] { return clock.now; }, 3);
    // A short frame (a menu's) before the battle's: not counted.
    profile.Mark("draw 640x360");
    clock.Step(50, 50, 50);
    profile.EndFrame();
    // Two battle frames; the second also draws the glow target, between the scene's two uses.
    for (int frame = 0; frame < 2; ++frame) {
        clock.Step(1, 0, 1);  // the frame's start, up to its first target
        profile.Mark("draw 1280x720 x2 +depth");
        clock.Step(10, 60, 2);
        if (frame == 1) {
            profile.Mark("draw 320x180");
            clock.Step(4, 8, 0);
        }
        profile.Mark("copy 1280x720 to 1280x720");
        clock.Step(2, 2, 0);
        profile.Mark("draw 1280x720 x2 +depth");  // the scene's targets again: another pass
        clock.Step(6, 30, 1);
        profile.Mark("present");
        clock.Step(1, 0, 1);
        profile.EndFrame();
    }
    EXPECT_EQ(profile.Frames(), 2u);
    const std::vector<Row> rows = Rows(profile.Report());
    struct Want {
        const char* name;
        double wall, rasterizer, drawing;
        unsigned frames;
    };
    const Want want[] = {
        {"frame start", 1.0, 0.0, 1.0, 2},
        {"draw 1280x720 x2 +depth", 10.0, 60.0, 2.0, 2},
        {"draw 320x180", 2.0, 4.0, 0.0, 1},  // drawn in one of the two frames
        {"copy 1280x720 to 1280x720", 2.0, 2.0, 0.0, 2},
        {"draw 1280x720 x2 +depth #2", 6.0, 30.0, 1.0, 2},
        {"present", 1.0, 0.0, 1.0, 2},
        {"the frame", 22.0, 96.0, 5.0, 2},
    };
    ASSERT_EQ(rows.size(), std::size(want));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(rows[i].name, want[i].name);
        EXPECT_DOUBLE_EQ(rows[i].wall, want[i].wall);
        EXPECT_DOUBLE_EQ(rows[i].rasterizer, want[i].rasterizer);
        EXPECT_DOUBLE_EQ(rows[i].drawing, want[i].drawing);
        EXPECT_EQ(rows[i].frames, want[i].frames);
    }
}

TEST(PassProfileTest, AStretchBegunOnAnotherThreadChargesTheDrawingThreadNothing) {
    FakeClock clock;
    PassProfile profile([&] { return clock.now; }, 1);
    clock.now.drawingThread = 7;
    profile.Mark("draw 1280x720");
    clock.Step(3, 9, 2);
    // The context moved to a thread whose clock reads far beyond the first one's.
    clock.now.drawingThread = 8;
    clock.now.drawing += 5000000000ull;
    profile.Mark("present");
    clock.Step(1, 0, 1);
    profile.EndFrame();
    const std::vector<Row> rows = Rows(profile.Report());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "draw 1280x720");
    EXPECT_DOUBLE_EQ(rows[0].wall, 3.0);
    EXPECT_DOUBLE_EQ(rows[0].rasterizer, 9.0);
    EXPECT_DOUBLE_EQ(rows[0].drawing, 0.0);
    EXPECT_DOUBLE_EQ(rows[1].drawing, 1.0);
}

TEST(PassProfileTest, SaysSoWhenNoFrameWasCounted) {
    FakeClock clock;
    PassProfile profile([&] { return clock.now; }, 12);
    profile.Mark("draw 1280x720");
    clock.Step(5, 5, 5);
    profile.EndFrame();
    EXPECT_EQ(profile.Frames(), 0u);
    EXPECT_NE(profile.Report().find("no frame"), std::string::npos);
}

}  // namespace
}  // namespace Prelk::Gl
