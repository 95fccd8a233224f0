// The audio kit stand-in's objects and their per-frame work.
#include "shim/audio/audio_kit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>

#include "shim/audio/audio_device_sdl.h"
#include "shim/audio/mix_recording.h"
#include "shim/audio/wave_reader.h"

namespace Prelk::AudioKit {

namespace {

// One log record per call that changes state; decoded only when a test asks.
struct LogRecord {
    std::string call;
    // What a and b hold depends on the call: a serial, a byte count, a stop mode or a rate, for
    // example. DecodeKitLog prints them without knowing which.
    int64_t a = 0;
    int64_t b = 0;
    double value = 0.0;
    std::string text;
    // Selects the line form with a decimal number in DecodeKitLog. A flag is needed because 0.0 is
    // a legitimate value, for instance a volume set to zero.
    bool hasValue = false;
};

// Named waves, first of a name wins; shared with the voices that play them.
using WaveTable = std::map<std::string, WaveBytes>;

}  // namespace

// A queue of samples that SoundStreamPush fills and Execute drains by up to one chunk per call.
// The volume is a target, and gain is where the last chunk left off, so a change is spread over
// the next chunk.
class SoundStream {
public:
    std::deque<float> queue;  // interleaved stereo
    float volume = 1.0f;
    float gain = 1.0f;  // reached at the end of the last chunk
    bool mixed = false;  // before the first chunk a new volume holds at once
};

namespace {

// The state shared by the free functions below. Objects, binders and streams are held as plain
// pointers: the Create function enters them, and the matching Destroy function takes them out
// before deleting. The releasing list, in contrast, owns its voices, since the players that
// started them have let go.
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
    // By creation serial: the mix adds voices in one order, so it comes out the same each run.
    std::map<int32_t, AudioObject*> objects;
    std::set<Binder*> binders;
    // Starts at 1 so that 0, the default in Binder, stays the mark of a binder that has not been
    // bound.
    uint32_t nextBindId = 1;
    int32_t nextSheetSerial = 0;
    int32_t nextPlayerSerial = 0;
    int32_t nextObjectSerial = 0;
    std::vector<LogRecord> log;

    SoundRenderer* renderer = nullptr;  // the last one created: where the mix goes
    bool systemDevice = false;
    bool noDeviceSaid = false;
    // Voices of stopped cues, dying away.
    std::vector<std::unique_ptr<Voice>> releasing;
    std::set<std::string> reported;  // sheet and cue of every wave problem named
    std::vector<float> mixBuffer;
    std::vector<int16_t> chunk;
    // Grows by the chunk length on each Execute, whether or not anything sounded, so it works as a
    // clock of the mix.
    uint64_t mixedFrames = 0;
    MixRecording recording;
    // By creation serial, as the objects.
    std::map<int32_t, SoundStream*> streams;
    int32_t nextStreamSerial = 0;
};

// Built on the first call, so it does not depend on the order in which static objects of different
// source files are initialised.
Kit& State() {
    static Kit kit;
    return kit;
}

void Log(const char* call, int64_t a = 0, int64_t b = 0) {
    // With logging off, nothing is stored, so the log does not grow during a long run.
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

namespace {

// Takes the bytes out of the entries it is given, so the caller's vector is spent afterwards. On a
// repeated name emplace keeps the entry already there, and the later wave's bytes are dropped.
WaveTable MakeWaveTable(std::vector<WaveEntry>& waves) {
    WaveTable table;
    for (WaveEntry& wave : waves)
        table.emplace(wave.name,
                      std::make_shared<const std::vector<uint8_t>>(std::move(wave.data)));
    return table;
}

}  // namespace

// One archive bind. BinderBindCpk sets it to kBinderBinding, and StepBinder moves it on, either
// from a test's script or by polling the file request. The request pointer is non-null only while
// a file is outstanding.
class Binder {
public:
    std::string path;
    uint32_t bindId = 0;
    int32_t status = kBinderNone;
    IFileRequest* request = nullptr;
    ScriptedBind script;
    bool scripted = false;
    WaveTable waves;
};

// A loaded sheet with two wave tables: MakeVoice looks in the sheet's own first and then in the
// one copied from a binder. A sheet must be attached to an audio object before PlayerStart accepts
// its cues.
class CueSheet {
public:
    int32_t serial = 0;
    bool loaded = false;
    std::string loadError;
    std::string name;
    std::vector<Cue> cues;
    WaveTable waves;       // the sheet's own
    WaveTable boundWaves;  // the attached archive's
    std::string boundPath;
    AudioObject* attached = nullptr;
    uint32_t waveBindId = 0;

    // Returns the first cue with the id if there are duplicates. The pointer leads into the cues
    // vector, so a later CueSheetLoad can invalidate it; PlayerStart copies the cue for its own
    // use.
    const Cue* Find(uint32_t id) const {
        for (const Cue& cue : cues)
            if (cue.id == id) return &cue;
        return nullptr;
    }
};

// Keeps the selection apart from what is sounding. The fields sheet and cueId are what the next
// PlayerStart will use, while playingSheet and playing belong to the current cue, so PlayerSetCue
// can choose the next cue without disturbing this one.
class Player {
public:
    int32_t serial = 0;
    AudioObject* object = nullptr;
    const CueSheet* sheet = nullptr;
    uint32_t cueId = 0;
    const CueSheet* playingSheet = nullptr;
    Cue playing;
    PlayerInfo info;
    std::unique_ptr<Voice> voice;  // while the cue plays
};

// Groups players and attached sheets without owning them. Execute reaches players only through
// their object, so a player whose object is gone is no longer mixed.
class AudioObject {
public:
    int32_t serial = 0;
    std::string name;
    std::map<int32_t, Player*> players;  // by serial, for the mix's order
    std::set<CueSheet*> sheets;
};

namespace {

bool SameControl(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast is required: std::tolower is undefined for a negative char other than
               // EOF.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// What the player's playing parameters and the cue's AISAC maps make of the voice.
VoiceParams HeardParams(const Player& player) {
    // Starts from the values in force for the playing cue, not the pending ones, with pan in the
    // middle at 0.5.
    float volume = player.info.playingVolume;
    float pan = 0.5f;
    float pitch = player.info.playingPitch;
    for (const auto& [control, set] : player.info.playingAisac) {
        // The clamp below would let a NaN through, and it would then spread into the volume, pan
        // or pitch.
        if (std::isnan(set)) continue;  // as if never set
        const float value = std::clamp(set, 0.0f, 1.0f);
        bool mapped = false;
        for (const AisacMap& map : player.playing.aisac) {
            if (!SameControl(map.control, control)) continue;
            mapped = true;
            // Linear between the map's two ends. With valueAt0 1.0, valueAt1 0.5 and a control set
            // to 0.5, the result is 0.75. Volume maps multiply and pitch maps add up, while a pan
            // map replaces the pan, so the last one applied counts.
            const float at = map.valueAt0 + (map.valueAt1 - map.valueAt0) * value;
            if (map.target == kAisacVolume) volume *= at;
            if (map.target == kAisacPan) pan = at;
            if (map.target == kAisacPitch) pitch += at;
        }
        // A control called "Pan" that the cue does not map still works and sets the pan directly.
        // If the cue does map it, the map alone decides.
        if (!mapped && SameControl(control, "Pan")) pan = value;
    }
    return SaneVoiceParams(volume, pan, pitch);
}

// A wave problem is named once per sheet and cue; the voice plays on silently.
void Report(const CueSheet* sheet, const Cue& cue, const std::string& why) {
    Kit& kit = State();
    const std::string sheetName = sheet != nullptr && !sheet->name.empty() ? sheet->name : "?";
    // The line break keeps name and id apart: without it, sheet "a1" with cue 2 and sheet "a" with
    // cue 12 would share a key. Unnamed sheets all count as "?", so the same cue id in two of them
    // is reported once.
    if (!kit.reported.insert(sheetName + "\n" + std::to_string(cue.id)).second) return;
    // A wave the sheet does not carry came from its bound archive: that file is named too.
    std::string from;
    if (sheet != nullptr && sheet->waves.count(cue.wave) == 0 && !sheet->boundPath.empty())
        from = " (from " + sheet->boundPath + ")";
    char line[768];
    std::snprintf(line, sizeof line, "audio: sheet %s, cue %u (%s): wave %s%s: %s; it plays silent",
                  sheetName.c_str(), cue.id, cue.name.c_str(), cue.wave.c_str(), from.c_str(),
                  why.c_str());
    std::fprintf(stderr, "%s\n", line);
    kit.control.reports.emplace_back(line);
    // The callback receives a pointer to the local buffer, valid only for the duration of the
    // call. A text longer than the buffer has been cut off by snprintf.
    if (kit.errorCallback != nullptr) kit.errorCallback(line);
}

// Returns a voice in each case, so PlayerStart can use the result unchecked. A cue without a
// usable wave gets a timed voice that keeps the cue's length and loop flag, so it still runs its
// course. The player's playingSheet must be set before the call.
std::unique_ptr<Voice> MakeVoice(const Player& player) {
    const Cue& cue = player.playing;
    // Milliseconds to frames: 1500 ms at 48000 Hz gives 72000. The widening to 64 bits comes
    // before the multiplication, because at that rate the product passes 32 bits from about 89
    // seconds on.
    const uint64_t timer = uint64_t{cue.lengthMs} * kOutputRate / 1000;
    if (cue.wave.empty()) return std::make_unique<Voice>(timer, cue.loop);
    const CueSheet* sheet = player.playingSheet;
    WaveBytes bytes;
    auto own = sheet->waves.find(cue.wave);
    if (own != sheet->waves.end()) {
        bytes = own->second;
    } else {
        auto bound = sheet->boundWaves.find(cue.wave);
        if (bound != sheet->boundWaves.end()) bytes = bound->second;
    }
    if (bytes == nullptr) {
        Report(sheet, cue, "in neither the sheet nor a bound archive");
        return std::make_unique<Voice>(timer, cue.loop);
    }
    std::string error;
    std::unique_ptr<WaveReader> reader = WaveReader::Open(bytes, &error);
    if (reader == nullptr) {
        Report(sheet, cue, error);
        return std::make_unique<Voice>(timer, cue.loop);
    }
    return std::make_unique<Voice>(std::move(reader), cue.loop, HeardParams(player));
}

// The player stops; its voice dies away (mode 0) or is cut (any other mode) among the
// releasing voices. A paused voice is silent already and simply goes.
void StopVoice(Player* player, int32_t mode) {
    // Release has to come before the move, while the player still holds the voice. From then on
    // Execute mixes it from the releasing list until HasEnded answers true.
    if (player->voice != nullptr && !player->info.paused) {
        player->voice->Release(mode == 0 ? kStopReleaseFrames : kStopCutFrames);
        State().releasing.push_back(std::move(player->voice));
    }
    // Drops a paused voice that was not moved above; after the move the pointer is already null
    // and this does nothing.
    player->voice.reset();
    player->info.status = kPlayerStop;
    // The sheet may be destroyed once the player has stopped, so the pointer must not outlive the
    // cue.
    player->playingSheet = nullptr;
}

// The chunk in 16 bits: clipped at full scale, and folded to mono in that downmix mode.
void Saturate(const std::vector<float>& mix, int32_t downmix, std::vector<int16_t>* chunk) {
    chunk->resize(mix.size());
    for (size_t i = 0; i + 1 < mix.size(); i += 2) {
        float left = mix[i];
        float right = mix[i + 1];
        // Averages instead of adding, so two full-scale channels do not clip: left 1.0 and right
        // 0.0 give 0.5 on both sides, which is 16384 in 16 bits. The output keeps two channels.
        if (downmix == kDownmixMono) left = right = (left + right) * 0.5f;
        (*chunk)[i] = static_cast<int16_t>(std::lrint(std::clamp(left * 32768.0f, -32768.0f, 32767.0f)));
        (*chunk)[i + 1] =
            static_cast<int16_t>(std::lrint(std::clamp(right * 32768.0f, -32768.0f, 32767.0f)));
    }
}

}  // namespace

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
    // Written as a negated comparison so that a NaN for seconds is refused as well.
    if (streams <= 0 || rate <= 0 || channels <= 0 || !(seconds > 0.0f)) return 0;
    // A quarter of the buffered time per stream is held decoded, the rest as compressed data at
    // a tenth of the size; the result stays well inside the usual work area.
    const double perStream = rate * channels * 2.0 * seconds * (0.25 + 0.075);
    // For 16 streams of 48000 Hz stereo and one second, perStream is 62400 and so is the total.
    // The sum is done in double so that a huge request meets the cap below instead of wrapping.
    const double total = perStream * streams / 16.0;
    return total > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(total);
}

// The work area is only checked for presence and its size becomes the heap's limit; the blocks get
// memory of their own in Allocate.
KitHeap* KitHeap::Create(void* work, uint32_t bytes) {
    if (work == nullptr || bytes == 0) return nullptr;
    auto* heap = new KitHeap();
    heap->size_ = bytes;
    Log("HeapCreate", bytes);
    return heap;
}

void KitHeap::Destroy(KitHeap* heap) {
    if (heap == nullptr) return;
    // Logs how many blocks were still held, so a test can see what was not freed. Deleting the
    // heap frees them too.
    Log("HeapDestroy", heap->blocks_.size());
    delete heap;
}

void* KitHeap::Allocate(const char* name, uint32_t bytes, uint32_t alignment) {
    // A power of two has a single bit set, so ANDing it with itself minus one gives zero. Zero is
    // excluded separately, as it would pass that test and then divide by zero.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    // Rounds the size up to a multiple of the alignment: 100 bytes at 64 become 128. The padded
    // size is what counts against the limit.
    const uint32_t padded = (bytes + alignment - 1) / alignment * alignment;
    // A padded size smaller than the request means the 32-bit sum wrapped. Since used_ stays at or
    // below size_, the subtraction cannot wrap, whereas used_ + padded could.
    if (padded < bytes || padded > size_ - used_) return nullptr;
    Block block{name != nullptr ? name : "", padded, std::make_unique<uint8_t[]>(padded + 1)};
    // Read before the block is moved into the map. Moving the unique_ptr leaves the memory where
    // it is, so the address stays valid as key and result.
    void* address = block.memory.get();
    used_ += padded;
    blocks_.emplace(address, std::move(block));
    LogText("HeapAllocate", name != nullptr ? name : "", padded);
    return address;
}

void KitHeap::Free(void* block) {
    auto it = blocks_.find(block);
    // Null, or an address that did not come from this heap, is ignored.
    if (it == blocks_.end()) return;
    used_ -= it->second.bytes;
    // Logged before the erase, which destroys the name and the size it reads.
    LogText("HeapFree", it->second.name, it->second.bytes);
    blocks_.erase(it);
}

std::vector<std::string> KitHeap::GetBlockNames() const {
    std::vector<std::string> names;
    for (const auto& [address, block] : blocks_) names.push_back(block.name);
    // The map is ordered by address, which varies from run to run; sorting makes the list
    // comparable.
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
    // The work size is checked against FsGetWorkSize, so callers should ask for it instead of
    // keeping a number of their own.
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
    // BinderBindCpk refuses a work area smaller than this same value, so the two must change
    // together.
    return 0x400;
}

// Starts a bind and returns at once; a true result says only that it is under way. The outcome
// comes from BinderGetStatus, whose calls also drive the bind forward.
bool BinderBindCpk(Binder* binder, const char* path, void* work, uint32_t bytes,
                   uint32_t* bindId) {
    if (binder == nullptr || path == nullptr || work == nullptr || bytes < 0x400) return false;
    binder->path = path;
    binder->bindId = State().nextBindId++;
    if (bindId != nullptr) *bindId = binder->bindId;
    // A script set by a test takes precedence over the file opener, so no file is requested for
    // that path.
    auto scripted = State().control.binds.find(binder->path);
    if (scripted != State().control.binds.end()) {
        binder->scripted = true;
        // A copy, so counting down the polls leaves the test's entry as it was for the next bind
        // of the same path.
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
    // A bind still in progress gives its request back here. StepBinder clears the pointer when it
    // releases a finished one, so no request is released twice.
    if (binder->request != nullptr) binder->request->Release();
    State().binders.erase(binder);
    Log("BinderDestroy", binder->bindId);
    delete binder;
    return true;
}

namespace {

// Advances a bind by one poll and leaves any other status alone, so a finished result stays put.
void StepBinder(Binder* binder) {
    if (binder->status != kBinderBinding) return;
    if (binder->scripted) {
        // With pollsBinding at 2, two status queries answer kBinderBinding and the third gives the
        // end status.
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
    // Zero means the file is still being read. A positive answer delivers data, and a negative one
    // ends in kBinderError, as does data that does not parse.
    if (answer == 0) return;
    std::string error;
    std::vector<WaveEntry> waves;
    if (answer > 0 && ParseWaveArchive(data, size, &waves, &error)) {
        binder->waves = MakeWaveTable(waves);
        binder->status = kBinderComplete;
    } else {
        binder->status = kBinderError;
    }
    // Released only after the archive has been parsed, since data was handed out by the request.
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
    object->serial = State().nextObjectSerial++;
    object->name = name != nullptr ? name : "";
    State().objects.emplace(object->serial, object);
    LogText("AudioObjectCreate", object->name);
    return object;
}

void AudioObjectDestroy(AudioObject* object) {
    if (object == nullptr) return;
    // Sheets and players outlive the object, so their links back are cleared before it is deleted.
    // PlayerDestroy and CueSheetDetach check for that null.
    for (CueSheet* sheet : object->sheets) sheet->attached = nullptr;
    for (auto& [serial, player] : object->players) player->object = nullptr;
    State().objects.erase(object->serial);
    LogText("AudioObjectDestroy", object->name);
    delete object;
}

void AudioObjectStopAll(AudioObject* object, int32_t mode) {
    if (object == nullptr) return;
    Log("AudioObjectStopAll", mode);
    for (auto& [serial, player] : object->players)
        if (player->info.status == kPlayerPrep || player->info.status == kPlayerPlaying)
            StopVoice(player, mode);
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
    CueSheetImage image;
    sheet->loaded = ParseCueSheetImage(data, size, &image, &error);
    // Empty on success. On failure it is the parser's message, or a general one if the parser gave
    // none, so a failed load has a text to show.
    sheet->loadError = sheet->loaded ? std::string() : error.empty() ? "not a cue sheet" : error;
    if (sheet->loaded) {
        sheet->name = std::move(image.name);
        sheet->cues = std::move(image.cues);
        sheet->waves = MakeWaveTable(image.waves);
    }
    LogText("CueSheetLoad", sheet->loaded ? "ok" : error, sheet->serial);
    return sheet->loaded;
}

const char* CueSheetGetLoadError(const CueSheet* sheet) {
    return sheet != nullptr ? sheet->loadError.c_str() : "";
}

bool CueSheetAttach(CueSheet* sheet, AudioObject* object) {
    if (sheet == nullptr || object == nullptr || !sheet->loaded) return false;
    // Checked before the insert, so an object holds at most kMaxAttachedSheets. A refusal is
    // logged under its own name, apart from the other failures above.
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

// Accepts only a finished bind whose id matches, so waves cannot be taken from a bind that is
// still running or has failed.
bool CueSheetAttachWaveData(CueSheet* sheet, const Binder* binder, uint32_t bindId) {
    if (sheet == nullptr || binder == nullptr || binder->status != kBinderComplete ||
        binder->bindId != bindId)
        return false;
    // Copies the table but shares the wave bytes, so the sheet can go on playing them after the
    // binder is destroyed.
    sheet->boundWaves = binder->waves;
    sheet->boundPath = binder->path;
    sheet->waveBindId = bindId;
    Log("CueSheetAttachWaveData", sheet->serial, bindId);
    return true;
}

void CueSheetDetach(CueSheet* sheet) {
    if (sheet == nullptr || sheet->attached == nullptr) return;
    // A player still on this sheet's cue stops: its cue is gone. Players of any object may have
    // played it, not only those of the object it is attached to.
    for (auto& [objectSerial, object] : State().objects) {
        for (auto& [serial, player] : object->players) {
            // The two pointers are treated separately: a player sounding this sheet is cut, while
            // one that merely has it selected loses the selection and goes on with whatever it is
            // playing.
            if (player->playingSheet == sheet) StopVoice(player, 1);
            if (player->sheet == sheet) player->sheet = nullptr;
        }
    }
    sheet->attached->sheets.erase(sheet);
    sheet->attached = nullptr;
    Log("CueSheetDetach", sheet->serial);
}

void CueSheetDestroy(CueSheet* sheet) {
    if (sheet == nullptr) return;
    // For an attached sheet this must come before the delete, since it stops the cues and removes
    // the pointers that would otherwise lead to freed memory.
    CueSheetDetach(sheet);
    Log("CueSheetDestroy", sheet->serial);
    delete sheet;
}

Player* PlayerCreate(AudioObject* object) {
    if (object == nullptr) return nullptr;
    auto* player = new Player();
    player->serial = State().nextPlayerSerial++;
    player->object = object;
    object->players.emplace(player->serial, player);
    Log("PlayerCreate", player->serial);
    return player;
}

void PlayerDestroy(Player* player) {
    if (player == nullptr) return;
    if (player->object != nullptr) player->object->players.erase(player->serial);
    Log("PlayerDestroy", player->serial);
    // A voice still sounding goes with the player at once. For a fade, call PlayerStop first,
    // which hands the voice to the releasing list.
    delete player;
}

// Selects only; a cue already playing is untouched until PlayerStart. The id is not checked here,
// so an unknown one shows up as kPlayerError at the start.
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
    // A cue started over a sounding one replaces it: the old one is cut.
    if (player->voice != nullptr) StopVoice(player, 1);
    // A copy, so the playing cue does not depend on the sheet's vector.
    player->playing = *cue;
    player->playingSheet = player->sheet;
    player->info.status = kPlayerPlaying;
    player->info.sheetSerial = player->sheet->serial;
    player->info.cueId = player->cueId;
    player->info.positionSamples = 0;
    // The pending parameters come into force before MakeVoice, which reads them through
    // HeardParams. Done later, the voice would start with the previous cue's settings. The pause
    // flag is not reset, so a cue started on a paused player waits.
    player->info.playingVolume = player->info.volume;
    player->info.playingPitch = player->info.pitch;
    player->info.playingAisac = player->info.aisac;
    player->voice = MakeVoice(*player);
    player->info.silent = !player->voice->IsWave();
}

void PlayerStop(Player* player, int32_t mode) {
    if (player == nullptr) return;
    Log("PlayerStop", player->serial, mode);
    const int32_t status = player->info.status;
    StopVoice(player, mode);
    // StopVoice sets kPlayerStop, so an error is put back: stopping does not hide a failed start
    // from whoever asks for the status next.
    if (status == kPlayerError) player->info.status = kPlayerError;
}

int32_t PlayerGetStatus(const Player* player) {
    return player != nullptr ? player->info.status : kPlayerStop;
}

void PlayerSetPause(Player* player, bool pause) {
    if (player == nullptr) return;
    // Only sets the flag. Execute then skips the player, so the voice and its position stand still
    // until the pause is lifted.
    player->info.paused = pause;
    Log("PlayerSetPause", player->serial, pause ? 1 : 0);
}

void PlayerSetVolume(Player* player, float volume) {
    if (player == nullptr) return;
    // Pending until the next PlayerStart or PlayerUpdate copies it to playingVolume; the same goes
    // for pitch and AISAC values. Several changes can thus take effect together.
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
    // Without a playing cue there is nothing to update; the pending values wait for PlayerStart.
    if (player->info.status != kPlayerPlaying && player->info.status != kPlayerPrep) return;
    player->info.playingVolume = player->info.volume;
    player->info.playingPitch = player->info.pitch;
    player->info.playingAisac = player->info.aisac;
    if (player->voice != nullptr) player->voice->SetParams(HeardParams(*player));
    Log("PlayerUpdate", player->serial);
}

void PlayerResetParameters(Player* player) {
    if (player == nullptr) return;
    // Resets the pending values only. A sounding voice keeps its parameters until PlayerUpdate is
    // called.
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
    State().renderer = new SoundRenderer(rate, channels, mixing);
    return State().renderer;
}

void RendererDestroy(SoundRenderer* renderer) {
    if (renderer == nullptr) return;
    Log("RendererDestroy");
    // Destroying an older renderer leaves the current one in place. After the current one goes,
    // the mix has no renderer, even if older ones still exist.
    if (State().renderer == renderer) State().renderer = nullptr;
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
    Kit& kit = State();
    if (!kit.engine || rate <= 0 || channels <= 0) return nullptr;
    // The test switch comes before the system device, so a test gets an output without opening
    // real hardware.
    if (kit.control.deviceOpens) {
        Log("OutputCreateDevice", rate, channels);
        return new SoundOutput(true);
    }
    if (!kit.systemDevice) return nullptr;
    std::string why;
    std::unique_ptr<DeviceSink> sink = OpenSdlAudioDevice(&why);
    if (sink == nullptr) {
        // The message appears once per process, however often an output is tried.
        if (!kit.noDeviceSaid) {
            kit.noDeviceSaid = true;
            std::fprintf(stderr, "audio: no sound device (%s): the game runs silent\n",
                         why.c_str());
        }
        return nullptr;
    }
    Log("OutputCreateDevice", rate, channels);
    return new SoundOutput(std::move(sink));
}

void UseSystemAudioDevice(bool use) {
    State().systemDevice = use;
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

// ---- Sound streams ----

SoundStream* SoundStreamCreate() {
    auto* stream = new SoundStream();
    State().streams[State().nextStreamSerial++] = stream;
    return stream;
}

void SoundStreamDestroy(SoundStream* stream) {
    if (stream == nullptr) return;
    auto& streams = State().streams;
    // The map is keyed by serial, so the stream is found by its pointer. The loop must end after
    // the erase, which invalidates the iterator.
    for (auto it = streams.begin(); it != streams.end(); ++it) {
        if (it->second != stream) continue;
        streams.erase(it);
        break;
    }
    delete stream;
}

void SoundStreamPush(SoundStream* stream, const float* frames, uint32_t count) {
    if (stream == nullptr || frames == nullptr) return;
    // Room is counted in single samples, not frames. Both limits are whole multiples of the
    // channel count, so left and right stay paired when the surplus is dropped.
    const size_t room = size_t{kMaxStreamQueueFrames} * kOutputChannels - stream->queue.size();
    const size_t values = std::min(size_t{count} * kOutputChannels, room);
    for (size_t i = 0; i < values; ++i)
        stream->queue.push_back(std::isfinite(frames[i]) ? std::clamp(frames[i], -1.0f, 1.0f) : 0.0f);
}

void SoundStreamClear(SoundStream* stream) {
    if (stream != nullptr) stream->queue.clear();
}

void SoundStreamSetVolume(SoundStream* stream, float volume) {
    if (stream == nullptr) return;
    // NaN is handled on its own because std::clamp would pass it on.
    stream->volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (!stream->mixed) stream->gain = stream->volume;
}

uint32_t SoundStreamGetQueued(const SoundStream* stream) {
    return stream != nullptr ? static_cast<uint32_t>(stream->queue.size() / kOutputChannels) : 0;
}

int32_t GetLiveSoundStreamCount() {
    return static_cast<int32_t>(State().streams.size());
}

// ---- Per-frame work ----

void Execute() {
    // Mixes one chunk: players first, then the dying voices, then the streams, all added into a
    // float buffer. Only the sum is converted to 16 bits, so loud sources can exceed full scale in
    // between. The same chunk then goes to the renderer, the recording and, if asked for, the
    // test's copy.
    Kit& kit = State();
    const uint32_t frames = kit.control.frameSamples;
    kit.mixBuffer.assign(size_t{frames} * kOutputChannels, 0.0f);
    std::string error;
    for (auto& [objectSerial, object] : kit.objects) {
        for (auto& [serial, player] : object->players) {
            PlayerInfo& info = player->info;
            if (info.status == kPlayerPrep) info.status = kPlayerPlaying;
            if (info.status != kPlayerPlaying || info.paused || player->voice == nullptr) continue;
            // Cleared for each player so that one cue's error is not reported against the next.
            error.clear();
            const bool sounding = player->voice->Mix(kit.mixBuffer.data(), frames, &error);
            if (!error.empty()) Report(player->playingSheet, player->playing, error);
            // Read before the voice can be reset below, so the final position of a finished cue
            // stays available.
            info.positionSamples = player->voice->GetPosition();
            info.silent = !player->voice->IsWave();
            if (!sounding) {
                // A cue that runs out ends as kPlayerPlayEnd, while a stopped one ends as
                // kPlayerStop, so a caller can tell the two apart.
                info.status = kPlayerPlayEnd;
                player->playingSheet = nullptr;
                player->voice.reset();
            }
        }
    }
    for (auto& voice : kit.releasing) voice->Mix(kit.mixBuffer.data(), frames, &error);
    for (auto& [serial, stream] : kit.streams) {
        // A stream with less than a full chunk adds what it has, and the rest of the chunk stays
        // as it was. With zero frames the loop does not run, so its division by frames is not
        // reached.
        const uint32_t take = std::min<uint32_t>(frames, SoundStreamGetQueued(stream));
        // The gain moves to the stream's volume over the chunk, so a volume step makes no click.
        for (uint32_t i = 0; i < take; ++i) {
            // Going from gain 0 to volume 1 over 800 frames, the first frame gets 1/800 and the
            // last exactly 1.
            const float gain = stream->gain + (stream->volume - stream->gain) *
                                                  static_cast<float>(i + 1) / static_cast<float>(frames);
            kit.mixBuffer[2 * size_t{i}] += gain * stream->queue[2 * size_t{i}];
            kit.mixBuffer[2 * size_t{i} + 1] += gain * stream->queue[2 * size_t{i} + 1];
        }
        stream->queue.erase(stream->queue.begin(),
                            stream->queue.begin() + static_cast<ptrdiff_t>(take) * kOutputChannels);
        stream->gain = stream->volume;
        // Set even if nothing was queued, so from the first Execute on a new volume is reached by
        // a ramp.
        stream->mixed = true;
    }
    // Removed after mixing, so a voice that ends within this chunk is still heard to its last
    // frame.
    kit.releasing.erase(std::remove_if(kit.releasing.begin(), kit.releasing.end(),
                                       [](const auto& voice) { return voice->HasEnded(); }),
                        kit.releasing.end());
    Saturate(kit.mixBuffer,
             kit.renderer != nullptr ? kit.renderer->GetDownmixMode() : kDownmixStereo,
             &kit.chunk);
    if (kit.renderer != nullptr) kit.renderer->Submit(kit.chunk.data(), frames);
    kit.recording.Append(kit.chunk.data(), frames);
    if (kit.control.keepMix)
        kit.control.mix.insert(kit.control.mix.end(), kit.chunk.begin(), kit.chunk.end());
    kit.mixedFrames += frames;
}

bool StartMixRecording(const std::string& path, std::string* error) {
    return State().recording.Open(path, error);
}

void EndMixRecording() {
    State().recording.Close();
}

uint64_t GetMixedFrames() {
    return State().mixedFrames;
}

// ---- Test control and inspection ----

KitTestControl& KitTest() {
    return State().control;
}

void ResetKitTest() {
    // Clears the test's settings, the log, the dying voices and the reported problems. Live
    // objects, sheets and streams, the serial counters and the frame count carry over to the next
    // test.
    State().control = KitTestControl{};
    State().log.clear();
    State().releasing.clear();
    State().reported.clear();
}

int32_t GetAttachedSheetCount() {
    int32_t count = 0;
    for (const auto& [serial, object] : State().objects)
        count += static_cast<int32_t>(object->sheets.size());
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
        // PlayerSetVolume on serial 2 with 0.5 reads "PlayerSetVolume 2 0.5000". A record with
        // text shows the text and a, and one with neither shows a and b. Empty text counts as
        // none, so an unnamed 128-byte allocation reads "HeapAllocate 128 0".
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
