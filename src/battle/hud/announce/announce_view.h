// The announcement view: one control per announcement kind (the round call, fight, the finish
// and the verdicts), played strictly one after another from a queue, each for the length of its
// sprite action, and the edition banner that plays beside the round call on its own layer.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_queue.h"
#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_control_view.h"
#include "ui/user_text.h"

namespace Prelk::Game::Battle::Hud::Announce {

// Announcement kinds.
enum Kind : int32_t {
    kRound = 0,
    kFinalRound = 1,
    kExtraRound = 2,
    kFight = 3,
    kKo = 4,
    kDoubleKo = 5,
    kTime = 6,
    kDraw = 7,
    kPerfect = 8,
    kWin = 9,
    kLose = 10,
    kWins = 11,
    kSuccess = 12,
    kClear = 13,
    kReadyGo = 14,
    kKindCount = 15,
};

inline constexpr uint32_t kAnnounceLayer = 0x200;
inline constexpr uint32_t kBannerLayer = 0x100;
// Requests waiting beyond this many drop the oldest.
inline constexpr size_t kQueueLength = 16;
// The render pass: layer, group, sub-group, order.
inline constexpr uint32_t kPassKey[4] = {3, 33, 12, 0};

struct Request {
    int32_t kind = 0;
    int32_t round = 0;
    int32_t bannerKind = 0;
    int32_t player = 0;
};

// The round call: the "round_action" title and the round's number, whose first child shows
// frame n for round number n.
class Round final : public Control {
public:
    Round(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer);
    void SetNumber(int32_t n) { number_ = n; }
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;
    const NodeHandle& GetNumberNode() const { return numberNode_; }

private:
    NodeHandle action_;
    NodeHandle numberNode_;
    int32_t number_ = 0;
};

// Banner nodes in creation order.
enum BannerNode : int32_t {
    kBannerRd,
    kBannerPlain,
    kBannerRdShort,
    kBannerPlainShort,
    kBannerRdr,
    kBannerRdrShort,
    kBannerVrim,
    kBannerVrimShort,
    kBannerNodeCount,
};
inline constexpr const char* kBannerNames[kBannerNodeCount] = {
    "ver_xkv7_rd",  "ver_xkv7",           "ver_xkv7_rd_short", "ver_xkv7_short",
    "ver_xkv7_rdr", "ver_xkv7_rdr_short", "ver_xkv7_vrim",     "ver_xkv7_vrim_short"};

// The edition banner shown with a round call. Its "rdr" banners draw the version text.
class Edition final : public Control {
public:
    Edition(std::shared_ptr<Sprite::Factory> factory, UserTextHandle anchor, DrawList* drawList,
            uint32_t layer);
    // Plays the banner of that kind once, until stopped; 0 when a node is missing or it is
    // already showing.
    uint32_t Show(int32_t bannerKind, bool shortForm);
    void Stop() override { StopAndClear(); }
    void Update() override;
    const NodeHandle& GetNode(int32_t index) const { return nodes_[index]; }

private:
    NodeHandle nodes_[kBannerNodeCount];
    UserTextHandle anchor_;
};

// What the view is built from.
struct Resources {
    std::shared_ptr<Sprite::Factory> announce;
    std::shared_ptr<Sprite::Factory> chara[2];
    std::shared_ptr<Sprite::Factory> banner;
    UserTextHandle versionText;
};

class View final : public ControlView {
public:
    explicit View(const Resources& resources);
    ~View() override;

    // The announcements start one at a time from Update, not here.
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void Render() override;

    void Enqueue(const Request& request) { queue_.Push(request); }
    // Stops the announcement playing and the banner and forgets every waiting request.
    void Clear();

    bool IsPlaying() const { return current_ != nullptr; }
    bool HasWaiting() const { return !queue_.IsEmpty(); }
    size_t GetWaitingCount() const { return queue_.GetSize(); }
    const IControl* GetCurrent() const { return current_; }
    // The control of a kind (kind 11: the player's), null when it could not be made.
    IControl* GetControl(int32_t kind, int32_t player = 0) const;
    Edition* GetBanner() const { return banner_.get(); }

    DisplayMasks& GetDisplayMasks() override { return masks_; }

private:
    // Kinds 0..10, the two players' "wins", kinds 12..14.
    static constexpr int32_t kSlotCount = kKindCount + 1;
    static int32_t SlotOf(int32_t kind, int32_t player);
    void Begin(const Request& request);

    std::unique_ptr<IControl> controls_[kSlotCount];
    std::unique_ptr<Edition> banner_;
    DisplayMasks masks_;
    BoundedQueue<Request, kQueueLength> queue_;
    IControl* current_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Hud::Announce
