// The audio layer: start-up results and order, shut-down order, the dummy output standing in
// for a missing device, "no engine" leaving the layer never ready, and the slot calls' edges.
#include "sound/em_sound.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shim/audio/audio_kit.h"
#include "sound/sound_test_support.h"

namespace Prelk {
namespace {

using Testing::CueSheetImage;
using Testing::kTestSoundConfig;

// Runs the layer against the kit's test controls, which script failures, missing devices and bind
// results and record the calls made. The layer and those controls are both global, so the fixture
// shuts the layer down first and resets the controls second, before and after each test. Tests set
// the controls, call EmSoundInitialize, and then check return codes, slot answers and the recorded
// call order.
class EmSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        EmSoundFinalize();
        AudioKit::ResetKitTest();
        // Set after the reset, which would otherwise clear it; the order test reads this log.
        AudioKit::KitTest().logCalls = true;
    }
    void TearDown() override {
        EmSoundFinalize();
        AudioKit::ResetKitTest();
    }
};

TEST_F(EmSoundTest, StartUpResults) {
    // One start-up attempt. The script is a plain function pointer, so the lambdas in the table
    // capture nothing and reach the controls through KitTest.
    struct Case {
        const char* what;
        EmSoundConfig config;
        void (*script)();
        int32_t result;
        bool ready;
    };
    const Case cases[] = {
        {"no device: the dummy stands in", kTestSoundConfig, [] {}, 0, true},
        {"a device", kTestSoundConfig, [] { AudioKit::KitTest().deviceOpens = true; }, 0, true},
        {"no engine: silent", kTestSoundConfig,
         [] { AudioKit::KitTest().engineAvailable = false; }, 0, false},
        {"work size 0", {0, 128, 10.0f, 2, 48000}, [] {}, -2, false},
        {"stream buffers need the whole area", {0x1000, 128, 10.0f, 2, 48000}, [] {}, -2, false},
        {"file system", kTestSoundConfig, [] { AudioKit::KitTest().fsInitializeFails = true; },
         -1, false},
        {"heap service", kTestSoundConfig, [] { AudioKit::KitTest().heapServiceFails = true; },
         -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's script, so that one forced failure does not carry into the
        // next start.
        AudioKit::ResetKitTest();
        c.script();
        EXPECT_EQ(EmSoundInitialize(c.config), c.result);
        EXPECT_EQ(EmSoundIsReady(), c.ready);
        // A failed start has already torn itself down, so the layer must not look initialized.
        EXPECT_EQ(EmSoundGetOutputState().initialized, c.result == 0);
        if (c.result == 0) {
            // Players are expected even in the case without an engine, where the layer starts but
            // is not ready.
            for (int32_t slot = 0; slot < kEmSoundPlayerSlots; ++slot)
                EXPECT_NE(EmSoundGetKitPlayer(slot), nullptr);
            if (c.ready) {
                EXPECT_TRUE(EmSoundGetKitOutput()->IsRunning());
            }
        }
        // Does nothing after a failed case and shuts down a successful one, so each case begins
        // from a stopped layer.
        EmSoundFinalize();
        EXPECT_EQ(AudioKit::GetLiveBinderCount(), 0);
    }
}

TEST_F(EmSoundTest, StartsAndStopsInTheKitsOrder) {
    ASSERT_EQ(EmSoundInitialize(kTestSoundConfig), 0);
    EmSoundFinalize();
    std::vector<std::string> order;
    for (const std::string& line : AudioKit::DecodeKitLog()) {
        // Keeps the call's name, the part before the first space. A line without a space is kept
        // whole, because find then gives npos.
        const std::string call = line.substr(0, line.find(' '));
        // Player and heap calls come in runs that depend on slot and block counts, so they are
        // left out and the comparison covers the order of the larger steps.
        if (call == "PlayerCreate" || call == "PlayerDestroy" || call == "HeapAllocate" ||
            call == "HeapFree")
            continue;
        // Folds a run of the same call into one entry.
        if (order.empty() || order.back() != call) order.push_back(call);
    }
    // Shut-down is not a plain mirror of start-up: the engine is created after the heap service
    // and the heap, yet destroyed after both.
    const std::vector<std::string> expected = {
        "HeapServiceInitialize", "HeapCreate", "FsInitialize", "RendererCreate", "EngineCreate",
        "OutputCreateDummy", "AudioObjectCreate", "AudioObjectStopAll", "AudioObjectDestroy",
        "OutputDestroy", "RendererDestroy", "FsFinalize", "HeapDestroy", "HeapServiceFinalize",
        "EngineDestroy"};
    EXPECT_EQ(order, expected);
}

TEST_F(EmSoundTest, SlotCallsCheckTheirSlotsAndReadiness) {
    const std::string sheet = CueSheetImage(3);
    // Not started: nothing is ready, loads do nothing.
    EXPECT_EQ(EmSoundLoadCueSheet(0, sheet.data(), static_cast<uint32_t>(sheet.size())), 0);
    EXPECT_EQ(EmSoundGetBindStatus(0), kEmSoundBindComplete);
    EXPECT_EQ(EmSoundGetBindStatus(4), kEmSoundBindOther);
    ASSERT_EQ(EmSoundInitialize(kTestSoundConfig), 0);
    struct Case {
        int32_t slot;
        const void* data;
        uint32_t size;
        int32_t result;
    };
    // Run in this order against one started layer. The first four are turned down for their
    // arguments before any byte is read, the four-byte one reaches the loader and fails there, and
    // the last finds slot 0 filled by the case before it.
    const Case cases[] = {
        {-1, sheet.data(), 16, -2}, {32, sheet.data(), 16, -2}, {0, nullptr, 16, -2},
        {0, sheet.data(), 0, -2},   {0, "#CSB", 4, -1},         {0, sheet.data(), static_cast<uint32_t>(sheet.size()), 0},
        {0, sheet.data(), static_cast<uint32_t>(sheet.size()), -2},  // in use
    };
    for (const Case& c : cases) EXPECT_EQ(EmSoundLoadCueSheet(c.slot, c.data, c.size), c.result) << c.slot;
    EXPECT_EQ(EmSoundGetCueCount(0), 3);
    EXPECT_EQ(EmSoundGetCueCount(1), 0);
    EXPECT_STREQ(EmSoundGetCueUserData(0, 2), "cue 2");
    // The image has three cues, numbered 0 to 2, so id 3 is the first one missing.
    EXPECT_EQ(EmSoundGetCueUserData(0, 3), nullptr);
    EmSoundPlayCue(5, 0, 1);
    EXPECT_TRUE(EmSoundIsPlaying(5));
    // Slot 40 lies past the 32 players and must answer false.
    EXPECT_FALSE(EmSoundIsPlaying(40));
    // Recreating a player cuts its sound at once.
    EmSoundRecreatePlayer(5);
    EXPECT_FALSE(EmSoundIsPlaying(5));
    EmSoundPlayCue(5, 0, 1);
    EmSoundStopAll();
    EXPECT_FALSE(EmSoundIsPlaying(5));
    EXPECT_EQ(EmSoundAttachWaveData(1, 0), -2);  // empty sheet slot
    EXPECT_EQ(EmSoundAttachWaveData(0, 0), -1);  // no bind
    EmSoundReleaseCueSheet(0);
    EXPECT_EQ(EmSoundGetCueCount(0), 0);

    // Binds: the status of the kit mapped onto the layer's, and the work block given back.
    AudioKit::KitTest().binds["w.cpk"] = {1, AudioKit::kBinderComplete};
    // The first number is how many status reads still say binding: with 1, w.cpk reads as binding
    // once and then complete, while x.cpk with 0 reports its error at once.
    AudioKit::KitTest().binds["x.cpk"] = {0, AudioKit::kBinderError};
    EmSoundBindCpk(0, "w.cpk");
    EmSoundBindCpk(1, "x.cpk");
    EXPECT_EQ(EmSoundGetBindStatus(0), kEmSoundBindBinding);
    EXPECT_EQ(EmSoundGetBindStatus(0), kEmSoundBindComplete);
    EXPECT_EQ(EmSoundGetBindStatus(1), kEmSoundBindError);
    // The failed bind keeps its binder in the slot, so both count as live.
    EXPECT_EQ(AudioKit::GetLiveBinderCount(), 2);
    AudioKit::KitTest().binderDestroyRefused = true;
    EmSoundUnbindCpk(0);
    EXPECT_EQ(AudioKit::GetLiveBinderCount(), 2);  // refused: everything kept
    AudioKit::KitTest().binderDestroyRefused = false;
    EmSoundUnbindCpk(0);
    // Unbinding also clears a slot whose bind had failed, which is how it becomes usable again.
    EmSoundUnbindCpk(1);
    EXPECT_EQ(AudioKit::GetLiveBinderCount(), 0);
}

TEST_F(EmSoundTest, OutputPauseAndHooksNeedAnOutput) {
    AudioKit::KitTest().engineAvailable = false;
    ASSERT_EQ(EmSoundInitialize(kTestSoundConfig), 0);
    EmSoundSetOutputPause(1);
    // The request was dropped and not saved for later, because the layer has no output.
    EXPECT_EQ(EmSoundGetOutputState().outputPaused, 0);
    EmSoundFinalize();
    // Brings the engine back, so the second start gets the dummy output and the same call now
    // takes effect.
    AudioKit::ResetKitTest();
    ASSERT_EQ(EmSoundInitialize(kTestSoundConfig), 0);
    EmSoundSetOutputPause(1);
    EmSoundSetDownmixMode(7);
    EXPECT_EQ(EmSoundGetOutputState().outputPaused, 1);
    EXPECT_TRUE(EmSoundGetKitOutput()->IsPaused());
    EXPECT_EQ(EmSoundGetOutputState().downmixMode, 7);
}

}  // namespace
}  // namespace Prelk
