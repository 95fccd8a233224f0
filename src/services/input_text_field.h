// A field that takes one line of text from the player: the platform's gamepad entry or the game's
// own text-field window. The software keyboard drives either through the same operations, in
// this order, and looks only at the result codes and the final text.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::GameEvents {

// Results of Update.
inline constexpr int32_t kTextFieldEntered = 0;
inline constexpr int32_t kTextFieldEditing = 1;
inline constexpr int32_t kTextFieldCancelled = 2;
// The window could not make its movie.
inline constexpr int32_t kTextFieldNoMovie = -1;

class InputTextField {
public:
    virtual ~InputTextField() = default;
    virtual void LoadResources(const std::u16string& initialText, int32_t maxLength) {
        (void)initialText, (void)maxLength;
    }
    virtual bool IsLoaded() = 0;
    virtual void Open() {}
    virtual void Render(int32_t depth) { (void)depth; }
    // 0 entered, 1 still editing, 2 cancelled, -1 no movie.
    virtual int32_t Update() = 0;
    virtual void Close() {}
    virtual void UnloadResources() {}
    // The entered line in UTF-8.
    virtual std::string GetText() = 0;
};

}  // namespace Prelk::GameEvents
