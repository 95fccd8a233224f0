// Colour fades: each player's prioritised list of running tints (a flash when hit, a glow held
// while charging), started from the colour-fade blocks of a bank's signal tables and read by the
// fighter of that player every frame. The unit's "COLOR FADE MAIN" task advances both lists;
// both take part in the training snapshots.
//
// A looping fade advances through at most one pass of its keys per update, so keys shorter than
// one step of the fade clock cannot hold the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/base/memento.h"
#include "battle/world/vfx/vfx_bvs.h"
#include "engine/em_task.h"

namespace Prelk::Game::Battle::Vfx {

inline constexpr int32_t kColorFadePlayers = 2;
// Block commands applied before a new fade starts.
inline constexpr int16_t kFadeCommandRemoveGroup = 1;
inline constexpr int16_t kFadeCommandReleaseGroup = 2;
inline constexpr int16_t kFadeCommandClear = 3;
inline constexpr int16_t kFadeCommandReleaseTransient = 4;

struct ColorFadeEntry {
    const ColorFadeBlock* block = nullptr;
    uint32_t flags = 0;
    float colors[3][4] = {};
    int16_t retriggers = 0;
    int16_t key = 0;
    int32_t time = 0;         // 16.16 frames into the key
    int32_t speed = 0x10000;  // 16.16
    int32_t firstFrame = 1;
};

// What the fighter reads: three colours and the current key's two output flags (14 words).
struct ColorFadeOutput {
    float colors[3][4];
    int32_t flagA;
    int32_t flagB;
};
static_assert(sizeof(ColorFadeOutput) == 56);

class ColorFade {
public:
    explicit ColorFade(int32_t player) : player_(player) { entries_.reserve(16); }

    // 1 and the first entry's colours and flags while a fade runs; 0 (output untouched) else.
    int32_t GetCurrent(ColorFadeOutput* out) const;
    void Request(const ColorFadeBlock* block);
    void ClearTransient();
    void ClearAll() { entries_.clear(); }
    void Update();
    // Bit 0 selects transient entries, bit 1 persistent ones: they lose hold and loop.
    void ReleaseHolds(uint32_t mask);
    void SaveSnapshot(const GameMementoKey& key);
    // An unknown key changes nothing.
    void RestoreSnapshot(const GameMementoKey& key);

    int32_t GetPlayer() const { return player_; }
    const std::vector<ColorFadeEntry>& GetEntries() const { return entries_; }

private:
    // The boost of a fade's retrigger count: 1 + c*H or 1 - c*H, H the harmonic number.
    static float Boost(const ColorFadeEntry& entry);
    static void SetKeyValues(ColorFadeEntry& entry, const ColorFadeKey& key,
                             const ColorFadeKey* next, float t);
    static void StartAt(ColorFadeEntry& entry, const ColorFadeBlock* block);
    void ApplyCommand(const ColorFadeBlock* block);
    // False when the entry's keys ran out (it ends); `stop` set when its key is missing.
    bool Advance(ColorFadeEntry& entry, bool* stop);
    int32_t Speed(const ColorFadeEntry& entry) const;

    int32_t player_;
    std::vector<ColorFadeEntry> entries_;
    bool saved_ = false;
    GameMementoKey savedKey_;
    int32_t savedPlayer_ = 0;
    std::vector<ColorFadeEntry> savedEntries_;
};

class ColorFadeUnit {
public:
    static ColorFadeUnit* GetInstance();

    // Creates the two fades where missing; Release deletes them.
    void Init();
    void Release();
    // Clears both and adds "COLOR FADE MAIN" to the update list; Stop clears and kills it.
    void Start(Eva::EmTaskList* updateList);
    void Stop();
    void ClearTransient();
    void ClearAll();
    // Null for an index outside 0..1 or before Init.
    ColorFade* Get(int32_t player) const;
    void Request(const ColorFadeBlock* block, int32_t player);
    void SaveSnapshot(const GameMementoKey& key);
    void RestoreSnapshot(const GameMementoKey& key);
    // Fade 0, then fade 1.
    void Update();

private:
    void UpdateTask(Eva::EmTaskHandle*) { Update(); }

    Eva::EmTaskHandle task_;
    ColorFade* fades_[kColorFadePlayers] = {};
};

}  // namespace Prelk::Game::Battle::Vfx
