// The cockpit's plates and badges: high score, KO emblem, pilot label, the fighter's face and
// name, the points and rank plates, the score and win-count plate, and the edition badge.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "battle/hud/base/eased_value.h"
#include "battle/hud/base/hud_sprites.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

// Thirteen units is the width of one digit.
inline constexpr float kDigitWidth = 13.0f;
// The score plate shows one value for this many frames before the next.
inline constexpr uint32_t kPointsPeriod = 70;

class HighScore final : public Control {
public:
    HighScore(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer);
    void SetValue(uint32_t n) { value_.SetTarget(n); }
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;
    const EasedCount& GetValue() const { return value_; }
    const NodeHandle& GetNode() const { return node_; }

private:
    NodeHandle node_;
    EasedCount value_ = {0, 0, 0, 99999999, 0, 0, 0, 1};
};

class Ko final : public Control {
public:
    Ko(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer);
    void SetDanger(bool danger) { danger_ = danger; }
    bool IsDanger() const { return danger_; }
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;
    const NodeHandle& GetNode() const { return node_; }

private:
    NodeHandle node_;
    bool danger_ = false;
};

class Pilot final : public Control {
public:
    Pilot(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
          int32_t player);
    void SetState(int32_t state) { state_ = state; }
    int32_t GetState() const { return state_; }
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

private:
    NodeHandle node_;
    int32_t state_ = 0;
};

// The fighter's face or name picture: one indexed node of the fighter's package.
class CharaPicture : public Control {
public:
    CharaPicture(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
                 int32_t player, const char* name);
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override {}

private:
    NodeHandle node_;
};
class CharaFace final : public CharaPicture {
public:
    CharaFace(std::shared_ptr<Sprite::Factory> f, DrawList* d, uint32_t layer, int32_t player)
        : CharaPicture(std::move(f), d, layer, player, "face") {}
};
class CharaName final : public CharaPicture {
public:
    CharaName(std::shared_ptr<Sprite::Factory> f, DrawList* d, uint32_t layer, int32_t player)
        : CharaPicture(std::move(f), d, layer, player, "name") {}
};

// Player points, battle points and their two ranks.
class Bp final : public Control {
public:
    static constexpr int32_t kPlates = 4;
    Bp(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
       int32_t player);
    // Kinds 0..3; the value is capped at the plate's digits.
    void SetValue(int32_t kind, uint32_t value, bool shown);
    uint32_t GetValue(int32_t kind) const { return values_[static_cast<size_t>(kind & 3)]; }
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;
    // The plates' shift this frame (player 1 moves left by P, player 2 right by R).
    float GetPlateShift() const { return plateShift_; }
    float GetRankShift() const { return rankShift_; }
    const NodeHandle& GetPlate(int32_t kind) const { return plates_[static_cast<size_t>(kind)]; }

private:
    std::array<NodeHandle, kPlates> plates_;
    int32_t player_;
    std::array<uint32_t, kPlates> values_{};
    std::array<bool, kPlates> shown_{true, true, true, true};
    float plateShift_ = 0.0f;
    float rankShift_ = 0.0f;
};

// The score and the win count; with both listed the plate alternates every 70 frames.
class Points final : public Control {
public:
    Points(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
           int32_t player);
    void SetValue(int32_t index, uint32_t n);
    void Show(int32_t index);
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;
    const EasedCount& GetCount(int32_t index) const { return index == 0 ? score_ : wins_; }
    int32_t GetShownCount() const { return shownCount_; }
    // The list entry shown this period.
    int32_t GetShownEntry() const { return shownEntry_; }
    int32_t GetBlinkPhase() const { return blinkPhase_; }
    const NodeHandle& GetNode(int32_t index) const { return index == 0 ? score_node_ : wins_node_; }

private:
    NodeHandle score_node_;
    NodeHandle wins_node_;
    PlayerHandle blink_[2];
    EasedCount score_ = {0, 0, 0, 99999999, 0, 0, 0, 10};
    EasedCount wins_ = {0, 0, 0, 999, 0, 0, 0, 1};
    uint32_t counter_ = 0;
    int32_t blinkPhase_ = 0;
    int32_t shownEntry_ = 0;
    // At most the two values: a fixed list never allocates.
    int32_t shown_[2] = {};
    int32_t shownCount_ = 0;
};

// The badge of the balance version a player fights on.
class Edition final : public Control {
public:
    static constexpr uint8_t kNone = 0xFF;
    Edition(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
            int32_t player);
    void SetVersion(int32_t kind);
    uint8_t GetShown() const { return shown_; }
    // The child a version kind shows, kNone for none.
    static uint8_t ChildOf(int32_t kind);
    uint32_t Start() override { return Control::Start(); }
    void Stop() override { StopAndClear(); }
    void Update() override {}

private:
    NodeHandle node_;
    std::vector<NodeHandle> children_;
    uint8_t shown_ = kNone;
};

}  // namespace Prelk::Game::Battle::Hud::Cockpit
