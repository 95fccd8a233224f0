// The audio kit stand-in: its heap service and heap, the file system with its ".cpk" binders,
// cue sheets, the audio object "DUMMY" with its players, the renderer and the outputs. A playing
// cue sounds: its wave (from its sheet or the sheet's bound archive) plays as a voice (voice.h)
// at the player's volume, pan and pitch, and once a frame `Execute` mixes every voice into one
// chunk of 48 kHz stereo that goes to the output's queue and, when one is open, to the mix
// recording. The same calls give the same mix, whatever the output does. Objects keep real
// state that tests inspect (`GetPlayerInfo`, `GetSheetCount`) and script (`KitTest`); every
// call that changes state is recorded in a log that `DecodeKitLog` turns into text. All of it
// runs on the main thread, except the output's own thread (audio_output.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shim/audio/audio_output.h"
#include "shim/audio/cue_sheet_format.h"
#include "shim/audio/voice.h"

namespace Prelk::AudioKit {

// ---- Heap service and heap ----

bool InitializeHeapService();
void FinalizeHeapService();
// The bytes the stream buffers of `streams` streams need.
uint32_t GetStreamBufferBytes(int32_t streams, int32_t rate, int32_t channels, float seconds);

// A heap laid over a caller's work area: blocks are counted against its size.
class KitHeap {
public:
    static KitHeap* Create(void* work, uint32_t bytes);
    static void Destroy(KitHeap* heap);
    // Null when the block does not fit what is left.
    void* Allocate(const char* name, uint32_t bytes, uint32_t alignment);
    void Free(void* block);
    uint32_t GetUsed() const { return used_; }
    uint32_t GetSize() const { return size_; }
    // The names of the live blocks, for inspection.
    std::vector<std::string> GetBlockNames() const;

private:
    struct Block {
        std::string name;
        uint32_t bytes;
        std::unique_ptr<uint8_t[]> memory;
    };
    uint32_t size_ = 0;
    uint32_t used_ = 0;
    std::map<void*, Block> blocks_;
};

using ErrorCallback = void (*)(const char* message);
using VoiceLimitCallback = void (*)();
void SetErrorCallback(ErrorCallback callback);
void SetVoiceLimitCallback(VoiceLimitCallback callback);

// ---- File system and binders ----

// How binders read the ".cpk" files they bind: the layer above installs its file requests.
class IFileRequest {
public:
    // 0 still coming, 1 done (*data and *size set), -1 failed.
    virtual int32_t Poll(const void** data, uint32_t* size) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IFileRequest() = default;
};
using FileOpener = IFileRequest* (*)(const char* path);
void SetFileOpener(FileOpener opener);

uint32_t FsGetWorkSize();
bool FsInitialize(void* work, uint32_t bytes);
void FsFinalize();
bool FsIsInitialized();
// Binder work blocks come from this heap under this name.
void SetBinderAllocator(KitHeap* heap, const char* name);

// Binder statuses.
inline constexpr int32_t kBinderNone = 0;
inline constexpr int32_t kBinderBinding = 1;
inline constexpr int32_t kBinderComplete = 2;
inline constexpr int32_t kBinderError = 3;

class Binder;
Binder* BinderCreate();
// The work block a bind of this path needs.
uint32_t BinderGetWorkSizeBindCpk(Binder* binder, const char* path);
// Starts binding; false when it cannot start. *bindId receives the bind id.
bool BinderBindCpk(Binder* binder, const char* path, void* work, uint32_t bytes,
                   uint32_t* bindId);
// Each status read lets the bind progress (the file system works on its own, not per frame);
// a scripted bind reports "binding" for its first `pollsBinding` reads.
int32_t BinderGetStatus(Binder* binder);
// False when the kit refuses (scripted); the binder then stays.
bool BinderDestroy(Binder* binder);

// ---- Audio objects, cue sheets and players ----

// The kit attaches at most this many cue sheets to its audio object.
inline constexpr int32_t kMaxAttachedSheets = 16;

class AudioObject;
AudioObject* AudioObjectCreate(const char* name);
void AudioObjectDestroy(AudioObject* object);
void AudioObjectStopAll(AudioObject* object, int32_t mode);

class CueSheet;
CueSheet* CueSheetCreate();
bool CueSheetLoad(CueSheet* sheet, const void* data, uint32_t size);
// Why the sheet's last load failed ("" after a good one).
const char* CueSheetGetLoadError(const CueSheet* sheet);
bool CueSheetAttach(CueSheet* sheet, AudioObject* object);
int32_t CueSheetGetCueCount(const CueSheet* sheet);
// The cue's user-data text, null without that cue.
const char* CueSheetGetUserData(const CueSheet* sheet, uint32_t cueId);
bool CueSheetAttachWaveData(CueSheet* sheet, const Binder* binder, uint32_t bindId);
void CueSheetDetach(CueSheet* sheet);
void CueSheetDestroy(CueSheet* sheet);

// Player statuses: 1 and 2 are playing.
inline constexpr int32_t kPlayerStop = 0;
inline constexpr int32_t kPlayerPrep = 1;
inline constexpr int32_t kPlayerPlaying = 2;
inline constexpr int32_t kPlayerPlayEnd = 3;
inline constexpr int32_t kPlayerError = 4;

class Player;
Player* PlayerCreate(AudioObject* object);
void PlayerDestroy(Player* player);
void PlayerSetCue(Player* player, const CueSheet* sheet, uint32_t cueId);
void PlayerStart(Player* player);
// Mode 0 lets the sound die away over kStopReleaseFrames; mode 1 stops it at once (with a fade
// of kStopCutFrames, short enough not to be heard, so that the cut does not click).
void PlayerStop(Player* player, int32_t mode);
inline constexpr uint32_t kStopReleaseFrames = 2400;
inline constexpr uint32_t kStopCutFrames = 64;
int32_t PlayerGetStatus(const Player* player);
void PlayerSetPause(Player* player, bool pause);
// Volume is a factor (0..4 as heard), pitch a shift in cents (-2400..2400 as heard); a value
// that is not a number is heard as silence or as no shift, never passed into the mix.
void PlayerSetVolume(Player* player, float volume);
void PlayerSetPitch(Player* player, float cents);
// AISAC controls act as the cue's sheet maps them (cue_sheet_format.h); "Pan" (any case) pans
// a cue that does not map it (0 left, 0.5 centre, 1 right). Values are clamped to 0..1.
void PlayerSetAisac(Player* player, const char* control, float value);
// Applies the changed parameters to the playing cue.
void PlayerUpdate(Player* player);
void PlayerResetParameters(Player* player);

struct PlayerInfo {
    int32_t status = kPlayerStop;
    bool paused = false;
    int32_t sheetSerial = -1;
    uint32_t cueId = 0;
    float volume = 1.0f;         // as set
    float playingVolume = 1.0f;  // what the playing cue uses (at start and after Update)
    float pitch = 0.0f;
    float playingPitch = 0.0f;
    std::map<std::string, float> aisac;
    std::map<std::string, float> playingAisac;
    // Cues with a wave: the wave frame playing; cues without: output frames played (within the
    // loop).
    uint64_t positionSamples = 0;
    bool silent = false;  // the cue has no wave that plays: it runs as a silent timer
};
PlayerInfo GetPlayerInfo(const Player* player);

// ---- Sound streams ----

// Sound that another stand-in decodes (a movie's sound track) and hands the kit as it plays:
// each stream is a voice of its own in the mix, after the cues, in creation order. The frames
// pushed are 48 kHz stereo in -1..1; Execute takes one chunk's worth of what is queued (less when
// less is queued, and then what is missing is silence, not a later start). At most
// kMaxStreamQueueFrames wait: beyond them pushed frames are dropped.
inline constexpr uint32_t kMaxStreamQueueFrames = 2 * kOutputRate;
class SoundStream;
SoundStream* SoundStreamCreate();
void SoundStreamDestroy(SoundStream* stream);
void SoundStreamPush(SoundStream* stream, const float* frames, uint32_t count);
// Drops what is queued (a stop or a seek).
void SoundStreamClear(SoundStream* stream);
// A factor 0..1 (anything else is brought into that range, a value that is not a number is
// silence); the gain reaches it over the next chunk.
void SoundStreamSetVolume(SoundStream* stream, float volume);
uint32_t SoundStreamGetQueued(const SoundStream* stream);
int32_t GetLiveSoundStreamCount();

// ---- Renderer and outputs ----

SoundRenderer* RendererCreate(int32_t rate, int32_t channels, int32_t mixing);
void RendererDestroy(SoundRenderer* renderer);
// False when no audio engine can be created.
bool CreateAudioEngine();
void DestroyAudioEngine();
// The device output (null when no device opens), or the dummy.
SoundOutput* OutputCreateDevice(int32_t rate, int32_t channels);
SoundOutput* OutputCreateDummy(int32_t rate, int32_t channels);
void OutputDestroy(SoundOutput* output);

// The program lets the kit look for a real device (SDL's default audio device) when it asks
// for one; tests and headless runs never do. Without a device, the first try says so once on
// standard error.
void UseSystemAudioDevice(bool use);

// ---- Per-frame work ----

// One frame: every playing cue is mixed for the frame time (KitTest().frameSamples frames) and
// advances by it, ended cues stop; the chunk goes to the renderer's queue and the recording.
void Execute();

// ---- The mix recording ----

// Every chunk Execute mixes from now on goes to a WAV file at `path` as well; false (and *error
// says why) when the file cannot be written.
bool StartMixRecording(const std::string& path, std::string* error);
// Completes the file (also done when the program ends).
void EndMixRecording();
// Frames mixed by Execute since the program started: where the next chunk begins in a
// recording started at the first frame.
uint64_t GetMixedFrames();

// ---- Test control and inspection ----

struct ScriptedBind {
    int32_t pollsBinding = 0;  // status reads that report "binding" before the end
    int32_t endStatus = kBinderComplete;
};

struct KitTestControl {
    bool engineAvailable = true;  // an audio engine can be created
    bool deviceOpens = false;     // the engine finds an output device
    bool heapServiceFails = false;
    bool fsInitializeFails = false;
    bool binderDestroyRefused = false;
    uint32_t frameSamples = kOutputRate / 60;  // the time one Execute advances
    std::map<std::string, ScriptedBind> binds;  // by path: overrides reading the file
    bool logCalls = false;  // the log is kept only when a test switches it on
    bool keepMix = false;   // every mixed chunk is appended to `mix`
    std::vector<int16_t> mix;
    std::vector<std::string> reports;  // the wave problems named, in order
};
KitTestControl& KitTest();
// Back to the defaults; every live object must have been destroyed first.
void ResetKitTest();

int32_t GetAttachedSheetCount();
int32_t GetLiveBinderCount();
int32_t GetSheetSerial(const CueSheet* sheet);

std::vector<std::string> DecodeKitLog();
void ClearKitLog();

}  // namespace Prelk::AudioKit
