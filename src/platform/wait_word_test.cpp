#include "platform/wait_word.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Prelk::Afx {
namespace {

TEST(WaitWord, AWordThatAlreadyMovedDoesNotSleep) {
    WaitWord word;
    word.Exchange(3);
    word.WaitWhile(2);  // returns at once; a sleep here would hang the test
    EXPECT_EQ(word.Exchange(7), 3u);
    EXPECT_EQ(word.Add(1), 7u);
    EXPECT_EQ(word.Load(), 8u);
    word.WakeAll();  // nobody sleeps: nothing to do
}

// Two threads hand a turn back and forth many times, each sleeping until the other moves its
// word: a wake lost between a sleeper's last look and its sleep would stop the exchange.
TEST(WaitWord, PingPongLosesNoWake) {
    WaitWord ping;
    WaitWord pong;
    constexpr uint32_t kTurns = 10000;
    std::thread other([&] {
        for (uint32_t turn = 0; turn < kTurns; ++turn) {
            ping.WaitWhile(turn);
            pong.Add(1);
            pong.Wake(1);
        }
    });
    for (uint32_t turn = 0; turn < kTurns; ++turn) {
        ping.Add(1);
        ping.Wake(1);
        pong.WaitWhile(turn);
    }
    other.join();
    EXPECT_EQ(ping.Load(), kTurns);
    EXPECT_EQ(pong.Load(), kTurns);
}

TEST(WaitWord, WakeAllReleasesEverySleeper) {
    WaitWord gate;
    WaitWord arrived;
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 4; ++i)
        sleepers.emplace_back([&] {
            arrived.Add(1);
            arrived.WakeAll();
            gate.WaitWhile(0);
        });
    for (uint32_t seen = arrived.Load(); seen < 4; seen = arrived.Load()) arrived.WaitWhile(seen);
    gate.Exchange(1);
    gate.WakeAll();
    for (std::thread& t : sleepers) t.join();
    EXPECT_EQ(gate.Load(), 1u);
}

}  // namespace
}  // namespace Prelk::Afx
