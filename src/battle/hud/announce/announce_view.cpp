// The announcement view: its controls, the queue played one request at a time, the banner and
// the render pass.
#include "battle/hud/announce/announce_view.h"

#include <algorithm>
#include <limits>

#include "battle/hud/base/hud_pass.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Announce {
namespace {

// The single-node announcements by kind; kinds 0 and 11 have controls of their own.
constexpr const char* kNodeNames[kKindCount] = {
    nullptr, "final_round", "extra_round", "fight", "ko",      "double_ko", "time",    "draw",
    "perfect", "win",       "lose",        nullptr, "success", "clear",     "ready_go"};

// The long banner of each banner kind; kind 2 adds the "rdr" banner.
int32_t BannerFor(int32_t bannerKind) {
    switch (bannerKind) {
        case 0:
            return kBannerPlain;
        case 3:
            return kBannerVrim;
        // Kinds 1 and 2 land here, and so does any value outside 0 to 3, so an unexpected kind
        // still yields a valid index into the banner nodes.
        default:
            return kBannerRd;
    }
}

// The short form is the node named with "_short" after the long one's name.
int32_t ShortOf(int32_t banner) {
    switch (banner) {
        case kBannerRd:
            return kBannerRdShort;
        case kBannerPlain:
            return kBannerPlainShort;
        case kBannerRdr:
            return kBannerRdrShort;
        default:
            return kBannerVrimShort;
    }
}

}  // namespace

// ---- Round ----

Round::Round(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer) {
    action_ = CreateNode("round_action");
    numberNode_ = CreateNode("round_number");
}

uint32_t Round::Start() {
    // Both nodes are checked before the base start, so a Round with a missing node returns 0
    // without having been started. Update relies on this: once past IsStarted it uses numberNode_
    // without a null check.
    if (action_ == nullptr || numberNode_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(action_, true, 0);
    AttachNode(numberNode_, true, 0);
    return 1;
}

void Round::Update() {
    if (!IsStarted() || numberNode_->GetChildCount() == 0) return;
    // The frame is passed as a 16-bit value, so the number is held to -32768..32767 first: 40000
    // becomes 32767, where a bare cast would wrap it to -25536.
    const int32_t frame = std::clamp<int32_t>(number_, std::numeric_limits<int16_t>::min(),
                                              std::numeric_limits<int16_t>::max());
    numberNode_->GetChild(0)->SetFrameFrames(static_cast<int16_t>(frame));
}

// ---- Edition ----

Edition::Edition(std::shared_ptr<Sprite::Factory> factory, UserTextHandle anchor,
                 DrawList* drawList, uint32_t layer)
    : Control(std::move(factory), drawList, layer), anchor_(std::move(anchor)) {
    for (int32_t i = 0; i < kBannerNodeCount; ++i) nodes_[i] = CreateNode(kBannerNames[i]);
}

uint32_t Edition::Show(int32_t bannerKind, bool shortForm) {
    // All eight nodes must exist, even though a call attaches one or two of them: a single missing
    // node keeps every banner kind from showing.
    for (const NodeHandle& node : nodes_)
        if (node == nullptr) return 0;
    if (Control::Start() == 0) return 0;
    const int32_t banner = BannerFor(bannerKind);
    // One-shot: each banner leaves the draw list once it has played.
    AttachNode(nodes_[shortForm ? ShortOf(banner) : banner], true, kEntryOneShot);
    // Kind 2 has already attached kBannerRd through the default case of BannerFor, so two nodes
    // play together: kBannerRd with kBannerRdr, or kBannerRdShort with kBannerRdrShort.
    if (bannerKind == 2)
        AttachNode(nodes_[shortForm ? kBannerRdrShort : kBannerRdr], true, kEntryOneShot);
    return 1;
}

void Edition::Update() {
    if (!IsStarted() || anchor_ == nullptr || anchor_->GetText() == nullptr) return;
    const auto* typeset = dynamic_cast<const UserText*>(anchor_.get());
    if (typeset == nullptr) return;
    // The user-text callback cuts the text out of the canvas by this rectangle, read from the
    // words after its flags.
    const int32_t* rect = typeset->GetRect();
    // The rectangle is written again on each update, to the long and the short node alike,
    // whichever of them is playing. A node without a player is skipped.
    for (int32_t index : {kBannerRdr, kBannerRdrShort}) {
        Eva::EmSpriteActionPlayer* player = nodes_[index]->GetPlayer();
        if (player == nullptr) continue;
        Eva::EmSpriteCallbackParams* params = player->GetCallbackParams();
        params->flags = static_cast<uint32_t>(rect[0]);
        for (int32_t i = 0; i < 3; ++i) params->words[i] = rect[i + 1];
    }
}

// ---- View ----

View::View(const Resources& r) {
    DrawList* list = GetDrawList();
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        if (kind == kRound) {
            controls_[SlotOf(kind, 0)] = std::make_unique<Round>(r.announce, list, kAnnounceLayer);
        } else if (kind == kWins) {
            for (int32_t p = 0; p < 2; ++p)
                controls_[SlotOf(kind, p)] =
                    std::make_unique<SingleNodeControl>(r.chara[p], list, kAnnounceLayer, "wins");
        } else {
            // Kinds 0 and 11 were taken by the branches above, so the null entries of kNodeNames
            // are not passed on as names.
            controls_[SlotOf(kind, 0)] = std::make_unique<SingleNodeControl>(
                r.announce, list, kAnnounceLayer, kNodeNames[kind]);
        }
    }
    // Every slot is filled by now: fourteen kinds take one slot each and kWins takes two, which
    // makes the 16 of kSlotCount. The children are raw pointers; controls_ keeps the ownership.
    for (auto& control : controls_) AddChild(control.get());
    banner_ = std::make_unique<Edition>(r.banner, r.versionText, list, kBannerLayer);
    AddChild(banner_.get());
}

View::~View() = default;

// Kind 11 takes two slots, so the kinds after it move up by one: kWins for player 1 gives 12,
// kSuccess (12) gives 13 and kReadyGo (14) gives 15, the last slot. Nothing is range-checked here;
// GetControl does that for its callers.
int32_t View::SlotOf(int32_t kind, int32_t player) {
    if (kind < kWins) return kind;
    if (kind == kWins) return kWins + player;
    return kind + 1;
}

IControl* View::GetControl(int32_t kind, int32_t player) const {
    if (kind < 0 || kind >= kKindCount) return nullptr;
    if (kind == kWins && player != 0 && player != 1) return nullptr;
    // The player counts for kWins alone; for other kinds it is replaced by 0, so any value is
    // accepted there.
    return controls_[SlotOf(kind, kind == kWins ? player : 0)].get();
}

uint32_t View::Start() {
    MarkStarted();
    return 1;
}

// The queue is left untouched, so requests still waiting are played after the next Start. Clear is
// the call that forgets them.
void View::Stop() {
    ControlContainer::Stop();
    current_ = nullptr;
    ClearStarted();
}

void View::Clear() {
    if (current_ != nullptr) current_->Stop();
    current_ = nullptr;
    banner_->Stop();
    queue_.Clear();
}

// Called from Update while current_ is null. It picks the control, shows the banner for the round
// calls and kReadyGo, and sets current_ only when the control has started.
void View::Begin(const Request& r) {
    IControl* control = nullptr;
    switch (r.kind) {
        case kRound:
            // The number is set before the start below, so the Round::Update that follows in the
            // same frame already shows it.
            static_cast<Round*>(controls_[SlotOf(kRound, 0)].get())->SetNumber(r.round);
            control = GetControl(kRound);
            banner_->Show(r.bannerKind, false);
            break;
        case kFinalRound:
        case kExtraRound:
            control = GetControl(r.kind);
            banner_->Show(r.bannerKind, false);
            break;
        case kReadyGo:
            control = GetControl(r.kind);
            // The banner's result is ignored: the announcement plays even when the banner cannot
            // be shown.
            banner_->Show(r.bannerKind, true);
            break;
        case kWins:
            // Only players 0 and 1 have a title; any other player plays nothing.
            control = GetControl(kWins, r.player);
            break;
        default:
            // An unknown kind gives null here, so current_ stays null and Update takes the next
            // request on its following call.
            control = GetControl(r.kind);
            break;
    }
    // A control whose nodes are missing does not start: its request is dropped at once.
    if (control != nullptr && control->Start() != 0) current_ = control;
}

void View::Update() {
    if (!IsStarted()) return;
    DrawList* list = GetDrawList();
    // Only the announce layer decides when an announcement is over, so a banner still playing on
    // its own layer does not hold up the queue. The next request can begin in this same call,
    // because current_ is cleared before the queue is looked at.
    if (current_ != nullptr && list->IsFinished(kAnnounceLayer, kLayerShares)) {
        current_->Stop();
        current_ = nullptr;
    }
    // At most one request is taken per call, so a dropped one uses up its frame.
    if (current_ == nullptr && !queue_.IsEmpty()) {
        // The request is copied because Pop removes it from the queue before Begin reads it.
        const Request request = queue_.Front();
        queue_.Pop();
        Begin(request);
    }
    // The controls update before the draw list advances, so the round's frame and the banner's
    // rectangle are set before the list takes its step.
    ControlContainer::Update();
    list->Update(0xFFFFFFFFu, kLayerShares);
}

void View::Render() {
    if (!IsStarted()) return;
    DrawPassScope pass;
    if (pass.GetView() == nullptr) return;
    pass.Begin(kPassKey);
    GetDrawList()->Render(pass.GetView(), masks_.Combined(), kLayerShares, kSortByDepth);
}

}  // namespace Prelk::Game::Battle::Hud::Announce
