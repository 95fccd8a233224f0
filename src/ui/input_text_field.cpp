// The gamepad entry and the text-field window.
#include "ui/input_text_field.h"

#include <new>
#include <vector>

#include "input/pad_system.h"
#include "services/utf_text.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

namespace {
// UTF-8 bytes of one character at most: a submitted length beyond the maximum's worth is refused
// before anything is read.
constexpr uint32_t kMaxBytesPerChar = 4;
}  // namespace

std::string CleanEnteredText(std::string_view text, int32_t maxChars) {
    // Through UTF-16 and back: every invalid sequence becomes U+FFFD, never a cut sequence.
    std::string clean = CsSys::WideToUtf8(CsSys::Utf8ToWide(text));
    if (maxChars < 0) return clean;
    int32_t chars = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        if ((static_cast<unsigned char>(clean[i]) & 0xC0) == 0x80) continue;  // continuation
        if (chars == maxChars) {
            clean.resize(i);
            break;
        }
        ++chars;
    }
    return clean;
}

// ---- the gamepad entry ----

InputTextfieldPad::InputTextfieldPad()
    : dismissed_(this, &InputTextfieldPad::OnDismissed, Steam::kGamepadTextInputDismissed) {}

InputTextfieldPad::~InputTextfieldPad() = default;

void InputTextfieldPad::LoadResources(const std::u16string& initialText, int32_t maxLength) {
    (void)initialText;
    maxLength_ = maxLength;
}

bool InputTextfieldPad::IsLoaded() {
    return Game::GetPadQuerySource().IsOverlayActive();
}

int32_t InputTextfieldPad::Update() {
    // A dismissal already sent must be seen before the closed overlay: the overlay's own notice
    // may come in the same pump, and the entry would read as cancelled.
    Steam::SteamAPI_RunCallbacks();
    if (state_ != kTextFieldEntered && !Game::GetPadQuerySource().IsOverlayActive())
        state_ = kTextFieldCancelled;
    return state_;
}

void InputTextfieldPad::OnTextInputDismissed(bool submitted, uint32_t length) {
    state_ = kTextFieldCancelled;
    if (!submitted || length == 0) return;
    if (maxLength_ > 0 && length > static_cast<uint32_t>(maxLength_) * kMaxBytesPerChar) return;
    Steam::ISteamUtils* utils = Steam::SteamUtils();
    if (utils == nullptr) return;
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    if (!utils->GetEnteredGamepadTextInput(buffer.data(), length + 1)) return;
    buffer[length] = '\0';
    const std::string raw(buffer.data());
    std::string text = CleanEnteredText(raw, -1);
    if (text.empty() || (maxLength_ > 0 && CleanEnteredText(text, maxLength_) != text)) return;
    text_ = std::move(text);
    state_ = kTextFieldEntered;
}

// ---- the text-field window ----

InputTextFieldWindow::~InputTextFieldWindow() {
    Close();
}

void InputTextFieldWindow::LoadResources(const std::u16string& initialText, int32_t maxLength) {
    initialText_ = initialText;
    maxLength_ = maxLength;
    resource_.Load(kArchive, kTextFolder, kTextFile, nullptr);
}

void InputTextFieldWindow::Open() {
    movie_ = Game::MakeResourceMovie(resource_, kMovie, 0);
    if (!movie_.IsValid()) return;
    GFx::Manager::GetInstance()->AddKeyboardMovie(&movie_);
    movie_.AddCallback("EI_CALL_BACK", [this](const GFx::ValueArray& args) { return OnCallBack(args); });
    GFx::Value result;
    movie_.Invoke("SendInitData",
                  {GFx::Value::Wide(initialText_), GFx::Value::Number(static_cast<double>(maxLength_))},
                  &result);
}

void InputTextFieldWindow::Render(int32_t depth) {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, static_cast<uint32_t>(depth));
}

GFx::Value InputTextFieldWindow::OnCallBack(const GFx::ValueArray& args) {
    // Exactly the three arguments, the message a string and the text a string of either width:
    // anything else is not this window's answer.
    if (args.size() != 3 || args[1].GetType() != GFx::Value::kString) return GFx::Value("");
    const std::string message = args[1].GetString();
    if (message == "DECIDE") {
        std::string text;
        if (args[2].GetType() == GFx::Value::kString) {
            text = args[2].GetString();
        } else if (args[2].GetType() == GFx::Value::kWString) {
            text = CsSys::WideToUtf8(args[2].GetWideString());
        } else {
            return GFx::Value("");
        }
        // The movie is asked to keep the maximum; the window does not rely on it.
        text_ = CleanEnteredText(text, maxLength_ > 0 ? maxLength_ : -1);
        state_ = kTextFieldEntered;
    } else if (message == "ABORT") {
        text_.clear();
        state_ = kTextFieldCancelled;
    }
    return GFx::Value("");
}

int32_t InputTextFieldWindow::Update() {
    if (!movie_.IsValid()) return kTextFieldNoMovie;
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    const uint32_t trigger = pads != nullptr ? pads->GetTrigger(0) : 0;
    GFx::Value result;
    if (trigger == kCancelButton) {
        movie_.Invoke("Input", {GFx::Value("CANCEL")}, &result);
    } else if (trigger == kDecideButton) {
        movie_.Invoke("Input", {GFx::Value("DECIDE")}, &result);
    }
    Game::AdvanceMovie(&movie_);
    const int32_t state = state_;
    state_ = kTextFieldEditing;
    return state;
}

void InputTextFieldWindow::Close() {
    if (!movie_.IsValid()) return;
    GFx::Manager::GetInstance()->RemoveKeyboardMovie(&movie_);
    movie_.Reset();
}

}  // namespace Prelk::GameEvents
