// The pause menus' services and the battle host, with their neutral answers.
#include "battle/hud/pause/menu_services.h"

#include "battle/hud/pause/pause_battle_host.h"

namespace Prelk::Game::Pause {

namespace {

// Holds one table of function pointers and one battle host pointer for the pause menus.
// SetMenuServices and SetBattleHost fill them, and the other functions look up their pointer at
// the moment of the call, test it for null, then forward the call or give a neutral result. Menus
// can therefore ask at any time, even before anything is installed.
MenuServices services;
IBattleHost neutralHost;
IBattleHost* host = nullptr;

}  // namespace

// The record is copied whole, so a pointer left null in it also removes a hook installed earlier.
void SetMenuServices(const MenuServices& value) {
    services = value;
}

const MenuServices& GetMenuServices() {
    return services;
}

GameEvents::MessageBoxUtil* GetMenuDialogs() {
    return services.getDialogs != nullptr ? services.getDialogs() : nullptr;
}

GameEvents::NavigationResource* GetMenuGuides() {
    return services.getGuides != nullptr ? services.getGuides() : nullptr;
}

Game::ProgressData* GetMenuProgressData() {
    return services.getProgressData != nullptr ? services.getProgressData() : nullptr;
}

int32_t GetSessionMembers() {
    // Callers must keep -1 apart from 0: a negative count means no session.
    return services.getSessionMembers != nullptr ? services.getSessionMembers() : -1;
}

bool IsSessionEnding() {
    return services.isSessionEnding != nullptr && services.isSessionEnding();
}

void LeaveSession() {
    if (services.leaveSession != nullptr) services.leaveSession();
}

void StopSessionSearch() {
    if (services.stopSessionSearch != nullptr) services.stopSessionSearch();
}

void DisableIntrusionDetector() {
    if (services.disableIntrusionDetector != nullptr) services.disableIntrusionDetector();
}

void SetMatchingStatus(int32_t first, int32_t second) {
    if (services.setMatchingStatus != nullptr) services.setMatchingStatus(first, second);
}

void SetNetworkIcon(int32_t state, bool changed) {
    if (services.setNetworkIcon != nullptr) services.setNetworkIcon(state, changed);
}

void ShowEditionMark(int32_t type) {
    if (services.showEditionMark != nullptr) services.showEditionMark(type);
}

void FadeOutEditionMark() {
    if (services.fadeOutEditionMark != nullptr) services.fadeOutEditionMark();
}

void CancelEditionMark() {
    if (services.cancelEditionMark != nullptr) services.cancelEditionMark();
}

IBattleHost* GetBattleHost() {
    // The result is never null, so menus call through it without a test.
    return host != nullptr ? host : &neutralHost;
}

void SetBattleHost(IBattleHost* value) {
    // Null brings the neutral host back; the object is not owned here.
    host = value;
}

}  // namespace Prelk::Game::Pause
