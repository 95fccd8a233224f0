// The character select's movie windows: each is a Flash movie of its own over the background
// movie (the shared fighter grid and, per player, the costume, super-move and handicap
// windows). They share one interface, the context the control hands them when they open, and
// the life cycle of the per-player windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/flash_clip.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"
#include "ui/gfx_translation.h"
#include "ui/gfx_value.h"

namespace Prelk::Game {
class FlashResource;
}

namespace Prelk::GameEvents::CharaSelect {

struct SelectInfo;
class MovieWindowSoundManager;
class IControlListener;

// What every window is given when it opens: the selection record, the screen's sounds, the
// listeners, and which sides drew their fighter at random (bit 0 player 0, bit 1 player 1).
struct WindowContext {
    SelectInfo* info = nullptr;
    MovieWindowSoundManager* sound = nullptr;
    std::vector<IControlListener*>* listeners = nullptr;
    uint32_t randomBits = 0;
};

// Window results, as the control reads them.
inline constexpr int32_t kWindowOpened = 0;
inline constexpr int32_t kWindowFading = 1;
inline constexpr int32_t kWindowInput = 2;
inline constexpr int32_t kWindowDecided = 3;
inline constexpr int32_t kWindowCancelled = 4;
inline constexpr int32_t kWindowAsksLeave = 5;
inline constexpr int32_t kWindowWaiting = 6;
inline constexpr int32_t kWindowDone = 7;

// Fade requests a window plays at its next input step.
inline constexpr int32_t kFadeIn = 0;
inline constexpr int32_t kFadeOut = 1;
inline constexpr int32_t kFadeNone = 2;

// Commands the control sends (the decision flow says when).
inline constexpr int32_t kCommandSelectAgain = 2;
inline constexpr int32_t kCommandWindowOpened = 3;
inline constexpr int32_t kCommandPlayerFinished = 4;
inline constexpr int32_t kCommandReveal = 5;
inline constexpr int32_t kCommandShowSuperMove = 6;
inline constexpr int32_t kCommandRemoteCursor = 8;
inline constexpr int32_t kCommandRemoteDecide = 9;
inline constexpr int32_t kCommandRemoteSuperMove = 10;
inline constexpr int32_t kCommandRemoteSuperMoveDecide = 11;
inline constexpr int32_t kCommandTimer = 12;
inline constexpr int32_t kCommandTimeUp = 13;

// Every window's movie is queued under this sort key, above the background movie.
inline constexpr uint32_t kWindowSortKey = 0xE1000000;

class IMovieWindow {
public:
    virtual ~IMovieWindow() = default;
    // False when the context is null or the window skips itself.
    virtual bool Open(WindowContext* context) = 0;
    virtual bool IsReady() = 0;
    virtual bool Start() = 0;
    virtual bool Close() = 0;
    virtual int32_t Render() = 0;
    virtual void Update() = 0;
    virtual int32_t ProcessInput() = 0;
    virtual int32_t GetState() = 0;
    virtual void PostUpdate() = 0;
    virtual void SetPosition(float x, float y) = 0;
    virtual void SendCommand(int32_t id, const GFx::ValueArray& args) = 0;
    virtual void BindSoundRequest(const GFx::MovieCallback& /*function*/) {}
    // While the key-configuration page is open the windows take no input.
    virtual void SetFrozen(bool /*frozen*/) {}
};

// The argument at `index` as a player (or portrait layer) number: false unless it is 0 or 1.
bool ReadMoviePlayer(const GFx::ValueArray& args, size_t index, int32_t* out);

// The control's resource files and translation, as the windows make their movies from them.
struct WindowFiles {
    GFx::FileTableHandle files;
    GFx::TranslationHandle translation;
};
WindowFiles GetWindowFiles(const Game::FlashResource& resource);

// The movie of a window: made from the control's resource files (or given files) with the
// window's creation value, with the translation installed.
void CreateWindowMovie(GFx::MovieHandle* out, const GFx::FileTableHandle& files,
                       const GFx::TranslationHandle* translation, const char* name, int32_t slot);

// The life cycle the costume, super-move and handicap windows share: fades on request, the
// movie's progress events, drawing and advancing, and the side's input gate. A window whose
// movie could not be made stays inert.
class PlayerMovieWindow : public IMovieWindow {
public:
    ~PlayerMovieWindow() override;
    PlayerMovieWindow(const PlayerMovieWindow&) = delete;
    PlayerMovieWindow& operator=(const PlayerMovieWindow&) = delete;

    bool IsReady() override { return true; }
    bool Start() override;
    bool Close() override;
    int32_t Render() override;
    void Update() override {}
    int32_t ProcessInput() override;
    int32_t GetState() override { return state_; }
    void PostUpdate() override;
    void SetPosition(float x, float y) override;
    // The commands every per-player window takes: 2 lets a window that asked for the leave
    // dialog take input again, 13 (time up) decides one still waiting for its decision.
    void SendCommand(int32_t id, const GFx::ValueArray& args) override;
    void SetFrozen(bool frozen) override { frozen_ = frozen; }

    const GFx::MovieHandle& GetMovie() const { return movie_; }
    int32_t GetSide() const { return side_; }
    int32_t GetController() const { return controller_; }

protected:
    // The per-player windows' movies are made with creation value 3.
    static constexpr int32_t kMovieSlot = 3;

    PlayerMovieWindow(const GFx::FileTableHandle& files, const GFx::TranslationHandle* translation,
                      const char* movieName, const char* callbackName, const char* callbackAnswer,
                      int32_t side, int32_t controller);
    // The side's buttons once the common input conditions hold (state 2).
    virtual void ReadInput(uint32_t trigger, uint32_t repeat) = 0;
    // What a window asks on top of the common input conditions.
    virtual bool WindowTakesInput() const { return true; }
    // The window's choice as it stands goes into the record.
    virtual void Decide() = 0;
    // Not decided, backed out or finished yet.
    bool AwaitsDecision() const {
        return state_ != kWindowDone && state_ != kWindowDecided && state_ != kWindowCancelled;
    }
    // The common life-cycle steps of Open: context stored, state 0, no fade.
    bool BeginOpen(WindowContext* context);
    // On a screen of the first player alone the window moves to that player's place.
    void PlaceForOnePlayer();
    void PlaySound(int32_t id) const;
    void CallClip(const char* name, const GFx::ValueArray& args) const;

    Game::FlashClip clip_;
    int32_t state_ = kWindowOpened;
    GFx::MovieHandle movie_;
    WindowContext* context_ = nullptr;
    int32_t controller_;
    int32_t side_;
    int32_t fadeRequest_ = kFadeNone;
    bool frozen_ = false;

private:
    bool InputAllowed() const;
    GFx::Value OnMovieEvent(const GFx::ValueArray& args);

    std::string callbackAnswer_;
};

}  // namespace Prelk::GameEvents::CharaSelect
