// The intrusion notice: the full-screen animation played when a challenger enters (and, with
// its other kinds, before a rival battle and before a secret boss). It dims the screen, plays
// the sprite file's "Intrusion" node, fades to black from frame 180 and is finished after frame
// 200.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/sprite/sprite_controls.h"
#include "ui/sprite/sprite_resources.h"

namespace Prelk::GameEvents::Arcade {

inline constexpr int32_t kNoticeChallenger = 0;
inline constexpr int32_t kNoticeRival = 1;
inline constexpr int32_t kNoticeSecretBoss = 2;
// The frame the fade to black starts and the frame it is full; finished after the last.
inline constexpr int32_t kNoticeFadeStart = 180;
inline constexpr int32_t kNoticeBlack = 201;
inline constexpr int32_t kNoticeLastFrame = 200;
// The dimmed screen under the animation: black at alpha 168.
inline constexpr uint32_t kNoticeVeil = 0xA8000000u;

// The sprite file of a notice kind with that language code ("" for another kind).
std::string IntrusionNoticePath(int32_t kind, const char* language);
// The black over everything at that frame (0 before the fade).
uint32_t IntrusionFadeColour(int32_t frame);

class IntrusionNotifier final : public Game::Sprite::ControlContainer {
public:
    IntrusionNotifier();
    ~IntrusionNotifier() override;

    // Requests the kind's sprite file; nothing while one is held.
    void Load(int32_t kind);
    // False until the file has loaded; then, once, builds the animation. True when it was built.
    bool IsReady();
    // Starts the animation: frame 0, all game sound stopped.
    uint32_t Start() override;
    void Stop() override;
    // One frame while the file is held.
    void Update() override;
    void Render();
    // True without a file, or after the last frame.
    bool IsFinished() const;
    // The file was asked for and cannot be used: the notice will not play.
    bool HasFailed() const;
    // Forgets the animation and the file.
    void Release();

    int32_t GetKind() const { return kind_; }
    int32_t GetFrame() const { return frame_; }
    bool IsLoaded() const { return bind_ != nullptr; }

private:
    std::shared_ptr<Game::Sprite::IBindResource> bind_;
    std::shared_ptr<Game::Sprite::Factory> factory_;
    std::unique_ptr<Game::Sprite::SingleNodeControl> control_;
    int32_t kind_ = kNoticeChallenger;
    int32_t frame_ = 0;
    bool built_ = false;
};

}  // namespace Prelk::GameEvents::Arcade
