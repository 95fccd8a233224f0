// The training display's view: per side the attack-data panel and the input rows, the recording
// sign and the snapshot sign, each on its own draw layer. Everything but the snapshot sign
// follows the display's vertical offset.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_control_view.h"
#include "battle/hud/training/training_controls.h"
#include "battle/hud/training/training_memento.h"

namespace Prelk::Game::Battle::Hud::Training {

// Draw layers: side 1's controls take side 0's bits 16 places up.
inline constexpr uint32_t kLayerKeys0 = 0x00001;
inline constexpr uint32_t kLayerAttack0 = 0x00002;
inline constexpr uint32_t kLayerKeys1 = 0x10000;
inline constexpr uint32_t kLayerAttack1 = 0x20000;
inline constexpr uint32_t kLayerRecording = 0x40004;
inline constexpr uint32_t kLayerMemento = 0x80008;
// The switch word the display rewrites every frame for the panels and input rows it shows.
inline constexpr int32_t kShownSwitch = 1;
// Sort key of the display's pass: layer, group, sub-group, order.
inline constexpr uint32_t kTrainingPassKey[4] = {3, 33, 12, 0};

class View final : public ControlView {
public:
    View(std::shared_ptr<Sprite::Factory> package, float verticalOffset);
    ~View() override;

    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void Render() override;

    // The four switch words: a control draws while its layer bits are set in all four.
    DisplayMasks& GetDisplayMasks() override { return masks_; }

    void SetRecording(const RecordingState& state);
    void SetAttackData(int32_t side, const uint32_t values[kAttackValueCount]);
    // Rows at 15 or more, and sides other than 0 and 1, are ignored.
    void SetKeyRow(int32_t side, int32_t row, uint32_t flags);

    Memento* GetMemento() const { return memento_.get(); }
    Recording* GetRecording() const { return recording_.get(); }
    // Null for a side other than 0 and 1.
    AttackData* GetAttackData(int32_t side) const;
    KeyDisplay* GetKeyDisplay(int32_t side) const;
    float GetVerticalOffset() const { return verticalOffset_; }

private:
    std::unique_ptr<AttackData> attack_[2];
    std::unique_ptr<KeyDisplay> keys_[2];
    std::unique_ptr<Recording> recording_;
    std::unique_ptr<Memento> memento_;
    DisplayMasks masks_;
    float verticalOffset_ = 0.0f;
};

}  // namespace Prelk::Game::Battle::Hud::Training
