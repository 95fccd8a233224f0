// The game's own configuration keys and the configuration steps of a whole run, for the
// application layers: register the keys, read the file, hand the values to the graphics profile
// and the system settings, and write everything back.
#pragma once

#include <cstdint>

#include "platform/config_store.h"
#include "platform/platform_config.h"

namespace Prelk {

// The game's path of the configuration file, below the user's documents folder.
constexpr const char* kConfigPath = "TARSIL\\XKOVRAIVII\\config.ini";

// The game layer's keys with their defaults and allowed values (after the platform's keys).
int32_t RegisterGameConfigKeys(Afx::ConfigStore& store);
// Loads the graphics profile and the system settings from the store.
int32_t LoadGameSettings(Afx::ConfigStore& store);
// Writes the system settings, then the graphics profile, into the store.
int32_t SaveGameSettings(Afx::ConfigStore& store);

// One configuration round as a run does it, without a device or window: open the file at path,
// register the platform's and the game's keys, migrate, read and apply into values, fit the
// resolution and register the allowed values against the device capability source, load the
// game's settings, then store the values in use and write the file. Returns 0 or the store's
// error; without a documents folder nothing is read or written and 0 is returned.
int32_t RunConfigurationRound(const char* path, Afx::PlatformConfigValues& values);

}  // namespace Prelk
