// The notice view: combo and bonus controls, each player's queues, the view's offset and its
// render pass.
#include "battle/hud/notice/notice_view.h"

#include "battle/hud/base/eased_value.h"
#include "battle/hud/base/hud_pass.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Notice {
namespace {

constexpr int32_t kMaxPointsDigits = 7;

void PlaceAt(Eva::EmSpriteNode* node, float x, float y) {
    if (node == nullptr) return;
    node->SetFlagBits(Eva::kEmSpriteExplicitTransform);
    Eva::EmSpriteTransform* t = node->GetTransform();
    t->x = x;
    t->y = y;
    t->z = 0.0f;
}

// Player 0's numbers grow leftwards from a fixed end: a shorter number moves left so that it
// starts where the longest would.
float ComboX(int32_t player, uint32_t count) {
    return player == 0 ? 30.0f * static_cast<float>(CountDigits(count) - 2) : 0.0f;
}
float PointsX(int32_t player, uint32_t points) {
    return player == 0 ? static_cast<float>(18 * CountDigits(points) - 126) : 0.0f;
}

}  // namespace

int32_t GradeOf(uint32_t count) {
    for (int32_t g = 0; g < kGradeCount; ++g)
        if (count >= kGradeHits[g]) return g;
    return kGradeCount - 1;
}

// ---- Combo ----

Combo::Combo(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, int32_t player)
    : Control(std::move(factory), drawList, ComboLayer(player)), list_(drawList), player_(player) {
    combo_ = CreateIndexedNode("combo", player);
    pointsNode_ = CreateIndexedNode("combo_pts", player);
    for (int32_t g = 0; g < kGradeCount; ++g)
        gradeNodes_[g] = CreateIndexedNode(kGradeNames[g], player);
}

void Combo::SetCount(int32_t n) {
    count_ = n < 0 ? 0u : static_cast<uint32_t>(n);
    if (count_ > kMaxCount) count_ = kMaxCount;
}

uint32_t Combo::Start() {
    if (combo_ == nullptr || pointsNode_ == nullptr) return 0;
    for (const NodeHandle& grade : gradeNodes_)
        if (grade == nullptr) return 0;
    if (Control::Start() == 0) return 0;
    AttachNode(combo_, true, 0);
    pointsShown_ = points_ != 0;
    if (pointsShown_) AttachNode(pointsNode_, true, 0);
    if (grades_) AttachNode(gradeNodes_[GradeOf(count_)], true, 0);
    return 1;
}

void Combo::Update() {
    if (!IsStarted()) return;
    PlaceAt(combo_.get(), ComboX(player_, count_), 0.0f);
    SetNumber(combo_.get(), count_, 1, 2, true, false, false);
    if (pointsShown_) {
        PlaceAt(pointsNode_.get(), PointsX(player_, points_), 0.0f);
        SetNumber(pointsNode_.get(), points_, 1, kMaxPointsDigits, true, false, false);
    }
    if (grades_) {
        // The grade sits under the points when they show, else under the count.
        const float y = pointsShown_ ? -8.0f : -36.0f;
        for (const NodeHandle& grade : gradeNodes_) PlaceAt(grade.get(), 0.0f, y);
    }
}

bool Combo::IsFinished() const {
    return list_ == nullptr || list_->IsFinished(GetLayer(), kLayerShares);
}

// ---- Bonus ----

Bonus::Bonus(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, int32_t player,
             int32_t row)
    : Control(std::move(factory), drawList, BonusLayer(player, row)),
      list_(drawList),
      player_(player),
      row_(row) {
    for (int32_t i = 0; i < kWordCount; ++i) words_[i] = CreateIndexedNode(kWordNames[i], player);
    pointsNode_ = CreateIndexedNode("bonus_pts", player);
}

uint32_t Bonus::Start() {
    for (const NodeHandle& word : words_)
        if (word == nullptr) return 0;
    // The kind is checked before the control counts as started, so that a record of an unknown
    // kind does not hold the row for a frame.
    if (pointsNode_ == nullptr || kind_ < kFirstAttack || kind_ > kPointsOnly ||
        Control::Start() == 0)
        return 0;
    shown_ = kind_ == kPointsOnly ? NodeHandle() : words_[kind_ - 1];
    if (shown_ != nullptr) AttachNode(shown_, true, 0);
    pointsShown_ = points_ != 0;
    if (pointsShown_) AttachNode(pointsNode_, true, 0);
    return 1;
}

void Bonus::Stop() {
    shown_.reset();
    StopAndClear();
}

void Bonus::Update() {
    if (!IsStarted()) return;
    const float y = static_cast<float>(68 * row_ + 36);
    if (shown_ != nullptr) PlaceAt(shown_.get(), 0.0f, y);
    if (pointsShown_) {
        PlaceAt(pointsNode_.get(), PointsX(player_, points_), y);
        SetNumber(pointsNode_.get(), points_, 1, kMaxPointsDigits, true, false, false);
    }
}

bool Bonus::IsFinished() const {
    return list_ == nullptr || list_->IsFinished(GetLayer(), kLayerShares);
}

// ---- Player ----

Player::Player(const std::shared_ptr<Sprite::Factory>& factory, DrawList* drawList,
               int32_t player)
    : combo_(factory, drawList, player),
      row0_(factory, drawList, player, 0),
      row1_(factory, drawList, player, 1) {
    AddChild(&combo_);
    AddChild(&row0_);
    AddChild(&row1_);
}

uint32_t Player::Start() {
    MarkStarted();
    return 1;
}

void Player::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

void Player::Push(const Record& record) {
    if (record.kind == kCombo) {
        if (record.value >= kMinComboHits) combos_.Push(record);
        return;
    }
    bonuses_.Push(record);
}

void Player::Clear() {
    if (IsStarted()) {
        combo_.Stop();
        row0_.Stop();
        row1_.Stop();
    }
    combos_.Clear();
    bonuses_.Clear();
}

void Player::UpdateBonus(Bonus& bonus) {
    // A row that has played out takes the next record in the same pass.
    if (bonus.IsStarted() && bonus.IsFinished()) bonus.Stop();
    if (!bonus.IsStarted() && !bonuses_.IsEmpty()) {
        const Record& r = bonuses_.Front();
        bonus.SetKind(r.kind);
        bonus.SetPoints(r.points);
        bonus.Start();
        // Taken even when it did not start: an unknown kind is dropped.
        bonuses_.Pop();
    }
}

void Player::Update() {
    if (!IsStarted()) return;
    if (combo_.IsStarted() && combo_.IsFinished()) combo_.Stop();
    if (!combo_.IsStarted() && !combos_.IsEmpty()) {
        const Record& r = combos_.Front();
        combo_.SetCount(r.value);
        combo_.SetPoints(r.points);
        combo_.SetGrades(r.grades != 0);
        combo_.Start();
        combos_.Pop();
    }
    UpdateBonus(row0_);
    UpdateBonus(row1_);
    ControlContainer::Update();
}

// ---- View ----

View::View(const std::shared_ptr<Sprite::Factory>& factory) {
    for (int32_t p = 0; p < 2; ++p) {
        players_[p] = std::make_unique<Player>(factory, GetDrawList(), p);
        AddChild(players_[p].get());
    }
}

View::~View() = default;

Player* View::GetPlayer(int32_t player) const {
    return player == 0 || player == 1 ? players_[player].get() : nullptr;
}

uint32_t View::Start() {
    const uint32_t first = players_[0]->Start();
    const uint32_t second = players_[1]->Start();
    if (first == 0 || second == 0) return 0;
    MarkStarted();
    return 1;
}

void View::Stop() {
    players_[0]->Stop();
    players_[1]->Stop();
    ClearStarted();
}

void View::Post(int32_t player, const Record& record) {
    if (Player* p = GetPlayer(player)) p->Push(record);
}

void View::Clear() {
    players_[0]->Clear();
    players_[1]->Clear();
}

void View::Update() {
    if (!IsStarted()) return;
    ControlContainer::Update();
    Eva::EmSpriteTransform::PushCopy(nullptr);
    Eva::EmSpriteTransform::GetTop()->Translate(0.0f, offset_, 0.0f);
    GetDrawList()->Update(0xFFFFFFFFu, kLayerShares);
    Eva::EmSpriteTransform::Pop();
}

void View::Render() {
    if (!IsStarted()) return;
    DrawPassScope pass;
    if (pass.GetView() == nullptr) return;
    pass.Begin(kPassKey);
    GetDrawList()->Render(pass.GetView(), masks_.Combined(), kLayerShares, kSortByDepth);
}

}  // namespace Prelk::Game::Battle::Hud::Notice
