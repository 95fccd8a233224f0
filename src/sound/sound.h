// The engine's sound output (start-up with its configuration, per-frame work, output pause,
// capture hooks for video recording) and the game's sound manager on top of it (master volume,
// pause), and the battle sound unit's play and stop. Only the operations their callers use so
// far.
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk {

struct EmSoundConfig {
    uint32_t workBytes = 0;
    int32_t voices = 0;
    float maxPitch = 0.0f;
    int32_t outputChannels = 0;
    int32_t samplingRate = 0;
};

// 0, -2 when the work area is too small, -5 when memory runs out.
int32_t EmSoundInitialize(const EmSoundConfig& config);
void EmSoundFinalize();
void EmSoundExecute();
void EmSoundSetDownmixMode(int32_t mode);
void EmSoundSetOutputPause(int32_t pause);

// The sound output asks the fill hook for a buffer for mixed audio and hands it to the commit
// hook (video recording); either may be null.
using EmSoundFillHook = void* (*)(uint32_t* bytes);
using EmSoundCommitHook = void (*)(void* buffer, uint32_t bytes);
void EmSoundSetCaptureHooks(EmSoundFillHook fill, EmSoundCommitHook commit);

// What the sound output holds, for inspection.
struct EmSoundOutputState {
    bool initialized = false;
    EmSoundConfig config;
    int32_t downmixMode = 0;
    int32_t outputPaused = 0;
    uint64_t executeCount = 0;
    EmSoundFillHook fill = nullptr;
    EmSoundCommitHook commit = nullptr;
};
const EmSoundOutputState& EmSoundGetOutputState();

namespace Game::Sound {

// Creates the game sound manager once; later calls do nothing.
void Initialize();
// Harmless when nothing is loaded.
void Finalize();
// 1 pauses and 0 resumes all sound output.
void SetPause(int32_t pause);
// Negative volumes count as 0.
void SetMasterVolume(float volume);
float GetMasterVolume();
bool IsCreated();
// The platform's system-interface flag, told every frame by the platform services; kept only
// while the sound manager exists.
void SetSystemFlag(int32_t flag);
int32_t GetSystemFlag();

}  // namespace Game::Sound

namespace Game::Battle::Sound {

inline constexpr int32_t kSoundKindCount = 8;  // 4 + side: a fighter's effects

// A sound the battle sound unit plays: its kind (0 to 7) and the voice of that kind's
// players. Both are -1 when empty.
struct Handle {
    int32_t kind = -1;
    int32_t voice = -1;

    void Invalidate() { kind = voice = -1; }
    bool IsEmpty() const { return kind < 0 || voice < 0; }
};

// The battle sound unit's plays and stops. Its least form sounds nothing: it keeps a log of
// what it was asked, in order, and hands out voices numbered per kind from 0.
struct LogEntry {
    enum Operation : int32_t { kPlay = 0, kStop = 1 };
    Operation operation = kPlay;
    int32_t kind = -1;
    int32_t sheet = -1;  // play only
    int32_t cue = -1;    // play only
    int32_t flags = 0;   // play only
    bool hasPosition = false;
    float position[4] = {};
    int32_t voice = -1;
    int32_t mode = 0;  // stop only
};

// An empty handle for a kind above 7.
Handle Play(int32_t kind, int32_t sheet, int32_t cue, int32_t flags, const float* position);
// Ignores kinds above 7 and voice -1.
void Stop(int32_t kind, int32_t voice, int32_t mode);
// The state of a handle's voice: 1 while it plays (played and not stopped since), 0 otherwise
// (also for an empty handle).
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
// Empties the log and numbers voices from 0 again.
void ClearLog();

}  // namespace Game::Battle::Sound
}  // namespace Prelk
