// The small fighter-select window the pause menus (and other screens) open over themselves to
// pick a fighter without leaving their scene. Least form: no movie; it loads at once and draws
// nothing. Its player's decide button picks the fighter it was opened on (1), cancel goes back
// (2), START alone leaves the pause when the opener asked for that (4); the update after one of
// these reports the closing over (3).
#pragma once

#include <cstdint>

namespace Prelk::GameEvents {

struct SimpleCharaSelectParam {
    int32_t player = 0;       // pad index whose input drives the window
    int32_t fighter = 0;      // roster index the cursor starts on
    int32_t withGuide = 0;    // the window shows its own guide bar
    int32_t startAborts = 0;  // START alone leaves the caller's pause
};

class SimpleCharaSelectWindow {
public:
    // What Update reports (and clears).
    static constexpr int32_t kNoMovie = -1;
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kDecided = 1;
    static constexpr int32_t kBack = 2;
    static constexpr int32_t kFinished = 3;
    static constexpr int32_t kAborted = 4;

    // Mode 0..3 chooses the movie set (3: by the edition options).
    explicit SimpleCharaSelectWindow(int32_t mode) : mode_(mode) {}
    virtual ~SimpleCharaSelectWindow() = default;
    SimpleCharaSelectWindow(const SimpleCharaSelectWindow&) = delete;
    SimpleCharaSelectWindow& operator=(const SimpleCharaSelectWindow&) = delete;

    void LoadResources() { loaded_ = true; }
    bool IsLoaded() const { return loaded_; }
    void UnloadResources() { loaded_ = false; }
    // Null keeps the parameters of the last opening.
    void Open(const SimpleCharaSelectParam* param);
    int32_t Update();
    void Render(uint32_t /*depth*/) {}
    // Drops the window; Update reports kNoMovie until the next Open.
    void Close();
    // The roster index of the fighter decided, -1 when none.
    int32_t GetSelectedIndex() const;

    int32_t GetMode() const { return mode_; }
    const SimpleCharaSelectParam& GetParam() const { return param_; }
    bool IsOpen() const { return open_; }

private:
    int32_t mode_;
    SimpleCharaSelectParam param_;
    int32_t event_ = kNothing;
    int32_t selected_ = -1;  // roster position (sort key) of the decided fighter
    bool loaded_ = false;
    bool open_ = false;
    bool closing_ = false;
};

}  // namespace Prelk::GameEvents
