// The engine's audio layer: owns the audio kit's objects and exposes them by slot number (32
// cue-sheet slots, 32 player slots, 4 binder slots). Start-up, per-frame work, output pause and
// the capture hooks that feed a video recording. Main thread only; the kit's output mixes on its
// own thread. A slot out of range makes a call do nothing (or answer its "nothing" value); calls
// marked "ready" do nothing (0) while no output exists.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk {

struct EmSoundConfig {
    uint32_t workBytes = 0;
    int32_t mixing = 0;          // handed to the renderer
    float streamSeconds = 0.0f;  // sizes the stream buffers
    int32_t channels = 0;
    int32_t rate = 0;
};

inline constexpr int32_t kEmSoundCueSheetSlots = 32;
inline constexpr int32_t kEmSoundPlayerSlots = 32;
inline constexpr int32_t kEmSoundBinderSlots = 4;

// Layer bind statuses.
inline constexpr int32_t kEmSoundBindError = 0;
inline constexpr int32_t kEmSoundBindBinding = 1;
inline constexpr int32_t kEmSoundBindComplete = 2;
inline constexpr int32_t kEmSoundBindOther = 3;

// 0 on success; -2 for a work size of 0 or stream buffers that need the whole work area; -5 when
// the state, the work area or the kit heap cannot be had; -1 when the file system or the binder
// allocator cannot be set up. Without a sound device the dummy output stands in; without an
// audio engine the layer starts with no output and is never ready.
int32_t EmSoundInitialize(const EmSoundConfig& config);
void EmSoundFinalize();
void EmSoundExecute();
bool EmSoundIsReady();

// Hook 1 gives a destination for a mixed block, hook 2 commits it; both run on the output
// thread (either may be null).
using EmSoundFillHook = void* (*)(uint32_t* bytes);
using EmSoundCommitHook = void (*)(void* buffer, uint32_t bytes);
void EmSoundSetCaptureHooks(EmSoundFillHook fill, EmSoundCommitHook commit);
// 1 sends silence to the device while the capture hooks keep getting the mix.
void EmSoundSetOutputPause(int32_t pause);
void EmSoundSetDownmixMode(int32_t mode);

// `why`, when given, is told why bytes that are no cue sheet were refused.
int32_t EmSoundLoadCueSheet(int32_t slot, const void* data, uint32_t size,
                            std::string* why = nullptr);
void EmSoundReleaseCueSheet(int32_t slot);
int32_t EmSoundGetCueCount(int32_t slot);
const char* EmSoundGetCueUserData(int32_t slot, uint32_t cueId);
void EmSoundPlayCue(int32_t player, int32_t sheet, uint32_t cueId);
void EmSoundStopPlayer(int32_t player, int32_t mode);
bool EmSoundIsPlaying(int32_t player);
void EmSoundPausePlayer(int32_t player, int32_t pause);
void EmSoundSetPlayerVolume(int32_t player, float volume);
void EmSoundSetPlayerAisac(int32_t player, const char* control, float value);
void EmSoundUpdatePlayer(int32_t player);
void EmSoundResetPlayer(int32_t player);
void EmSoundRecreatePlayer(int32_t player);
void EmSoundStopAll();
void EmSoundBindCpk(int32_t binder, const char* path);
int32_t EmSoundGetBindStatus(int32_t binder);
void EmSoundUnbindCpk(int32_t binder);
int32_t EmSoundAttachWaveData(int32_t sheet, int32_t binder);

// What the layer holds, for inspection.
struct EmSoundOutputState {
    bool initialized = false;
    bool ready = false;
    EmSoundConfig config;
    int32_t downmixMode = 0;
    int32_t outputPaused = 0;
    uint64_t executeCount = 0;
    EmSoundFillHook fill = nullptr;
    EmSoundCommitHook commit = nullptr;
};
EmSoundOutputState EmSoundGetOutputState();

}  // namespace Prelk

namespace Prelk::AudioKit {
class Player;
class SoundOutput;
}  // namespace Prelk::AudioKit

namespace Prelk {
// The kit objects behind a slot, for tests and the layer's own inspection (null when absent).
const AudioKit::Player* EmSoundGetKitPlayer(int32_t slot);
AudioKit::SoundOutput* EmSoundGetKitOutput();
}  // namespace Prelk
