// The audio kit stand-in: cues play for their length by frame time, loop, pause and stop; at most
// 16 sheets attach; scripted binders; the output hands silent blocks to the capture hooks, paused
// or not, from its own thread.
#include "shim/audio/audio_kit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>
#include <condition_variable>
#include <mutex>

namespace Prelk::AudioKit {
namespace {

class AudioKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetKitTest();
        object_ = AudioObjectCreate("DUMMY");
    }
    void TearDown() override {
        for (CueSheet* sheet : sheets_) CueSheetDestroy(sheet);
        for (Player* player : players_) PlayerDestroy(player);
        AudioObjectDestroy(object_);
        ResetKitTest();
    }
    CueSheet* Sheet(std::vector<Cue> cues) {
        const std::vector<uint8_t> image = WriteCueSheet(cues, nullptr);
        CueSheet* sheet = CueSheetCreate();
        sheets_.push_back(sheet);
        if (!CueSheetLoad(sheet, image.data(), static_cast<uint32_t>(image.size()))) return sheet;
        CueSheetAttach(sheet, object_);
        return sheet;
    }
    Player* NewPlayer() {
        players_.push_back(PlayerCreate(object_));
        return players_.back();
    }

    AudioObject* object_ = nullptr;
    std::vector<CueSheet*> sheets_;
    std::vector<Player*> players_;
};

TEST_F(AudioKitTest, CuesPlayForTheirLengthByFrameTime) {
    CueSheet* sheet = Sheet({{0, 2000, false, "two seconds", ""}, {1, 1000, true, "loop", ""}});
    Player* once = NewPlayer();
    Player* looped = NewPlayer();
    Player* paused = NewPlayer();
    for (Player* p : {once, paused}) {
        PlayerSetCue(p, sheet, 0);
        PlayerStart(p);
    }
    PlayerSetCue(looped, sheet, 1);
    PlayerStart(looped);
    PlayerSetPause(paused, true);
    for (int frame = 1; frame < 120; ++frame) Execute();
    EXPECT_EQ(PlayerGetStatus(once), kPlayerPlaying);  // 119 frames: still playing
    Execute();
    EXPECT_EQ(PlayerGetStatus(once), kPlayerPlayEnd);  // a 2-second cue ends after 120 frames
    EXPECT_EQ(PlayerGetStatus(looped), kPlayerPlaying);
    EXPECT_EQ(GetPlayerInfo(looped).positionSamples, 0u);  // wrapped twice exactly
    EXPECT_EQ(PlayerGetStatus(paused), kPlayerPlaying);
    EXPECT_EQ(GetPlayerInfo(paused).positionSamples, 0u);

    // Parameters reach a playing cue only through Update; a cue the sheet lacks is an error.
    PlayerSetVolume(looped, 0.25f);
    PlayerSetAisac(looped, "Pan", 0.75f);
    EXPECT_EQ(GetPlayerInfo(looped).playingVolume, 1.0f);
    PlayerUpdate(looped);
    EXPECT_EQ(GetPlayerInfo(looped).playingVolume, 0.25f);
    EXPECT_EQ(GetPlayerInfo(looped).playingAisac.at("Pan"), 0.75f);
    PlayerResetParameters(looped);
    EXPECT_EQ(GetPlayerInfo(looped).volume, 1.0f);
    EXPECT_TRUE(GetPlayerInfo(looped).aisac.empty());
    PlayerSetCue(once, sheet, 5);
    PlayerStart(once);
    EXPECT_EQ(PlayerGetStatus(once), kPlayerError);
    AudioObjectStopAll(object_, 1);
    EXPECT_EQ(PlayerGetStatus(looped), kPlayerStop);
    // A sheet detached under a playing cue stops it.
    PlayerStart(looped);
    CueSheetDetach(sheet);
    EXPECT_EQ(PlayerGetStatus(looped), kPlayerStop);
}

TEST_F(AudioKitTest, ADetachedSheetStopsEveryPlayerOnItWhateverItsObject) {
    CueSheet* sheet = Sheet({{0, 2000, false, "cue", ""}});
    AudioObject* other = AudioObjectCreate("OTHER");
    Player* elsewhere = PlayerCreate(other);
    Player* here = NewPlayer();
    for (Player* p : {elsewhere, here}) {
        PlayerSetCue(p, sheet, 0);
        PlayerStart(p);
        ASSERT_EQ(PlayerGetStatus(p), kPlayerPlaying);
    }
    CueSheetDestroy(sheets_.back());
    sheets_.pop_back();
    EXPECT_EQ(PlayerGetStatus(here), kPlayerStop);
    EXPECT_EQ(PlayerGetStatus(elsewhere), kPlayerStop);
    Execute();  // nothing left refers to the sheet
    PlayerDestroy(elsewhere);
    AudioObjectDestroy(other);
}

TEST_F(AudioKitTest, SheetsAttachUpToSixteenAndAnswerTheirCues) {
    for (int i = 0; i < kMaxAttachedSheets; ++i) Sheet({{0, 10, false, "a", "user"}});
    EXPECT_EQ(GetAttachedSheetCount(), kMaxAttachedSheets);
    const std::vector<uint8_t> image = WriteCueSheet({{3, 10, false, "a", "x"}}, nullptr);
    CueSheet* extra = CueSheetCreate();
    sheets_.push_back(extra);
    ASSERT_TRUE(CueSheetLoad(extra, image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_FALSE(CueSheetAttach(extra, object_));
    EXPECT_EQ(CueSheetGetCueCount(sheets_[0]), 1);
    EXPECT_STREQ(CueSheetGetUserData(sheets_[0], 0), "user");
    EXPECT_EQ(CueSheetGetUserData(sheets_[0], 1), nullptr);
    CueSheet* refused = CueSheetCreate();
    sheets_.push_back(refused);
    EXPECT_FALSE(CueSheetLoad(refused, "#CSB", 4));
    EXPECT_EQ(CueSheetGetCueCount(refused), 0);
}

TEST_F(AudioKitTest, ScriptedBindersReportBindingThenTheirEnd) {
    struct Case {
        const char* path;
        ScriptedBind script;
        std::vector<int32_t> statuses;
    };
    const Case cases[] = {
        {"slow.cpk", {2, kBinderComplete}, {kBinderBinding, kBinderBinding, kBinderComplete}},
        {"bad.cpk", {0, kBinderError}, {kBinderError}},
        {"unread.cpk", {}, {kBinderError}},  // no file opener: the file cannot be read
    };
    KitTest().binds["slow.cpk"] = cases[0].script;
    KitTest().binds["bad.cpk"] = cases[1].script;
    std::vector<uint8_t> fsWork(FsGetWorkSize());
    ASSERT_TRUE(FsInitialize(fsWork.data(), FsGetWorkSize()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Binder* binder = BinderCreate();
        uint32_t id = 0;
        std::vector<uint8_t> block(BinderGetWorkSizeBindCpk(binder, c.path));
        ASSERT_TRUE(BinderBindCpk(binder, c.path, block.data(), static_cast<uint32_t>(block.size()), &id));
        EXPECT_NE(id, 0u);
        for (int32_t status : c.statuses) EXPECT_EQ(BinderGetStatus(binder), status);
        KitTest().binderDestroyRefused = true;
        EXPECT_FALSE(BinderDestroy(binder));
        KitTest().binderDestroyRefused = false;
        EXPECT_TRUE(BinderDestroy(binder));
    }
    EXPECT_EQ(GetLiveBinderCount(), 0);
    FsFinalize();
}

std::vector<uint8_t> captured;
std::atomic<uint32_t> commits{0};
std::mutex captureLock;
std::condition_variable captureWake;
void* Fill(uint32_t* bytes) {
    *bytes = static_cast<uint32_t>(captured.size());
    return captured.data();
}
void Commit(void*, uint32_t bytes) {
    EXPECT_EQ(bytes, kBlockBytes);
    {
        std::lock_guard<std::mutex> hold(captureLock);
        commits.fetch_add(1);
    }
    captureWake.notify_all();
}

TEST(AudioOutputTest, APausedOutputSilencesTheDeviceAndStillFeedsTheHooks) {
    captured.assign(kBlockBytes * 2, 0xAB);
    commits = 0;
    SoundRenderer renderer(kOutputRate, kOutputChannels, 128);
    SoundOutput output(false);
    output.Connect(&renderer);
    output.SetCaptureHooks(&Fill, &Commit);
    output.Step();
    output.SetPause(true);
    output.Step();
    EXPECT_EQ(output.GetBlocks(), 2u);
    EXPECT_EQ(output.GetSilencedBlocks(), 1u);
    EXPECT_EQ(output.GetCapturedBlocks(), 2u);
    EXPECT_EQ(commits.load(), 2u);
    // The mix is silence: the block written over the fill's bytes is all zeros.
    for (uint32_t i = 0; i < kBlockBytes; ++i) ASSERT_EQ(captured[i], 0) << i;
    EXPECT_EQ(captured[kBlockBytes], 0xAB);
    // No destination from the fill hook: nothing is committed.
    output.SetCaptureHooks([](uint32_t*) -> void* { return nullptr; }, &Commit);
    output.Step();
    EXPECT_EQ(commits.load(), 2u);
}

TEST(AudioOutputTest, TheOutputThreadFeedsTheHooksUntilStopped) {
    captured.assign(kBlockBytes, 0);
    commits = 0;
    SoundRenderer renderer(kOutputRate, kOutputChannels, 128);
    SoundOutput output(false);
    output.Connect(&renderer);
    output.SetCaptureHooks(&Fill, &Commit);
    output.Start();
    EXPECT_TRUE(output.IsRunning());
    {
        std::unique_lock<std::mutex> hold(captureLock);
        // A block every 10 ms: the wait ends long before the limit.
        EXPECT_TRUE(captureWake.wait_for(hold, std::chrono::seconds(10),
                                         [] { return commits.load() >= 2; }));
    }
    output.SetPause(true);  // from the main thread while the output runs
    output.Stop();
    EXPECT_FALSE(output.IsRunning());
    const uint32_t after = commits.load();
    output.Step();
    EXPECT_EQ(commits.load(), after + 1);
}

// A sound stream (a movie's sound): what is pushed is mixed a chunk a frame at its volume, odd
// values are heard as silence or clipped, and the queue holds at most its bound.
TEST_F(AudioKitTest, ASoundStreamIsMixedAChunkAFrameAtItsVolumeWithinItsBound) {
    KitTest().keepMix = true;
    SoundStream* stream = SoundStreamCreate();
    SoundStreamSetVolume(stream, 0.5f);
    const uint32_t chunk = KitTest().frameSamples;
    // One and a half chunks of 0.5, a NaN and a value beyond full scale at their start.
    std::vector<float> pushed(3 * chunk, 0.5f);
    pushed[0] = std::nanf("");
    pushed[1] = 8.0f;
    SoundStreamPush(stream, pushed.data(), 3 * chunk / 2);
    EXPECT_EQ(SoundStreamGetQueued(stream), 3 * chunk / 2);
    Execute();
    Execute();
    Execute();
    const std::vector<int16_t>& mix = KitTest().mix;
    ASSERT_EQ(mix.size(), 6u * chunk);
    EXPECT_EQ(mix[0], 0);                // the NaN
    EXPECT_EQ(mix[1], 16384);            // 8 clipped to 1, at half volume
    EXPECT_EQ(mix[2 * chunk - 2], 8192);  // 0.5 at half volume
    EXPECT_EQ(mix[3 * chunk - 2], 8192);  // the half chunk of the second frame
    EXPECT_EQ(mix[3 * chunk + 2], 0);     // then silence: nothing is queued
    EXPECT_EQ(mix[5 * chunk], 0);
    EXPECT_EQ(SoundStreamGetQueued(stream), 0u);
    // The queue keeps at most its bound; a clear empties it.
    std::vector<float> lots(2 * (kMaxStreamQueueFrames + chunk), 0.25f);
    SoundStreamPush(stream, lots.data(), kMaxStreamQueueFrames + chunk);
    EXPECT_EQ(SoundStreamGetQueued(stream), kMaxStreamQueueFrames);
    SoundStreamClear(stream);
    EXPECT_EQ(SoundStreamGetQueued(stream), 0u);
    EXPECT_EQ(GetLiveSoundStreamCount(), 1);
    SoundStreamDestroy(stream);
    EXPECT_EQ(GetLiveSoundStreamCount(), 0);
}

}  // namespace
}  // namespace Prelk::AudioKit
