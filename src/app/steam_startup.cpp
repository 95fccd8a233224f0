// Steam start-up for the program's main function.
#include "app/game_main.h"
#include "shim/steam/steam_api.h"
#include "shim/win/debug_output.h"
#include "shim/win/message_box.h"

namespace Prelk {

uint8_t SteamInitialized = 0;

// Steam calls this through the hook set in InitializeSteamApi, so the signature must stay as the
// hook expects; the first argument is ignored.
void OnSteamWarning(int32_t, const char* text) {
    if (text != nullptr) Win::OutputDebugStringA(text);
}

bool InitializeSteamApi() {
    // Written on both outcomes, so a failed start leaves 0 here as well as returning false.
    SteamInitialized = Steam::SteamAPI_Init() ? 1 : 0;
    if (SteamInitialized == 0) {
        Win::OutputDebugStringA("SteamAPI_Init() failed\n");
        Win::MessageBoxW(nullptr,
                         u"Steam must be running to play this game (SteamAPI_Init() failed).\n",
                         u"Fatal Error", 0);
        return false;
    }
    // The interface pointers can be fetched only after SteamAPI_Init has succeeded, hence the
    // early return above.
    Steam::SteamClient()->SetWarningMessageHook(&OnSteamWarning);
    Steam::SteamUtils()->SetOverlayNotificationPosition(Steam::kPositionTopRight);
    return true;
}

}  // namespace Prelk

namespace Prelk {
void SteamShutdown() {
    Steam::SteamAPI_Shutdown();
}
}  // namespace Prelk
