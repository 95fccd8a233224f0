// The stage-select screen's control as the mode scenes drive it: the selection record the scene
// owns, the control's interface and its one implementation. Least form: nothing is drawn; the
// cursor starts on the scene's cell and the decide button chooses it.
#pragma once

#include <cstdint>

namespace Prelk::Game::Menu {
class SoundPlayer;
}

namespace Prelk::GameEvents::StageSelect {

inline constexpr int kCodeBytes = 4;
inline constexpr int kCells = 30;
// The grid's cells in index order (6 rows of 5): "RND" and "RN2" are the random cells.
extern const char* const kCellCodes[kCells];

// Flag bits of SelectInfo.
inline constexpr uint32_t kCountdown = 0x1;
inline constexpr uint32_t kCountdownHeld = 0x2;
inline constexpr uint32_t kNoInput = 0x4;
inline constexpr uint32_t kLatestLocked = 0x8;

// Control states.
inline constexpr int32_t kStateLoading = 0;
inline constexpr int32_t kStateSelecting = 1;
inline constexpr int32_t kStateEnding = 2;
inline constexpr int32_t kStateDecided = 3;

struct SelectInfo {
    uint32_t flags = 0;
    // The stage finally chosen, a random cell already resolved.
    char decidedCode[kCodeBytes] = "TRN";
    // The cell chosen: a stage code or "RND".
    char cellCode[kCodeBytes] = "RND";
};

class Control {
public:
    virtual ~Control() = default;
    virtual void Destroy() = 0;
    virtual void Initialize() = 0;
    virtual bool IsReady() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Unload() = 0;
    virtual void Render() = 0;
    virtual void Update() = 0;
    // One frame of the player's buttons.
    virtual void Input(uint32_t buttons) = 0;
    virtual int32_t GetState() = 0;
};

class ControlDlc4 final : public Control {
public:
    ControlDlc4(SelectInfo* info, Game::Menu::SoundPlayer* sound, int32_t soundEnabled);
    void Destroy() override { delete this; }
    void Initialize() override;
    bool IsReady() override;
    void Start() override;
    void Stop() override {}
    void Unload() override;
    void Render() override {}
    void Update() override {}
    void Input(uint32_t buttons) override;
    int32_t GetState() override { return state_; }
    int32_t GetCursor() const { return cursor_; }

private:
    SelectInfo* info_;
    Game::Menu::SoundPlayer* sound_;
    int32_t soundEnabled_;
    int32_t state_ = kStateLoading;
    int32_t cursor_ = 0;
    bool soundTaken_ = false;
};

}  // namespace Prelk::GameEvents::StageSelect
