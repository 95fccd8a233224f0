// What the battle asks of the layers above it (the application's language and game speed, the
// graphics profile, the video recorder). Those layers install the hooks; until they do, each
// question gets the neutral answer written beside it, so the battle runs without them.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

struct SystemHooks {
    int32_t (*getLanguageIndex)() = nullptr;  // 0 without a hook
    // The stored game speed (-1 the default pacing) and its setter; without hooks the battle
    // keeps nothing and sets nothing.
    float (*getGameSpeed)() = nullptr;
    void (*setGameSpeed)(float speed) = nullptr;
    float (*getConfiguredGameSpeed)() = nullptr;  // 0 without a hook: none configured
    // True when the graphics profile asks for the alternative battle render pass.
    bool (*useAlternativeRenderPass)() = nullptr;
    int32_t (*getVideoRecorderState)() = nullptr;  // 0 (idle) without a hook
    bool (*isRecordingToFile)() = nullptr;         // false without a hook
    bool (*isDepthOfFieldAllowed)() = nullptr;     // true without a hook
    // An error the battle cannot go on from (its canvases could not be made): the application
    // ends the program with it. Without a hook the battle goes on undrawn.
    void (*reportFatalError)(int32_t code) = nullptr;
    // The battle's render passes exist: the application switches on what draws into them (the
    // user texts' hook draws into the battle's versatile pass).
    void (*passesReady)() = nullptr;
};

// Replaces every hook at once (a default-constructed record removes them).
void SetSystemHooks(const SystemHooks& hooks);
const SystemHooks& GetSystemHooks();

// The answers, with the neutral ones when a hook is missing.
int32_t HookLanguageIndex();
bool HookHasGameSpeed();
float HookGetGameSpeed();
void HookSetGameSpeed(float speed);
float HookConfiguredGameSpeed();
bool HookUseAlternativeRenderPass();
int32_t HookVideoRecorderState();
bool HookIsRecordingToFile();
bool HookIsDepthOfFieldAllowed();
void HookReportFatalError(int32_t code);
void HookPassesReady();

}  // namespace Prelk::Game::Battle
