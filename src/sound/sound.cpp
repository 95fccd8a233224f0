// Sound output state and the game sound manager's volume and pause.
#include "sound/sound.h"

namespace Prelk {

namespace {

constexpr uint32_t kMinimumWorkBytes = 0x10000;

EmSoundOutputState output;

struct SoundManager {
    bool created = false;
    float master = 2.0f;
    int32_t systemFlag = 0;
};
SoundManager manager;

}  // namespace

// Work memory under 65536 bytes is refused with -2 and the state stays as it was. On success only
// the flag and the config change, so a pause, downmix mode or hooks set earlier stay in force.
int32_t EmSoundInitialize(const EmSoundConfig& config) {
    if (config.workBytes < kMinimumWorkBytes) return -2;
    output.initialized = true;
    output.config = config;
    return 0;
}

// Every field goes back to its default, the hooks, pause and downmix mode included.
void EmSoundFinalize() {
    output = EmSoundOutputState{};
}

void EmSoundExecute() {
    if (output.initialized) ++output.executeCount;
}

void EmSoundSetDownmixMode(int32_t mode) {
    output.downmixMode = mode;
}

void EmSoundSetOutputPause(int32_t pause) {
    output.outputPaused = pause;
}

void EmSoundSetCaptureHooks(EmSoundFillHook fill, EmSoundCommitHook commit) {
    output.fill = fill;
    output.commit = commit;
}

const EmSoundOutputState& EmSoundGetOutputState() {
    return output;
}

namespace Game::Sound {

void Initialize() {
    // A repeated call must not reset a master volume set since the first one.
    if (manager.created) return;
    manager.created = true;
    manager.master = 2.0f;
}

void Finalize() {
    manager = SoundManager{};
}

void SetPause(int32_t pause) {
    EmSoundSetOutputPause(pause);
}

// Only the lower end is limited: -0.5 becomes 0, 3.0 stays 3.0. A value set before Initialize is
// overwritten there with 2.0.
void SetMasterVolume(float volume) {
    manager.master = volume < 0.0f ? 0.0f : volume;
}

float GetMasterVolume() {
    return manager.master;
}

bool IsCreated() {
    return manager.created;
}

void SetSystemFlag(int32_t flag) {
    // The output settings have nothing to re-apply yet; the flag waits for them.
    if (manager.created) manager.systemFlag = flag;
}

int32_t GetSystemFlag() {
    return manager.systemFlag;
}

}  // namespace Game::Sound

}  // namespace Prelk
