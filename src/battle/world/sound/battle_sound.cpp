// The battle sound unit's play and stop log and its cue-sheet sources.
#include "battle/world/sound/battle_sound.h"

#include "battle/world/sound/sound_loader.h"
#include "sound/sound_resource.h"

namespace Prelk::Game::Battle::Sound {

namespace {

// Room made at once for a long battle's plays and stops, so that the log does not grow, a
// block at a time, inside the battle's frames.
constexpr std::size_t kLogRoom = 4096;

struct PlayLog {
    PlayLog() { entries.reserve(kLogRoom); }
    std::vector<LogEntry> entries;
    int32_t nextVoice[kSoundKindCount] = {};
    int32_t commonSheet = -1;
};
PlayLog playLog;

bool IsKind(int32_t kind) {
    return static_cast<uint32_t>(kind) < static_cast<uint32_t>(kSoundKindCount);
}

}  // namespace

Handle Play(int32_t kind, int32_t sheet, int32_t cue, int32_t flags, const float* position) {
    if (!IsKind(kind)) return {};
    LogEntry entry;
    entry.operation = LogEntry::kPlay;
    entry.kind = kind;
    entry.sheet = sheet;
    entry.cue = cue;
    entry.flags = flags;
    entry.hasPosition = position != nullptr;
    if (position != nullptr)
        for (int i = 0; i < 4; ++i) entry.position[i] = position[i];
    entry.voice = playLog.nextVoice[kind]++;
    playLog.entries.push_back(entry);
    return {kind, entry.voice};
}

void Stop(int32_t kind, int32_t voice, int32_t mode) {
    if (!IsKind(kind) || voice == -1) return;
    LogEntry entry;
    entry.operation = LogEntry::kStop;
    entry.kind = kind;
    entry.voice = voice;
    entry.mode = mode;
    playLog.entries.push_back(entry);
}

int32_t GetState(const Handle& handle) {
    if (handle.IsEmpty()) return 0;
    for (auto it = playLog.entries.rbegin(); it != playLog.entries.rend(); ++it)
        if (it->kind == handle.kind && it->voice == handle.voice)
            return it->operation == LogEntry::kPlay ? 1 : 0;
    return 0;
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
    // Only read here (fighters' jobs ask from worker threads); the load phase steps it.
    if (playLog.commonSheet >= 0) return playLog.commonSheet;
    const Game::Sound::SoundResource* sheet = Loader::GetInstance()->GetCueSheet(0, 0);
    return sheet != nullptr && sheet->IsReady() ? sheet->GetId() : -1;
}

void SetCommonCueSheet(int32_t sheet) {
    playLog.commonSheet = sheet;
}

const std::vector<LogEntry>& GetLog() {
    return playLog.entries;
}

void ClearLog() {
    playLog.entries.clear();
    for (int32_t& voice : playLog.nextVoice) voice = 0;
}

}  // namespace Prelk::Game::Battle::Sound
