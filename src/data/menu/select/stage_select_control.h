// The stage-select screen's control as the mode scenes drive it: the selection record the scene
// owns, the listener interface, the control's interface and its one implementation over the movie
// "StageSelect.gfx" (30 cells in 6 rows of 5, the six latest stages locked when that edition is
// off, an optional countdown, a queue of signals for the movie).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/gfx_movie.h"

namespace Prelk::Game {
class FileUtil4GFx;
}
namespace Prelk::Game::Menu {
class SoundPlayer;
}

namespace Prelk::GameEvents::StageSelect {

inline constexpr int kCodeBytes = 4;
inline constexpr int kCells = 30;
inline constexpr int kColumns = 5;
// The grid's cells in index order (6 rows of 5): "RND" and "RN2" are the random cells.
extern const char* const kCellCodes[kCells];

inline constexpr const char* kArchive = "ui\\stage_select\\stage_select_dlc4.emz";
inline constexpr const char* kMovie = "StageSelect.gfx";
inline constexpr int32_t kMovieSlot = 4;
inline constexpr uint32_t kRenderKey = 0x5000001;
inline constexpr float kCountdownSeconds = 10.0f;
// The sound effects the movie's five sound requests stand for.
inline constexpr int32_t kRequestCues[5] = {7, 8, 24, 26, 25};

// Flag bits of SelectInfo.
inline constexpr uint32_t kCountdown = 0x1;
inline constexpr uint32_t kCountdownHeld = 0x2;
inline constexpr uint32_t kNoInput = 0x4;
inline constexpr uint32_t kLatestLocked = 0x8;

// Control states: the movie's opening, selecting, playing the decision, finished.
inline constexpr int32_t kStateLoading = 0;
inline constexpr int32_t kStateSelecting = 1;
inline constexpr int32_t kStateEnding = 2;
inline constexpr int32_t kStateDecided = 3;

// Signal kinds of the queue.
inline constexpr int32_t kSignalDecide = 0;
inline constexpr int32_t kSignalMoveCursor = 1;

struct SelectInfo {
    uint32_t flags = 0;
    // The stage finally chosen, a random cell already resolved.
    char decidedCode[kCodeBytes] = "TRN";
    // The cell chosen: a stage code or "RND".
    char cellCode[kCodeBytes] = "RND";
};

// Hears every cursor move and the final choice (three-letter codes).
class IControlListener {
public:
    virtual ~IControlListener() = default;
    virtual void OnCursorMove(const char* code) = 0;
    virtual void OnDecide(const char* code) = 0;
};

class Control {
public:
    virtual void Destroy() = 0;
    virtual void Initialize() = 0;
    virtual bool IsReady() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Unload() = 0;
    virtual void PreUpdate() = 0;
    virtual void Render() = 0;
    virtual void Update() = 0;
    // One frame of the player's buttons.
    virtual void Input(uint32_t buttons) = 0;
    // Shows a cursor position the scene learned elsewhere.
    virtual void MoveCursor(const char* code) = 0;
    virtual void Decide(const char* code) = 0;
    virtual bool AddListener(IControlListener* listener) = 0;
    virtual void RemoveListener(IControlListener* listener) = 0;
    virtual int32_t GetState() = 0;
    virtual void SetInputEnabled(bool enabled) = 0;
    virtual ~Control() = default;
};

class ControlDlc4 final : public Control {
public:
    ControlDlc4(SelectInfo* info, Game::Menu::SoundPlayer* sound, int32_t soundEnabled);
    ~ControlDlc4() override;
    ControlDlc4(const ControlDlc4&) = delete;
    ControlDlc4& operator=(const ControlDlc4&) = delete;

    void Destroy() override { delete this; }
    void Initialize() override;
    bool IsReady() override;
    void Start() override;
    void Stop() override {}
    void Unload() override;
    void PreUpdate() override {}
    void Render() override;
    void Update() override;
    void Input(uint32_t buttons) override;
    void MoveCursor(const char* code) override;
    void Decide(const char* code) override;
    bool AddListener(IControlListener* listener) override;
    void RemoveListener(IControlListener* listener) override;
    int32_t GetState() override { return state_; }
    void SetInputEnabled(bool enabled) override { inputEnabled_ = enabled; }

    int32_t GetCursor() const { return cursor_; }
    float GetCountdown() const { return countdown_; }
    size_t GetQueuedSignals() const { return signals_.size(); }
    bool IsCellLocked(int32_t cell) const;
    GFx::MovieHandle* GetMovie() { return &movie_; }
    // The movie to show instead of the archive's (tests and fuzzing): IsReady then neither
    // waits for the archive nor makes a movie of its own.
    void AdoptMovie(const GFx::MovieHandle& movie) { adopted_ = movie; }
    // What the movie's callbacks answer (the movie calls them; tests and fuzzing may too).
    GFx::Value Dispatch(const char* name, const GFx::ValueArray& args);

    // The cell a direction bit moves the cursor to (bits 0 up, 1 down, 2 left, 3 right).
    static int32_t StepCursor(int32_t cursor, uint32_t direction);

private:
    struct Signal {
        int32_t kind;
        std::string code;
    };
    void RegisterCallbacks();
    void RunCountdown();
    void FlushSignals();
    void TellCursorMove(const char* code);

    SelectInfo* info_;
    Game::Menu::SoundPlayer* sound_;
    int32_t state_ = kStateLoading;
    GFx::MovieHandle movie_;
    GFx::MovieHandle adopted_;
    std::unique_ptr<Game::FileUtil4GFx> files_;
    int32_t cursor_ = 0;
    float countdown_ = kCountdownSeconds;
    bool inputEnabled_ = true;
    std::vector<Signal> signals_;
    std::vector<IControlListener*> listeners_;
    int32_t soundEnabled_;
    bool soundTaken_ = false;
    bool failureLogged_ = false;
};

}  // namespace Prelk::GameEvents::StageSelect
