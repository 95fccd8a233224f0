// The audio kit stand-in's objects and their per-frame work.
#include "shim/audio/audio_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace Prelk::AudioKit {

namespace {

// One log record per call that changes state; decoded only when a test asks.
struct LogRecord {
    std::string call;
    int64_t a = 0;
    int64_t b = 0;
    double value = 0.0;
    std::string text;
    bool hasValue = false;
};

struct Kit {
    KitTestControl control;
    bool heapService = false;
    bool fs = false;
    bool engine = false;
    KitHeap* binderHeap = nullptr;
    std::string binderName;
    FileOpener opener = nullptr;
    ErrorCallback errorCallback = nullptr;
    VoiceLimitCallback voiceLimitCallback = nullptr;
    std::set<AudioObject*> objects;
    std::set<Binder*> binders;
    uint32_t nextBindId = 1;
    int32_t nextSheetSerial = 0;
    int32_t nextPlayerSerial = 0;
    std::vector<LogRecord> log;
};

Kit& State() {
    static Kit kit;
    return kit;
}

void Log(const char* call, int64_t a = 0, int64_t b = 0) {
    if (!State().control.logCalls) return;
    State().log.push_back(LogRecord{call, a, b, 0.0, {}, false});
}

void LogValue(const char* call, int64_t a, double value, std::string text = {}) {
    if (!State().control.logCalls) return;
    State().log.push_back(LogRecord{call, a, 0, value, std::move(text), true});
}

void LogText(const char* call, std::string text, int64_t a = 0) {
    if (!State().control.logCalls) return;
    State().log.push_back(LogRecord{call, a, 0, 0.0, std::move(text), false});
}

}  // namespace

// ---- Object definitions ----

class Binder {
public:
    std::string path;
    uint32_t bindId = 0;
    int32_t status = kBinderNone;
    IFileRequest* request = nullptr;
    ScriptedBind script;
    bool scripted = false;
    std::vector<WaveEntry> waves;
};

class CueSheet {
public:
    int32_t serial = 0;
    bool loaded = false;
    std::vector<Cue> cues;
    AudioObject* attached = nullptr;
    const Binder* waveData = nullptr;
    uint32_t waveBindId = 0;

    const Cue* Find(uint32_t id) const {
        for (const Cue& cue : cues)
            if (cue.id == id) return &cue;
        return nullptr;
    }
};

class Player {
public:
    int32_t serial = 0;
    AudioObject* object = nullptr;
    const CueSheet* sheet = nullptr;
    uint32_t cueId = 0;
    const CueSheet* playingSheet = nullptr;
    Cue playing;
    PlayerInfo info;
};

class AudioObject {
public:
    std::string name;
    std::set<Player*> players;
    std::set<CueSheet*> sheets;
};

// ---- Heap service and heap ----

bool InitializeHeapService() {
    if (State().control.heapServiceFails) return false;
    State().heapService = true;
    Log("HeapServiceInitialize");
    return true;
}

void FinalizeHeapService() {
    State().heapService = false;
    Log("HeapServiceFinalize");
}

uint32_t GetStreamBufferBytes(int32_t streams, int32_t rate, int32_t channels, float seconds) {
    if (streams <= 0 || rate <= 0 || channels <= 0 || !(seconds > 0.0f)) return 0;
    // A quarter of the buffered time per stream is held decoded, the rest as compressed data at
    // a tenth of the size; the result stays well inside the usual work area.
    const double perStream = rate * channels * 2.0 * seconds * (0.25 + 0.075);
    const double total = perStream * streams / 16.0;
    return total > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(total);
}

KitHeap* KitHeap::Create(void* work, uint32_t bytes) {
    if (work == nullptr || bytes == 0) return nullptr;
    auto* heap = new KitHeap();
    heap->size_ = bytes;
    Log("HeapCreate", bytes);
    return heap;
}

void KitHeap::Destroy(KitHeap* heap) {
    if (heap == nullptr) return;
    Log("HeapDestroy", heap->blocks_.size());
    delete heap;
}

void* KitHeap::Allocate(const char* name, uint32_t bytes, uint32_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    const uint32_t padded = (bytes + alignment - 1) / alignment * alignment;
    if (padded < bytes || padded > size_ - used_) return nullptr;
    Block block{name != nullptr ? name : "", padded, std::make_unique<uint8_t[]>(padded + 1)};
    void* address = block.memory.get();
    used_ += padded;
    blocks_.emplace(address, std::move(block));
    LogText("HeapAllocate", name != nullptr ? name : "", padded);
    return address;
}

void KitHeap::Free(void* block) {
    auto it = blocks_.find(block);
    if (it == blocks_.end()) return;
    used_ -= it->second.bytes;
    LogText("HeapFree", it->second.name, it->second.bytes);
    blocks_.erase(it);
}

std::vector<std::string> KitHeap::GetBlockNames() const {
    std::vector<std::string> names;
    for (const auto& [address, block] : blocks_) names.push_back(block.name);
    std::sort(names.begin(), names.end());
    return names;
}

void SetErrorCallback(ErrorCallback callback) {
    State().errorCallback = callback;
}

void SetVoiceLimitCallback(VoiceLimitCallback callback) {
    State().voiceLimitCallback = callback;
}

// ---- File system and binders ----

void SetFileOpener(FileOpener opener) {
    State().opener = opener;
}

uint32_t FsGetWorkSize() {
    return 0x8000;
}

bool FsInitialize(void* work, uint32_t bytes) {
    if (work == nullptr || bytes < FsGetWorkSize() || State().control.fsInitializeFails)
        return false;
    State().fs = true;
    Log("FsInitialize");
    return true;
}

void FsFinalize() {
    State().fs = false;
    Log("FsFinalize");
}

bool FsIsInitialized() {
    return State().fs;
}

void SetBinderAllocator(KitHeap* heap, const char* name) {
    State().binderHeap = heap;
    State().binderName = name != nullptr ? name : "";
}

Binder* BinderCreate() {
    if (!State().fs) return nullptr;
    auto* binder = new Binder();
    State().binders.insert(binder);
    Log("BinderCreate");
    return binder;
}

uint32_t BinderGetWorkSizeBindCpk(Binder* binder, const char* path) {
    if (binder == nullptr || path == nullptr) return 0;
    return 0x400;
}

bool BinderBindCpk(Binder* binder, const char* path, void* work, uint32_t bytes,
                   uint32_t* bindId) {
    if (binder == nullptr || path == nullptr || work == nullptr || bytes < 0x400) return false;
    binder->path = path;
    binder->bindId = State().nextBindId++;
    if (bindId != nullptr) *bindId = binder->bindId;
    auto scripted = State().control.binds.find(binder->path);
    if (scripted != State().control.binds.end()) {
        binder->scripted = true;
        binder->script = scripted->second;
    } else if (State().opener != nullptr) {
        binder->request = State().opener(path);
    }
    // A file that cannot even be requested ends the bind at the next execute.
    binder->status = kBinderBinding;
    LogText("BinderBindCpk", binder->path, binder->bindId);
    return true;
}


bool BinderDestroy(Binder* binder) {
    if (binder == nullptr) return false;
    if (State().control.binderDestroyRefused) return false;
    if (binder->request != nullptr) binder->request->Release();
    State().binders.erase(binder);
    Log("BinderDestroy", binder->bindId);
    delete binder;
    return true;
}

namespace {

void StepBinder(Binder* binder) {
    if (binder->status != kBinderBinding) return;
    if (binder->scripted) {
        if (binder->script.pollsBinding > 0) {
            --binder->script.pollsBinding;
            return;
        }
        binder->status = binder->script.endStatus;
        return;
    }
    if (binder->request == nullptr) {
        binder->status = kBinderError;
        return;
    }
    const void* data = nullptr;
    uint32_t size = 0;
    const int32_t answer = binder->request->Poll(&data, &size);
    if (answer == 0) return;
    std::string error;
    if (answer > 0 && ParseWaveArchive(data, size, &binder->waves, &error))
        binder->status = kBinderComplete;
    else
        binder->status = kBinderError;
    binder->request->Release();
    binder->request = nullptr;
}

}  // namespace

int32_t BinderGetStatus(Binder* binder) {
    if (binder == nullptr) return kBinderError;
    StepBinder(binder);
    return binder->status;
}

// ---- Audio objects, cue sheets and players ----

AudioObject* AudioObjectCreate(const char* name) {
    auto* object = new AudioObject();
    object->name = name != nullptr ? name : "";
    State().objects.insert(object);
    LogText("AudioObjectCreate", object->name);
    return object;
}

void AudioObjectDestroy(AudioObject* object) {
    if (object == nullptr) return;
    for (CueSheet* sheet : object->sheets) sheet->attached = nullptr;
    for (Player* player : object->players) player->object = nullptr;
    State().objects.erase(object);
    LogText("AudioObjectDestroy", object->name);
    delete object;
}

void AudioObjectStopAll(AudioObject* object, int32_t mode) {
    if (object == nullptr) return;
    Log("AudioObjectStopAll", mode);
    for (Player* player : object->players)
        if (player->info.status == kPlayerPrep || player->info.status == kPlayerPlaying)
            player->info.status = kPlayerStop;
}

CueSheet* CueSheetCreate() {
    auto* sheet = new CueSheet();
    sheet->serial = State().nextSheetSerial++;
    Log("CueSheetCreate", sheet->serial);
    return sheet;
}

bool CueSheetLoad(CueSheet* sheet, const void* data, uint32_t size) {
    if (sheet == nullptr) return false;
    std::string error;
    sheet->loaded = ParseCueSheet(data, size, &sheet->cues, &error);
    LogText("CueSheetLoad", sheet->loaded ? "ok" : error, sheet->serial);
    return sheet->loaded;
}

bool CueSheetAttach(CueSheet* sheet, AudioObject* object) {
    if (sheet == nullptr || object == nullptr || !sheet->loaded) return false;
    if (static_cast<int32_t>(object->sheets.size()) >= kMaxAttachedSheets) {
        Log("CueSheetAttachRefused", sheet->serial);
        return false;
    }
    object->sheets.insert(sheet);
    sheet->attached = object;
    Log("CueSheetAttach", sheet->serial);
    return true;
}

int32_t CueSheetGetCueCount(const CueSheet* sheet) {
    return sheet != nullptr && sheet->loaded ? static_cast<int32_t>(sheet->cues.size()) : 0;
}

const char* CueSheetGetUserData(const CueSheet* sheet, uint32_t cueId) {
    if (sheet == nullptr) return nullptr;
    const Cue* cue = sheet->Find(cueId);
    return cue != nullptr ? cue->userData.c_str() : nullptr;
}

bool CueSheetAttachWaveData(CueSheet* sheet, const Binder* binder, uint32_t bindId) {
    if (sheet == nullptr || binder == nullptr || binder->status != kBinderComplete ||
        binder->bindId != bindId)
        return false;
    sheet->waveData = binder;
    sheet->waveBindId = bindId;
    Log("CueSheetAttachWaveData", sheet->serial, bindId);
    return true;
}

void CueSheetDetach(CueSheet* sheet) {
    if (sheet == nullptr || sheet->attached == nullptr) return;
    // A player still on this sheet's cue stops: its cue is gone.
    for (Player* player : sheet->attached->players) {
        if (player->playingSheet == sheet) {
            player->info.status = kPlayerStop;
            player->playingSheet = nullptr;
        }
        if (player->sheet == sheet) player->sheet = nullptr;
    }
    sheet->attached->sheets.erase(sheet);
    sheet->attached = nullptr;
    Log("CueSheetDetach", sheet->serial);
}

void CueSheetDestroy(CueSheet* sheet) {
    if (sheet == nullptr) return;
    CueSheetDetach(sheet);
    Log("CueSheetDestroy", sheet->serial);
    delete sheet;
}

Player* PlayerCreate(AudioObject* object) {
    if (object == nullptr) return nullptr;
    auto* player = new Player();
    player->serial = State().nextPlayerSerial++;
    player->object = object;
    object->players.insert(player);
    Log("PlayerCreate", player->serial);
    return player;
}

void PlayerDestroy(Player* player) {
    if (player == nullptr) return;
    if (player->object != nullptr) player->object->players.erase(player);
    Log("PlayerDestroy", player->serial);
    delete player;
}

void PlayerSetCue(Player* player, const CueSheet* sheet, uint32_t cueId) {
    if (player == nullptr) return;
    player->sheet = sheet;
    player->cueId = cueId;
    Log("PlayerSetCue", sheet != nullptr ? sheet->serial : -1, cueId);
}

void PlayerStart(Player* player) {
    if (player == nullptr) return;
    const Cue* cue = player->sheet != nullptr ? player->sheet->Find(player->cueId) : nullptr;
    Log("PlayerStart", player->serial, player->cueId);
    if (cue == nullptr || player->sheet->attached == nullptr) {
        player->info.status = kPlayerError;
        return;
    }
    player->playing = *cue;
    player->playingSheet = player->sheet;
    player->info.status = kPlayerPlaying;
    player->info.sheetSerial = player->sheet->serial;
    player->info.cueId = player->cueId;
    player->info.positionSamples = 0;
    player->info.playingVolume = player->info.volume;
    player->info.playingAisac = player->info.aisac;
}

void PlayerStop(Player* player, int32_t mode) {
    if (player == nullptr) return;
    Log("PlayerStop", player->serial, mode);
    if (player->info.status != kPlayerError) player->info.status = kPlayerStop;
    player->playingSheet = nullptr;
}

int32_t PlayerGetStatus(const Player* player) {
    return player != nullptr ? player->info.status : kPlayerStop;
}

void PlayerSetPause(Player* player, bool pause) {
    if (player == nullptr) return;
    player->info.paused = pause;
    Log("PlayerSetPause", player->serial, pause ? 1 : 0);
}

void PlayerSetVolume(Player* player, float volume) {
    if (player == nullptr) return;
    player->info.volume = volume;
    LogValue("PlayerSetVolume", player->serial, volume);
}

void PlayerSetPitch(Player* player, float cents) {
    if (player == nullptr) return;
    player->info.pitch = cents;
    LogValue("PlayerSetPitch", player->serial, cents);
}

void PlayerSetAisac(Player* player, const char* control, float value) {
    if (player == nullptr || control == nullptr) return;
    player->info.aisac[control] = value;
    LogValue("PlayerSetAisac", player->serial, value, control);
}

void PlayerUpdate(Player* player) {
    if (player == nullptr) return;
    if (player->info.status != kPlayerPlaying && player->info.status != kPlayerPrep) return;
    player->info.playingVolume = player->info.volume;
    player->info.playingAisac = player->info.aisac;
    Log("PlayerUpdate", player->serial);
}

void PlayerResetParameters(Player* player) {
    if (player == nullptr) return;
    player->info.volume = 1.0f;
    player->info.pitch = 0.0f;
    player->info.aisac.clear();
    Log("PlayerResetParameters", player->serial);
}

PlayerInfo GetPlayerInfo(const Player* player) {
    return player != nullptr ? player->info : PlayerInfo{};
}

// ---- Renderer and outputs ----

SoundRenderer* RendererCreate(int32_t rate, int32_t channels, int32_t mixing) {
    if (rate <= 0 || channels <= 0) return nullptr;
    Log("RendererCreate", rate, channels);
    return new SoundRenderer(rate, channels, mixing);
}

void RendererDestroy(SoundRenderer* renderer) {
    if (renderer == nullptr) return;
    Log("RendererDestroy");
    delete renderer;
}

bool CreateAudioEngine() {
    State().engine = State().control.engineAvailable;
    Log("EngineCreate", State().engine ? 1 : 0);
    return State().engine;
}

void DestroyAudioEngine() {
    if (!State().engine) return;
    State().engine = false;
    Log("EngineDestroy");
}

SoundOutput* OutputCreateDevice(int32_t rate, int32_t channels) {
    if (!State().engine || !State().control.deviceOpens || rate <= 0 || channels <= 0)
        return nullptr;
    Log("OutputCreateDevice", rate, channels);
    return new SoundOutput(true);
}

SoundOutput* OutputCreateDummy(int32_t rate, int32_t channels) {
    if (rate <= 0 || channels <= 0) return nullptr;
    Log("OutputCreateDummy", rate, channels);
    return new SoundOutput(false);
}

void OutputDestroy(SoundOutput* output) {
    if (output == nullptr) return;
    output->Stop();
    Log("OutputDestroy");
    delete output;
}

// ---- Per-frame work ----

void Execute() {
    Kit& kit = State();
    const uint64_t step = kit.control.frameSamples;
    for (AudioObject* object : kit.objects) {
        for (Player* player : object->players) {
            PlayerInfo& info = player->info;
            if (info.status == kPlayerPrep) info.status = kPlayerPlaying;
            if (info.status != kPlayerPlaying || info.paused) continue;
            info.positionSamples += step;
            const uint64_t length = uint64_t{player->playing.lengthMs} * kOutputRate / 1000;
            if (info.positionSamples < length) continue;
            if (player->playing.loop && length > 0) {
                info.positionSamples %= length;
            } else {
                info.status = kPlayerPlayEnd;
                player->playingSheet = nullptr;
            }
        }
    }
}

// ---- Test control and inspection ----

KitTestControl& KitTest() {
    return State().control;
}

void ResetKitTest() {
    State().control = KitTestControl{};
    State().log.clear();
}

int32_t GetAttachedSheetCount() {
    int32_t count = 0;
    for (AudioObject* object : State().objects) count += static_cast<int32_t>(object->sheets.size());
    return count;
}

int32_t GetLiveBinderCount() {
    return static_cast<int32_t>(State().binders.size());
}

int32_t GetSheetSerial(const CueSheet* sheet) {
    return sheet != nullptr ? sheet->serial : -1;
}

std::vector<std::string> DecodeKitLog() {
    std::vector<std::string> lines;
    for (const LogRecord& record : State().log) {
        char line[256];
        if (record.hasValue)
            std::snprintf(line, sizeof line, "%s %lld %s%s%.4f", record.call.c_str(),
                          static_cast<long long>(record.a), record.text.c_str(),
                          record.text.empty() ? "" : " ", record.value);
        else if (!record.text.empty())
            std::snprintf(line, sizeof line, "%s %s %lld", record.call.c_str(),
                          record.text.c_str(), static_cast<long long>(record.a));
        else
            std::snprintf(line, sizeof line, "%s %lld %lld", record.call.c_str(),
                          static_cast<long long>(record.a), static_cast<long long>(record.b));
        lines.emplace_back(line);
    }
    return lines;
}

void ClearKitLog() {
    State().log.clear();
}

}  // namespace Prelk::AudioKit
