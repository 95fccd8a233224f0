// The engine's sound output (start-up with its configuration, per-frame work, output pause,
// capture hooks for video recording) and the game's sound manager on top of it (master volume,
// pause), which every screen's sounds go through. Only the operations their callers use so far.
#pragma once

#include <cstdint>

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

}  // namespace Prelk
