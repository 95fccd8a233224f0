// The replay system: records both sides' input words round by round (eleven bits per side and
// frame, one packed stream per round), plays them back, and turns a battle's set-up, round
// records, seeds and streams into the self-contained "#BRP" image and back. One instance lives
// for the whole process (GetInstance); tests may make their own. Main thread only.
#pragma once

#include <cstdint>

#include "battle/base/battle_records.h"
#include "battle/base/battle_setup.h"
#include "battle/input/replay_system_image.h"
#include "platform/packed_word_stream.h"

namespace Prelk::Game::Battle {

class IGameManager;

// Modes.
inline constexpr int32_t kReplayIdle = 0;
inline constexpr int32_t kReplayPlayback = 1;
inline constexpr int32_t kReplayRecording = 2;

// The rule's ReplayMode: the battle's rounds are recorded (1) or played back from a loaded
// image (2).
inline constexpr int32_t kReplayModeRecord = 1;
inline constexpr int32_t kReplayModePlayback = 2;

// Why BuildImage gave no image.
enum class ReplayBuildError : int32_t {
    kNone = 0,
    kNoRounds,   // nothing was recorded
    kTooLarge,   // the rounds need more than 51,200 bytes
    kTruncated,  // a round's stream ran full, so frames were lost
    kNoMemory,   // the engine heap had no room
};

// The frame value of two input words (eleven bits per side) and back.
uint32_t PackReplayValue(uint32_t word0, uint32_t word1);
uint32_t UnpackReplayWord(uint32_t value, int32_t side);

class ReplaySystem {
public:
    static ReplaySystem* GetInstance();

    ReplaySystem() = default;
    ~ReplaySystem() { Shutdown(); }
    ReplaySystem(const ReplaySystem&) = delete;
    ReplaySystem& operator=(const ReplaySystem&) = delete;

    // Creates the seven streams: 0, or -5 when one cannot be created.
    int32_t Init();
    void Shutdown();
    // The set-up of a new battle (kept unless it plays a replay back).
    void Setup(const BattleSetup& setup);
    void ResetStreams();
    const BattleSetup& GetSetup() const { return setup_; }
    int32_t GetCurrentRound() const { return currentRound_; }
    int32_t GetRoundCount() const { return roundCount_; }
    int32_t GetTotalFrames() const { return totalFrames_; }
    int32_t GetRoundFrames(int32_t round) const;
    const ReplayRoundEntry& GetRoundEntry(int32_t round) const { return entries_[round]; }
    int32_t GetMode() const { return mode_; }
    int32_t GetSideMode(int32_t side) const;
    bool IsPlayedBack(int32_t side) const { return GetSideMode(side) == kReplayPlayback; }
    bool IsRecorded(int32_t side) const { return GetSideMode(side) == kReplayRecording; }
    bool IsReplayed(int32_t side) const { return GetSideMode(side) != kReplayIdle; }
    // True once a recorded round ran its stream full and lost frames.
    bool IsTruncated() const { return truncated_; }

    // At the beginning of a round; `seed` is read and may be replaced (a replay plays its
    // recorded seed back).
    void SyncRound(RoundRecord& record, int32_t round, int32_t* seed);
    void StartPlayback(uint32_t sideMask);
    // The game manager (may be null) gives the first round its battle records.
    void StartRecording(uint32_t sideMask, const IGameManager* gameManager = nullptr);
    void Stop();
    // Once per frame with both sides' input words: recording stores them, playback replaces
    // them with the stored ones.
    void Step(uint32_t words[kSideCount]);

    // Takes an image of `size` bytes: true when taken; a refused image changes nothing.
    bool LoadImage(const void* image, uint32_t size);
    uint32_t GetImageSize() const;
    // A new image from the engine heap (free it with FreeImage), or null with the reason.
    uint8_t* BuildImage(uint64_t fileTime, uint32_t* size, ReplayBuildError* error = nullptr,
                        float gameSpeed = 0.0f) const;
    // With the current UTC time and the battle's current game speed.
    uint8_t* BuildImageNow(uint32_t* size, ReplayBuildError* error = nullptr) const;
    static void FreeImage(uint8_t* image);
    // Copies a current-layout image keeping its newest rounds that fit in `capacity` bytes;
    // the size of the copy, or 0 when the source is no image of that layout.
    static uint32_t CopyTrimmed(uint8_t* destination, const uint8_t* source, uint32_t sourceSize,
                                uint32_t capacity);

    void SetRandomSeed(int32_t seed) { setup_.Block.RandomSeed = seed; }

private:
    bool SelectRounds(uint32_t* size) const;

    PackedWordStream streams_[kReplayMaxRounds];
    PackedWordStream* current_ = nullptr;
    BattleSetup setup_;
    int32_t mode_ = kReplayIdle;
    uint32_t sideMask_ = 0;
    int32_t currentRound_ = 0;
    int32_t roundCount_ = 0;
    uint32_t frameIndex_ = 0;
    int32_t loop_ = 0;
    ReplayRoundEntry entries_[kReplayMaxRounds] = {};
    int32_t totalFrames_ = 0;
    bool truncated_ = false;
};

}  // namespace Prelk::Game::Battle
