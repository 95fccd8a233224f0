// One shown message box: a window movie chosen by the flag bits and an optional background movie,
// with its own state and result. The movies answer through six callbacks that only record (they
// run inside the movie's advance); the owning service reads the state once per frame.
#pragma once

#include <cstdint>
#include <string>

#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents {

enum class MessageBoxWindowState : int32_t {
    Opening = 0,
    Waiting = 1,
    Decided = 2,
    Finished = 3,
};

// The window movie of a request and the buttons forwarded to it: the first kind bit found in
// table order decides. No movie (null) for NoWindow or when no kind bit is set.
struct MessageBoxKind {
    const char* movie = nullptr;
    uint32_t inputMask = 0;
};
MessageBoxKind GetMessageBoxKind(uint32_t flags, uint32_t decideMask);

// The game sound a callback plays for a window of these flags, -1 for none. Callback names as
// the movies call them.
int32_t MessageBoxCallbackCue(uint32_t flags, const char* callback);

inline constexpr const char* kMessageBoxBackgroundMovie = "msg_box_bg.gfx";
inline constexpr int32_t kMessageBoxLoaderSlot = 7;

class MessageBoxWindow {
public:
    explicit MessageBoxWindow(int32_t handle);
    virtual ~MessageBoxWindow();
    MessageBoxWindow(const MessageBoxWindow&) = delete;
    MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

    // Builds the movies from the resource (null: no movies) with the text id's translation.
    void Create(MessageBoxResource* resource, uint32_t flags, const std::string& textId,
                int32_t cursor, int32_t player, const MessageBoxTag* tags);
    void CreateText(MessageBoxResource* resource, uint32_t flags, const std::u16string& text,
                    int32_t cursor, int32_t player);
    void SetPosition(int16_t x, int16_t y) {
        x_ = x;
        y_ = y;
    }
    // Starts the closing animation ("Show"(false)); without movies the window finishes at once.
    void Hide();
    // Forwards the pads while waiting, then advances both movies one frame.
    void Update(int32_t inputLayer);
    void Draw(int32_t depth);
    bool IsActive() const {
        return state_ == MessageBoxWindowState::Opening ||
               state_ == MessageBoxWindowState::Waiting || state_ == MessageBoxWindowState::Decided;
    }
    bool IsWaitingInput() const { return state_ == MessageBoxWindowState::Waiting; }

    // The movies' callbacks (public: the movies call them through the registered handlers).
    void OnEndAction();
    void OnOk();
    void OnCancel();
    void OnCreated();
    void OnPostReset();
    void OnMoveCursor();

    MessageBoxWindowState GetState() const { return state_; }
    int32_t GetResult() const { return result_; }
    int32_t GetDecision() const { return decision_; }
    int32_t GetHandle() const { return handle_; }
    uint32_t GetFlags() const { return flags_; }
    uint32_t GetInputMask() const { return inputMask_; }
    int32_t GetCursor() const { return cursor_; }
    int32_t GetPlayer() const { return player_; }
    const std::string& GetTextId() const { return textId_; }
    const std::u16string& GetText() const { return text_; }
    GFx::MovieHandle* GetWindowMovie() { return &window_; }
    GFx::MovieHandle* GetBackgroundMovie() { return &background_; }

private:
    void Build(MessageBoxResource* resource, const MessageBoxTag* tags);
    void RegisterCallbacks();

    GFx::MovieHandle window_;
    GFx::MovieHandle background_;
    GFx::LoadOptionsHandle loadOptions_;
    std::string textId_;
    std::u16string text_;
    MessageBoxWindowState state_ = MessageBoxWindowState::Finished;
    int32_t result_ = -1;
    int32_t decision_ = -1;
    uint32_t flags_ = 0;
    uint32_t inputMask_ = 0;
    int32_t player_ = 0;
    int32_t cursor_ = 0;
    int32_t handle_;
    int16_t x_ = -1;
    int16_t y_ = -1;
};

}  // namespace Prelk::GameEvents
