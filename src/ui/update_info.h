// The queue of update-information pages shown over the menus. Least form: a page count that a
// reset empties.
#pragma once

#include <cstdint>

namespace Prelk::GameEvents::UpdateInfo {

class UpdateInfo {
public:
    static constexpr int32_t kWindowClosing = 4;

    void Push() { ++pages_; }
    void Reset() {
        pages_ = 0;
        ++resets_;
    }
    // Nothing is animated: a closing window has closed by the next update.
    void Update() {
        if (windowState_ == kWindowClosing) windowState_ = 0;
    }
    // Sets an open window closing; a closed one stays closed.
    void Close() {
        if (windowState_ != 0) windowState_ = kWindowClosing;
    }
    void Render() {}
    int32_t GetPageCount() const { return pages_; }
    // The window word: non-zero while the update information's window is open. Least form:
    // no window is built yet, so it stays closed.
    int32_t GetWindowState() const { return windowState_; }
    int32_t GetResetCount() const { return resets_; }

private:
    int32_t windowState_ = 0;
    int32_t pages_ = 0;
    int32_t resets_ = 0;
};

}  // namespace Prelk::GameEvents::UpdateInfo
