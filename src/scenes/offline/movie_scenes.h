// The full-screen movie scenes: the opening after the logos (chosen by the machine's cores, the
// edition and the user's locale), and a fighter's prologue before an arcade run's first versus
// screen and its ending after the last battle, with its voice and subtitles. Each plays to its
// end or until the player skips it, then leaves through exit 0.
#pragma once

#include <cstdint>
#include <string>

#include "engine/em_task.h"
#include "scene/event_base.h"

namespace Prelk::Movie {
class MovieControlWin32;
class MoviePlayer;
}  // namespace Prelk::Movie

namespace Prelk::GameEvents {

// What the movie and credit scenes read of the outside world each frame. Null entries take the
// pad system and the machine's processor; tests install their own.
struct MovieSceneInputs {
    uint32_t (*heldButtons)(int player) = nullptr;
    bool (*hasDevice)(int player) = nullptr;
    int32_t (*coreCount)() = nullptr;
};
void SetMovieSceneInputs(const MovieSceneInputs& inputs);
uint32_t MovieHeldButtons(int player);
// The pad player an arcade run reads: 1 when it has a device, else 0.
int MovieArcadePlayer();
// The processor's cores (read without the clock measure, which takes a second).
int32_t MovieCoreCount();
// The options' BGM volume rate; 1 without root options.
float MovieBgmVolumeRate();

// What the movie on screen is, for the test harness: its path, the subtitle line shown (its
// picture index, -1 for none) and the volume it plays at. Empty path while none plays.
struct MovieSceneStatus {
    std::string path;
    int32_t subtitle = -1;
    float volume = 0.0f;
};
const MovieSceneStatus& GetMovieSceneStatus();
void SetMovieSceneStatus(const MovieSceneStatus& status);

inline constexpr const char* kOpeningLatest = "movie\\opening\\opening.wmv";
// The opening's file: the low-detail pair on a one-core machine, the latest edition's movie on
// every machine when that edition is on, and of a pair the first for a US English user.
const char* ChooseOpeningMovie(int32_t cores, bool latestEdition, bool usEnglish);

inline constexpr uint32_t kMovieTaskPriority = 0x1000000;
inline constexpr uint32_t kMovieStartButton = 0x1000;
inline constexpr uint32_t kMovieSkipButton = 0x80;
// A held bit the pad system never produces (the input layer defines none for it); the ending and
// prologue still test it, so no press of today's pads ends a movie through it.
inline constexpr uint32_t kMovieHeldSkipBit = 0x10000;
inline constexpr int32_t kEndingStartFrames = 30;

class Opening final : public Event::EventBase {
public:
    explicit Opening(const Event::EventCreateParam* param);
    ~Opening() override;

    void Initialize() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const Movie::MovieControlWin32* GetControl() const { return control_; }
    const std::string& GetPath() const { return path_; }

private:
    void Step(Eva::EmTaskHandle* handle);
    void RenderStep(Eva::EmTaskHandle* handle);
    void CloseControl();

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Movie::MovieControlWin32* control_ = nullptr;
    std::string path_;
};

// The prologue and the ending share their playing; they differ in the skip test and the
// ending's start-up wait.
class FighterMovieScene : public Event::EventBase {
public:
    ~FighterMovieScene() override;

    void Start() override;
    void Stop() override;
    void Finalize() override;

    int32_t GetFighter() const { return fighter_; }
    const Movie::MoviePlayer* GetPlayer() const { return player_; }

protected:
    FighterMovieScene(const Event::EventCreateParam* param, int32_t kind);
    virtual bool SkipRequested(float position) const = 0;

private:
    void Step(Eva::EmTaskHandle* handle);
    void RenderStep(Eva::EmTaskHandle* handle);
    void ClosePlayer();
    void Report() const;

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    int32_t fighter_;
    int32_t kind_;
    Movie::MoviePlayer* player_ = nullptr;
};

class Prologue final : public FighterMovieScene {
public:
    explicit Prologue(const Event::EventCreateParam* param);

private:
    bool SkipRequested(float position) const override;
};

class Ending final : public FighterMovieScene {
public:
    explicit Ending(const Event::EventCreateParam* param);

    void Initialize() override { frames_ = 0; }
    int IsInitialized() override;

private:
    bool SkipRequested(float position) const override;

    int32_t frames_ = 0;
};

}  // namespace Prelk::GameEvents
