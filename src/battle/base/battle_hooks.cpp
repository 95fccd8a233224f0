// The battle's hooks into the layers above it.
#include "battle/base/battle_hooks.h"

namespace Prelk::Game::Battle {

namespace {
// The one shared record behind every function below. Its members start as null pointers, so each
// question can be asked before anything is installed and gets its fallback answer.
SystemHooks hooks;
}  // namespace

void SetSystemHooks(const SystemHooks& replacement) {
    // Copies the whole record without merging: a replacement that sets only passesReady also drops
    // a game speed getter installed earlier.
    hooks = replacement;
}

const SystemHooks& GetSystemHooks() {
    return hooks;
}

int32_t HookLanguageIndex() {
    return hooks.getLanguageIndex != nullptr ? hooks.getLanguageIndex() : 0;
}

bool HookHasGameSpeed() {
    // Needs both halves: with a getter alone this is false, although HookGetGameSpeed still
    // answers from that getter.
    return hooks.getGameSpeed != nullptr && hooks.setGameSpeed != nullptr;
}

float HookGetGameSpeed() {
    return hooks.getGameSpeed != nullptr ? hooks.getGameSpeed() : -1.0f;
}

void HookSetGameSpeed(float speed) {
    if (hooks.setGameSpeed != nullptr) hooks.setGameSpeed(speed);
}

float HookConfiguredGameSpeed() {
    return hooks.getConfiguredGameSpeed != nullptr ? hooks.getConfiguredGameSpeed() : 0.0f;
}

bool HookUseAlternativeRenderPass() {
    return hooks.useAlternativeRenderPass != nullptr && hooks.useAlternativeRenderPass();
}

int32_t HookVideoRecorderState() {
    return hooks.getVideoRecorderState != nullptr ? hooks.getVideoRecorderState() : 0;
}

bool HookIsRecordingToFile() {
    return hooks.isRecordingToFile != nullptr && hooks.isRecordingToFile();
}

bool HookIsDepthOfFieldAllowed() {
    // The test is turned round here: a missing hook permits, while the other yes/no questions
    // answer false.
    return hooks.isDepthOfFieldAllowed == nullptr || hooks.isDepthOfFieldAllowed();
}

void HookReportFatalError(int32_t code) {
    if (hooks.reportFatalError != nullptr) hooks.reportFatalError(code);
}

void HookPassesReady() {
    if (hooks.passesReady != nullptr) hooks.passesReady();
}

}  // namespace Prelk::Game::Battle
