// The platform services' view of the game.
#include "app/app_platform_host.h"

#include <new>

#include "app/boot_event.h"
#include "app/game_language.h"
#include "app/root_event.h"
#include "data/tables/fighter_table.h"
#include "input/em_gamepad_manager.h"
#include "input/em_keyboard_manager.h"
#include "input/pad_system.h"
#include "online/scenes/network_mode.h"
#include "scene/event_controller.h"
#include "sound/sound.h"
#include "ui/input_text_field.h"
#include "ui/message_box_util.h"

namespace Prelk {

namespace {

// Null while there is no root scene, or when that scene has no dialog service. The callers below
// test for it and then answer 0 or do nothing.
GameEvents::MessageBoxUtil* RootDialog() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    return root != nullptr ? root->GetDialogService() : nullptr;
}

}  // namespace

int32_t AppPlatformHost::GetDialogHandle() {
    GameEvents::MessageBoxUtil* dialog = RootDialog();
    return dialog != nullptr ? dialog->GetCurrentHandle() : 0;
}

int32_t AppPlatformHost::OpenDialog(uint32_t flags, const char* textId, int32_t cursor, int32_t player,
                                    bool takeInput) {
    GameEvents::MessageBoxUtil* dialog = RootDialog();
    if (dialog == nullptr) return 0;
    // A null text id is passed on as an empty string, so the service always receives a valid
    // pointer.
    return dialog->Open(flags, textId != nullptr ? textId : "", cursor, player, takeInput ? 1 : 0);
}

void AppPlatformHost::CloseDialog(int32_t handle) {
    GameEvents::MessageBoxUtil* dialog = RootDialog();
    // The service gives the input back once the closed window is gone.
    if (dialog != nullptr) dialog->Close(handle);
}

// Both checks come before the first change, so a false return leaves the running scenes untouched.
// After them the order matters: whatever was pending or running is dropped first, and only then is
// "Invitation" requested and activated, so the cancelling calls cannot hit the new request.
bool AppPlatformHost::StartInvitationScene() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (root == nullptr) return false;
    Event::IEventController* child = root->GetChildController();
    if (child == nullptr) return false;
    GameEvents::Network::ResetEventTree(root, 1);
    child->CancelNext();
    child->StopAll();
    child->ChangeEvent("Invitation", 0, 0, 0);
    child->ActivateNext();
    return true;
}

void AppPlatformHost::SetSoundSystemFlag(int32_t flag) {
    // The flag goes unchanged to the music mute; no other sound setting is touched here.
    Game::Sound::SetBgmMute(flag);
}

int32_t AppPlatformHost::GetLanguageIndex() {
    // The qualifier is needed: a plain GetLanguageIndex() would find this member first and call
    // itself without end.
    return Prelk::GetLanguageIndex();
}

// With input layer 2 in force, reads for layers 0, 1 and 2 get the player's buttons, while a read
// for layer 3 gets 0, the same answer as no button held.
uint32_t AppPlatformHost::GetPadHold(int32_t player, uint32_t layer) {
    Pad::System* pads = Pad::System::GetInstance();
    // A read is served only from the input layer in force or a lower one.
    if (layer > pads->GetInputLayer()) return 0;
    return pads->GetHold(player);
}

uint32_t AppPlatformHost::GetDecideMask() {
    return Pad::System::GetInstance()->GetDecideMask();
}

void AppPlatformHost::AssignDevice(int32_t player, int32_t device) {
    Pad::System::GetInstance()->AssignDevice(player, device);
}

void AppPlatformHost::SetDeviceKind(int32_t player, int32_t kind) {
    Pad::System::GetInstance()->SetDeviceKind(player, kind);
}

int32_t AppPlatformHost::GetKeyboardCount() {
    return Eva::EmKeyboardManager::GetInstance()->GetDeviceCount();
}

// Slots are scanned upwards and only a state of exactly 1 counts. States 0, 1, 1 give slot 1; with
// no match, or no slots at all, the result is -1.
int32_t AppPlatformHost::GetFirstConnectedGamepad() {
    Eva::EmGamepadManager* gamepads = Eva::EmGamepadManager::GetInstance();
    for (int slot = 0; slot < gamepads->GetDeviceCount(); ++slot)
        if (gamepads->GetDeviceState(slot) == 1) return slot;
    return -1;
}

int32_t AppPlatformHost::FindFighterByCode(const std::string& code) {
    return Game::FindFighterByCode(code.c_str());
}

int32_t AppPlatformHost::GetContentSelectionFlag(int32_t index) {
    // The index is checked before the array is read, so 2 or -1 gives 0 instead of reaching past
    // the two entries used here.
    return index == 0 || index == 1 ? ContentSelectionFlags[index] : 0;
}

GameEvents::InputTextField* AppPlatformHost::CreateTextField(bool padKind) {
    // The nothrow form returns null when memory runs out, so the caller must test the result. No
    // pointer to the new field is kept here.
    if (padKind) return new (std::nothrow) GameEvents::InputTextfieldPad;
    return new (std::nothrow) GameEvents::InputTextFieldWindow;
}

}  // namespace Prelk
