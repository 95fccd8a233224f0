// The Steam stand-in: start-up chosen by the test or the environment, callbacks delivered to the
// registered objects of their id at the next pump, the warning hook and the overlay position.
#include "shim/steam/steam_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace Prelk::Steam {
namespace {

struct Payload {
    int32_t value;
};

class Receiver {
public:
    void On(const Payload* p) { values.push_back(p->value); }
    std::vector<int32_t> values;
};

class SteamApiTest : public ::testing::Test {
protected:
    void SetUp() override { SteamTest::Reset(); }
    void TearDown() override {
        unsetenv("PRELK_STEAM_INIT");
        SteamTest::Reset();
    }
};

TEST_F(SteamApiTest, StartUpFollowsTheTestOrTheEnvironment) {
    struct Case {
        std::optional<bool> forced;
        const char* environment;
        bool expected;
    } cases[] = {{std::nullopt, nullptr, true}, {std::nullopt, "fail", false},
                 {std::nullopt, "0", false},    {std::nullopt, "1", true},
                 {true, "fail", true},          {false, nullptr, false}};
    for (const Case& c : cases) {
        SteamTest::SetInitResult(c.forced);
        if (c.environment != nullptr) {
            setenv("PRELK_STEAM_INIT", c.environment, 1);
        } else {
            unsetenv("PRELK_STEAM_INIT");
        }
        EXPECT_EQ(SteamAPI_Init(), c.expected);
        EXPECT_EQ(SteamClient() != nullptr, c.expected);
        SteamAPI_Shutdown();
        EXPECT_EQ(SteamUtils(), nullptr);
    }
}

TEST_F(SteamApiTest, CallbacksReachTheirRegisteredObjectsAtThePump) {
    ASSERT_TRUE(SteamAPI_Init());
    Receiver a;
    Receiver b;
    {
        Callback<Receiver, Payload> forA(&a, &Receiver::On, 331);
        Callback<Receiver, Payload> forB(&b, &Receiver::On, 1101);
        Payload p{5};
        SteamTest::PostCallback(331, &p, sizeof(p));
        EXPECT_TRUE(a.values.empty());
        SteamAPI_RunCallbacks();
        EXPECT_EQ(a.values, std::vector<int32_t>{5});
        EXPECT_TRUE(b.values.empty());
        SteamAPI_RunCallbacks();
        EXPECT_EQ(a.values.size(), 1u);  // delivered once
        // A short payload is not handed to a callback that expects more.
        SteamTest::PostCallback(331, &p, 2);
        SteamAPI_RunCallbacks();
        EXPECT_EQ(a.values.size(), 1u);
    }
    Payload p{6};
    SteamTest::PostCallback(331, &p, sizeof(p));
    SteamAPI_RunCallbacks();  // unregistered: nobody receives it
    EXPECT_EQ(a.values.size(), 1u);
    EXPECT_EQ(SteamTest::GetRunCallbacksCount(), 4);
}

std::vector<std::string> warnings;
void Warn(int32_t, const char* text) {
    warnings.emplace_back(text);
}

TEST_F(SteamApiTest, WarningHookAndOverlayPosition) {
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamTest::GetOverlayNotificationPosition(), -1);
    SteamClient()->SetWarningMessageHook(&Warn);
    SteamUtils()->SetOverlayNotificationPosition(kPositionTopRight);
    SteamTest::EmitWarning(1, "careful");
    EXPECT_EQ(warnings, std::vector<std::string>{"careful"});
    EXPECT_EQ(SteamTest::GetOverlayNotificationPosition(), kPositionTopRight);
    SteamAPI_Shutdown();
    SteamTest::EmitWarning(1, "gone");
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace Prelk::Steam
