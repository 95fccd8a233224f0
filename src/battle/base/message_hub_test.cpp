// The message hub's delivery order and its add and remove rules, and units moving between hubs.
#include "battle/base/message_hub.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/base/unit.h"

namespace Prelk::Game::Battle {
namespace {

class Listener final : public IMessageReceivable {
public:
    Listener(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Receive(const Message& message) override {
        log_->push_back(name_ + ":" + std::to_string(message.GetKind()));
        if (onReceive) onReceive();
    }
    std::function<void()> onReceive;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class NamedUnit final : public IUnit {
public:
    NamedUnit(std::vector<std::string>* log, int index) : log_(log), index_(index) {}
    void Receive(const Message& message) override {
        log_->push_back("unit" + std::to_string(index_) + ":" + std::to_string(message.GetKind()));
    }

private:
    std::vector<std::string>* log_;
    int index_;
};

using Log = std::vector<std::string>;

TEST(MessageHubTest, ABroadcastWithNoReceiversDoesNothing) {
    MessageHub hub;
    hub.Broadcast(FlowMessage(5));
    EXPECT_EQ(hub.GetCount(), 0);
}

TEST(MessageHubTest, AReceiverAddedTwiceHearsTwiceAndRemoveTakesOnlyTheFirstEntry) {
    Log log;
    Listener a(&log, "a");
    Listener b(&log, "b");
    MessageHub hub;
    EXPECT_TRUE(hub.Add(&a));
    hub.Add(&b);
    hub.Add(&a);
    hub.Broadcast(Message());
    EXPECT_EQ(log, (Log{"a:0", "b:0", "a:0"}));

    log.clear();
    EXPECT_TRUE(hub.Remove(&a));
    hub.Broadcast(FlowMessage(1));
    EXPECT_EQ(log, (Log{"b:1", "a:1"}));

    Listener stranger(&log, "x");
    EXPECT_TRUE(hub.Remove(&stranger));  // not listed: ignored
    EXPECT_EQ(hub.GetCount(), 2);
}

TEST(MessageHubTest, UnitsHearBeforeReceiversThatRegisteredLaterAndLeaveWhenDestroyed) {
    Log log;
    // Hubs outlive the units registered with them.
    MessageHub hub;
    MessageHub other;
    Listener late(&log, "late");
    std::vector<std::unique_ptr<NamedUnit>> units;
    for (int i = 0; i < 3; ++i) {
        units.push_back(std::make_unique<NamedUnit>(&log, i));
        units.back()->MoveToHub(&hub);
    }
    hub.Add(&late);
    hub.Broadcast(SystemMessage(0, 2, 1));
    EXPECT_EQ(log, (Log{"unit0:4", "unit1:4", "unit2:4", "late:4"}));

    // Moving a unit to another hub takes it out of the first; destroying one takes it out.
    units[0]->MoveToHub(&other);
    units[2].reset();
    log.clear();
    hub.Broadcast(Message());
    other.Broadcast(Message());
    EXPECT_EQ(log, (Log{"unit1:0", "late:0", "unit0:0"}));
}

TEST(MessageHubTest, ChangesDuringADeliveryKeepTheWalkValid) {
    Log log;
    MessageHub hub;
    Listener a(&log, "a");
    Listener b(&log, "b");
    Listener c(&log, "c");
    hub.Add(&a);
    hub.Add(&b);
    hub.Add(&c);
    // a removes c (which then hears nothing) and tries to add itself again (refused).
    a.onReceive = [&] {
        hub.Remove(&c);
        EXPECT_FALSE(hub.Add(&a));
    };
    hub.Broadcast(Message());
    EXPECT_EQ(log, (Log{"a:0", "b:0"}));
    EXPECT_EQ(hub.GetCount(), 2);
}

}  // namespace
}  // namespace Prelk::Game::Battle
