// Pad recorder: run-length Lua lines, and recording through the test system.
#include "autotest/pad_recorder.h"

#include <gtest/gtest.h>

#include "autotest/harness_test_support.h"
#include "autotest/test_buttons.h"

namespace Prelk::Yorn::Test {
namespace {

TEST(PadRecorder, WritesRunsWhenTheButtonsChange) {
    Testing::TempDir dir;
    std::string path = (dir.Path() / "rec.lua").string();
    uint32_t a = TestButtonFromName("PAD_A_CROSS");
    uint32_t downRight =
        TestButtonFromName("PAD_LSTICK_DOWN") | TestButtonFromName("PAD_LSTICK_RIGHT");
    {
        PadRecorder recorder(path);
        ASSERT_TRUE(recorder.IsOpen());
        // Ten idle frames plus the one in which A appears make the wait of 11.
        for (int i = 0; i < 10; ++i) recorder.Record(0, 1);
        recorder.Record(a, 1);
        // The first of these ends A's run at one frame, which is written without a count; the
        // other three and the first stick frame make the wait of 4.
        for (int i = 0; i < 4; ++i) recorder.Record(0, 1);
        recorder.Record(downRight, 1);
        recorder.Record(downRight, 1);
        recorder.Record(downRight, 1);
        // Third frame of the stick run, which it ends. The idle run it opens still has zero
        // frames, so Close writes no last wait.
        recorder.Record(0, 1);
        recorder.Close();
        recorder.Record(a, 5);  // closed: ignored
    }
    EXPECT_EQ(dir.Read("rec.lua"),
              "\twait( 11 )\n"
              "\tinput( { [[PAD_A_CROSS]] } )\n"
              "\twait( 4 )\n"
              "\tinput( { [[PAD_LSTICK_DOWN]], [[PAD_LSTICK_RIGHT]] }, 3 )\n");
}

TEST(PadRecorder, WithoutAFileNothingHappens) {
    // Opening for writing creates a file but no folder, so the open fails and both calls below
    // must cope with a null file.
    PadRecorder recorder("/nonexistent-folder/rec.lua");
    EXPECT_FALSE(recorder.IsOpen());
    recorder.Record(1, 1);
    recorder.Close();
}

TEST_F(HarnessTest, RecordingTakesPlayerOnesGameButtons) {
    Start();
    std::string path = (dir.Path() / "rec.lua").string();
    ASSERT_TRUE(system->StartRecording(path));
    EXPECT_EQ(system->GetState(), Recording);
    EXPECT_TRUE(system->IsRecordingPadInput());
    EXPECT_FALSE(system->IsInjectingPadInput());
    system->RecordPadInput(0, false);
    system->RecordPadInput(1u << 12, false);  // game start
    // Must add nothing: the run gets one frame from the next call and one from the change to A,
    // hence the expected 2.
    system->RecordPadInput(1u << 12, true);   // skipped frame
    system->RecordPadInput(1u << 12, false);
    system->RecordPadInput((1u << 6) | (1u << 14), false);  // A, and a bit with no test button
    // Gives A's run its one counted frame; without it the run would stand at zero and stopping
    // would write no line for it.
    system->RecordPadInput(1u << 6, false);
    system->StopRecording();
    EXPECT_EQ(system->GetState(), Idle);
    EXPECT_EQ(dir.Read("rec.lua"),
              "\twait( 2 )\n"
              "\tinput( { [[PAD_START]] }, 2 )\n"
              "\tinput( { [[PAD_A_CROSS]] } )\n");
}

}  // namespace
}  // namespace Prelk::Yorn::Test
