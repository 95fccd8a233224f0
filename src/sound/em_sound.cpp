// The audio layer over the audio kit: start-up and shut-down order, and the slot functions.
#include "sound/em_sound.h"

#include <array>
#include <new>

#include "engine/em_file.h"
#include "shim/audio/audio_kit.h"
#include "sound/sheet_file.h"

namespace Prelk {

namespace {

namespace Kit = AudioKit;

// Keeps the whole audio layer in one heap-allocated state, reached through a global pointer that
// is null while the layer is not started. EmSoundInitialize creates the state and runs StartUp,
// which records each resource as soon as it exists; on an error code TearDown releases whatever
// was recorded, and EmSoundFinalize uses the same path. The slot functions turn a number into a
// kit object through PlayerAt and SheetAt, or check the binder range themselves, and pass the work
// on. Most of them also ask Ready, which needs an output and not just a started layer.
constexpr int32_t kStreamCount = 4;
constexpr int32_t kRendererRate = 48000;
constexpr int32_t kRendererChannels = 2;
constexpr int32_t kOutputDeviceChannels = 6;
constexpr uint32_t kBlockAlignment = 8;
constexpr const char* kFsWorkName = "fs_work";
constexpr const char* kBinderAllocName = "alloc_work";
constexpr const char* kBinderWorkName = "bndr_work";
constexpr const char* kStreamBufferName = "stream_buffers";

// Owns everything start-up makes. A null pointer or a false flag means that step was not reached
// or gave nothing, and TearDown relies on this to undo a partial start.
struct EmSoundState {
    Kit::SoundOutput* output = nullptr;  // null without an audio engine: never ready
    Kit::SoundRenderer* renderer = nullptr;
    // Backing memory of the heap below, so it has to outlive the heap and every block taken from
    // it.
    uint8_t* workArea = nullptr;
    Kit::KitHeap* heap = nullptr;
    void* fsWork = nullptr;
    void* streamBuffers = nullptr;
    Kit::AudioObject* object = nullptr;
    std::array<Kit::CueSheet*, kEmSoundCueSheetSlots> sheets{};
    std::array<Kit::Player*, kEmSoundPlayerSlots> players{};
    // Heap block given to the bind in the same slot. It stays null when a bind could not start,
    // even though the binder itself is kept.
    std::array<void*, kEmSoundBinderSlots> binderWork{};
    std::array<Kit::Binder*, kEmSoundBinderSlots> binders{};
    std::array<uint32_t, kEmSoundBinderSlots> bindIds{};
    // These three services hand back no object to test for null, so flags remember which ones need
    // shutting down.
    bool engine = false;
    bool fs = false;
    bool heapService = false;

    EmSoundConfig config;
    int32_t downmixMode = 0;
    int32_t outputPaused = 0;
    uint64_t executeCount = 0;
    EmSoundFillHook fill = nullptr;
    EmSoundCommitHook commit = nullptr;
};

EmSoundState* state = nullptr;

// False for a started layer without an output, which is a successful start when no audio engine is
// available.
bool Ready() {
    return state != nullptr && state->output != nullptr;
}

// Answers null for a slot out of range and for a layer not started, so callers need no range check
// of their own.
Kit::Player* PlayerAt(int32_t slot) {
    if (state == nullptr || slot < 0 || slot >= kEmSoundPlayerSlots) return nullptr;
    return state->players[slot];
}

Kit::CueSheet* SheetAt(int32_t slot) {
    if (state == nullptr || slot < 0 || slot >= kEmSoundCueSheetSlots) return nullptr;
    return state->sheets[slot];
}

// Binders read their ".cpk" through the same requests as the cue sheets.
class BinderFile final : public Kit::IFileRequest {
public:
    explicit BinderFile(Eva::IEmFile* file) : file_(file) {}
    // The outputs are written just for a positive answer; a zero or negative one leaves them
    // untouched. A negative file size is reported as 0, since the cast would otherwise turn -1
    // into 4294967295.
    int32_t Poll(const void** data, uint32_t* size) override {
        int32_t error = 0;
        const int32_t answer = Game::Sound::PollSheetFile(file_, &error);
        if (answer > 0) {
            *data = file_->GetData();
            *size = static_cast<uint32_t>(file_->GetSize() < 0 ? 0 : file_->GetSize());
        }
        return answer;
    }
    // Ends the object's own life along with its file, so it must come from new and must not be
    // touched after this call.
    void Release() override {
        file_->Release();
        delete this;
    }

private:
    Eva::IEmFile* file_;
};

Kit::IFileRequest* OpenBinderFile(const char* path) {
    Eva::IEmFile* file = Game::Sound::OpenSheetFile(path, Game::Sound::kCueSheetFileFlags);
    return file != nullptr ? new BinderFile(file) : nullptr;
}

void IgnoreKitError(const char*) {}
void IgnoreVoiceLimit() {}

// Frees whatever start-up made, in the kit's shut-down order.
void TearDown() {
    EmSoundState* s = state;
    // Silences everything before the sheets and players that sounds draw on are destroyed.
    if (s->object != nullptr) Kit::AudioObjectStopAll(s->object, 1);
    for (Kit::CueSheet*& sheet : s->sheets) {
        Kit::CueSheetDestroy(sheet);
        sheet = nullptr;
    }
    for (Kit::Player*& player : s->players) {
        Kit::PlayerDestroy(player);
        player = nullptr;
    }
    Kit::AudioObjectDestroy(s->object);
    // The output pulls from the renderer it was connected to, so it is stopped and disconnected
    // before the renderer goes away.
    if (s->output != nullptr) {
        s->output->Stop();
        s->output->Disconnect();
        Kit::OutputDestroy(s->output);
    }
    Kit::RendererDestroy(s->renderer);
    // Each binder is destroyed before its work block is freed, because the bind was given that
    // block to work in.
    for (int32_t slot = 0; slot < kEmSoundBinderSlots; ++slot) {
        if (s->binders[slot] != nullptr) Kit::BinderDestroy(s->binders[slot]);
        if (s->binderWork[slot] != nullptr && s->heap != nullptr) s->heap->Free(s->binderWork[slot]);
    }
    if (s->streamBuffers != nullptr) s->heap->Free(s->streamBuffers);
    // The file system runs inside fsWork, so it is finalized before that block returns to the
    // heap.
    if (s->fs) Kit::FsFinalize();
    Kit::SetFileOpener(nullptr);
    // The kit was handed the heap as binder allocator; this drops that pointer before the heap is
    // destroyed.
    Kit::SetBinderAllocator(nullptr, nullptr);
    if (s->fsWork != nullptr) s->heap->Free(s->fsWork);
    Kit::KitHeap::Destroy(s->heap);
    if (s->heapService) Kit::FinalizeHeapService();
    if (s->engine) Kit::DestroyAudioEngine();
    // Comes after KitHeap::Destroy, as the heap lives inside this array.
    delete[] s->workArea;
    delete s;
    state = nullptr;
}

// Stops at the first failing step and leaves the earlier ones recorded in the state. It cleans up
// nothing itself, so the caller must run TearDown on a non-zero result.
int32_t StartUp(const EmSoundConfig& config) {
    EmSoundState* s = state;
    if (!Kit::InitializeHeapService()) return -1;
    s->heapService = true;
    const uint32_t streamBytes = Kit::GetStreamBufferBytes(kStreamCount, config.rate,
                                                           config.channels, config.streamSeconds);
    // Equality is refused too, since the heap must also hold the file system's work block and the
    // binders' blocks. The check runs before the work area is allocated.
    if (streamBytes >= config.workBytes) return -2;
    s->workArea = new (std::nothrow) uint8_t[config.workBytes];
    if (s->workArea == nullptr) return -5;
    s->heap = Kit::KitHeap::Create(s->workArea, config.workBytes);
    if (s->heap == nullptr) return -5;
    Kit::SetErrorCallback(&IgnoreKitError);
    Kit::SetVoiceLimitCallback(&IgnoreVoiceLimit);
    const uint32_t fsBytes = Kit::FsGetWorkSize();
    s->fsWork = s->heap->Allocate(kFsWorkName, fsBytes, kBlockAlignment);
    // fs is set just after this succeeds, so a failure here frees the block without finalizing a
    // file system that never started.
    if (s->fsWork == nullptr || !Kit::FsInitialize(s->fsWork, fsBytes)) return -1;
    s->fs = true;
    Kit::SetBinderAllocator(s->heap, kBinderAllocName);
    Kit::SetFileOpener(&OpenBinderFile);
    // A size of 0 is accepted and simply reserves no block.
    if (streamBytes > 0) {
        s->streamBuffers = s->heap->Allocate(kStreamBufferName, streamBytes, kBlockAlignment);
        if (s->streamBuffers == nullptr) return -5;
    }
    s->renderer = Kit::RendererCreate(kRendererRate, kRendererChannels, config.mixing);
    if (s->renderer == nullptr) return -1;
    // A missing engine is not an error: start-up goes on, still returns 0, and the layer stays not
    // ready.
    if (Kit::CreateAudioEngine()) {
        s->engine = true;
        s->output = Kit::OutputCreateDevice(kRendererRate, kOutputDeviceChannels);
        if (s->output == nullptr)
            s->output = Kit::OutputCreateDummy(kRendererRate, kOutputDeviceChannels);
        if (s->output != nullptr) {
            // Connected before it starts, so the output has its source from the first block on.
            s->output->Connect(s->renderer);
            s->output->Start();
        }
    }
    // Made with or without an output, so player slots are filled even in a layer that is not
    // ready.
    s->object = Kit::AudioObjectCreate("DUMMY");
    for (Kit::Player*& player : s->players) player = Kit::PlayerCreate(s->object);
    return 0;
}

}  // namespace

int32_t EmSoundInitialize(const EmSoundConfig& config) {
    // A running layer is shut down before the new config is looked at, so a call with workBytes 0
    // returns -2 and also leaves the old layer stopped.
    if (state != nullptr) EmSoundFinalize();
    if (config.workBytes == 0) return -2;
    state = new (std::nothrow) EmSoundState();
    if (state == nullptr) return -5;
    state->config = config;
    const int32_t result = StartUp(config);
    if (result != 0) TearDown();
    return result;
}

void EmSoundFinalize() {
    if (state == nullptr) return;
    TearDown();
}

void EmSoundExecute() {
    if (state == nullptr) return;
    // Counts calls even when there is no output, as does the kit's own work below.
    ++state->executeCount;
    Kit::Execute();
}

bool EmSoundIsReady() {
    return Ready();
}

void EmSoundSetCaptureHooks(EmSoundFillHook fill, EmSoundCommitHook commit) {
    if (!Ready()) return;
    // Both hooks are replaced together, so passing null for one removes it. While not ready
    // nothing is remembered, and the hooks must be set again after a later start.
    state->fill = fill;
    state->commit = commit;
    state->output->SetCaptureHooks(fill, commit);
}

void EmSoundSetOutputPause(int32_t pause) {
    if (!Ready()) return;
    state->outputPaused = pause;
    // Just the value 1 pauses. A 2 is stored and reported as 2, but the output keeps running.
    state->output->SetPause(pause == 1);
}

void EmSoundSetDownmixMode(int32_t mode) {
    // Needs the renderer and not the output, so the mode can be set in a layer without an engine.
    if (state == nullptr || state->renderer == nullptr) return;
    state->downmixMode = mode;
    state->renderer->SetDownmixMode(mode);
}

int32_t EmSoundLoadCueSheet(int32_t slot, const void* data, uint32_t size, std::string* why) {
    // Arguments are judged before readiness: slot 32 gives -2 even when the layer is not started,
    // while valid arguments then give 0 with nothing loaded.
    if (slot < 0 || slot >= kEmSoundCueSheetSlots || data == nullptr || size == 0) return -2;
    if (!Ready()) return 0;
    // A taken slot is not replaced; EmSoundReleaseCueSheet has to empty it first.
    if (state->sheets[slot] != nullptr) return -2;
    Kit::CueSheet* sheet = Kit::CueSheetCreate();
    if (sheet == nullptr) return -1;
    if (!Kit::CueSheetLoad(sheet, data, size)) {
        // The text is copied out before the sheet that holds the error is destroyed.
        if (why != nullptr) *why = Kit::CueSheetGetLoadError(sheet);
        Kit::CueSheetDestroy(sheet);
        return -1;
    }
    if (!Kit::CueSheetAttach(sheet, state->object)) {
        Kit::CueSheetDestroy(sheet);
        return -1;
    }
    // The slot is filled last, so a failed load or attach leaves it empty for another try.
    state->sheets[slot] = sheet;
    return 0;
}

void EmSoundReleaseCueSheet(int32_t slot) {
    if (!Ready()) return;
    Kit::CueSheet* sheet = SheetAt(slot);
    if (sheet == nullptr) return;
    // Undoes the load in reverse: off the audio object first, then destroyed.
    Kit::CueSheetDetach(sheet);
    Kit::CueSheetDestroy(sheet);
    state->sheets[slot] = nullptr;
}

int32_t EmSoundGetCueCount(int32_t slot) {
    return Kit::CueSheetGetCueCount(SheetAt(slot));
}

const char* EmSoundGetCueUserData(int32_t slot, uint32_t cueId) {
    return Kit::CueSheetGetUserData(SheetAt(slot), cueId);
}

void EmSoundPlayCue(int32_t player, int32_t sheet, uint32_t cueId) {
    if (!Ready()) return;
    Kit::Player* kitPlayer = PlayerAt(player);
    Kit::CueSheet* kitSheet = SheetAt(sheet);
    if (kitPlayer == nullptr || kitSheet == nullptr) return;
    Kit::PlayerSetCue(kitPlayer, kitSheet, cueId);
    Kit::PlayerStart(kitPlayer);
}

void EmSoundStopPlayer(int32_t player, int32_t mode) {
    Kit::PlayerStop(PlayerAt(player), mode);
}

bool EmSoundIsPlaying(int32_t player) {
    const int32_t status = Kit::PlayerGetStatus(PlayerAt(player));
    // A cue still being prepared counts as playing, so the answer is already true right after a
    // start.
    return status == Kit::kPlayerPrep || status == Kit::kPlayerPlaying;
}

void EmSoundPausePlayer(int32_t player, int32_t pause) {
    // Any non-zero value pauses here, unlike the output pause, which wants exactly 1.
    Kit::PlayerSetPause(PlayerAt(player), pause != 0);
}

void EmSoundSetPlayerVolume(int32_t player, float volume) {
    Kit::PlayerSetVolume(PlayerAt(player), volume);
}

void EmSoundSetPlayerAisac(int32_t player, const char* control, float value) {
    if (!Ready()) return;
    Kit::PlayerSetAisac(PlayerAt(player), control, value);
}

void EmSoundUpdatePlayer(int32_t player) {
    if (!Ready()) return;
    Kit::PlayerUpdate(PlayerAt(player));
}

void EmSoundResetPlayer(int32_t player) {
    if (!Ready()) return;
    Kit::PlayerResetParameters(PlayerAt(player));
}

// Swaps in a fresh player on the same audio object. A pointer taken earlier from
// EmSoundGetKitPlayer for this slot is stale afterwards.
void EmSoundRecreatePlayer(int32_t player) {
    if (PlayerAt(player) == nullptr) return;
    Kit::PlayerDestroy(state->players[player]);
    state->players[player] = Kit::PlayerCreate(state->object);
}

void EmSoundStopAll() {
    if (state == nullptr) return;
    Kit::AudioObjectStopAll(state->object, 1);
    // Runs one round of kit work at once, which also adds one to executeCount.
    EmSoundExecute();
}

// Returns no result; the outcome is read later through EmSoundGetBindStatus.
void EmSoundBindCpk(int32_t binder, const char* path) {
    if (!Ready() || path == nullptr || binder < 0 || binder >= kEmSoundBinderSlots) return;
    if (state->binders[binder] != nullptr) return;  // the slot holds a bind already
    Kit::Binder* kitBinder = Kit::BinderCreate();
    if (kitBinder == nullptr) return;
    const uint32_t bytes = Kit::BinderGetWorkSizeBindCpk(kitBinder, path);
    void* work = state->heap->Allocate(kBinderWorkName, bytes, kBlockAlignment);
    uint32_t bindId = 0;
    if (work == nullptr || !Kit::BinderBindCpk(kitBinder, path, work, bytes, &bindId)) {
        if (work != nullptr) state->heap->Free(work);
        // A bind that cannot start leaves the binder reporting its error.
        state->binders[binder] = kitBinder;
        return;
    }
    state->binders[binder] = kitBinder;
    state->binderWork[binder] = work;
    state->bindIds[binder] = bindId;
}

int32_t EmSoundGetBindStatus(int32_t binder) {
    if (binder < 0 || binder >= kEmSoundBinderSlots) return kEmSoundBindOther;
    // Without an output no bind is ever started, so complete is the answer that lets a caller
    // polling for the end go on.
    if (!Ready()) return kEmSoundBindComplete;
    switch (Kit::BinderGetStatus(state->binders[binder])) {
        case Kit::kBinderBinding:
            return kEmSoundBindBinding;
        case Kit::kBinderComplete:
            return kEmSoundBindComplete;
        case Kit::kBinderError:
            return kEmSoundBindError;
        default:
            return kEmSoundBindOther;
    }
}

void EmSoundUnbindCpk(int32_t binder) {
    if (state == nullptr || binder < 0 || binder >= kEmSoundBinderSlots) return;
    if (state->binders[binder] == nullptr) return;
    // The work block may still be in use after a refusal, so nothing is freed and the call can be
    // repeated later.
    if (!Kit::BinderDestroy(state->binders[binder])) return;  // refused: everything is kept
    state->binders[binder] = nullptr;
    if (state->binderWork[binder] != nullptr) state->heap->Free(state->binderWork[binder]);
    state->binderWork[binder] = nullptr;
    state->bindIds[binder] = 0;
}

// 0 covers both success and a layer that is not ready, -2 an empty sheet slot or a bad binder
// number, and -1 a refusal by the kit, such as a binder slot with no bind.
int32_t EmSoundAttachWaveData(int32_t sheet, int32_t binder) {
    if (!Ready()) return 0;
    Kit::CueSheet* kitSheet = SheetAt(sheet);
    if (kitSheet == nullptr || binder < 0 || binder >= kEmSoundBinderSlots) return -2;
    return Kit::CueSheetAttachWaveData(kitSheet, state->binders[binder], state->bindIds[binder])
               ? 0
               : -1;
}

// Returns a copy, so later changes do not show in it. Before start-up it holds the defaults, with
// initialized false.
EmSoundOutputState EmSoundGetOutputState() {
    EmSoundOutputState out;
    if (state == nullptr) return out;
    out.initialized = true;
    out.ready = Ready();
    out.config = state->config;
    out.downmixMode = state->downmixMode;
    out.outputPaused = state->outputPaused;
    out.executeCount = state->executeCount;
    out.fill = state->fill;
    out.commit = state->commit;
    return out;
}

const AudioKit::Player* EmSoundGetKitPlayer(int32_t slot) {
    return PlayerAt(slot);
}

AudioKit::SoundOutput* EmSoundGetKitOutput() {
    return state != nullptr ? state->output : nullptr;
}

}  // namespace Prelk
