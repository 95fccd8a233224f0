/*
 * Checks the event alone and in a two-thread ping-pong, where one event starts a step and a second
 * reports it finished.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace Prelk::Afx {
namespace {

TEST(PlatformEvent, SetBeforeWaitReturnsAtOnceAndLeavesTheEventReset) {
    Event event;
    ASSERT_EQ(event.Create(), 1);
    EXPECT_FALSE(event.IsSet());
    EXPECT_EQ(event.Set(), 1);
    EXPECT_EQ(event.Wait(), 0);
    EXPECT_FALSE(event.IsSet());
}

TEST(PlatformEvent, HandsFramesBetweenTwoThreads) {
    Event go;
    Event done;
    go.Create();
    done.Create();
    // A plain int is enough: the two sides take turns through the events, and the mutex inside
    // each event orders their accesses.
    int frames = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            go.Wait();
            ++frames;
            done.Set();
        }
    });
    for (int i = 0; i < 100; ++i) {
        go.Set();
        done.Wait();
        EXPECT_EQ(frames, i + 1);
    }
    worker.join();
}

TEST(PlatformEvent, UncreatedEventFails) {
    Event event;
    EXPECT_EQ(event.Set(), 0);
    // Wait has to return here instead of blocking, since nothing could ever signal it.
    EXPECT_EQ(event.Wait(), -1);
    EXPECT_EQ(event.Close(), 0);
    event.Create();
    EXPECT_EQ(event.Close(), 1);
    EXPECT_FALSE(event.IsCreated());
}

}  // namespace
}  // namespace Prelk::Afx
