// The game's configuration keys and a whole configuration round.
#include "app/game_config.h"

#include <cstdio>
#include <initializer_list>

#include "platform/graphics_profile.h"
#include "app/system_settings.h"
#include "platform/device_caps_source.h"

namespace Prelk {

namespace {

// Adds the key before its values, since each allowed value is attached by key name. Each default
// passed in this file also appears in its own allowed list; keep that true when changing either.
void AddKeyWithValues(Afx::ConfigStore& store, const char* key, const char* defaultValue,
                      std::initializer_list<const char*> allowed) {
    store.AddKey(key, defaultValue);
    for (const char* v : allowed) store.AddAllowedValue(key, v);
}

}  // namespace

// Has the signature PlatformConfig::Open takes as a callback, which is how RunConfigurationRound
// passes it in.
int32_t RegisterGameConfigKeys(Afx::ConfigStore& store) {
    AddKeyWithValues(store, "GRAPHICS/TextureFilter", "DEFAULT",
                     {"DEFAULT", "OFF", "2x", "4x", "8x", "16x"});
    AddKeyWithValues(store, "GRAPHICS/ModelQuality", "HIGH", {"LOW", "MIDDLE", "HIGH"});
    AddKeyWithValues(store, "GRAPHICS/StageQuality", "HIGH", {"LOW", "HIGH"});
    AddKeyWithValues(store, "GRAPHICS/SoftShadowQuality", "LOW",
                     {"OFF", "LOW", "MIDDLE", "HIGH", "EXTREME"});
    AddKeyWithValues(store, "GRAPHICS/SelfShadowQuality", "LOW", {"OFF", "LOW", "HIGH"});
    AddKeyWithValues(store, "GRAPHICS/MotionBlurQuality", "LOW", {"OFF", "LOW", "HIGH"});
    AddKeyWithValues(store, "GRAPHICS/ParticleQuality", "MIDDLE",
                     {"LOW", "MIDDLE", "HIGH", "EXTREME"});
    AddKeyWithValues(store, "GRAPHICS/ExtraTouch", "OFF",
                     {"OFF", "INK", "WATERCOLOR", "POSTERIZATION"});
    AddKeyWithValues(store, "BENCHMARK/Type", "BATTLE+DEMO", {"BATTLE", "DEMO", "BATTLE+DEMO"});
    AddKeyWithValues(store, "BENCHMARK/Loop", "OFF", {"ON", "OFF"});
    AddKeyWithValues(store, "GAME/FPS", "OFF", {"OFF", "ON"});
    store.AddKey("GRAPHICS/Brightness", "50");
    char text[8];
    // Brightness accepts whole numbers as text, from "0" to "100" with both ends included, which
    // makes 101 allowed values. The longest, "100", needs four bytes with its terminator, so the
    // buffer has room.
    for (int32_t i = 0; i <= 100; ++i) {
        std::snprintf(text, sizeof text, "%d", i);
        store.AddAllowedValue("GRAPHICS/Brightness", text);
    }
    return 0;
}

int32_t LoadGameSettings(Afx::ConfigStore& store) {
    GraphicsProfile::GetInstance().Load(store);
    SystemSettings::GetInstance().Load(store);
    return 0;
}

int32_t SaveGameSettings(Afx::ConfigStore& store) {
    SystemSettings::GetInstance().Save(store);
    GraphicsProfile::GetInstance().Save(store);
    return 0;
}

// Runs one open, load and save pass over the file at path. A non-zero result from Open is returned
// as it is, before any setting is loaded.
int32_t RunConfigurationRound(const char* path, Afx::PlatformConfigValues& values) {
    Afx::PlatformConfig config;
    if (int32_t r = config.Open(path, RegisterGameConfigKeys, values); r != 0) return r;
    // A store that is not open still counts as success: the round ends with 0, and neither the
    // load nor the save below runs.
    if (!config.GetStore().IsOpen()) return 0;
    const Afx::IDeviceCapsSource& caps = Afx::GetDeviceCapsSource();
    // The resolution is fitted to the device before the values are registered and the game
    // settings loaded; the same values object then goes on to the save.
    config.FitResolution(values, caps);
    config.RegisterValues(caps);
    LoadGameSettings(config.GetStore());
    config.SaveAtEnd(values, true, SaveGameSettings);
    return 0;
}

}  // namespace Prelk
