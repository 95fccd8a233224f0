// The title screen, the opening movie and the attract demo's way in. The title prepares the
// demo battle (its exit 1) as soon as it starts, so the battle loads behind the title; after the
// prompt wait and 600 frames without a start press it leaves for the demo once the battle's load
// has finished.
#pragma once

#include "engine/em_task.h"
#include "input/button_sequence_recognizer.h"
#include "scene/event_base.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/gfx_text_manager.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/boot/game_demo.h"

namespace Prelk::GameEvents {

inline constexpr int32_t kTitlePromptFrames = 30;
inline constexpr int32_t kTitleAttractFrames = 600;
inline constexpr uint32_t kTitlePostUpdatePriority = 0x10000000;
// The face button 0x40, START and SELECT; the pad system's decide button is added.
inline constexpr uint32_t kTitleStartButtons = 0x40 | 0x1000 | 0x2000;
inline constexpr const char* kTitleMoviePath = "ui\\advertise\\title\\title_zenth.emz";
inline constexpr uint32_t kTitleRenderPriority = 0x10000000;
inline constexpr uint32_t kTitleUpdatePriority = 0x10000000;
// The inputs the title passes to its movie as named inputs (every button).
inline constexpr uint32_t kTitleUiInputs = 0xFFF;
// Frames the build-information combination must be held before its text shows.
inline constexpr int32_t kTitleBuildInfoHoldFrames = 60;
// The build-information combination: L1, R1 and SELECT held together.
inline constexpr uint32_t kTitleBuildInfoButtons = 0x100 | 0x400 | 0x2000;
// Game sounds: the prompt appears (on game sound player 1), start is pressed (player 0).
inline constexpr int32_t kTitlePromptSe = 19;
inline constexpr int32_t kTitleStartSe = 1;
// The battle's common-sheet cue that acknowledges the hidden sequence.
inline constexpr int32_t kTitleSequenceCue = 141;

// The font of the title's draw-text managers, by language index.
const char* TitleTextFont(int32_t languageIndex);

// The press-start language the title movie is told, by language index (none for index 10).
const char* TitlePressStartCode(int32_t languageIndex);

// The hidden sequence the title listens for, and whether it was entered since the program
// started (never cleared). Tests start them over.
Game::ButtonSequenceRecognizer& TitleSequenceRecognizer();
bool IsTitleSequenceEntered();
void ResetTitleSequence();

// The title: the title movie (logo, rating mark, press-start prompt), the prompt wait, the
// attract countdown and the prepared demo. A start press tells the movie, drops the prepared
// demo and runs the sign-in sequence, which loads the save data; once it is done and the movie
// reports its end the title leaves with exit code 0.
class GameTitleWin32 final : public Event::EventBase {
public:
    explicit GameTitleWin32(const Event::EventCreateParam* param);
    ~GameTitleWin32() override;

    void Initialize() override;
    // Once the movie resource is in (or failed: the title then runs without its movie).
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    GFx::MovieHandle* GetMovie() { return &movie_; }
    // The build-information overlay: the first manager always drawn, the second while the
    // build-information combination is held.
    GFx::TextManager* GetTextManager(int32_t index) { return &textManagers_[index & 1]; }

    int32_t GetPromptFramesLeft() const { return promptLeft_; }
    int32_t GetAttractFramesLeft() const { return attractLeft_; }
    bool IsWaitingForStart() const { return waitingForStart_; }
    // The sign-in step running (1..8), 0 before start is pressed, 9 once done.
    int32_t GetSignInStep() const { return signInStep_; }
    // The handle of the sign-in question on the overlay dialog service, 0 when none.
    int32_t GetSignInDialog() const { return signInDialog_; }
    int32_t GetBuildInfoHold() const { return buildInfoHold_; }

private:
    void UpdateFirst(Eva::EmTaskHandle* handle);
    void UpdateIdle(Eva::EmTaskHandle*) {}
    void SignIn(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);
    void PostUpdateAdvance(Eva::EmTaskHandle* handle);
    void PostUpdateEndWait(Eva::EmTaskHandle* handle);
    void Render(Eva::EmTaskHandle* handle);
    void CheckBuildInfo(Eva::EmTaskHandle* handle);
    void CheckSequence(Eva::EmTaskHandle* handle);

    Game::FlashResource resource_;
    GFx::MovieHandle movie_;
    GFx::TextManager textManagers_[2];
    GFx::TextHandle buildInfoText_;
    int32_t buildInfoHold_ = kTitleBuildInfoHoldFrames;
    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle buildInfoTask_;
    Eva::EmTaskHandle sequenceTask_;
    int32_t promptLeft_ = kTitlePromptFrames;
    int32_t attractLeft_ = kTitleAttractFrames;
    bool waitingForStart_ = false;
    int32_t signInStep_ = 0;
    int32_t signInDialog_ = 0;
};

}  // namespace Prelk::GameEvents
