// The battle's plays and stops through the sound unit, their log and the cue-sheet sources.
#include "battle/sound/battle_sound.h"

#include "battle/base/system_link.h"
#include "battle/base/unit.h"
#include "battle/sound/sound_loader.h"
#include "battle/sound/sound_unit.h"

namespace Prelk::Game::Battle::Sound {

namespace {

struct PlayLog {
    // Room made at once, so that the log does not grow a block at a time inside the battle's
    // frames.
    PlayLog() { entries.reserve(kLogCapacity); }
    std::vector<LogEntry> entries;
    int32_t commonSheet = -1;
};
PlayLog playLog;

bool IsKind(int32_t kind) {
    return static_cast<uint32_t>(kind) < static_cast<uint32_t>(kSoundKindCount);
}

Unit* FindUnit() {
    ISystem* system = ISystem::GetInstance();
    return system != nullptr ? dynamic_cast<Unit*>(system->GetUnit(kUnitSound)) : nullptr;
}

void Note(const LogEntry& entry) {
    std::vector<LogEntry>& log = playLog.entries;
    if (log.size() >= kLogCapacity)
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(kLogCapacity / 2));
    log.push_back(entry);
}

}  // namespace

Handle Play(int32_t kind, int32_t sheet, int32_t cue, int32_t flags, const float* position) {
    Unit* unit = FindUnit();
    if (!IsKind(kind) || unit == nullptr) return {};
    const Handle handle = unit->Play(kind, sheet, cue, flags, position);
    LogEntry entry;
    entry.operation = LogEntry::kPlay;
    entry.kind = kind;
    entry.sheet = sheet;
    entry.cue = cue;
    entry.flags = flags;
    entry.hasPosition = position != nullptr;
    if (position != nullptr)
        for (int i = 0; i < 4; ++i) entry.position[i] = position[i];
    entry.voice = handle.voice;
    if (!handle.IsEmpty()) Note(entry);
    return handle;
}

void Stop(int32_t kind, int32_t voice, int32_t mode) {
    if (!IsKind(kind) || voice == -1) return;
    Unit* unit = FindUnit();
    if (unit == nullptr) return;
    unit->Stop(kind, voice, mode);
    LogEntry entry;
    entry.operation = LogEntry::kStop;
    entry.kind = kind;
    entry.voice = voice;
    entry.mode = mode;
    Note(entry);
}

int32_t GetState(const Handle& handle) {
    if (handle.IsEmpty()) return 0;
    const Unit* unit = FindUnit();
    return unit != nullptr && unit->IsPlaying(handle.kind, handle.voice) ? 1 : 0;
}

namespace {
int32_t playerVoiceSheets[2] = {-1, -1};
}  // namespace

int32_t GetPlayerVoiceSheet(int32_t player) {
    return player == 0 || player == 1 ? playerVoiceSheets[player] : -1;
}

void SetPlayerVoiceSheet(int32_t player, int32_t sheet) {
    if (player == 0 || player == 1) playerVoiceSheets[player] = sheet;
}

namespace {
int32_t stageSoundSheet = -1;
int32_t stageSoundVariant = 0;
}  // namespace

int32_t GetStageSoundSheet() {
    return stageSoundSheet;
}

int32_t GetStageSoundVariant() {
    return stageSoundVariant;
}

void SetStageSound(int32_t sheet, int32_t variant) {
    stageSoundSheet = sheet;
    stageSoundVariant = variant;
}

int32_t GetCommonCueSheet() {
    // A sheet handed over explicitly wins; otherwise the sound loader's common sheet, once ready.
    // Only read here; the load phase steps it.
    if (playLog.commonSheet >= 0) return playLog.commonSheet;
    return Loader::GetInstance()->GetCueSheetHandle(0, 0);
}

void SetCommonCueSheet(int32_t sheet) {
    playLog.commonSheet = sheet;
}

const std::vector<LogEntry>& GetLog() {
    return playLog.entries;
}

void ClearLog() {
    playLog.entries.clear();
}

}  // namespace Prelk::Game::Battle::Sound
