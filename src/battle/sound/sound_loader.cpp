/*
 * Turns a battle request into cue-sheet paths and keeps the sheets that load from them.
 * ChooseCueSheets builds the paths from MusicName and ChooseNarration, and Acquire starts sheets
 * for them in the music slot of the id and in the narration slots. The loader keeps no record of
 * what was acquired, so Release, IsLoaded and GetError work the choice out again from the request.
 * They reach the same slots only while the rule and the set-up still hold what Acquire saw.
 */
#include "battle/sound/sound_loader.h"

#include <algorithm>

#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"

namespace Prelk::Game::Battle::Sound {

namespace {

using Game::Sound::SoundResource;

constexpr const char* kSoundFolder = "battle/sound/";
constexpr const char* kMusicFolder = "battle/sound/bgm/";
constexpr const char* kNarrationFolder = "battle/sound/narration/";
constexpr int32_t kBattleKindArcade = 0;
constexpr int32_t kBattleKindVersus = 1;
constexpr int32_t kBattleKindSilent = 2;
constexpr int32_t kBattleKindOnline = 7;
constexpr int32_t kFighterCount = 44;
constexpr int32_t kStageCount = 30;
constexpr const char* kSpecialMusic[5] = {"KAZ_EXT", "SUL_EXT", "VEP_EXT", "ZEK_EXT", "NOZ_EXT"};

// A number outside 0..43 gives null, which the callers turn into no name, so nothing is loaded or
// awaited for it.
const char* FighterCode(int32_t fighter) {
    return fighter >= 0 && fighter < kFighterCount ? GetFighterCode(fighter) : nullptr;
}

bool IsComputer(const BattlePlayerSetup& player) {
    return player.ControlKind == kControlComputer;
}

const char* LanguageSuffix(const BattlePlayerSetup& player) {
    return player.VoiceFlag != 0 ? "_E" : "_J";
}

// The narration a set-up selects: the sheets by slot, and the slots that count for readiness,
// failure and release.
struct Narration {
    std::string name[kNarrationCount];
    bool withWaves[kNarrationCount] = {false, false};
    int32_t counted = 0;  // bit per slot

    // With counts false the slot is still loaded, since loading goes by the name, but its bit
    // stays clear and IsLoaded, GetError and Release pass over it.
    void Set(int32_t slot, std::string base, bool waves, bool counts = true) {
        name[slot] = std::move(base);
        withWaves[slot] = waves;
        if (counts) counted |= 1 << slot;
    }
};

int32_t ComputerCount(const BattleSetup& setup) {
    int32_t count = 0;
    for (int32_t side = 0; side < kSideCount && side < setup.Block.PlayerCount; ++side)
        count += IsComputer(setup.Players[side]) ? 1 : 0;
    return count;
}

// True for two people and also for two computers. One of each gives 2 - 1 = 1 and a single
// computer, so false.
bool IsVersus(const BattleSetup& setup) {
    const int32_t players = std::min(setup.Block.PlayerCount, kSideCount);
    const int32_t computers = ComputerCount(setup);
    return players - computers > 1 || computers == 2;
}

// The local side: the one steered here while the other is not; -1 when there is none.
int32_t LocalSide(const BattleSetup& setup) {
    const int32_t a = setup.Players[0].ControlKind;
    const int32_t b = setup.Players[1].ControlKind;
    if (a == kControlLocal && b != kControlLocal) return 0;
    if (b == kControlLocal && a != kControlLocal) return 1;
    // Two local sides end here as well, since neither can then be singled out.
    return -1;
}

// Fills slot 0 whichever side is local, and takes the language from the rule, where the per-side
// names use each player's voice flag.
void Generic(const LoadRequest& request, Narration* out) {
    out->Set(0, std::string("BTL_NAR") + (request.Rule.Language != 0 ? "_E" : "_J"), true);
}

// Unless two people play, the slot number is a side number: with side 1 local in variant 0 the
// sheet goes to slot 1 and counted becomes 2.
void PerSide(const LoadRequest& request, const BattleSetup& setup, Narration* out) {
    const int32_t players = std::min(setup.Block.PlayerCount, kSideCount);
    if (players - ComputerCount(setup) > 1) {
        Generic(request, out);
        return;
    }
    const int32_t local = LocalSide(setup);
    // This comes before the switch, so variant 2 also loads nothing without a local side, although
    // its names do not use that side.
    if (local < 0) return;
    const char* code = FighterCode(setup.Players[local].Fighter);
    switch (request.Rule.Variant) {
        case 0:
            if (code != nullptr)
                out->Set(local, std::string(code) + "_NML" + LanguageSuffix(setup.Players[local]),
                         true);
            break;
        case 1: {
            const int32_t rival = request.Rule.RivalNumber;
            // A rival number outside 0..1 names no narration, so nothing is waited for.
            if (code == nullptr || (rival != 0 && rival != 1)) break;
            // Both slots carry the local fighter's code; only the role and the language differ.
            // With side 0 local, rival 0 and voice flags 1 and 0, slot 0 ends in _RV1_PLY_E, slot
            // 1 in _RV1_ENM_J, and counted becomes 3.
            for (int32_t slot = 0; slot < kNarrationCount; ++slot)
                out->Set(slot,
                         std::string(code) + (rival == 0 ? "_RV1" : "_RV2") +
                             (slot == local ? "_PLY" : "_ENM") +
                             LanguageSuffix(setup.Players[slot]),
                         true);
            break;
        }
        case 2: {
            bool first = true;
            for (int32_t side = 0; side < kSideCount; ++side) {
                const BattlePlayerSetup& player = setup.Players[side];
                if (!IsComputer(player) || (player.Fighter != 37 && player.Fighter != 38)) continue;
                const char* own = FighterCode(player.Fighter);
                // The exclusive or swaps 0 and 1, giving the opposite side.
                const char* other = FighterCode(setup.Players[side ^ 1].Fighter);
                if (own == nullptr || other == nullptr) continue;
                // Only the first matching side counts for readiness and release.
                out->Set(side, std::string(own) + "_EXB_" + other + LanguageSuffix(player), false,
                         first);
                first = false;
            }
            break;
        }
        default:
            break;
    }
}

// Empty names with counted 0 mean no narration: nothing is loaded and nothing is waited for.
Narration ChooseNarration(const LoadRequest& request) {
    Narration narration;
    const BattleSetup* setup = request.Setup;
    if (setup == nullptr) return narration;
    switch (request.Rule.BattleKind) {
        case kBattleKindVersus:
            if (IsVersus(*setup)) Generic(request, &narration);
            break;
        case kBattleKindArcade:
            PerSide(request, *setup, &narration);
            break;
        case kBattleKindOnline:
            // The computer test has to precede IsVersus, which is also true for two computers and
            // would give them the generic narration.
            if (ComputerCount(*setup) == 2 || request.Rule.Variant == 3) break;
            if (IsVersus(*setup))
                Generic(request, &narration);
            else
                PerSide(request, *setup, &narration);
            break;
        default:
            break;
    }
    return narration;
}

// Needs a set-up that is not null. An empty result means the battle has no music to load.
std::string MusicName(const LoadRequest& request) {
    const int32_t id = request.Setup->Block.BgmId;
    const char* code = nullptr;
    switch (GetBgmIdCategory(id)) {
        case 0: {
            // In this category the name comes from the stage, while the id still decides which
            // slot of music_ holds the sheet.
            const int32_t stage = request.Setup->Block.Stage;
            code = stage >= 0 && stage < kStageCount ? GetStageCode(stage) : nullptr;
            return code != nullptr ? code : "";
        }
        case 1:
            code = FighterCode(id - kFighterBgmBase);
            return code != nullptr ? std::string(code) + "_2CH" : "";
        case 2:
            code = FighterCode(id - kFighterSecondBgmBase);
            return code != nullptr ? std::string(code) + "_4CH" : "";
        case 3:
            // Relies on category 3 holding only ids 118 to 122, which give entries 0 to 4.
            return kSpecialMusic[id - 118];
        case 4:
            return "TRL";
        case 5:
            return "TNM";
        default:
            return "";
    }
}

bool IsBattleRequest(const LoadRequest& request) {
    return request.Kind == kLoadAll && request.Setup != nullptr;
}

// Limits the id to 0..124 so that the result can index music_; -1 means no slot.
int32_t MusicId(const LoadRequest& request) {
    const int32_t id = request.Setup->Block.BgmId;
    return id >= 0 && id < kMusicCount ? id : -1;
}

// The music slot the battle waits for: only music that has a name is loaded, so only that is
// waited for.
int32_t AwaitedMusic(const LoadRequest& request) {
    // Id 0 with stage -1 has a slot but no name. Acquire starts nothing for it, so waiting on that
    // slot would keep IsLoaded false.
    return MusicName(request).empty() ? -1 : MusicId(request);
}

// The caller owns the sheet, and each caller here hands it straight to a unique_ptr. Music passes
// an empty wave path.
SoundResource* StartSheet(const std::string& path, const std::string& waveData) {
    SoundResource* sheet = SoundResource::Create(path.c_str(), Game::Sound::kCueSheetFileFlags);
    sheet->SetWaveDataPath(waveData);
    sheet->Start();
    return sheet;
}

// Deleting a sheet first ends its bind, which never waits.
void DeleteFinishing(std::unique_ptr<SoundResource>& sheet) {
    if (sheet) sheet->FinishBinding();
    sheet.reset();
}

// Update both steps the loading and tells whether the sheet is ready. An empty slot counts as not
// ready.
bool Ready(const std::unique_ptr<SoundResource>& sheet) {
    return sheet && sheet->Update();
}

}  // namespace

CueSheetChoice ChooseCueSheets(const LoadRequest& request) {
    CueSheetChoice choice;
    if (!IsBattleRequest(request) || request.Rule.BattleKind == kBattleKindSilent) return choice;
    const std::string music = MusicName(request);
    if (!music.empty()) choice.musicPath = std::string(kMusicFolder) + "BGM_" + music + ".csb";
    const Narration narration = ChooseNarration(request);
    for (int32_t slot = 0; slot < kNarrationCount; ++slot) {
        if (narration.name[slot].empty()) continue;
        // For example, a name of BTL_NAR_E gives BTL_NAR_E.csb and, when the slot has waves,
        // BTL_NAR_E.cpk in the same folder.
        const std::string base = kNarrationFolder + narration.name[slot];
        choice.narrationPath[slot] = base + ".csb";
        if (narration.withWaves[slot]) choice.narrationWaveData[slot] = base + ".cpk";
    }
    return choice;
}

Loader* Loader::GetInstance() {
    static Loader instance;
    return &instance;
}

void Loader::LoadResident() {
    common_.reset(StartSheet(std::string(kSoundFolder) + "BTL_CMN.csb",
                             std::string(kSoundFolder) + "BTL_CMN.cpk"));
}

void Loader::UnloadResident() {
    DeleteFinishing(common_);
}

// StartSheet returns before reset runs, so a sheet already in the slot is deleted only after its
// replacement has been started.
void Loader::Acquire(const LoadRequest& request) {
    if (!IsBattleRequest(request) || request.Rule.BattleKind == kBattleKindSilent) return;
    const CueSheetChoice choice = ChooseCueSheets(request);
    if (!choice.musicPath.empty() && MusicId(request) >= 0)
        music_[MusicId(request)].reset(StartSheet(choice.musicPath, {}));
    for (int32_t slot = 0; slot < kNarrationCount; ++slot)
        if (!choice.narrationPath[slot].empty())
            narration_[slot].reset(
                StartSheet(choice.narrationPath[slot], choice.narrationWaveData[slot]));
}

int32_t Loader::SelectedNarration(const LoadRequest& request) const {
    return ChooseNarration(request).counted;
}

void Loader::Release(const LoadRequest& request) {
    if (!IsBattleRequest(request) || request.Rule.BattleKind == kBattleKindSilent) return;
    // Goes by the id alone without asking for a name, since resetting an empty slot does nothing.
    if (const int32_t id = MusicId(request); id >= 0) music_[id].reset();
    const int32_t selected = SelectedNarration(request);
    // A two-slot narration frees its second slot only when its first was there.
    if (selected == 3) {
        // Has to be read before the next line, because DeleteFinishing leaves slot 0 null.
        const bool first = narration_[0] != nullptr;
        DeleteFinishing(narration_[0]);
        if (first) DeleteFinishing(narration_[1]);
        return;
    }
    for (int32_t slot = 0; slot < kNarrationCount; ++slot)
        if ((selected & (1 << slot)) != 0) DeleteFinishing(narration_[slot]);
}

// Also drops a narration sheet that was loaded without being counted, which Release leaves in
// place. The common sheet stays until UnloadResident.
void Loader::ReleaseAll() {
    for (Sheet& sheet : music_) sheet.reset();
    for (Sheet& sheet : narration_) sheet.reset();
}

// Checks common, music, then narration slots 0 and 1, and returns at the first one not ready. The
// sheets behind it are not stepped by that call, so loading needs repeated polling.
bool Loader::IsLoaded(const LoadRequest& request) {
    if (request.Kind != kLoadAll) return true;
    // Comes before the silent kind returns, so even that battle waits for the common sheet. A
    // common sheet that was never loaded holds nothing up, unlike an empty slot that is awaited.
    if (common_ && !common_->Update()) return false;
    if (request.Setup == nullptr || request.Rule.BattleKind == kBattleKindSilent) return true;
    if (const int32_t id = AwaitedMusic(request); id >= 0 && !Ready(music_[id])) return false;
    const int32_t selected = SelectedNarration(request);
    for (int32_t slot = 0; slot < kNarrationCount; ++slot)
        if ((selected & (1 << slot)) != 0 && !Ready(narration_[slot])) return false;
    return true;
}

// Reads the sheets without stepping them. An awaited slot that is empty is no error here, though
// it keeps IsLoaded false.
int32_t Loader::GetError(const LoadRequest& request) {
    if (request.Kind != kLoadAll) return 0;
    if (common_ && common_->IsFailed()) return 1;
    if (request.Setup == nullptr || request.Rule.BattleKind == kBattleKindSilent) return 0;
    const int32_t id = AwaitedMusic(request);
    if (id >= 0 && music_[id] && music_[id]->IsFailed()) return 1;
    const int32_t selected = SelectedNarration(request);
    for (int32_t slot = 0; slot < kNarrationCount; ++slot)
        if ((selected & (1 << slot)) != 0 && narration_[slot] && narration_[slot]->IsFailed())
            return 1;
    return 0;
}

// The index is ignored for group 0 and checked against the array size for groups 1 and 2, so
// callers may pass any pair.
SoundResource* Loader::Find(int32_t group, int32_t index) const {
    switch (group) {
        case 0:
            return common_.get();
        case 1:
            return index >= 0 && index < kMusicCount ? music_[index].get() : nullptr;
        case 2:
            return index >= 0 && index < kNarrationCount ? narration_[index].get() : nullptr;
        default:
            return nullptr;
    }
}

int32_t Loader::GetCueSheetId(int32_t group, int32_t index) {
    SoundResource* sheet = Find(group, index);
    return sheet != nullptr && sheet->Update() ? sheet->GetId() : -1;
}

int32_t Loader::GetCueSheetHandle(int32_t group, int32_t index) const {
    const SoundResource* sheet = Find(group, index);
    return sheet != nullptr && sheet->IsReady() ? sheet->GetCueSheetHandle() : -1;
}

const Game::Sound::SoundResource* Loader::GetCueSheet(int32_t group, int32_t index) const {
    return Find(group, index);
}

}  // namespace Prelk::Game::Battle::Sound
