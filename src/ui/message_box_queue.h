// Dialogs in turn: a queue feeds requests one by one to its dialog service, waits for each
// result and calls the request's completion with it; the wrapper in front of a queue gives each
// queued dialog an id whose result can be polled later.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/dtl_pointers.h"
#include "ui/dtl_function.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents {

struct MessageBoxRequest {
    uint32_t flags = 0;
    std::u16string text;  // shown as it is (OpenText) when not empty
    std::string textId;
    dtl::function<void(int32_t)> completion;  // called once with the result
    // Asked before the dialog opens and every frame while it is shown; false closes it.
    dtl::function<bool()> keepOpen;
    int32_t cursor = 0;
    // The request owns its tag strings (tag, text, tag, text ...).
    std::vector<std::u16string> tags;
    int32_t player = 0;
    int32_t takeInput = 1;
    int16_t x = -1;
    int16_t y = -1;

    // Copies the pairs of a list ending with a null tag (at most four are used when shown).
    void SetTags(const MessageBoxTag* list);
    void Clear() { *this = MessageBoxRequest{}; }
};

class MessageBoxQueue {
public:
    explicit MessageBoxQueue(MessageBoxUtil* service) : service_(service) {}
    // Closes the current dialog; no completion is called.
    ~MessageBoxQueue();
    MessageBoxQueue(const MessageBoxQueue&) = delete;
    MessageBoxQueue& operator=(const MessageBoxQueue&) = delete;

    void Push(const MessageBoxRequest& request) { pending_.push_back(request); }
    // Once a frame, before the service's own update.
    void Update();
    // Closes the current dialog (completed with its result once it is gone) and completes every
    // waiting request with -1 at once.
    void Clear();
    // Nothing current and nothing waiting.
    bool IsIdle() const { return currentHandle_ == 0 && pending_.empty(); }

    MessageBoxUtil* GetService() const { return service_; }
    int32_t GetCurrentHandle() const { return currentHandle_; }
    size_t GetWaitingCount() const { return pending_.size(); }

private:
    void Complete(int32_t result);

    MessageBoxUtil* service_;
    int32_t currentHandle_ = 0;
    MessageBoxRequest current_;
    std::deque<MessageBoxRequest> pending_;
};

class MessageBoxQueueWrapper {
public:
    explicit MessageBoxQueueWrapper(dtl::shared_ptr<MessageBoxQueue> queue)
        : queue_(std::move(queue)) {}

    // Queues a dialog; its id (1, 2, 3 ...). Dialogs with buttons get a result slot.
    int32_t Show(uint32_t flags, const std::string& textId, int32_t cursor = 0,
                 int32_t player = 0, int32_t takeInput = 1, const MessageBoxTag* tags = nullptr,
                 int16_t x = -1, int16_t y = -1);
    // The result once the dialog ended with a button (the slot is then removed), else -1.
    int32_t TakeResult(int32_t id);
    // Drops the id: a waiting dialog never opens, a shown one closes at the next queue update.
    void Forget(int32_t id);
    // For an id: its dialog has not completed yet. For 0: the queue is idle.
    bool IsPending(int32_t id) const;
    bool Contains(int32_t id) const {
        return id != state_->currentId && state_->slots.count(id) != 0;
    }

    // The queue's predicate and completion of an id.
    bool IsStillWanted(int32_t id);
    void StoreResult(int32_t id, int32_t result);

    MessageBoxQueue* GetQueue() const { return queue_.get(); }

private:
    struct Slot {
        int32_t result = -1;
        bool completed = false;
    };
    // Shared with the queued requests' predicate and completion, so a request that outlives
    // the wrapper in the queue still finds its ids.
    struct State {
        int32_t currentId = 0;
        std::map<int32_t, Slot> slots;
        std::set<int32_t> plainIds;
        bool IsStillWanted(int32_t id);
        void StoreResult(int32_t id, int32_t result);
    };
    int32_t idCounter_ = 0;
    dtl::shared_ptr<MessageBoxQueue> queue_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Prelk::GameEvents
