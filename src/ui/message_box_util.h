// The dialog service: one modal message box at a time over whatever scene runs, opened by text id
// and flag bits, answered through its window movie and polled by a numeric handle. It keeps one
// pending request and at most one window, and runs a small state machine once per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dtl_pointers.h"
#include "ui/gfx_translation.h"

namespace Prelk::GameEvents {

class MessageBoxResource;
class MessageBoxWindow;

// The bits a dialog is opened with. The kind bits are tested in this order; the first one found
// decides the window movie and the buttons it hears.
struct MessageBoxFlags {
    enum : uint32_t {
        YesNo = 0x1,
        Ok = 0x2,
        NoMenu = 0x4,
        NoMenuError = 0x8,
        NoWindow = 0x10,
        NoIcon = 0x20,
        OkInfo = 0x40,
        NoMenuCancel = 0x80,
        NoOpenSound = 0x1000,
        NoDecideSound = 0x2000,
        NoBackground = 0x4000,
        AltDecideSound = 0x8000,
    };
    // The kinds with buttons: their dialogs end with a result.
    static constexpr uint32_t kWithButtons = YesNo | Ok | OkInfo | NoMenuCancel;
};

enum class MessageBoxState : int32_t {
    Idle = 0,
    OpenRequested = 1,
    Shown = 2,
    CloseRequested = 3,
    Closing = 4,
    Replacing = 5,
};

// One text substitution; a list ends at the first pair whose tag is null, and at most four pairs
// are used.
using MessageBoxTag = Game::TextTag;
inline constexpr int32_t kMaxMessageBoxTags = GFx::kMaxTextTags;

// The arguments of OpenParam.
struct MessageBoxParam {
    uint32_t flags = 0;
    const char* textId = nullptr;
    int32_t cursor = 0;
    int32_t player = 0;
    int32_t takeInput = 1;
    const MessageBoxTag* tags = nullptr;
    int16_t x = -1;
    int16_t y = -1;
};

// Results seen by callers: 0 the OK / yes button, 1 the cancel / no button, -1 none (not
// finished, closed without a choice, replaced, or a handle that names no window).
class MessageBoxUtil {
public:
    MessageBoxUtil(MessageBoxResource* resource, int32_t inputLayer, int32_t depth);
    ~MessageBoxUtil();
    MessageBoxUtil(const MessageBoxUtil&) = delete;
    MessageBoxUtil& operator=(const MessageBoxUtil&) = delete;

    // Requests a dialog; the window is made at the next Update. The handle, from the counter
    // every service shares: 1, 2, 3 ... across services. The tag strings are copied.
    int32_t Open(uint32_t flags, const std::string& textId, int32_t cursor = 0, int32_t player = 0,
                 int32_t takeInput = 1, const MessageBoxTag* tags = nullptr, int16_t x = -1,
                 int16_t y = -1);
    int32_t OpenParam(const MessageBoxParam& param);
    // As Open, with a text shown as it is and no tags.
    int32_t OpenText(uint32_t flags, const std::u16string& text, int32_t cursor = 0,
                     int32_t player = 0, int32_t takeInput = 1, int16_t x = -1, int16_t y = -1);
    void Close(int32_t handle);
    void CloseCurrent();
    void Update();
    // Queues the background and window movies of an active window at the service's depth.
    void Render();
    // Drops the window at once and clears the request (no closing animation, input layer kept).
    void Reset();
    // Makes the service's input layer the active one.
    void TakeInput();

    int32_t GetResult(int32_t handle) const;
    int32_t GetDecision(int32_t handle) const;
    // The handle of the window, 0 when there is none.
    int32_t GetCurrentHandle() const;
    // A window exists, is active, and the handle is 0 or its own.
    bool IsActive(int32_t handle) const;
    bool IsWaitingInput(int32_t handle) const;
    // A window exists and was not opened as a message without a menu.
    bool HasMenuWindow() const;

    // ---- inspection (scenes, the harness, tests) ----
    MessageBoxState GetState() const { return request_.state; }
    // The handle of the request not yet shown, 0 when none.
    int32_t GetRequestHandle() const {
        return request_.state == MessageBoxState::Idle ? 0 : request_.handle;
    }
    MessageBoxWindow* GetWindow() const { return window_.get(); }
    // The text id of the active window, "" when none.
    const std::string& GetShownTextId() const;
    int32_t GetInputLayer() const { return inputLayer_; }
    int32_t GetDepth() const { return depth_; }
    MessageBoxResource* GetResource() const { return resource_; }

    // The process-wide handle counter (tests start it over).
    static int32_t GetLastHandle();
    static void ResetHandleCounter();

private:
    struct Request {
        MessageBoxState state = MessageBoxState::Idle;
        uint32_t flags = 0;
        std::string textId;
        std::u16string text;
        int32_t cursor = 0;
        int32_t player = 0;
        int32_t handle = 0;
        // Copies of the caller's tag strings: the caller need not keep them alive.
        std::vector<std::u16string> tagStrings;  // tag, text, tag, text ...
        int16_t x = -1;
        int16_t y = -1;
        int32_t takeInput = 1;
    };
    void ClearRequest() { request_ = Request{}; }
    int32_t BeginRequest(uint32_t flags, int32_t cursor, int32_t player);
    void FinishRequest(int32_t takeInput, int16_t x, int16_t y);
    void SetActiveLayer(uint32_t layer) const;
    // Makes the window of the request; false when the window existed and is closing first.
    void CreateWindow();

    MessageBoxResource* resource_;
    int32_t depth_;
    int32_t inputLayer_;
    dtl::shared_ptr<MessageBoxWindow> window_;
    Request request_;
};

}  // namespace Prelk::GameEvents
