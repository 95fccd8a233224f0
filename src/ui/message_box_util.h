// Dialog services: a dialog service draws one dialog at a time on its input layer and depth, a
// queue feeds it requests. Least form for the root scene: open, close and reset.
#pragma once

#include <cstdint>

namespace Prelk::GameEvents {

class MessageBoxUtil {
public:
    MessageBoxUtil(int32_t inputLayer, int32_t depth) : inputLayer_(inputLayer), depth_(depth) {}

    // Shows a dialog with the text id (replaces the one shown).
    void Open(int32_t textId) {
        open_ = true;
        textId_ = textId;
    }
    void CloseCurrent() { open_ = false; }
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
