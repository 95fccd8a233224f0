// The training display's controls: a side's attack-data panel (seven numbers), a side's input
// display (fifteen rows of direction and button icons, the newest on top) and the recording
// sign with its seconds. Each shows what the view last handed it; none keeps a history.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"

namespace Prelk::Game::Battle::Hud::Training {

// Node flags the controls set: the node's own transform applies, the node is hidden.
inline constexpr uint32_t kNodeExplicit = 0x20000;
inline constexpr uint32_t kNodeHidden = 0x10000;
// The width of one digit and the height of one input row, in reference pixels.
inline constexpr float kDigitWidth = 16.0f;
inline constexpr float kRowHeight = 24.0f;

// Damage, damage revision, combo damage, maximum damage, maximum combo, stun, stun limit.
inline constexpr int32_t kAttackValueCount = 7;
class AttackData final : public Control {
public:
    static constexpr int32_t kNodeCount = 8;
    AttackData(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
               int32_t side);

    // Starts only when all eight nodes exist, and attaches them.
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    // Clamped as they are stored: the numbers keep to their digits.
    void SetValues(const uint32_t values[kAttackValueCount]);
    uint32_t GetValue(int32_t i) const { return values_[i]; }
    // "atkdata", then the seven numbers in value order.
    const NodeHandle& GetNode(int32_t i) const { return nodes_[i]; }

private:
    NodeHandle nodes_[kNodeCount];
    uint32_t values_[kAttackValueCount] = {};
    int32_t side_;
};

// Row flags: bits 0..8 one direction icon, 9..14 button icons; the icon's frame is its bit.
inline constexpr int32_t kKeyRows = 15;
inline constexpr uint32_t kRowDirections = 0x1FF;
inline constexpr uint32_t kRowButtons = 0x7E00;
class KeyDisplay final : public Control {
public:
    KeyDisplay(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
               int32_t side);

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    // Rows at 15 or more are ignored.
    void SetRow(int32_t row, uint32_t flags);
    uint32_t GetRow(int32_t row) const { return rows_[row]; }
    const NodeHandle& GetRowNode(int32_t row) const { return nodes_[row]; }

private:
    NodeHandle nodes_[kKeyRows];
    uint32_t rows_[kKeyRows] = {};
};

// What the recording sign shows: 0 nothing, 1 recording with its seconds, 2 finished.
struct RecordingState {
    int32_t mode = 0;
    int32_t seconds = 0;
};
class Recording final : public Control {
public:
    Recording(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer);

    // Starts only when its three nodes exist; attaches none yet.
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    void Set(const RecordingState& state) { requested_ = state; }
    int32_t GetShownMode() const { return shown_; }
    // "recording", "recording_time", "recording_finish".
    const NodeHandle& GetNode(int32_t i) const { return nodes_[i]; }

private:
    NodeHandle nodes_[3];
    RecordingState requested_;
    int32_t shown_ = 0;
};

// The row flags of one input-history word (directions held, buttons newly pressed), 0 when it
// gives none.
uint32_t InputRowFlags(int32_t word);

}  // namespace Prelk::Game::Battle::Hud::Training
