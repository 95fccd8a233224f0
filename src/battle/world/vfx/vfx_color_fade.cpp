// Colour fades and their unit.
#include "battle/world/vfx/vfx_color_fade.h"

#include <algorithm>
#include <cstring>

#include "battle/base/system_link.h"
#include "battle/fighter/actor/chara_actor.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// Runs colour tints as per-player lists, where new entries are inserted by descending block
// priority and the front entry is the one reported. A Request either restarts the entry with the
// same FadeId or applies the block's command and inserts a new entry; Update then moves the clocks
// of entries that are not held through their keys and recomputes their colours. Entries point at
// their blocks, so a block has to stay alive while an entry or a saved snapshot refers to it.
// ColorFadeUnit owns the lists and updates them from a task; before Init its requests are dropped.
constexpr uint32_t kColorFadeTaskPriority = 0x5500000;
constexpr uint32_t kColorFadeTaskGroup = 0x1000;
constexpr uint32_t kColorFadeTaskFlags = 0x101;

// Null covers both a block without keys and an index outside them. Update relies on this when it
// asks for the key after the last one.
const ColorFadeKey* KeyOf(const ColorFadeEntry& entry, int32_t index) {
    const ColorFadeKey* keys = GetKeys(entry.block);
    if (keys == nullptr || index < 0 || index >= entry.block->KeyCount) return nullptr;
    return &keys[index];
}

bool HasKeys(const ColorFadeBlock* block) {
    return GetKeys(block) != nullptr;
}

// The whole 16.16 steps of a key's duration (durations were checked to fit at load).
int32_t DurationSteps(const ColorFadeKey& key) {
    return static_cast<int32_t>(key.Duration * 65536.0f);
}

uint32_t HoldOf(const ColorFadeKey& key) {
    return (key.Flags & kFadeKeyHold) != 0 ? kFadeHold : 0u;
}

}  // namespace

// The harmonic sum makes each repeat count for less than the one before. With factor 0.5 and two
// retriggers the sum is 1.5, giving 1.75 when adding and 0.25 when subtracting. Add is tested
// first and wins when both flags are set; with neither, or with no retriggers, the result is 1.
float ColorFade::Boost(const ColorFadeEntry& entry) {
    float harmonic = 0.0f;
    for (int32_t i = 1; i <= entry.retriggers; ++i) harmonic += 1.0f / static_cast<float>(i);
    const float c = entry.block != nullptr ? entry.block->Factor : 0.0f;
    if ((entry.flags & kFadeBoostAdd) != 0) return 1.0f + c * harmonic;
    if ((entry.flags & kFadeBoostSubtract) != 0) return 1.0f - c * harmonic;
    return 1.0f;
}

// t is the share of the current key: 1 gives that key alone, 0 the next. Red going from 0 to 1 at
// t = 0.6 gives 0.4, before intensity and boost. Without a next key t scales only the alpha.
// Intensity and boost do not touch alpha.
void ColorFade::SetKeyValues(ColorFadeEntry& entry, const ColorFadeKey& key,
                             const ColorFadeKey* next, float t) {
    const float g = Boost(entry);
    for (int32_t c = 0; c < 3; ++c) {
        float* out = entry.colors[c];
        const float* from = key.Colors[c];
        if (next == nullptr) {
            for (int32_t i = 0; i < 3; ++i) out[i] = from[i] * key.Intensity * g;
            out[3] = from[3] * t;
            continue;
        }
        const float* to = next->Colors[c];
        for (int32_t i = 0; i < 3; ++i)
            out[i] = to[i] * (1.0f - t) * next->Intensity * g + from[i] * t * key.Intensity * g;
        out[3] = to[3] * (1.0f - t) + from[3] * t;
    }
}

// Key 0 of the block, from the start (the block has keys).
void ColorFade::StartAt(ColorFadeEntry& entry, const ColorFadeBlock* block) {
    entry.block = block;
    const ColorFadeKey& first = GetKeys(block)[0];
    // Block and flags are set before SetKeyValues, because Boost reads both. The retrigger count
    // is left alone, so a restart keeps it.
    entry.flags = block->Flags | HoldOf(first);
    SetKeyValues(entry, first, nullptr, 1.0f);
    entry.key = 0;
    entry.time = 0;
    entry.firstFrame = 1;
}

int32_t ColorFade::GetCurrent(ColorFadeOutput* out) const {
    if (entries_.empty()) return 0;
    const ColorFadeEntry& first = entries_.front();
    const ColorFadeKey* key = KeyOf(first, first.key);
    if (key == nullptr) return 0;
    std::memcpy(out->colors, first.colors, sizeof(out->colors));
    out->flagA = (key->Flags & kFadeKeyOutputA) != 0 ? 1 : 0;
    out->flagB = (key->Flags & kFadeKeyOutputB) != 0 ? 1 : 0;
    return 1;
}

void ColorFade::Request(const ColorFadeBlock* block) {
    if (block == nullptr) return;
    for (ColorFadeEntry& entry : entries_) {
        // A running fade of the same id is restarted where it stands: its place in the list is
        // kept and the block's command is not applied.
        if (entry.block == nullptr || entry.block->FadeId != block->FadeId) continue;
        // Counted before StartAt, so the restarted colours already include this retrigger.
        ++entry.retriggers;
        // A block without keys only counts: nothing may read keys it does not have.
        if (HasKeys(block)) StartAt(entry, block);
        return;
    }
    // Runs before the insertion, so a command to clear or release cannot hit the fade that carries
    // it.
    ApplyCommand(block);
    // A block without keys applies its command and starts nothing.
    if (!HasKeys(block)) return;
    ColorFadeEntry entry;
    entry.retriggers = 0;
    entry.speed = 0x10000;
    StartAt(entry, block);
    // Before the first entry not above it, so the newest of equal priorities comes first; below
    // every running fade it goes last.
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const ColorFadeEntry& other) {
        return other.block == nullptr || other.block->Priority <= block->Priority;
    });
    entries_.insert(at, entry);
}

void ColorFade::ApplyCommand(const ColorFadeBlock* block) {
    // Entries in kFadeNoGroup never match, even when the incoming block has that group too.
    auto sameGroup = [&](const ColorFadeEntry& entry) {
        return entry.block != nullptr && entry.block->Group != kFadeNoGroup &&
               entry.block->Group == block->Group;
    };
    switch (block->Command) {
        // Removes persistent entries of the group as well; the release below spares them.
        case kFadeCommandRemoveGroup:
            entries_.erase(std::remove_if(entries_.begin(), entries_.end(), sameGroup),
                           entries_.end());
            break;
        case kFadeCommandReleaseGroup:
            for (ColorFadeEntry& entry : entries_)
                if (sameGroup(entry) && (entry.flags & kFadePersistent) == 0)
                    entry.flags &= ~(kFadeHold | kFadeLoop);
            break;
        case kFadeCommandClear:
            entries_.clear();
            break;
        case kFadeCommandReleaseTransient:
            ReleaseHolds(1);
            break;
        default:
            break;
    }
}

void ColorFade::ClearTransient() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const ColorFadeEntry& entry) {
                                      return (entry.flags & kFadePersistent) == 0;
                                  }),
                   entries_.end());
}

// Without hold and loop an entry plays out its current key and goes on to the end of its keys.
// Advance sets the hold again if it enters a later key that has the hold flag.
void ColorFade::ReleaseHolds(uint32_t mask) {
    for (ColorFadeEntry& entry : entries_) {
        const bool persistent = (entry.flags & kFadePersistent) != 0;
        if ((persistent && (mask & 2) != 0) || (!persistent && (mask & 1) != 0))
            entry.flags &= ~(kFadeHold | kFadeLoop);
    }
}

// A fade that does not follow the time scale keeps its stored speed, as does one whose system or
// fighter is not found. Otherwise the action speed is multiplied by the side's scale in 64 bits,
// since 0x10000 * 0x10000 no longer fits in 32; 0x8000 and 0x10000 give 0x8000, half speed.
int32_t ColorFade::Speed(const ColorFadeEntry& entry) const {
    if ((entry.flags & kFadeFollowTimeScale) == 0) return entry.speed;
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr) return entry.speed;
    const auto* fighter = dynamic_cast<const Chara::Actor*>(system->GetActor(player_));
    if (fighter == nullptr) return entry.speed;
    int32_t factor = 0;
    fighter->GetActionSpeed(&factor);
    const int64_t scale = system->GetSideTimeScale(player_);
    return static_cast<int32_t>((static_cast<int64_t>(factor) * scale) >> 16);
}

bool ColorFade::Advance(ColorFadeEntry& entry, bool* stop) {
    const int32_t count = entry.block->KeyCount;
    entry.time += entry.speed;
    // One pass through the keys at most: keys shorter than a step cannot hold the frame.
    for (int32_t stepped = 0;; ++stepped) {
        const ColorFadeKey* key = KeyOf(entry, entry.key);
        if (key == nullptr) {
            *stop = true;
            return true;
        }
        const int32_t length = DurationSteps(*key);
        if (entry.time < length) return true;
        // After as many steps as there are keys, the remaining time is dropped and the entry stays
        // on the key it reached.
        if (stepped >= count) {
            entry.time = 0;
            return true;
        }
        // Carries the excess into the next key: 2.5 frames on a 2-frame key start the next one at
        // 0.5.
        entry.time -= length;
        ++entry.key;
        if (entry.key >= count) {
            if ((entry.flags & kFadeLoop) == 0) return false;
            entry.key = 0;
        }
        const ColorFadeKey& entered = *KeyOf(entry, entry.key);
        entry.flags = (entry.flags & ~kFadeHold) | HoldOf(entered);
        SetKeyValues(entry, entered, nullptr, 1.0f);
        if ((entry.flags & kFadeHold) != 0) return true;  // a held key stands still
    }
}

void ColorFade::Update() {
    for (std::size_t i = 0; i < entries_.size();) {
        ColorFadeEntry& entry = entries_[i];
        if (entry.block == nullptr || (entry.flags & kFadeHold) != 0) {
            ++i;
            continue;
        }
        // Speed is worked out before the first-frame flag is cleared, so a fade whose clock stands
        // still keeps its first frame until it moves.
        entry.speed = Speed(entry);
        if (entry.speed == 0) {
            ++i;
            continue;
        }
        if (entry.firstFrame != 0) {
            entry.firstFrame = 0;
            ++i;
            continue;
        }
        bool stop = false;
        const bool running = Advance(entry, &stop);
        if (stop) return;
        if (!running) {
            // The next entry slides into index i, so i is not advanced, and the reference to the
            // erased entry must not be used after this.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const ColorFadeKey* key = KeyOf(entry, entry.key);
        if (key == nullptr) return;
        const float d = key->Duration;
        const float elapsed = static_cast<float>(entry.time) / 65536.0f;
        // The share of the key still to run: 15 frames into a 30-frame key it is 0.5. A zero
        // duration takes 1, which avoids the division.
        const float c =
            (key->Flags & kFadeKeyKeepAlpha) != 0 || d <= 0.0f ? 1.0f : (d - elapsed) / d;
        if ((entry.flags & kFadeInterpolate) != 0) {
            // On the last key there is no next one, looping or not, so only its alpha fades.
            SetKeyValues(entry, *key, KeyOf(entry, entry.key + 1), c);
        } else {
            // Red, green and blue stay as set when the key was entered; only alpha follows the
            // clock.
            for (int32_t k = 0; k < 3; ++k) entry.colors[k][3] = key->Colors[k][3] * c;
        }
        ++i;
    }
}

void ColorFade::SaveSnapshot(const GameMementoKey& key) {
    saved_ = true;
    savedKey_ = key;
    savedPlayer_ = player_;
    savedEntries_ = entries_;
}

void ColorFade::RestoreSnapshot(const GameMementoKey& key) {
    if (!saved_ || !(savedKey_ == key)) return;
    // Copies back and leaves the saved list in place, so the same key can be restored again.
    player_ = savedPlayer_;
    entries_ = savedEntries_;
}

ColorFadeUnit* ColorFadeUnit::GetInstance() {
    static ColorFadeUnit instance;
    return &instance;
}

void ColorFadeUnit::Init() {
    // A list that already exists is kept with its entries, so a repeated call resets nothing.
    for (int32_t i = 0; i < kColorFadePlayers; ++i)
        if (fades_[i] == nullptr) fades_[i] = new ColorFade(i);
}

void ColorFadeUnit::Release() {
    for (ColorFade*& fade : fades_) {
        delete fade;
        fade = nullptr;
    }
}

// Running fades are cleared even when there is no update list. The lists themselves come from
// Init; without them the task has nothing to update.
void ColorFadeUnit::Start(Eva::EmTaskList* updateList) {
    ClearAll();
    if (updateList == nullptr) return;
    updateList->AddTask(&task_, kColorFadeTaskPriority, kColorFadeTaskGroup, kColorFadeTaskFlags);
    if (task_.IsNull()) return;
    task_.SetName("COLOR FADE MAIN");
    task_.SetFunctor(new Eva::EmTaskFunctor<ColorFadeUnit>(this, &ColorFadeUnit::UpdateTask));
}

void ColorFadeUnit::Stop() {
    ClearAll();
    if (!task_.IsNull()) task_.Kill();
    task_.Clear();
}

void ColorFadeUnit::ClearTransient() {
    for (ColorFade* fade : fades_)
        if (fade != nullptr) fade->ClearTransient();
}

void ColorFadeUnit::ClearAll() {
    for (ColorFade* fade : fades_)
        if (fade != nullptr) fade->ClearAll();
}

ColorFade* ColorFadeUnit::Get(int32_t player) const {
    if (player < 0 || player >= kColorFadePlayers) return nullptr;
    return fades_[player];
}

void ColorFadeUnit::Request(const ColorFadeBlock* block, int32_t player) {
    if (block == nullptr) return;
    if (ColorFade* fade = Get(player)) fade->Request(block);
}

void ColorFadeUnit::SaveSnapshot(const GameMementoKey& key) {
    for (ColorFade* fade : fades_)
        if (fade != nullptr) fade->SaveSnapshot(key);
}

void ColorFadeUnit::RestoreSnapshot(const GameMementoKey& key) {
    for (ColorFade* fade : fades_)
        if (fade != nullptr) fade->RestoreSnapshot(key);
}

void ColorFadeUnit::Update() {
    for (ColorFade* fade : fades_)
        if (fade != nullptr) fade->Update();
}

}  // namespace Prelk::Game::Battle::Vfx
