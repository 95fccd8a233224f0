// Dialogs in turn.
#include "ui/message_box_queue.h"

namespace Prelk::GameEvents {

// Stores the pairs flat, each tag at an even index and its replacement right after it. A null list
// leaves no tags, and a null replacement becomes an empty string so that the pairs stay aligned.
// One pair "%P", "Ann" gives two strings.
void MessageBoxRequest::SetTags(const MessageBoxTag* list) {
    tags.clear();
    if (list == nullptr) return;
    for (; list->tag != nullptr; ++list) {
        tags.emplace_back(list->tag);
        tags.emplace_back(list->replacement != nullptr ? list->replacement : u"");
    }
}

// Requests still waiting are dropped with the queue. The service is called here while a dialog is
// current, so it must still exist then.
MessageBoxQueue::~MessageBoxQueue() {
    if (currentHandle_ != 0 && service_ != nullptr) service_->Close(currentHandle_);
}

void MessageBoxQueue::Complete(int32_t result) {
    // The request leaves the queue before its completion runs: a completion may push again.
    MessageBoxRequest done = std::move(current_);
    // A move copies the plain numbers and leaves the strings and functions unspecified, so the
    // request is reset to its defaults explicitly.
    current_.Clear();
    currentHandle_ = 0;
    if (done.completion) done.completion(result);
}

// One call ends at most one dialog and opens at most one: it polls the current handle, completes
// it when it is over, then takes the next request if the service has no window.
void MessageBoxQueue::Update() {
    if (service_ == nullptr) return;
    if (currentHandle_ != 0) {
        const bool keep = !current_.keepOpen || current_.keepOpen();
        int32_t result = service_->GetResult(currentHandle_);
        // -1 means no result yet. If the handle is also neither the service's current nor its
        // requested one, the dialog has gone without a choice and completes with -1.
        if (keep && result == -1) {
            // Still up, or still waiting to be made.
            if (service_->GetCurrentHandle() == currentHandle_ ||
                service_->GetRequestHandle() == currentHandle_)
                return;
            result = -1;
        }
        // The result was read before this close, so a button already chosen still reaches the
        // completion when the predicate turns false.
        if (!keep) service_->Close(currentHandle_);
        Complete(result);
    }
    // The service may still hold a closing window, or one opened by other code; the next request
    // waits until it is gone.
    if (service_->GetCurrentHandle() != 0) return;
    if (pending_.empty()) return;
    current_ = std::move(pending_.front());
    pending_.pop_front();
    // A request dropped here uses up this call, so the one behind it is tried at the next Update.
    if (current_.keepOpen && !current_.keepOpen()) {
        Complete(-1);
        return;
    }
    if (!current_.text.empty()) {
        currentHandle_ = service_->OpenText(current_.flags, current_.text, current_.cursor,
                                            current_.player, current_.takeInput, current_.x,
                                            current_.y);
    } else {
        // The array points into current_.tags and lives until Open returns. Four strings give
        // pairs at i = 0 and i = 2.
        std::vector<MessageBoxTag> tags;
        for (size_t i = 0; i + 1 < current_.tags.size(); i += 2)
            tags.push_back({current_.tags[i].c_str(), current_.tags[i + 1].c_str()});
        // The empty entry ends the list, so a size of 1 means no tags and null is passed instead.
        tags.push_back({});
        currentHandle_ = service_->Open(current_.flags, current_.textId, current_.cursor,
                                        current_.player, current_.takeInput,
                                        tags.size() > 1 ? tags.data() : nullptr, current_.x,
                                        current_.y);
    }
}

void MessageBoxQueue::Clear() {
    if (currentHandle_ != 0 && service_ != nullptr) service_->Close(currentHandle_);
    // Each request is popped before its completion runs, so the completion may push; what it
    // pushes is drained by this same loop.
    while (!pending_.empty()) {
        MessageBoxRequest waiting = std::move(pending_.front());
        pending_.pop_front();
        if (waiting.completion) waiting.completion(-1);
    }
}

int32_t MessageBoxQueueWrapper::Show(uint32_t flags, const std::string& textId, int32_t cursor,
                                     int32_t player, int32_t takeInput,
                                     const MessageBoxTag* tags, int16_t x, int16_t y) {
    // Ids start at 1, which leaves 0 free for IsPending's question about the whole queue.
    const int32_t id = ++idCounter_;
    MessageBoxRequest request;
    request.flags = flags;
    request.textId = textId;
    request.cursor = cursor;
    request.player = player;
    request.takeInput = takeInput;
    request.SetTags(tags);
    request.x = x;
    request.y = y;
    std::shared_ptr<State> state = state_;
    request.keepOpen = [state, id] { return state->IsStillWanted(id); };
    // The id is registered before the push, since the predicate finds it only in slots or
    // plainIds. A plain id gets no completion and stays wanted until Forget.
    if ((flags & MessageBoxFlags::kWithButtons) != 0) {
        state_->slots[id] = Slot{};
        request.completion = [state, id](int32_t result) { state->StoreResult(id, result); };
    } else {
        state_->plainIds.insert(id);
    }
    if (queue_) queue_->Push(request);
    return id;
}

int32_t MessageBoxQueueWrapper::TakeResult(int32_t id) {
    auto it = state_->slots.find(id);
    if (it == state_->slots.end() || it->second.result == -1) return -1;
    const int32_t result = it->second.result;
    state_->slots.erase(it);
    return result;
}

void MessageBoxQueueWrapper::Forget(int32_t id) {
    state_->slots.erase(id);
    state_->plainIds.erase(id);
}

// A wrapper without a queue counts as idle for id 0.
bool MessageBoxQueueWrapper::IsPending(int32_t id) const {
    if (id == 0) return !queue_ || queue_->IsIdle();
    auto it = state_->slots.find(id);
    // A dialog that ended without a choice is no longer pending: its slot keeps -1 until
    // forgotten, but nobody waits on it for ever.
    return it != state_->slots.end() && it->second.result == -1 && !it->second.completed;
}

bool MessageBoxQueueWrapper::IsStillWanted(int32_t id) {
    return state_->IsStillWanted(id);
}

void MessageBoxQueueWrapper::StoreResult(int32_t id, int32_t result) {
    state_->StoreResult(id, result);
}

// Asking also marks the id as current, even when the answer is false, and Contains then reports
// false for it.
bool MessageBoxQueueWrapper::State::IsStillWanted(int32_t id) {
    currentId = id;
    return plainIds.count(id) != 0 || slots.count(id) != 0;
}

void MessageBoxQueueWrapper::State::StoreResult(int32_t id, int32_t result) {
    if (id == currentId) currentId = 0;
    auto it = slots.find(id);
    // A forgotten id has no slot, so its late result is dropped.
    if (it == slots.end()) return;
    it->second.result = result;
    it->second.completed = true;
}

}  // namespace Prelk::GameEvents
