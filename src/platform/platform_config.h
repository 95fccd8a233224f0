// The platform's own configuration keys and the steps that move them between the .ini file,
// the key table and the platform's settings: register the keys, read the file, apply the
// values, register the allowed values once the device is known, store the values in use and
// write the file at the end.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/config_store.h"
#include "platform/device_caps_source.h"

namespace Prelk::Afx {

// The settings that the platform's keys feed; the platform copies them to and from its
// application settings and requested display settings. Defaults are those of the application
// settings record before the game changes anything.
struct PlatformConfigValues {
    int32_t renderingThread = 0;  // "SYSTEM/RenderingThread"
    int32_t width = 800;          // "DISPLAY/Resolution"
    int32_t height = 600;
    float refreshRate = 0.0f;      // "DISPLAY/RefreshRate"
    int32_t fullScreen = 0;        // "DISPLAY/FullScreen"
    int32_t presentInterval = 1;   // "DISPLAY/VSync"
    int32_t frameRateMode = 1;     // "DISPLAY/FrameRate": 0 VARIABLE, 1 FIXED, 2 SMOOTH
    int32_t aspect = 0;            // "DISPLAY/Aspect": 0 AUTO, 1 4:3, 2 16:9, 3 16:10
    int32_t multisampleCount = 1;  // "GRAPHICS/MSAA"
    int32_t coverageSamples = 0;
};

// Called with the store to let the game register or write its own keys.
using ConfigCallback = std::function<int32_t(ConfigStore&)>;

// The platform's keys with their defaults, in their fixed order.
void RegisterConfigKeys(ConfigStore& store);
// The allowed values of the platform's keys, display modes and multisampling from the device.
void RegisterConfigValues(ConfigStore& store, const IDeviceCapsSource& caps);
// Store -> settings; a text a key does not know leaves its setting unchanged.
void ApplyConfigValues(const ConfigStore& store, PlatformConfigValues& values);
// Settings -> store.
void StoreConfigValues(const PlatformConfigValues& values, ConfigStore& store);
// A size no display mode can hold (non-positive, or wider or taller than every mode) becomes
// the fallback size.
void FitResolution(PlatformConfigValues& values, const IDeviceCapsSource& caps,
                   int32_t fallbackWidth, int32_t fallbackHeight);

// The platform's store and file together, with the sequence of a run.
class PlatformConfig {
public:
    // Opens the file at path and, when it is valid: creates the store, registers the platform's
    // keys, lets the game register its keys, migrates the file, reads it and applies the
    // platform's values. Returns 0, -6 when the store cannot be created, or the game's nonzero
    // result. Without a valid path (or without a documents folder) nothing is read, the store
    // stays closed and 0 is returned: the game runs on its defaults.
    int32_t Open(const char* path, const ConfigCallback& onRegisterConfig,
                 PlatformConfigValues& values);
    // Once the device knows its display modes, before the display settings are handed to it: a
    // resolution from the file that no mode can hold goes back to the size the settings had
    // before the file was applied.
    void FitResolution(PlatformConfigValues& values, const IDeviceCapsSource& caps) const;
    // After the device and the window exist, with an open store: the allowed values.
    void RegisterValues(const IDeviceCapsSource& caps);
    // A normal end: the platform's values (when storePlatformValues, that is in run mode 0),
    // then the game's, then the file.
    void SaveAtEnd(const PlatformConfigValues& values, bool storePlatformValues,
                   const ConfigCallback& onSaveConfig);
    // Saving from the option screens: the game's values, then the platform's (which win for
    // keys written by both), then the file.
    void SaveNow(const PlatformConfigValues& values, const ConfigCallback& onSaveConfig);

    ConfigStore& GetStore() { return store_; }
    const ConfigStore& GetStore() const { return store_; }
    const ConfigFile& GetFile() const { return file_; }

private:
    ConfigStore store_;
    ConfigFile file_;
    int32_t fallbackWidth_ = 0;
    int32_t fallbackHeight_ = 0;
};

}  // namespace Prelk::Afx
