// Dialog services: a dialog service shows one dialog at a time on its input layer and depth, a
// queue feeds it requests. Least form for the root scene: a dialog is its text identifier, its
// kind and its cursor; it draws nothing, and player 1's pads answer it.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::GameEvents {

// Dialog kinds (the flags a dialog is opened with).
inline constexpr int32_t kDialogYesNo = 1;      // two buttons: yes (0), no (1)
inline constexpr int32_t kDialogOk = 2;         // one button
inline constexpr int32_t kDialogNoButtons = 4;  // a message that waits to be closed

class MessageBoxUtil {
public:
    MessageBoxUtil(int32_t inputLayer, int32_t depth) : inputLayer_(inputLayer), depth_(depth) {}

    // Shows the dialog with the text id (replacing the one shown), the cursor on button
    // `cursor`; its handle, never 0.
    int32_t Open(const std::string& textId, int32_t kind, int32_t cursor);
    void CloseCurrent() { open_ = false; }
    // Closes the dialog only when it is still the one the handle names.
    void Close(int32_t handle) {
        if (handle != 0 && handle == GetCurrentHandle()) open_ = false;
    }
    // The handle of the dialog shown, 0 when none.
    int32_t GetCurrentHandle() const { return open_ ? lastHandle_ : 0; }
    // The button the player chose for the dialog of the handle (0 first, 1 second), -1 while it
    // waits or for another handle. An answered dialog closes; its answer stays readable until
    // the next dialog opens.
    int32_t GetResult(int32_t handle) const;
    void Reset();
    // Once a frame: player 1's pads move the cursor (up and down) and answer the dialog (decide
    // takes the cursor's button, cancel the last button). The frame a dialog opens on is not
    // read, so the press that opened it does not answer it.
    void Update();
    void ApplyDepth() { ++depthApplied_; }

    bool IsOpen() const { return open_; }
    // The text id of the dialog shown, "" when none.
    const std::string& GetTextId() const;
    int32_t GetKind() const { return kind_; }
    int32_t GetCursor() const { return cursor_; }
    int32_t GetInputLayer() const { return inputLayer_; }
    int32_t GetDepth() const { return depth_; }

private:
    int32_t ButtonCount() const;

    int32_t inputLayer_;
    int32_t depth_;
    bool open_ = false;
    bool fresh_ = false;  // opened since the last Update
    std::string textId_;
    int32_t kind_ = kDialogOk;
    int32_t cursor_ = 0;
    int32_t answer_ = -1;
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
