// The battle's message hub.
#include "battle/base/message_hub.h"

#include <algorithm>

namespace Prelk::Game::Battle {

bool MessageHub::Add(IMessageReceivable* receiver) {
    if (delivering_ != 0) return false;
    receivers_.push_back(receiver);
    return true;
}

bool MessageHub::Remove(IMessageReceivable* receiver) {
    const auto it = std::find(receivers_.begin(), receivers_.end(), receiver);
    if (it == receivers_.end()) return true;
    if (delivering_ != 0)
        *it = nullptr;
    else
        receivers_.erase(it);
    return true;
}

void MessageHub::Broadcast(const Message& message) {
    // A depth rather than a flag: when a receiver broadcasts from inside Receive, the inner call
    // ends at 1 and leaves the emptied entries to the outermost one.
    ++delivering_;
    for (size_t i = 0; i < receivers_.size(); ++i)
        if (IMessageReceivable* receiver = receivers_[i]) receiver->Receive(message);
    // If b removes itself from a, b, c, the list stays a, null, c until here; erasing at once
    // would move c under the current index and skip it.
    if (--delivering_ == 0)
        receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), nullptr),
                         receivers_.end());
}

int MessageHub::GetCount() const {
    // Entries emptied during a delivery are still in the vector, so its size could be too high.
    return static_cast<int>(std::count_if(receivers_.begin(), receivers_.end(),
                                          [](IMessageReceivable* r) { return r != nullptr; }));
}

}  // namespace Prelk::Game::Battle
