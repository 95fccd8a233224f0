// The notice view: beside each player's side, the hit count of a finished combo with its grade
// and points, and up to two bonus words at a time (first attack, counter hit and the like),
// each shown until its sprite actions have played out. Each player keeps a queue for combos
// and one for bonus words.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_queue.h"
#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_control_view.h"

namespace Prelk::Game::Battle::Hud::Notice {

// Notice kinds: 0 a finished combo, 1 to 8 bonus words, 9 points only.
enum Kind : int32_t {
    kCombo = 0,
    kFirstAttack = 1,
    kReversal = 2,
    kTechnical = 3,
    kCounterHit = 4,
    kSuperCancel = 5,
    kStun = 6,
    kScFinish = 7,
    kUcFinish = 8,
    kPointsOnly = 9,
};

// Records waiting beyond this many drop the oldest.
inline constexpr size_t kQueueLength = 16;
inline constexpr uint32_t kMaxCount = 99;
inline constexpr uint32_t kMaxPoints = 999999;
// Combos of fewer hits are not shown.
inline constexpr int32_t kMinComboHits = 2;
inline constexpr float kBaseOffset = 20.0f;
// The render pass: layer, group, sub-group, order.
inline constexpr uint32_t kPassKey[4] = {3, 33, 12, 0};

struct Record {
    int32_t kind = 0;
    uint32_t points = 0;  // 0 unless the player shows points
    int32_t value = 0;    // a combo's hits
    int32_t grades = 0;
};

// Layer bits: combo 1, bonus rows 2 and 4, shifted left by 16 for player 1.
inline constexpr uint32_t ComboLayer(int32_t player) {
    return 1u << (16 * player);
}
inline constexpr uint32_t BonusLayer(int32_t player, int32_t row) {
    return (row == 0 ? 2u : 4u) << (16 * player);
}

// Grade nodes, best first, and the hits each needs.
inline constexpr int32_t kGradeCount = 6;
inline constexpr const char* kGradeNames[kGradeCount] = {"marvelous", "amazing", "fantastic",
                                                         "wonderful", "great",   "good"};
inline constexpr uint32_t kGradeHits[kGradeCount] = {12, 10, 8, 6, 4, 0};
// The grade a count earns (an index of kGradeNames).
int32_t GradeOf(uint32_t count);

class Combo final : public Control {
public:
    Combo(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, int32_t player);
    void SetCount(int32_t n);
    void SetPoints(uint32_t n) { points_ = n < kMaxPoints ? n : kMaxPoints; }
    void SetGrades(bool on) { grades_ = on; }
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;
    // Every node of its layer has played out (true with none attached).
    bool IsFinished() const;

    uint32_t GetCount() const { return count_; }
    bool ShowsPoints() const { return pointsShown_; }
    const NodeHandle& GetComboNode() const { return combo_; }
    const NodeHandle& GetPointsNode() const { return pointsNode_; }
    const NodeHandle& GetGradeNode(int32_t grade) const { return gradeNodes_[grade]; }

private:
    DrawList* list_;
    NodeHandle combo_;
    NodeHandle pointsNode_;
    NodeHandle gradeNodes_[kGradeCount];
    int32_t player_;
    uint32_t count_ = 0;
    uint32_t points_ = 0;
    bool pointsShown_ = false;
    bool grades_ = false;
};

// Bonus word nodes by kind - 1.
inline constexpr int32_t kWordCount = 8;
inline constexpr const char* kWordNames[kWordCount] = {
    "first_attack", "reversal", "technical", "counter_hit",
    "super_cancel", "stun",     "sc_finish", "uc_finish"};

class Bonus final : public Control {
public:
    Bonus(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, int32_t player,
          int32_t row);
    void SetKind(int32_t kind) { kind_ = kind; }
    void SetPoints(uint32_t n) { points_ = n < kMaxPoints ? n : kMaxPoints; }
    // 0 for a kind outside 1..9 or a missing node.
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    bool IsFinished() const;

    bool ShowsPoints() const { return pointsShown_; }
    const NodeHandle& GetShownWord() const { return shown_; }
    const NodeHandle& GetWordNode(int32_t kind) const { return words_[kind - 1]; }
    const NodeHandle& GetPointsNode() const { return pointsNode_; }

private:
    DrawList* list_;
    NodeHandle words_[kWordCount];
    NodeHandle pointsNode_;
    NodeHandle shown_;
    int32_t player_;
    int32_t row_;
    int32_t kind_ = 1;
    uint32_t points_ = 0;
    bool pointsShown_ = false;
};

// One player's notices: its combo control and two bonus rows over the view's draw list.
class Player final : public ControlContainer {
public:
    Player(const std::shared_ptr<Sprite::Factory>& factory, DrawList* drawList, int32_t player);
    // The controls start only when a notice is taken from a queue.
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    // A combo of fewer than two hits is dropped.
    void Push(const Record& record);
    void Clear();

    Combo& GetCombo() { return combo_; }
    Bonus& GetBonus(int32_t row) { return row == 0 ? row0_ : row1_; }
    size_t GetWaitingCombos() const { return combos_.GetSize(); }
    size_t GetWaitingBonuses() const { return bonuses_.GetSize(); }

private:
    void UpdateBonus(Bonus& bonus);

    Combo combo_;
    Bonus row0_;
    Bonus row1_;
    BoundedQueue<Record, kQueueLength> combos_;
    BoundedQueue<Record, kQueueLength> bonuses_;
};

class View final : public ControlView {
public:
    explicit View(const std::shared_ptr<Sprite::Factory>& factory);
    ~View() override;

    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void Render() override;

    // Player indices other than 0 and 1 are ignored.
    void Post(int32_t player, const Record& record);
    void Clear();
    void SetDisplayBits(int32_t index, bool visible, uint32_t bits) {
        masks_.Set(index, visible, bits);
    }
    void SetOffset(float y) { offset_ = y; }
    float GetOffset() const { return offset_; }
    Player* GetPlayer(int32_t player) const;

    DisplayMasks& GetDisplayMasks() override { return masks_; }

private:
    std::unique_ptr<Player> players_[2];
    DisplayMasks masks_;
    float offset_ = kBaseOffset;
};

}  // namespace Prelk::Game::Battle::Hud::Notice
