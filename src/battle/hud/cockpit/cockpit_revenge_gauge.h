// The zoruv combo gauge under a player's super gauge: usable from half, a full look, the number
// of the player's chosen zoruv combo in that choice's colour, and a timed phase of its own. The
// cockpit uses the three-choice form; both keep training snapshots of what they show.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>

#include "battle/base/memento.h"
#include "battle/hud/base/eased_value.h"
#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/cockpit/cockpit_gauge_control.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

inline constexpr EasedValue kUcGaugeStart = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.01f, 0, 10};

class Uc : public GaugeControl, public IMementoable {
public:
    static constexpr uint32_t kMaxChoices = 3;
    // Nodes in snapshot order.
    enum Node : int32_t {
        kRevenge,
        kRevengeOn,
        kRevengeMax,
        kRevengeNum,
        kRevengeNumOn,
        kRevengeNumMax,
        kTimeOn,
        kTimeMax,
        kTimeHalf,
        kRevengeFrame,
        kNodeCount,
    };
    enum State : int32_t { kBelowHalf, kUsable, kFull, kTimed, kTimedHalf };

    struct Memento final : Game::Memento {
        int32_t state = 0;
        uint32_t choice = 0;
        EasedValue gauge;
        EasedValue time;
        uint32_t choiceCount = 0;
        std::array<uint32_t, kNodeCount> attached{};
    };

    Uc(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
       int32_t player);
    ~Uc() override;

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;
    // The colour and blink action of each choice; the cockpit calls it right after construction.
    virtual void CreateChoicePlayers();

    void SetGauge(float x) { gauge_.SetTarget(x); }
    void SetTime(float x) { time_.SetTarget(x); }
    void SnapGauges() {
        gauge_.Snap();
        time_.Snap();
    }
    // A choice past the last shows the last.
    void SetChoice(uint32_t n) { choice_ = n < choiceCount_ - 1 ? n : choiceCount_ - 1; }
    void SaveState(const GameMementoKey& key);
    void RestoreState(const GameMementoKey& key);

    uint32_t GetMementoSize() override { return sizeof(Memento); }
    void ConstructMemento(void* place) override { new (place) Memento(); }
    void DestroyMemento(void* memento) override { static_cast<Memento*>(memento)->~Memento(); }
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

    int32_t GetState() const { return state_; }
    uint32_t GetChoice() const { return choice_; }
    uint32_t GetChoiceCount() const { return choiceCount_; }
    const EasedValue& GetGauge() const { return gauge_; }
    const EasedValue& GetTime() const { return time_; }
    const NodeHandle& GetNode(int32_t node) const { return nodes_[static_cast<size_t>(node)]; }
    const PlayerHandle& GetColorPlayer(uint32_t i) const { return colors_[i]; }
    const PlayerHandle& GetBlinkPlayer(uint32_t i) const { return blinks_[i]; }

protected:
    void SetChoicePlayers(uint32_t i, const char* color, const char* blink);
    void SetChoiceCount(uint32_t n) { choiceCount_ = n; }

private:
    void Swap(std::initializer_list<int32_t> off, std::initializer_list<int32_t> on);

    std::array<NodeHandle, kNodeCount> nodes_;
    std::array<PlayerHandle, kMaxChoices> colors_;
    std::array<PlayerHandle, kMaxChoices> blinks_;
    PlayerHandle timeColor_;
    PlayerHandle timeBlink_;
    int32_t state_ = 0;
    uint32_t choice_ = 0;
    EasedValue gauge_ = kUcGaugeStart;
    EasedValue time_ = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.01f, 0, 1};
    uint32_t choiceCount_ = 2;
    MementoStore store_;
};

// The cockpit's form: a third zoruv combo choice.
class Uc_dlc4 final : public Uc {
public:
    Uc_dlc4(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
            int32_t player);
    void CreateChoicePlayers() override;
};

}  // namespace Prelk::Game::Battle::Hud::Cockpit
