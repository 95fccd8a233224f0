/*
 * Checks how configuration texts turn into settings and how settings turn back into texts. The
 * settings object is a singleton shared by all the tests, so the fixture resets it and installs a
 * recording speed control before each test, then removes that control afterwards. Load is driven
 * by tables of texts with the expected values, and Save by reading the written texts back from the
 * store.
 */
#include "app/system_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/caps_test_support.h"
#include "app/game_config.h"
#include "platform/platform_config.h"

namespace Prelk {
namespace {

// Keeps the speeds in call order without applying the built-in holder's rules, so a test sees
// exactly what Load passed on, and an empty list means no call was made.
class RecordingSpeed final : public ISystemSpeed {
public:
    void SetSystemSpeed(float s) override { system.push_back(s); }
    float GetSystemSpeed() const override { return system.empty() ? -1.0f : system.back(); }
    void SetGameSpeed(float s) override { game.push_back(s); }
    std::vector<float> system, game;
};

class SystemSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.Reset();
        settings_.SetSpeedControl(&speed_);
        ASSERT_EQ(store_.Create(), 0);
        Afx::RegisterConfigKeys(store_);
        RegisterGameConfigKeys(store_);
    }
    // The singleton outlives the fixture, so it would be left with a dangling pointer to speed_
    // without this.
    void TearDown() override { settings_.SetSpeedControl(nullptr); }
    std::string Value(const char* key) {
        char buf[64] = {};
        store_.GetValue(key, buf, sizeof buf);
        return buf;
    }

    Testing::ScopedCaps caps_;
    RecordingSpeed speed_;
    Afx::ConfigStore store_;
    SystemSettings& settings_ = SystemSettings::GetInstance();
};

TEST_F(SystemSettingsTest, LoadTable) {
    struct Case {
        const char* key;
        const char* text;
        // The lambdas below capture nothing and so convert to this plain function pointer.
        // Returning int32_t lets one table cover every setting: a rank compares as its character
        // code, a refresh rate as a whole number.
        int32_t (*get)(const SystemSettings&);
        int32_t expected;
    };
    auto fps = [](const SystemSettings& s) { return s.GetFpsDisplay(); };
    auto thread = [](const SystemSettings& s) { return s.GetRenderingThread(); };
    auto rank = [](const SystemSettings& s) { return static_cast<int32_t>(s.GetSystemRank()); };
    auto bright = [](const SystemSettings& s) { return s.GetBrightness(); };
    auto refresh = [](const SystemSettings& s) { return static_cast<int32_t>(s.GetRefreshRate()); };
    const Case cases[] = {
        {"GAME/FPS", "ON", fps, 1},
        {"GAME/FPS", "on", fps, 0},
        {"SYSTEM/RenderingThread", "OFF", thread, 0},
        {"SYSTEM/RenderingThread", "1", thread, 1},
        {"SYSTEM/SystemRank", "B", rank, 'B'},
        {"SYSTEM/SystemRank", "F", rank, 'E'},
        {"SYSTEM/SystemRank", "Apple", rank, 'A'},
        {"GRAPHICS/Brightness", "250", bright, 100},
        {"GRAPHICS/Brightness", "-7", bright, 0},
        {"GRAPHICS/Brightness", "73", bright, 73},
        {"GRAPHICS/Brightness", "abc", bright, 50},
        {"GRAPHICS/Brightness", "99999999999999999999", bright, 100},
        {"DISPLAY/RefreshRate", "75Hz", refresh, 60},  // no 75 Hz mode
        {"DISPLAY/RefreshRate", "50Hz", refresh, 50},
        {"DISPLAY/RefreshRate", "abc", refresh, 60},
    };
    // Gives "50Hz" a mode to match, while "75Hz" finds none and keeps the 60 from Reset.
    caps_.modes.push_back({1920, 1080, 50.0f});
    for (const Case& c : cases) {
        // Load keeps what it cannot parse, so without a reset the 73 of one brightness case would
        // carry into "abc", which expects 50.
        settings_.Reset();
        Afx::ConfigStore store;
        ASSERT_EQ(store.Create(), 0);
        store.AddKey(c.key, c.text);
        settings_.Load(store);
        EXPECT_EQ(c.get(settings_), c.expected) << c.key << "=" << c.text;
    }
}

TEST_F(SystemSettingsTest, SpeedsGoToTheEngine) {
    struct Case {
        const char* systemSpeed;
        const char* frameRate;
        std::vector<float> system;
        std::vector<float> game;
    } cases[] = {
        {"1.5", "FIXED", {1.5f}, {-1.0f}},
        {"", "SMOOTH", {0.0f}, {}},
        {"nan", "", {}, {-1.0f}},
        // Speeds out of range come in at the nearest bound.
        {"inf", "VARIABLE", {2.0f}, {-1.0f}},
        {"1e30", "FIXED", {2.0f}, {-1.0f}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, as the lists would otherwise still hold the calls of the cases
        // before.
        speed_.system.clear();
        speed_.game.clear();
        store_.SetValue("SYSTEM/SystemSpeed", c.systemSpeed);
        store_.SetValue("DISPLAY/FrameRate", c.frameRate);
        settings_.Load(store_);
        EXPECT_EQ(speed_.system, c.system) << c.systemSpeed;
        EXPECT_EQ(speed_.game, c.game) << c.frameRate;
    }
}

TEST_F(SystemSettingsTest, BuiltInSpeedHolderKeepsTheEngineRules) {
    SystemSpeedHolder holder;
    // Input and result pair up by index. The edges matter most: 0.0 still counts as not positive
    // and gives -1.0, while 1.0 passes through unchanged.
    const float in[] = {0.5f, -3.0f, 0.0f, 1.0f, 2.5f};
    const float out[] = {1.0f, -1.0f, -1.0f, 1.0f, 2.5f};
    for (size_t i = 0; i < std::size(in); ++i) {
        holder.SetSystemSpeed(in[i]);
        EXPECT_EQ(holder.GetSystemSpeed(), out[i]) << in[i];
    }
}

TEST_F(SystemSettingsTest, SaveWritesEveryValue) {
    // Each value differs from its default, so a setting that Save took from the wrong place would
    // show up.
    settings_.SetFpsDisplay(1);
    settings_.SetRenderingThread(0);
    settings_.SetSystemRank('C');
    settings_.SetBrightness(33);
    settings_.SetRefreshRate(59.94f);
    speed_.SetSystemSpeed(1.25f);
    EXPECT_TRUE(settings_.Save(store_));
    EXPECT_EQ(Value("GAME/FPS"), "ON");
    EXPECT_EQ(Value("SYSTEM/RenderingThread"), "OFF");
    EXPECT_EQ(Value("SYSTEM/SystemSpeed"), "1.25000");
    EXPECT_EQ(Value("SYSTEM/SystemRank"), "C");
    EXPECT_EQ(Value("GRAPHICS/Brightness"), "33");
    // Truncated, not rounded; rounding 59.94 would give "60Hz".
    EXPECT_EQ(Value("DISPLAY/RefreshRate"), "59Hz");

    // Create was not called on this store, so it refuses the write whose result Save returns.
    Afx::ConfigStore closed;
    EXPECT_FALSE(settings_.Save(closed));
}

}  // namespace
}  // namespace Prelk
