// The software keyboard: asks the player for one line of text, through Steam's gamepad text
// input when it can be shown, else through the game's own text-field window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Prelk::GameEvents {
class InputTextField;
}

namespace Prelk::CsSys {

constexpr int32_t kKeyboardClosed = -1;
constexpr int32_t kKeyboardOpen = 0;
constexpr int32_t kKeyboardAccepted = 1;
constexpr int32_t kKeyboardCancelled = 2;

class SoftwareKeyboard {
public:
    virtual ~SoftwareKeyboard() = default;
    virtual bool Initialize() { return true; }
    virtual void Finalize() {}
    virtual void Open(const std::u16string& title, int32_t, int32_t maxLength, int32_t) {
        (void)title, (void)maxLength;
    }
    virtual void Close() {}
    virtual void Update() {}
    virtual bool IsOpen() { return false; }
    virtual int32_t GetResult() { return 2; }
    virtual const char16_t* GetText() { return nullptr; }
    virtual void Draw() {}
};

class SoftwareKeyboard_PC final : public SoftwareKeyboard {
public:
    SoftwareKeyboard_PC();
    ~SoftwareKeyboard_PC() override;
    bool Initialize() override;
    void Open(const std::u16string& title, int32_t, int32_t maxLength, int32_t) override;
    void Close() override;
    void Update() override;
    bool IsOpen() override { return result_ == kKeyboardOpen; }
    int32_t GetResult() override { return result_; }
    const char16_t* GetText() override { return text_.c_str(); }
    void Draw() override;

    int32_t GetStep() const { return step_; }
    // How the latest entry ended (accepted or cancelled), kept until the next Open; -1 before
    // any ended. The result itself is closed again a frame after the entry ends.
    int32_t GetLastResult() const { return lastResult_; }

private:
    GameEvents::InputTextField* field_ = nullptr;
    int32_t result_ = kKeyboardClosed;
    int32_t step_ = 0;
    [[maybe_unused]] int32_t reserved_[2] = {};
    std::u16string text_;
    std::u16string title_;
    int32_t maxLength_ = 0;
    int32_t lastResult_ = kKeyboardClosed;
};

}  // namespace Prelk::CsSys
