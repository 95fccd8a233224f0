// The queue of unlock notices ("ULM"): codes (kind << 16) | (id & 0xFFFF) waiting to be shown,
// kept in the save data so that a notice earned just before the game ended is still shown, and
// the pass that shows them as dialogs before a save. A notice of a colour or an appeal names the
// fighter (its id is the fighter's sort key). Showing a notice, or a pass with none, also grants
// the achievement of a kind whose items are all unlocked. The unlocks and the fighters' sort
// keys belong to the records and tables above the save data: the root scene installs the two
// questions.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "data/save/serial_object.h"

namespace Prelk::Game {

inline constexpr int32_t kUnlockMessageSlots = 99;

class UnlockMessage : public SerialObject {
public:
    UnlockMessage();

    // The code of a notice (an id of -1 becomes 0xFFFF).
    static uint32_t MakeCode(int32_t kind, int32_t id) {
        return (static_cast<uint32_t>(kind) << 16) | (static_cast<uint32_t>(id) & 0xFFFFu);
    }
    // The notice text of a code's kind (and id), null for a kind with no notice.
    static const char* GetNoticeText(uint32_t code);

    // Whether an unlock item is unlocked; without one no kind counts as completed.
    using UnlockTest = bool (*)(int32_t item);
    // The fighter with a sort key (-1 when none); without one the key is taken as the fighter.
    using SortKeyFighter = int32_t (*)(int32_t sortKey);
    static void SetUnlockTest(UnlockTest test);
    static void SetSortKeyFighter(SortKeyFighter fighter);

    // Queues the notice unless the same code is already waiting.
    void Post(int32_t kind, int32_t id);
    // Kinds 1, 2, 7 and 8 (colours, appeals, titles, icons): when every item of the kind's
    // range is unlocked, its achievement (1, 2, 3, 4) is unlocked. Other kinds have none.
    static void CheckKindCompleted(int32_t kind);
    // Called when the pass makes the data worth saving (set by the owner).
    void SetMarkDirty(std::function<void()> markDirty) { markDirty_ = std::move(markDirty); }

    void StartPass();
    void UpdatePass();
    bool IsPassDone() const { return passState_ == 0; }

    // The count, the codes in queue order, then 0xFFFFFFFF fillers up to 99 slots. Only the
    // first 99 codes are written (the rest stay queued); a stored count above 99 is refused.
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;
    // Empties the queue and ends the pass.
    void Reset() override;

    std::deque<uint32_t> GetPending() const;

private:
    void ShowNext();

    struct Queue {
        std::mutex lock;
        std::deque<uint32_t> codes;
    };
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::function<void()> markDirty_;
    int32_t passState_ = 0;  // 0 idle, 1 showing, 2 waiting for the open dialog
    int32_t dialog_ = 0;
};

}  // namespace Prelk::Game
