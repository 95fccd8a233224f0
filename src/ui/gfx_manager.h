// The Flash UI manager, as far as the application layers use it so far: the UI system object,
// key messages for the focused movie, named callbacks, per-frame clean-up, device loss and reset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Prelk::Afx {
class CommandArena;
}

namespace Prelk::GFx {

struct UiSystemParams {
    int32_t word0 = 0;
    int32_t word1 = 0;
};

class Manager {
public:
    static Manager* GetInstance();

    using Callback = std::function<void(const char* argument)>;

    // Creates and installs the UI system object (a previous one is released).
    void CreateUiSystem(const UiSystemParams& params, Afx::CommandArena* commands);
    void HandleKeyEvent(uint32_t message, uintptr_t wParam);
    void RegisterCallback(const char* name, Callback callback);
    void FrameHousekeeping() { ++housekeepingCount_; }
    void Finalize();
    void OnDeviceLost() {}
    int32_t OnDeviceReset() { return deviceResetResult_; }

    bool HasUiSystem() const { return uiSystem_; }
    bool HasCallback(const std::string& name) const;
    struct KeyEvent {
        uint32_t message;
        uintptr_t wParam;
    };
    const std::vector<KeyEvent>& GetKeyEvents() const { return keyEvents_; }
    void ClearKeyEvents() { keyEvents_.clear(); }
    uint64_t GetHousekeepingCount() const { return housekeepingCount_; }
    // The result the next device reset gives (tests make it fail).
    void SetDeviceResetResult(int32_t result) { deviceResetResult_ = result; }

private:
    bool uiSystem_ = false;
    std::vector<std::pair<std::string, Callback>> callbacks_;
    std::vector<KeyEvent> keyEvents_;
    uint64_t housekeepingCount_ = 0;
    int32_t deviceResetResult_ = 0;
};

}  // namespace Prelk::GFx
