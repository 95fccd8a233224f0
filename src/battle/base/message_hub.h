// The battle's message hub: an ordered list of receivers that every broadcast walks from the
// first to the last. It owns none of them.
#pragma once

#include <vector>

#include "battle/base/message.h"

namespace Prelk::Game::Battle {

class IMessageReceivable {
public:
    virtual void Receive(const Message& message) = 0;
    virtual ~IMessageReceivable() = default;
};

class MessageHub {
public:
    // Appends without looking for an earlier entry: a receiver added twice hears every message
    // twice. Refused (false) while a broadcast is being delivered.
    bool Add(IMessageReceivable* receiver);
    // Removes the first equal entry and keeps the others' order; an unknown receiver is ignored.
    // During a delivery the entry is only emptied, so the walk in progress stays valid and the
    // removed receiver hears nothing more.
    bool Remove(IMessageReceivable* receiver);
    void Broadcast(const Message& message);

    int GetCount() const;

private:
    std::vector<IMessageReceivable*> receivers_;
    int delivering_ = 0;
};

}  // namespace Prelk::Game::Battle
