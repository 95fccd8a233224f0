// The PC software keyboard's step machine.
#include "services/software_keyboard.h"

#include "services/debug_text.h"
#include "services/platform_host.h"
#include "services/utf_text.h"
#include "shim/steam/steam_api.h"

namespace Prelk::CsSys {

namespace {
constexpr int32_t kTextFieldLayer = 256;
// All bits are asked for here; the decide mask then picks the ones that matter.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
}  // namespace

SoftwareKeyboard_PC::SoftwareKeyboard_PC() = default;

SoftwareKeyboard_PC::~SoftwareKeyboard_PC() {
    Close();
}

bool SoftwareKeyboard_PC::Initialize() {
    // True while closed, or from step 3 on; false while an entry waits in step 1 or 2.
    return result_ == kKeyboardClosed || step_ > 2;
}

// Only records the request. The text field is made by a later Update, and text_ keeps the previous
// entry until a new one is accepted.
void SoftwareKeyboard_PC::Open(const std::u16string& title, int32_t, int32_t maxLength, int32_t) {
    DebugText("[YORN] SoftwareKeyboard_PC  Open\n");
    title_ = title;
    maxLength_ = maxLength;
    result_ = kKeyboardOpen;
    lastResult_ = kKeyboardClosed;
    step_ = 1;
}

// field_ is owned here: it is closed and its resources unloaded before the delete, and the null
// pointer makes a second call do nothing.
void SoftwareKeyboard_PC::Close() {
    if (field_ == nullptr) return;
    field_->Close();
    field_->UnloadResources();
    delete field_;
    field_ = nullptr;
    DebugText("[YORN] Keyboard Close\n");
    step_ = 0;
    result_ = kKeyboardClosed;
}

void SoftwareKeyboard_PC::Update() {
    IPlatformHost& host = GetPlatformHost();
    switch (step_) {
        case 1: {
            // The press that opened the keyboard must not reach it.
            if ((host.GetPadHold(0, kAllLayers) & host.GetDecideMask()) != 0) return;
            const std::string title = WideToUtf8(title_);
            Steam::ISteamUtils* utils = Steam::SteamUtils();
            // Without the utils interface, or when Steam refuses the input, padInput is false and
            // the host is asked for the other kind of field.
            const bool padInput =
                utils != nullptr &&
                utils->ShowGamepadTextInput(Steam::kGamepadTextInputModeNormal,
                                            Steam::kGamepadTextInputLineModeSingleLine,
                                            title.c_str(), static_cast<uint32_t>(maxLength_), "");
            field_ = host.CreateTextField(padInput);
            if (field_ == nullptr) {
                // No text field can be shown: the input ends as cancelled.
                result_ = kKeyboardCancelled;
                lastResult_ = result_;
                step_ = 4;
                return;
            }
            field_->LoadResources(title_, maxLength_);
            step_ = 2;
            return;
        }
        case 2:
            if (field_->IsLoaded()) {
                step_ = 3;
                field_->Open();
                // The answer of this first Update is dropped; answers count from the next frame,
                // in step 3.
                field_->Update();
            }
            return;
        case 3: {
            const int32_t answer = field_->Update();
            if (answer == 1) return;
            // Step 4 lets the result stand until the next Update, so a caller has that one frame
            // to read it from GetResult.
            step_ = 4;
            // 1 means still typing, 0 accepted, 2 cancelled. Another answer, such as -1, also ends
            // the entry but leaves result_ at open until step 4 closes it.
            if (answer == 0) {
                result_ = kKeyboardAccepted;
                text_ = Utf8ToWide(field_->GetText());
            } else if (answer == 2) {
                result_ = kKeyboardCancelled;
            }
            lastResult_ = result_;
            return;
        }
        case 4:
            Close();
            step_ = 0;
            result_ = kKeyboardClosed;  // also when no text field could be made
            return;
        default:
            return;
    }
}

void SoftwareKeyboard_PC::Draw() {
    // Step 2 is still loading and step 4 is finished, so neither draws.
    if (step_ == 3 && field_ != nullptr) field_->Render(kTextFieldLayer);
}

}  // namespace Prelk::CsSys
