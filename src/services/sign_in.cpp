// Sign-in over the Steam user and friends interfaces.
#include "services/sign_in.h"

#include "services/cs_sys.h"
#include "services/platform_host.h"
#include "services/status_texts.h"
#include "services/utf_text.h"
#include "shim/steam/steam_interfaces.h"

namespace Prelk::CsSys {

namespace {
// No text has index -1, so after start or a reset the first text index from 0 up differs from it
// and is sent.
int32_t theLastAppliedIndex = -1;
}  // namespace

int32_t SignInSteam::GetLastAppliedIndex() {
    return theLastAppliedIndex;
}
// Without this, an index equal to the last one would be dropped by the comparison in
// SetRichPresence.
void SignInSteam::ResetLastAppliedIndex() {
    theLastAppliedIndex = -1;
}

int32_t SignInSteam::RefreshSignIn(int32_t, int32_t) {
    const int32_t active = GetActivePad();
    // An active pad of -1 leaves signInPad_ as it was, so losing the active pad does not sign the
    // player out here.
    if (active >= 0 && active != signInPad_) signInPad_ = active;
    if (signInPad_ == -1) ClearSystemStatus(2);
    return 0;
}

int32_t SignInSteam::IsSignedIn(int32_t pad) {
    // With userCount_ at 1, pads -1 and 0 get the Steam answer; 1 and -2 give 0.
    if (pad == -1 || (pad >= 0 && pad < userCount_)) return Steam::SteamUser() != nullptr ? 1 : 0;
    return 0;
}

int32_t SignInSteam::IsOnline() {
    Steam::ISteamUser* user = Steam::SteamUser();
    return user != nullptr && user->BLoggedOn() ? 1 : 0;
}

int32_t SignInSteam::IsActivePadSignedIn() {
    // BLoggedOn is not asked, so this stays 1 while Steam is offline.
    return signInPad_ != -1 && Steam::SteamUser() != nullptr ? 1 : 0;
}

std::string SignInSteam::GetPersonaName() {
    Steam::ISteamFriends* friends = Steam::SteamFriends();
    if (signInPad_ == -1 || friends == nullptr) return {};
    return friends->GetPersonaName();
}

void SignInSteam::SetRichPresence(int32_t pad, int32_t, int32_t textIndex, int32_t) {
    // The unsigned cast folds both range ends into one test: -1 becomes 0xFFFFFFFF and is turned
    // away.
    if (static_cast<uint32_t>(pad) >= static_cast<uint32_t>(userCount_)) return;
    if (textIndex == theLastAppliedIndex) return;
    Steam::ISteamFriends* friends = Steam::SteamFriends();
    if (friends != nullptr) {
        const char16_t* text = GetStatusText(GetPlatformHost().GetLanguageIndex(), textIndex);
        // The null test must come before WideToUtf8, and it also covers a language index without a
        // column.
        if (textIndex > 14 || text == nullptr) {
            friends->SetRichPresence("status", "...");
        } else {
            friends->SetRichPresence("status", WideToUtf8(text).c_str());
        }
    }
    theLastAppliedIndex = textIndex;
}

}  // namespace Prelk::CsSys
