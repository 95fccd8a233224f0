// The fighter portrait that stands on the option background behind a full-screen pause panel:
// it loads the fighter's select-screen picture through the battle resource manager, fades it in
// over fifteen frames and shows it until another fighter (or none) is asked for. Each state has
// its handler, called every drawn frame with the fighter wanted now.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Game::Battle {
class TextureResource;
}

namespace Prelk::Game::Pause {

class MenuPortrait {
public:
    enum State : int32_t { kRequest = 0, kLoading = 1, kFadingIn = 2, kShown = 3 };
    static constexpr int32_t kStateCount = 4;
    // The portrait is fully opaque on this fade-in frame.
    static constexpr int32_t kFadeFrames = 15;
    static constexpr float kFadeStep = 0.06666667f;
    // The centre of the picture on the 1280 x 720 reference screen.
    static constexpr float kCentreX = 300.0f;
    static constexpr float kCentreY = 550.0f;

    MenuPortrait();
    ~MenuPortrait();
    MenuPortrait(const MenuPortrait&) = delete;
    MenuPortrait& operator=(const MenuPortrait&) = delete;

    // The handler of the current state for the wanted fighter; a fighter outside the roster
    // (0..43) counts as none.
    void Run(int32_t fighter);
    // Gives the picture back to the resource manager; no fighter, state 0.
    void Release();

    int32_t GetFighter() const { return fighter_; }
    int32_t GetState() const { return state_; }
    int32_t GetFrames() const { return frames_; }
    Battle::TextureResource* GetTexture() const { return texture_; }

    // "ui\chara_select\chara\sel_<code>.tex.emz"; empty outside the roster.
    static std::string PicturePath(int32_t fighter);
    // The alpha byte of a draw at alpha a: a x 255 truncated, 0 below 0, 255 from 255 on.
    static uint32_t AlphaByte(float alpha);

private:
    using Handler = void (*)(MenuPortrait* self, int32_t fighter);
    static void Request(MenuPortrait* self, int32_t fighter);
    static void Loading(MenuPortrait* self, int32_t fighter);
    static void FadingIn(MenuPortrait* self, int32_t fighter);
    static void Shown(MenuPortrait* self, int32_t fighter);
    void Draw(float alpha) const;

    int32_t fighter_ = -1;
    int32_t state_ = kRequest;
    int32_t frames_ = 0;
    Battle::TextureResource* texture_ = nullptr;
    Handler handlers_[kStateCount];
};

}  // namespace Prelk::Game::Pause
