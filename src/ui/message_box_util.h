// Dialog services: a dialog service draws one dialog at a time on its input layer and depth, a
// queue feeds it requests. Least form for the root scene: open, close and reset.
#pragma once

#include <cstdint>

namespace Prelk::GameEvents {

class MessageBoxUtil {
public:
    MessageBoxUtil(int32_t inputLayer, int32_t depth) : inputLayer_(inputLayer), depth_(depth) {}

    // Shows a dialog with the text id (replaces the one shown); its handle, never 0.
    int32_t Open(int32_t textId) {
        open_ = true;
        textId_ = textId;
        if (++lastHandle_ <= 0) lastHandle_ = 1;
        return lastHandle_;
    }
    void CloseCurrent() { open_ = false; }
    // Closes the dialog only when it is still the one the handle names.
    void Close(int32_t handle) {
        if (handle != 0 && handle == GetCurrentHandle()) open_ = false;
    }
    // The handle of the dialog shown, 0 when none.
    int32_t GetCurrentHandle() const { return open_ ? lastHandle_ : 0; }
    void Reset() {
        open_ = false;
        textId_ = -1;
    }
    void Update() {}
    void ApplyDepth() { ++depthApplied_; }

    bool IsOpen() const { return open_; }
    int32_t GetInputLayer() const { return inputLayer_; }
    int32_t GetDepth() const { return depth_; }

private:
    int32_t inputLayer_;
    int32_t depth_;
    bool open_ = false;
    int32_t textId_ = -1;
    int32_t lastHandle_ = 0;
    uint32_t depthApplied_ = 0;
};

// Requests waiting for a dialog service.
class MessageBoxQueue {
public:
    explicit MessageBoxQueue(MessageBoxUtil* service) : service_(service) {}
    void Update() {}
    MessageBoxUtil* GetService() const { return service_; }

private:
    MessageBoxUtil* service_;
};

}  // namespace Prelk::GameEvents
