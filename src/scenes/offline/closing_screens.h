// The two short screens that close an arcade run: the closing picture with its own music (two
// cues one after the other) after credits that ran to their end, and the game-over screen after
// it or after credits cut short. Neither reads input; both leave through exit 0.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "ui/gfx_movie.h"

namespace Prelk::Game {
class FileUtil4GFx;
namespace Sound {
class SoundResource;
}
}  // namespace Prelk::Game

namespace Prelk::GameEvents {

// The sound calls of the closing picture; null entries take the sound manager's. Tests install
// their own to time the cues.
struct ClosingSoundHooks {
    int32_t (*play)(int32_t sheet, int32_t cue, int32_t category) = nullptr;
    bool (*isPlaying)(int32_t handle) = nullptr;
    void (*stop)(int32_t handle, int32_t mode) = nullptr;
};
void SetClosingSoundHooks(const ClosingSoundHooks& hooks);

inline constexpr const char* kTfpArchive = "ui\\tfp\\tfp.emz";
inline constexpr const char* kTfpMovie = "tfp.gfx";
inline constexpr const char* kTfpCueSheet = "ui/sound/bgm/BGM_TFP.csb";
inline constexpr const char* kGameoverArchive = "ui/gameover/gameover.emz";
inline constexpr const char* kGameoverMovie = "gameover.gfx";
inline constexpr int32_t kTfpLeadFrames = 120;
inline constexpr int32_t kTfpTailFrames = 180;
inline constexpr int32_t kGameoverFrames = 120;
inline constexpr int32_t kClosingSoundCategory = 3;

class GameoverEvent final : public Event::EventBase {
public:
    explicit GameoverEvent(const Event::EventCreateParam* param);
    ~GameoverEvent() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const GFx::MovieHandle& GetMovie() const { return movie_; }

private:
    void UpdateStep(Eva::EmTaskHandle* handle);
    void ExitStep(Eva::EmTaskHandle* handle);
    void PostUpdateStep(Eva::EmTaskHandle* handle);
    void RenderStep(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    std::unique_ptr<Game::FileUtil4GFx> file_;
    GFx::MovieHandle movie_;
    int32_t work_ = 0;
    bool first_ = true;
    bool movieMade_ = false;
};

class TFP final : public Event::EventBase {
public:
    explicit TFP(const Event::EventCreateParam* param);
    ~TFP() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const GFx::MovieHandle& GetMovie() const { return movie_; }
    int32_t GetSoundHandle(int32_t index) const { return sounds_[index]; }

private:
    void UpdateStep(Eva::EmTaskHandle* handle);
    void PostUpdateStep(Eva::EmTaskHandle* handle);
    void RenderStep(Eva::EmTaskHandle* handle);
    void PlaySeStep(Eva::EmTaskHandle* handle);
    int32_t PlayCue(int32_t cue);
    bool Playing(int32_t handle) const;

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle playSeTask_;
    GFx::MovieHandle movie_;
    std::unique_ptr<Game::FileUtil4GFx> file_;
    Game::Sound::SoundResource* sheet_ = nullptr;
    int32_t sounds_[3] = {-1, -1, -1};
    int32_t step_ = 0;
    int32_t work_ = kTfpLeadFrames;
};

}  // namespace Prelk::GameEvents
