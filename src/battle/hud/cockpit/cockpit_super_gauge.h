// The super combo gauge under a player's vitality bar: four stocks that fill one after another,
// a full-gauge animation, and the timed phase in which the bar turns into a draining timer. It
// keeps training snapshots of what it shows, so a restored battle shows the same gauge.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "battle/base/memento.h"
#include "battle/hud/base/eased_value.h"
#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/cockpit/cockpit_gauge_control.h"

namespace Prelk::Eva {
struct EmSpriteTransform;
}

namespace Prelk::Game::Battle::Hud::Cockpit {

// The gauge moves over eight frames, the timer follows its target at once.
inline constexpr EasedValue kScGaugeStart = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.01f, 0, 8};
inline constexpr EasedValue kGaugeTimeStart = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.01f, 0, 1};

// Adds a player's transform to a node's own: translation, scale and rotation, colour factors and
// packed colour, then its flags.
void CombineTransform(Eva::EmSpriteTransform* into, const Eva::EmSpriteTransform& step);

class Sc final : public GaugeControl, public IMementoable {
public:
    static constexpr int32_t kStocks = 4;
    // Nodes in snapshot order; the stock rows are kept apart.
    enum Node : int32_t {
        kSc,
        kScMax,
        kScLoop,
        kScFrame,
        kScTime,
        kScTimeHalf,
        kCombo,
        kExOn,
        kNodeCount,
    };
    enum State : int32_t { kNormal, kFull, kFullLoop, kTimed, kTimedHalf };

    struct Memento final : Game::Memento {
        int32_t state = 0;
        EasedValue gauge;
        int32_t stocks = 0;
        EasedValue time;
        std::array<uint32_t, kNodeCount> attached{};
        std::array<uint32_t, kStocks> partOn{};
        std::array<uint32_t, kStocks> part{};
    };

    Sc(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
       int32_t player);
    ~Sc() override;

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    void SetGauge(float x) { gauge_.SetTarget(x); }
    void SetTime(float x) { time_.SetTarget(x); }
    void SnapGauge() { gauge_.Snap(); }
    void SaveState(const GameMementoKey& key);
    void RestoreState(const GameMementoKey& key);

    uint32_t GetMementoSize() override { return sizeof(Memento); }
    void ConstructMemento(void* place) override { new (place) Memento(); }
    void DestroyMemento(void* memento) override { static_cast<Memento*>(memento)->~Memento(); }
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

    int32_t GetState() const { return state_; }
    int32_t GetStocksShown() const { return stocks_; }
    const EasedValue& GetGauge() const { return gauge_; }
    const EasedValue& GetTime() const { return time_; }
    const NodeHandle& GetNode(int32_t node) const { return nodes_[static_cast<size_t>(node)]; }
    const NodeHandle& GetPartOn(int32_t i) const { return partOn_[static_cast<size_t>(i)]; }
    const NodeHandle& GetPart(int32_t i) const { return part_[static_cast<size_t>(i)]; }
    const PlayerHandle& GetTimeBlink() const { return timeBlink_; }

private:
    void EnterTimed(int32_t from);
    void UpdateStocks();
    void DetachStocks();

    std::array<NodeHandle, kNodeCount> nodes_;
    NodeHandle partOnRow_;
    NodeHandle partRow_;
    std::array<NodeHandle, kStocks> partOn_;
    std::array<NodeHandle, kStocks> part_;
    PlayerHandle timeColor_;
    PlayerHandle timeBlink_;
    int32_t state_ = 0;
    EasedValue gauge_ = kScGaugeStart;
    int32_t stocks_ = 0;
    EasedValue time_ = kGaugeTimeStart;
    MementoStore store_;
};

// The children of a node tree as handles that keep the whole tree alive (no allocation).
NodeHandle ChildHandle(const NodeHandle& parent, int32_t index);

}  // namespace Prelk::Game::Battle::Hud::Cockpit
