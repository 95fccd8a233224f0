// The game sound manager: handle pools, the volume model and the game SE sheet.
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <set>
#include <string>

#include "sound/em_sound.h"
#include "sound/handle_pool.h"
#include "sound/sound_resource.h"

namespace Prelk::Game::Sound {

namespace {

// Each node stands for one slot of the audio layer, numbered from 0, so these sizes also limit how
// many slots of each kind the manager uses.
constexpr int32_t kCueSheetNodes = 32;
constexpr int32_t kBinderNodes = 4;
constexpr int32_t kPlayerNodes = 32;
constexpr int32_t kGameSePlayers = 2;
// Indexed by category: 0 and 1 share group 0, which the music mute silences, and 5 and 6 share
// group 4. Category 8 alone belongs to group 6.
constexpr int32_t kCategoryGroup[kVolumeCategories] = {0, 0, 1, 2, 3, 4, 4, 5, 6};

// The slot stays with the node for the manager's whole life. Freeing a node does not reset the
// other fields; they last until the next PlayCue writes them.
struct PlayerPayload {
    int32_t slot = 0;
    int32_t group = -1;
    int32_t category = -1;
    float volume = 1.0f;
    float effective = 1.0f;
};

struct SoundManager {
    // Full level is 1.0; starting louder would hand the kit volumes above 1 until the first
    // loss of focus.
    float master = 1.0f;
    float groups[kVolumeGroups] = {0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float categories[kVolumeCategories] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t musicMute = 0;
    HandlePool<int32_t> sheets;
    HandlePool<int32_t> binders;
    HandlePool<PlayerPayload> players;
    SoundResource* gameSe = nullptr;
    int32_t gameSePlayers[kGameSePlayers] = {kNoHandle, kNoHandle};
    // Sheet names already reported as damaged, so that each is printed once per manager.
    std::set<std::string> damagedSheetsSaid;
};

// Null while no manager exists. Snapshot, ApplyAllVolumes, Reclaim and StartGameSe use it
// untested, so their callers must check first.
SoundManager* manager = nullptr;

float Clamp01(float volume) {
    // The negated test also catches NaN, which compares false with everything and so becomes 0.
    if (!(volume > 0.0f)) return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

struct VolumeSnapshot {
    float master;
    float groups[kVolumeGroups];
    float categories[kVolumeCategories];
    int32_t musicMute;
};

VolumeSnapshot Snapshot() {
    VolumeSnapshot s{};
    s.master = manager->master;
    std::copy(std::begin(manager->groups), std::end(manager->groups), s.groups);
    std::copy(std::begin(manager->categories), std::end(manager->categories), s.categories);
    s.musicMute = manager->musicMute;
    return s;
}

void ApplyVolume(PlayerPayload& player, const VolumeSnapshot& s) {
    // A player that never played has no group or category yet: those factors count as 1.
    float group = player.group >= 0 && player.group < kVolumeGroups ? s.groups[player.group] : 1.0f;
    // The mute replaces the factor and leaves the stored group volume alone, so unmuting brings
    // the old level back. Only the value 1 mutes.
    if (s.musicMute == 1 && player.group == 0) group = 0.0f;
    const float category = player.category >= 0 && player.category < kVolumeCategories
                               ? s.categories[player.category]
                               : 1.0f;
    // With group 0 at 0.75, master and category at 1.0 and the player at 0.5, the result is 0.375.
    // The master has no upper limit, so the product can exceed 1.
    player.effective = group * s.master * category * player.volume;
    EmSoundSetPlayerVolume(player.slot, player.effective);
    // A playing cue takes the new volume at once.
    if (EmSoundIsPlaying(player.slot)) EmSoundUpdatePlayer(player.slot);
}

// Reaches used players only; a free one gets its volume when it is next played.
void ApplyAllVolumes() {
    const VolumeSnapshot s = Snapshot();
    manager->players.ForEachUsed(
        [&](int32_t, PlayerPayload& player, bool) { ApplyVolume(player, s); });
}

// Recreates the layer player of every used node that is not playing, then frees the node unless it
// is kept. Kept players keep their handle, except with force. Freeing inside the walk works
// because ForEachUsed reads the next node before the callback. Returns the number freed.
int32_t Reclaim(bool force) {
    int32_t freed = 0;
    manager->players.ForEachUsed([&](int32_t handle, PlayerPayload& player, bool kept) {
        if (EmSoundIsPlaying(player.slot)) return;
        EmSoundRecreatePlayer(player.slot);
        if (kept && !force) return;
        freed += manager->players.Free(handle, true);
    });
    return freed;
}

// A missing manager and a stale or unknown handle both give -1, so a caller that has tested for a
// negative slot may use manager freely.
int32_t SheetSlot(int32_t handle) {
    const int32_t* slot = manager != nullptr ? manager->sheets.Find(handle) : nullptr;
    return slot != nullptr ? *slot : -1;
}

int32_t BinderSlot(int32_t handle) {
    const int32_t* slot = manager != nullptr ? manager->binders.Find(handle) : nullptr;
    return slot != nullptr ? *slot : -1;
}

PlayerPayload* FindPlayer(int32_t handle) {
    return manager != nullptr ? manager->players.Find(handle) : nullptr;
}

// gameSe may be null afterwards, which PlayGameSe tests for.
void StartGameSe(const char* path) {
    manager->gameSe = SoundResource::Create(path, kGameSeFlags, true);
    if (manager->gameSe != nullptr) manager->gameSe->Start();
}

// Every manager starts its serials past the last one's, so a handle kept by an object that
// outlives a manager never names a node of the next one.
uint16_t nextGeneration = 0;

}  // namespace

int32_t GetCategoryGroup(int32_t category) {
    return category >= 0 && category < kVolumeCategories ? kCategoryGroup[category] : -1;
}

void Initialize() {
    if (manager != nullptr) return;
    manager = new (std::nothrow) SoundManager();
    if (manager == nullptr) return;
    // Nodes join the free list in this order, so slot 0 is handed out first. Sealing then fixes
    // the pool's size.
    for (int32_t slot = 0; slot < kCueSheetNodes; ++slot) manager->sheets.Add(slot);
    manager->sheets.Seal();
    for (int32_t slot = 0; slot < kBinderNodes; ++slot) manager->binders.Add(slot);
    manager->binders.Seal();
    for (int32_t slot = 0; slot < kPlayerNodes; ++slot) {
        PlayerPayload player;
        player.slot = slot;
        manager->players.Add(player);
    }
    manager->players.Seal();
    const uint16_t generation = nextGeneration;
    // The first manager starts at serial 0, the second at 0x100, and so on, wrapping to 0 after
    // 0xFF00. In the second manager, node 3 first gets the handle 0x30100.
    nextGeneration = static_cast<uint16_t>(nextGeneration + 0x100);
    manager->sheets.SetInitialSerial(generation);
    manager->binders.SetInitialSerial(generation);
    manager->players.SetInitialSerial(generation);
    StartGameSe(kStartupGameSePath);
    // Comes last because CreatePlayer hands out handles, and the serials must be set by then.
    // These two take slots 0 and 1. In the first manager their handles are 0 and 0x10000, so 0 is
    // a valid handle and only -1 means none.
    for (int32_t& player : manager->gameSePlayers) player = CreatePlayer();
}

void Finalize() {
    if (manager == nullptr) return;
    EmSoundStopAll();
    // Deleted while manager still points at the pools, since handles can be looked up only until
    // it is cleared below.
    delete manager->gameSe;
    manager->gameSe = nullptr;
    for (int32_t handle : manager->gameSePlayers) {
        if (PlayerPayload* player = FindPlayer(handle)) EmSoundRecreatePlayer(player->slot);
        manager->players.Free(handle, true);
    }
    // Sheets and binds whose owners outlive the manager give their slots back, so the next
    // manager finds the layer's slots free.
    manager->sheets.ForEachUsed(
        [](int32_t, int32_t& slot, bool) { EmSoundReleaseCueSheet(slot); });
    manager->binders.ForEachUsed([](int32_t, int32_t& slot, bool) { EmSoundUnbindCpk(slot); });
    manager->sheets.ReleaseAll();
    manager->binders.ReleaseAll();
    manager->players.ReleaseAll();
    delete manager;
    // From here on a handle kept elsewhere finds nothing, and calls made with it return their
    // failure value.
    manager = nullptr;
}

bool IsCreated() {
    return manager != nullptr;
}

// Swaps the start-up sheet for the full one. All sounds stop before the old sheet goes. The two
// game SE players keep their handles, but PlayGameSe returns 0 until the new sheet's Update
// reports true.
void LoadGameSe() {
    if (manager == nullptr) return;
    EmSoundStopAll();
    delete manager->gameSe;
    manager->gameSe = nullptr;
    StartGameSe(kGameSePath);
}

float GetMasterVolume() {
    // A stored master is never below 0, so -1 can only mean that there is no manager.
    return manager != nullptr ? manager->master : -1.0f;
}

void SetMasterVolume(float volume) {
    if (manager == nullptr) return;
    // No upper bound: the master is a plain factor.
    manager->master = volume < 0.0f ? 0.0f : volume;
    ApplyAllVolumes();
}

void SetPause(int32_t pause) {
    if (manager == nullptr) return;
    EmSoundSetOutputPause(pause);
}

void SetGroupVolume(int32_t group, float volume) {
    if (manager == nullptr) return;
    const float v = Clamp01(volume);
    // kAllGroups (8) writes groups 0 to 5 and leaves group 6 at its own level. 7 and negative
    // numbers change nothing and skip the refresh.
    if (group >= 0 && group < kVolumeGroups)
        manager->groups[group] = v;
    else if (group == kAllGroups)
        for (int32_t g = 0; g <= 5; ++g) manager->groups[g] = v;
    else
        return;
    ApplyAllVolumes();
}

void SetCategoryVolume(int32_t kind, float volume) {
    if (manager == nullptr) return;
    const float v = Clamp01(volume);
    auto set = [&](std::initializer_list<int32_t> categories) {
        for (int32_t c : categories) manager->categories[c] = v;
    };
    // Kinds 0 to 8 name one category, 10 to 13 a fixed set of them; 9 and everything else is
    // refused before any volume is pushed.
    switch (kind) {
        // All but category 8, the one whose group kAllGroups also spares in SetGroupVolume.
        case 10:
            set({0, 1, 2, 3, 4, 5, 6, 7});
            break;
        case 11:
            set({0, 1});
            break;
        case 12:
            set({4, 5, 6});
            break;
        case 13:
            set({5, 6});
            break;
        default:
            if (kind < 0 || kind >= kVolumeCategories) return;
            manager->categories[kind] = v;
            break;
    }
    ApplyAllVolumes();
}

void SetBgmMute(int32_t flag) {
    // An unchanged flag returns early, which saves pushing every player's volume again.
    if (manager == nullptr || manager->musicMute == flag) return;
    manager->musicMute = flag;
    ApplyAllVolumes();
}

void PauseGroup(int32_t group, int32_t pause) {
    if (manager == nullptr) return;
    manager->players.ForEachUsed([&](int32_t, PlayerPayload& player, bool) {
        // Here kAllGroups takes in every used player, those of group 6 and those without a group
        // too, unlike in SetGroupVolume. Nothing is stored for players handed out later.
        if (group == kAllGroups || player.group == group) EmSoundPausePlayer(player.slot, pause);
    });
}

int32_t LoadCueSheet(const void* data, uint32_t size, const char* name) {
    if (manager == nullptr || !EmSoundIsReady()) return kNoHandle;
    // Sheets are allocated as kept, so none is ever stolen: with all 32 in use Alloc returns -1,
    // Find then returns null, and the load is refused.
    const int32_t handle = manager->sheets.Alloc(1);
    const int32_t* slot = manager->sheets.Find(handle);
    if (slot == nullptr) return kNoHandle;
    std::string why;
    if (EmSoundLoadCueSheet(*slot, data, size, &why) != 0) {
        // The node is kept, so only a forced free gives it back.
        manager->sheets.Free(handle, true);
        const std::string sheet = name != nullptr && *name != '\0' ? name : "(unnamed)";
        // A failure without a reason prints nothing and leaves the name unrecorded, so a later one
        // with a reason still gets its line. Sheets without a name share one entry, so only the
        // first of them is reported.
        if (!why.empty() && manager->damagedSheetsSaid.insert(sheet).second) {
            std::fprintf(stderr, "sound: the cue sheet %s is damaged (%s); its sounds play silent\n",
                         sheet.c_str(), why.c_str());
            std::fflush(stderr);
        }
        return kNoHandle;
    }
    return handle;
}

int32_t ReleaseCueSheet(int32_t handle) {
    const int32_t slot = SheetSlot(handle);
    if (slot < 0) return 0;
    // The slot was read beforehand because Free raises the serial, after which this handle no
    // longer finds it.
    EmSoundReleaseCueSheet(slot);
    return manager->sheets.Free(handle, true);
}

int32_t GetCueCount(int32_t handle) {
    const int32_t slot = SheetSlot(handle);
    return slot >= 0 ? EmSoundGetCueCount(slot) : 0;
}

const char* GetCueUserData(int32_t handle, int32_t cue) {
    const int32_t slot = SheetSlot(handle);
    // The range test must come before the cast, which would turn a negative cue into a huge index.
    if (slot < 0 || cue < 0 || cue >= EmSoundGetCueCount(slot)) return nullptr;
    return EmSoundGetCueUserData(slot, static_cast<uint32_t>(cue));
}

int32_t BindWaveData(const char* path) {
    if (manager == nullptr || !EmSoundIsReady() || path == nullptr) return kNoHandle;
    const int32_t handle = manager->binders.Alloc(1);
    const int32_t* slot = manager->binders.Find(handle);
    if (slot == nullptr) return kNoHandle;
    EmSoundBindCpk(*slot, path);
    // The handle says only that one of the four slots was taken; how the bind goes is read through
    // GetBindStatus.
    return handle;
}

int32_t GetBindStatus(int32_t handle) {
    const int32_t slot = BinderSlot(handle);
    return slot >= 0 ? EmSoundGetBindStatus(slot) : kEmSoundBindOther;
}

int32_t AttachWaveData(int32_t sheet, int32_t binder) {
    const int32_t sheetSlot = SheetSlot(sheet);
    const int32_t binderSlot = BinderSlot(binder);
    if (sheetSlot < 0 || binderSlot < 0) return 0;
    // The layer answers 0 for success; callers here get 1 for success and 0 for failure.
    return EmSoundAttachWaveData(sheetSlot, binderSlot) == 0 ? 1 : 0;
}

int32_t UnbindWaveData(int32_t handle) {
    const int32_t slot = BinderSlot(handle);
    if (slot < 0) return 0;
    EmSoundUnbindCpk(slot);
    return manager->binders.Free(handle, true);
}

int32_t CreatePlayer() {
    if (manager == nullptr) return kNoHandle;
    // Finished one-shots go back to the free list first, so Alloc steals one that is still playing
    // only when nothing else is left. If all 32 players are kept, the result is -1.
    Reclaim(false);
    return manager->players.Alloc(1);
}

int32_t PlayCue(int32_t sheet, int32_t cue, int32_t category, int32_t player) {
    if (manager == nullptr || !EmSoundIsReady()) return 0;
    const int32_t slot = SheetSlot(sheet);
    PlayerPayload* payload = FindPlayer(player);
    const int32_t group = GetCategoryGroup(category);
    // All tests come before the first write, so a refused call leaves the player's category, group
    // and volume as they were.
    if (slot < 0 || payload == nullptr || group < 0) return 0;
    if (cue < 0 || cue >= EmSoundGetCueCount(slot)) return 0;
    payload->category = category;
    payload->group = group;
    // Every play starts again at full player volume, so SetPlayerVolume has to follow PlayCue to
    // count for that cue.
    payload->volume = 1.0f;
    // Set before the start, so that the cue does not begin at the slot's previous volume.
    ApplyVolume(*payload, Snapshot());
    EmSoundPlayCue(payload->slot, slot, static_cast<uint32_t>(cue));
    return 1;
}

int32_t PlayOneShot(int32_t sheet, int32_t cue, int32_t category) {
    if (manager == nullptr || !EmSoundIsReady()) return kNoHandle;
    Reclaim(false);
    // Not kept: Reclaim frees this player once it stops playing, and a later Alloc may steal it.
    // The two game SE players are kept, so at most 30 one-shots can exist at once.
    const int32_t handle = manager->players.Alloc(0);
    if (handle == kNoHandle) return kNoHandle;
    if (PlayCue(sheet, cue, category, handle) == 0) {
        // A refused cue gives the node back at once, and the caller never sees its handle.
        manager->players.Free(handle, true);
        return kNoHandle;
    }
    return handle;
}

int32_t StopPlayer(int32_t handle, int32_t mode) {
    PlayerPayload* player = FindPlayer(handle);
    if (player == nullptr) return 0;
    EmSoundStopPlayer(player->slot, mode);
    // A kept player can be played again under the same handle. A one-shot ends here: its layer
    // player is recreated and its handle goes stale.
    if (!manager->players.IsKept(handle)) {
        EmSoundRecreatePlayer(player->slot);
        manager->players.Free(handle, true);
    }
    return 1;
}

// The way to give back a kept player, which StopPlayer and StopAll leave allocated.
int32_t DestroyPlayer(int32_t handle) {
    PlayerPayload* player = FindPlayer(handle);
    if (player == nullptr) return 0;
    EmSoundRecreatePlayer(player->slot);
    return manager->players.Free(handle, true);
}

bool IsPlaying(int32_t handle) {
    const PlayerPayload* player = FindPlayer(handle);
    // A one-shot that was reclaimed or stolen has a stale handle and reads false, just like one
    // that has finished.
    return player != nullptr && EmSoundIsPlaying(player->slot);
}

void PausePlayer(int32_t handle, int32_t pause) {
    if (const PlayerPayload* player = FindPlayer(handle)) EmSoundPausePlayer(player->slot, pause);
}

void SetPlayerVolume(int32_t handle, float volume) {
    PlayerPayload* player = FindPlayer(handle);
    if (player == nullptr) return;
    // This is one factor among four, so 1.0 means the level that master, group and category allow.
    player->volume = Clamp01(volume);
    ApplyVolume(*player, Snapshot());
}

void SetPlayerAisac(int32_t handle, const char* control, float value) {
    const PlayerPayload* player = FindPlayer(handle);
    if (player == nullptr || !EmSoundIsReady()) return;
    // NaN needs its own test because std::clamp would pass it through. It becomes 1.0 here,
    // whereas Clamp01 turns it into 0.
    const float v = std::isnan(value) ? 1.0f : std::clamp(value, 0.0f, 1.0f);
    EmSoundSetPlayerAisac(player->slot, control, v);
}

void UpdatePlayer(int32_t handle) {
    if (const PlayerPayload* player = FindPlayer(handle)) EmSoundUpdatePlayer(player->slot);
}

void ResetPlayer(int32_t handle) {
    if (const PlayerPayload* player = FindPlayer(handle)) EmSoundResetPlayer(player->slot);
}

void StopAll() {
    if (manager == nullptr) return;
    manager->players.ForEachUsed(
        [](int32_t, PlayerPayload& player, bool) { EmSoundStopPlayer(player.slot, 1); });
    // Frees the one-shots that no longer report playing; one that still does waits for a later
    // Reclaim. Kept players stay valid.
    Reclaim(false);
}

int32_t PlayGameSe(int32_t cue, int32_t index) {
    if (manager == nullptr || index < 0 || index >= kGameSePlayers) return 0;
    SoundResource* sheet = manager->gameSe;
    // Update is called on each request, and until it returns true the sound is dropped, not
    // queued.
    if (sheet == nullptr || !sheet->Update()) return 0;
    // Player 0 uses category 4 in group 3, player 1 category 3 in group 2, so their volumes can be
    // set apart.
    return PlayCue(sheet->GetCueSheetHandle(), cue, index == 0 ? 4 : 3,
                   manager->gameSePlayers[index]);
}

int32_t StopGameSe(int32_t index, int32_t mode) {
    if (manager == nullptr || index < 0 || index >= kGameSePlayers) return 0;
    // Both players are kept, so their handles still work for the next PlayGameSe.
    return StopPlayer(manager->gameSePlayers[index], mode);
}

bool IsGameSePlaying(int32_t index) {
    if (manager == nullptr || index < 0 || index >= kGameSePlayers) return false;
    return IsPlaying(manager->gameSePlayers[index]);
}

float GetGroupVolume(int32_t group) {
    return manager != nullptr && group >= 0 && group < kVolumeGroups ? manager->groups[group]
                                                                     : -1.0f;
}

float GetCategoryVolume(int32_t kind) {
    return manager != nullptr && kind >= 0 && kind < kVolumeCategories
               ? manager->categories[kind]
               : -1.0f;
}

int32_t GetBgmMute() {
    return manager != nullptr ? manager->musicMute : 0;
}

float GetEffectiveVolume(int32_t handle) {
    const PlayerPayload* player = FindPlayer(handle);
    // The product last sent to the layer, not a fresh calculation.
    return player != nullptr ? player->effective : -1.0f;
}

int32_t GetPlayerSlot(int32_t handle) {
    const PlayerPayload* player = FindPlayer(handle);
    return player != nullptr ? player->slot : -1;
}

int32_t GetGameSePlayer(int32_t index) {
    return manager != nullptr && index >= 0 && index < kGameSePlayers
               ? manager->gameSePlayers[index]
               : kNoHandle;
}

// The manager owns the sheet, and LoadGameSe and Finalize delete it, so the pointer must not be
// held across either call.
SoundResource* GetGameSeResource() {
    return manager != nullptr ? manager->gameSe : nullptr;
}

}  // namespace Prelk::Game::Sound
