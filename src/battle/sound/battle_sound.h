// How the battle plays and stops its sounds: by sound kind (the battle's effects and voices,
// the music-category cues, each fighter's effects and voices) on the battle sound unit's
// players, with the cue sheets they name (the game sound manager's cue-sheet handles): the
// players' shared voice sheets, the stage's sheet and the common battle sheet. Every play and
// stop is also noted in a log that tests read; it is bounded and emptied at each battle's
// binding.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::Game::Battle::Sound {

inline constexpr int32_t kSoundKindCount = 8;  // 4 + side: a fighter's effects

// A sound the battle sound unit plays: its kind (0 to 7) and the voice of that kind's
// players. Both are -1 when empty.
struct Handle {
    int32_t kind = -1;
    int32_t voice = -1;

    void Invalidate() { kind = voice = -1; }
    bool IsEmpty() const { return kind < 0 || voice < 0; }
};

// One play or stop the unit was asked for, in order.
struct LogEntry {
    enum Operation : int32_t { kPlay = 0, kStop = 1 };
    Operation operation = kPlay;
    int32_t kind = -1;
    int32_t sheet = -1;  // play only
    int32_t cue = -1;    // play only
    int32_t flags = 0;   // play only
    bool hasPosition = false;
    float position[4] = {};
    int32_t voice = -1;  // the voice the play got (-1: none)
    int32_t mode = 0;    // stop only
};
// The log keeps at most this many entries; the oldest half goes when it is full.
inline constexpr std::size_t kLogCapacity = 4096;

// Plays on the running battle's sound unit; an empty handle without one, for a kind above 7
// or a cue the unit refuses.
Handle Play(int32_t kind, int32_t sheet, int32_t cue, int32_t flags, const float* position);
// Ignores kinds above 7 and voice -1.
void Stop(int32_t kind, int32_t voice, int32_t mode);
// 1 while the handle's voice plays (also paused or fading), 0 otherwise.
int32_t GetState(const Handle& handle);
// Per-player voice sources (the fighters' shared voices): the cue sheet of player 0 or 1, -1 none.
int32_t GetPlayerVoiceSheet(int32_t player);
void SetPlayerVoiceSheet(int32_t player, int32_t sheet);
// The stage's sound source: its cue sheet (-1 none) and sound variant (stage sounds are played
// as id + 10 x variant).
int32_t GetStageSoundSheet();
int32_t GetStageSoundVariant();
void SetStageSound(int32_t sheet, int32_t variant);
// The common battle cue sheet: the one set here, else the sound loader's once it is ready (-1
// while none is).
int32_t GetCommonCueSheet();
void SetCommonCueSheet(int32_t sheet);
const std::vector<LogEntry>& GetLog();
void ClearLog();

}  // namespace Prelk::Game::Battle::Sound
