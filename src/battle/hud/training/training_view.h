// The training display's view. For now it holds the snapshot sign alone, on its own layer and
// outside the display's vertical offset; it draws in the fight's flow states.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_view.h"
#include "battle/hud/training/training_memento.h"

namespace Prelk::Game::Battle::Hud::Training {

inline constexpr uint32_t kLayerMemento = 0x80008;
// Sort key of the display's pass: layer, group, sub-group, order.
inline constexpr uint32_t kTrainingPassKey[4] = {3, 33, 12, 0};

class View final : public ControlContainer, public IHudView {
public:
    explicit View(std::shared_ptr<Sprite::Factory> package);
    ~View() override;

    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void Render();

    bool StartView() override { return Start() != 0; }
    void StopView() override { Stop(); }
    void UpdateView() override { Update(); }
    void RenderView() override { Render(); }
    DisplayMasks& GetDisplayMasks() override { return masks_; }

    Memento* GetMemento() const { return memento_.get(); }

private:
    std::unique_ptr<Memento> memento_;
    DisplayMasks masks_;
};

}  // namespace Prelk::Game::Battle::Hud::Training
