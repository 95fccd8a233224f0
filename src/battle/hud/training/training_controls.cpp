// The attack-data panel, the input rows and the recording sign.
#include "battle/hud/training/training_controls.h"

#include "battle/hud/base/eased_value.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Training {
namespace {

// Turns values and flags handed in from outside into sprite nodes: numbers for the attack panel,
// icon frames for the input rows, and a sign with seconds for the recording. The setters only
// store; the nodes change in Update, which does nothing until Start has succeeded. Each
// constructor creates its nodes by name, and each Start refuses when one is missing, before the
// base control starts. InputRowFlags stands apart from the classes and makes the row flags that
// KeyDisplay draws.
constexpr const char* kAttackNodes[AttackData::kNodeCount] = {
    "atkdata",          "atkdata_dmg",  "atkdata_dmg_revise", "atkdata_combo_dmg",
    "atkdata_max_dmg",  "atkdata_max_combo", "atkdata_stun",  "atkdata_stun_limit"};
// The digit nodes of each number and the largest value they show.
constexpr int32_t kAttackDigits[kAttackValueCount] = {4, 3, 4, 4, 2, 4, 4};
// Each limit is the largest number its digit count can write, so the two tables must change
// together.
constexpr uint32_t kAttackLimits[kAttackValueCount] = {9999, 999, 9999, 9999, 99, 9999, 9999};
// These index the values; the node of a value sits one further on, because node 0 is the panel
// itself.
constexpr int32_t kDamage = 0;
constexpr int32_t kRevision = 1;
constexpr int32_t kStun = 5;
constexpr int32_t kStunLimit = 6;

constexpr const char* kRecordingNodes[3] = {"recording", "recording_time", "recording_finish"};

// Puts a node at a local position through its own transform.
void Place(Eva::EmSpriteNode* node, float x, float y) {
    if (node == nullptr) return;
    // Without this flag the position written below would not apply to the node.
    node->SetFlagBits(kNodeExplicit);
    Eva::EmSpriteTransform* t = node->GetTransform();
    t->x = x;
    t->y = y;
    t->z = 0.0f;
}

}  // namespace

// ---- AttackData ----

AttackData::AttackData(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList,
                       uint32_t layer, int32_t side)
    : Control(std::move(factory), drawList, layer), side_(side) {
    for (int32_t i = 0; i < kNodeCount; ++i) nodes_[i] = CreateIndexedNode(kAttackNodes[i], side);
}

uint32_t AttackData::Start() {
    for (const NodeHandle& node : nodes_)
        if (node == nullptr) return 0;
    if (Control::Start() == 0) return 0;
    for (const NodeHandle& node : nodes_) AttachNode(node, true, 0);
    return 1;
}

// The comparison is unsigned, so a negative figure cast by the caller ends at the limit: -1
// becomes 0xFFFFFFFF and is stored as 9999 for the damage.
void AttackData::SetValues(const uint32_t values[kAttackValueCount]) {
    for (int32_t i = 0; i < kAttackValueCount; ++i)
        values_[i] = values[i] > kAttackLimits[i] ? kAttackLimits[i] : values[i];
}

void AttackData::Update() {
    if (!IsStarted()) return;
    for (int32_t i = 0; i < kAttackValueCount; ++i)
        SetNumber(nodes_[i + 1].get(), values_[i], 1, kAttackDigits[i], true, false, false);
    // The damage keeps its distance to the revision after it, the stun to its limit.
    Place(nodes_[kDamage + 1].get(),
          static_cast<float>(3 - CountDigits(values_[kRevision])) * kDigitWidth, 0.0f);
    // A limit of 950 has three digits, so the stun moves one digit, 16 pixels, to the right; with
    // 1000 it stays at 0.
    Place(nodes_[kStun + 1].get(),
          static_cast<float>(4 - CountDigits(values_[kStunLimit])) * kDigitWidth, 0.0f);
}

// ---- KeyDisplay ----

KeyDisplay::KeyDisplay(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList,
                       uint32_t layer, int32_t side)
    : Control(std::move(factory), drawList, layer) {
    // All fifteen rows are made from the same name and side; only the position set in Update tells
    // them apart.
    for (NodeHandle& row : nodes_) row = CreateIndexedNode("cmd", side);
}

uint32_t KeyDisplay::Start() {
    for (const NodeHandle& row : nodes_)
        if (row == nullptr) return 0;
    if (Control::Start() == 0) return 0;
    for (const NodeHandle& row : nodes_) AttachNode(row, true, 0);
    return 1;
}

// Negative rows are ignored too. The flags replace the row's old ones and show at the next Update.
void KeyDisplay::SetRow(int32_t row, uint32_t flags) {
    if (row < 0 || row >= kKeyRows) return;
    rows_[row] = flags;
}

void KeyDisplay::Update() {
    if (!IsStarted()) return;
    for (int32_t i = 0; i < kKeyRows; ++i) {
        Eva::EmSpriteNode* row = nodes_[i].get();
        // Row 0, the newest input, at the top.
        Place(row, 0.0f, kRowHeight * static_cast<float>(i));
        // The row's children are its icon slots, filled from the first one on and walked through
        // their sibling links.
        Eva::EmSpriteNode* icon = row->GetChildCount() > 0 ? row->GetChild(0) : nullptr;
        const uint32_t flags = rows_[i];
        // Fills the current slot and moves on to the next; icon is captured by reference, so the
        // calls share one position. Once the slots run out, further icons are dropped.
        const auto show = [&icon](int32_t frame) {
            if (icon == nullptr) return;
            icon->ClearFlagBits(kNodeHidden);
            icon->SetFrameFrames(static_cast<int16_t>(frame));
            icon = icon->GetNextSibling();
        };
        // Only the lowest direction bit is drawn, so a direction takes one slot at most and comes
        // before the buttons. Flags 0x220 give frame 5 in the first slot and frame 9 in the
        // second.
        for (int32_t bit = 0; bit <= 8; ++bit) {
            if ((flags & (1u << bit)) != 0) {
                show(bit);
                break;
            }
        }
        for (int32_t bit = 9; bit <= 14; ++bit)
            if ((flags & (1u << bit)) != 0) show(bit);
        // Slots not used this time may still show an icon from an earlier frame, so the rest are
        // hidden.
        for (; icon != nullptr; icon = icon->GetNextSibling()) icon->SetFlagBits(kNodeHidden);
    }
}

// ---- Recording ----

Recording::Recording(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    for (int32_t i = 0; i < 3; ++i) nodes_[i] = CreateNode(kRecordingNodes[i]);
}

uint32_t Recording::Start() {
    for (const NodeHandle& node : nodes_)
        if (node == nullptr) return 0;
    if (Control::Start() == 0) return 0;
    // Resetting the shown mode makes the first Update after a restart attach the requested sign
    // again, even if it is the one shown before.
    shown_ = 0;
    return 1;
}

void Recording::Update() {
    if (!IsStarted()) return;
    // Nodes are swapped only when the mode changes; a new seconds value alone leaves them
    // attached. Mode 0 ends with the cleared layer.
    if (requested_.mode != shown_) {
        shown_ = requested_.mode;
        ClearLayer();
        if (shown_ == 1) {
            AttachNode(nodes_[0], true, 0);
            AttachNode(nodes_[1], true, 0);
        } else if (shown_ == 2) {
            AttachNode(nodes_[0], true, 0);
            AttachNode(nodes_[2], true, 0);
        }
    }
    if (shown_ != 1) return;
    // Seconds beyond two digits show their low digits.
    const auto seconds = static_cast<uint32_t>(requested_.seconds);
    SetNumber(nodes_[1].get(), seconds, 1, 2, true, false, false);
    // One digit, such as 5 seconds, shifts the number 16 pixels to the left; two digits leave it
    // at 0.
    Place(nodes_[1].get(), static_cast<float>(CountDigits(seconds) - 2) * kDigitWidth, 0.0f);
}

// ---- Input rows ----

uint32_t InputRowFlags(int32_t word) {
    // Down wins over up, and 0x8 over 0x10 in a diagonal: 0x14 gives 0x004. Bit 4 of the result,
    // the place between left and right, is never set.
    const auto w = static_cast<uint32_t>(word);
    uint32_t flags = 0;
    if ((w & 0x1Fu) != 0) {
        if ((w & 0x4u) != 0)  // down
            flags |= (w & 0x8u) != 0 ? 0x001u : (w & 0x10u) != 0 ? 0x004u : 0x002u;
        else if ((w & 0x2u) != 0)  // up
            flags |= (w & 0x8u) != 0 ? 0x040u : (w & 0x10u) != 0 ? 0x100u : 0x080u;
        else
            flags |= ((w & 0x8u) != 0 ? 0x008u : 0u) | ((w & 0x10u) != 0 ? 0x020u : 0u);
    }
    // Each button bit moves up by three, so 0x40 becomes 0x200. The word 0x50 thus gives 0x020 for
    // its direction and 0x200 for its button, 0x220 together.
    if ((w & 0x2FE0u) != 0) {
        // LP, MP, HP, LK, MK, HK: icon frames 9 to 14.
        for (uint32_t bit = 0; bit < 6; ++bit)
            if ((w & (0x40u << bit)) != 0) flags |= 0x200u << bit;
    }
    return flags;
}

}  // namespace Prelk::Game::Battle::Hud::Training
