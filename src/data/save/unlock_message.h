// The queue of unlock notices ("ULM"): codes (kind << 16) | (id & 0xFFFF) waiting to be shown,
// kept in the save data so that a notice earned just before the game ended is still shown, and
// the pass that shows them as dialogs before a save.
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

    // Queues the notice unless the same code is already waiting.
    void Post(int32_t kind, int32_t id);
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
