// The two text fields the software keyboard drives: the platform's gamepad entry, watched until
// the platform reports it dismissed, and the game's own text-field window, a movie edited with
// the keyboard that answers through "EI_CALL_BACK".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "services/input_text_field.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::GameEvents {

// The text as valid UTF-8 (every byte of an invalid sequence a U+FFFD, never a cut sequence) of at most `maxChars` characters;
// a negative maximum keeps every character.
std::string CleanEnteredText(std::string_view text, int32_t maxChars);

class InputTextfieldPad final : public InputTextField {
public:
    InputTextfieldPad();
    ~InputTextfieldPad() override;
    InputTextfieldPad(const InputTextfieldPad&) = delete;
    InputTextfieldPad& operator=(const InputTextfieldPad&) = delete;

    // The overlay has the entry; only the maximum is kept, to check what comes back.
    void LoadResources(const std::u16string& initialText, int32_t maxLength) override;
    // True while the platform overlay is shown.
    bool IsLoaded() override;
    int32_t Update() override;
    std::string GetText() override { return text_; }

    void OnTextInputDismissed(bool submitted, uint32_t length);

private:
    void OnDismissed(const Steam::GamepadTextInputDismissed_t* data) {
        OnTextInputDismissed(data->submitted, data->submittedTextLength);
    }

    Steam::Callback<InputTextfieldPad, Steam::GamepadTextInputDismissed_t> dismissed_;
    int32_t state_ = kTextFieldEditing;
    std::string text_;
    int32_t maxLength_ = -1;
};

class InputTextFieldWindow final : public InputTextField {
public:
    static constexpr const char* kArchive = "ui\\common\\input_text_field\\input_text_field.emz";
    static constexpr const char* kTextFolder = "ui\\common\\input_text_field\\localize";
    static constexpr const char* kTextFile = "default.m4s";
    static constexpr const char* kMovie = "input_text_field.gfx";
    // Player 0's buttons that close the window, taken exactly as they are.
    static constexpr uint32_t kCancelButton = 0x80;
    static constexpr uint32_t kDecideButton = 0x40;

    InputTextFieldWindow() = default;
    ~InputTextFieldWindow() override;
    InputTextFieldWindow(const InputTextFieldWindow&) = delete;
    InputTextFieldWindow& operator=(const InputTextFieldWindow&) = delete;

    void LoadResources(const std::u16string& initialText, int32_t maxLength) override;
    bool IsLoaded() override { return resource_.IsLoaded(); }
    void Open() override;
    void Render(int32_t depth) override;
    int32_t Update() override;
    void Close() override;
    void UnloadResources() override { resource_.Unload(); }
    std::string GetText() override { return text_; }

    GFx::Value OnCallBack(const GFx::ValueArray& args);

    const GFx::MovieHandle& GetMovie() const { return movie_; }

private:
    Game::FlashResource resource_;
    // The manager keeps a pointer to this handle while it gets the keyboard: the window is never
    // moved (it is not copyable) and removes it in Close and on destruction.
    GFx::MovieHandle movie_;
    int32_t state_ = kTextFieldEditing;
    std::string text_;
    std::u16string initialText_;
    int32_t maxLength_ = 0;
};

}  // namespace Prelk::GameEvents
