// Per-player name, title and win marks of the cockpit.
#pragma once

#include <array>
#include <cstdint>

#include "battle/hud/base/hud_sprites.h"
#include "ui/user_text.h"
#include "ui/user_texture.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

// The player's name, cut out of the user-text canvas once the text has been typeset.
class User final : public Control {
public:
    User(std::shared_ptr<Sprite::Factory> textFactory, UserTextHandle text, DrawList* drawList,
         uint32_t layer, int32_t player);
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

private:
    NodeHandle node_;
    UserTextHandle text_;
};

// The player's title plate, shown from the first frame its picture has loaded.
class UserTitle final : public Control {
public:
    UserTitle(std::shared_ptr<Sprite::Factory> textFactory, UserTextureHandle texture,
              DrawList* drawList, uint32_t layer, int32_t player);
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

private:
    NodeHandle node_;
    UserTextureHandle texture_;
};

// One mark per round won, showing how it was won; a new mark blinks once.
class WinMark final : public Control {
public:
    static constexpr uint32_t kPositions = 5;
    WinMark(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
            int32_t player);
    void SetCount(uint32_t n) { count_ = n < kPositions ? n : 4; }
    void SetMark(uint32_t position, int32_t kind, bool fresh);
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    uint32_t GetCount() const { return count_; }
    int32_t GetKind(uint32_t i) const { return kinds_[i % kPositions]; }
    bool IsFresh(uint32_t i) const { return fresh_[i % kPositions]; }
    // Blinks started so far (each restarts the one blink of the player).
    int32_t GetBlinkCount() const { return blinks_; }

private:
    NodeHandle marks_;
    NodeHandle blink_;
    uint32_t count_ = 0;
    std::array<int32_t, kPositions> kinds_{};
    std::array<bool, kPositions> fresh_{};
    int32_t blinks_ = 0;
};

}  // namespace Prelk::Game::Battle::Hud::Cockpit
