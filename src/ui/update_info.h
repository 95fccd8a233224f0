// The queue of update-information pages shown over the menus. Least form: a page count that a
// reset empties.
#pragma once

#include <cstdint>

namespace Prelk::GameEvents::UpdateInfo {

class UpdateInfo {
public:
    void Push() { ++pages_; }
    void Reset() {
        pages_ = 0;
        ++resets_;
    }
    void Update() {}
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
