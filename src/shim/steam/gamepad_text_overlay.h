// The stand-in's gamepad text entry, as the big-picture client shows it: a panel drawn over the
// game's frame (through the graphics stand-in's present overlay) with the description, the text
// with its caret and a letter grid that the first pads walk: the direction pad moves, A types
// the letter, X deletes before the caret, START submits and B dismisses. Showing it posts
// GameOverlayActivated_t (active); submitting or dismissing posts GamepadTextInputDismissed_t
// and then GameOverlayActivated_t (inactive). The big-picture setting is the environment
// variable PRELK_STEAM_BIG_PICTURE ("1" turns it on; off, as on a desktop client, by default) or
// a test's choice.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shim/gl/gl_device.h"

namespace Prelk::Steam {

class GamepadTextOverlay {
public:
    static constexpr int32_t kColumns = 10;
    static constexpr int32_t kRows = 4;
    // The grid, row by row; ' ' types a space.
    static constexpr const char* kGrid = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_";

    static GamepadTextOverlay& Get();

    bool IsBigPicture() const;
    void SetBigPictureForTesting(std::optional<bool> on);

    // Shows the entry (false when it is shown already).
    bool Show(const std::string& description, uint32_t maxLength, const std::string& existing);
    bool IsShown() const;
    // Main thread, at every callback pump: reads the pads' newly pressed buttons.
    void Step();
    // The text entered so far, in UTF-8.
    std::string GetText() const;
    int32_t GetCursor() const;
    // What to paint over a frame of that size (nothing while hidden).
    void Paint(int32_t width, int32_t height, std::vector<Gl::OverlayRect>* out) const;
    void Reset();

private:
    void Finish(bool submitted);
    void Insert(uint32_t codePoint);

    mutable std::mutex lock_;
    std::optional<bool> bigPicture_;
    bool shown_ = false;
    std::string description_;
    std::vector<uint32_t> text_;  // code points
    size_t caret_ = 0;
    uint32_t maxLength_ = 0;
    int32_t cursor_ = 0;
    uint16_t lastButtons_ = 0;
    bool painterInstalled_ = false;
};

// The text GetEnteredGamepadTextInput answers (steam_interfaces.cpp).
void SetEnteredGamepadText(const std::string& text);

}  // namespace Prelk::Steam
