// The character select's sounds: every window asks for a sound by an id and a side variant, and
// the manager maps the pair to a cue of the menu sound player. A screen without a sound player
// counts as loaded and stays silent.
#pragma once

#include <cstdint>

#include "ui/gfx_value.h"

namespace Prelk::Game::Menu {
class SoundPlayer;
}

namespace Prelk::GameEvents::CharaSelect {

// Sound ids the windows ask for (the variant, normally the side, is added to them).
inline constexpr int32_t kSoundSelectorMove = 2;
inline constexpr int32_t kSoundDecide = 5;
inline constexpr int32_t kSoundSelectorBack = 8;
inline constexpr int32_t kSoundWindowMove = 11;
inline constexpr int32_t kSoundWindowCancel = 17;
inline constexpr int32_t kSoundRefused = 20;

inline constexpr int32_t kSoundTableSize = 24;
// The table value that stands for a random voice.
inline constexpr int32_t kRandomVoiceCue = 27;
inline constexpr int32_t kVoiceCueCount = 5;

class MovieWindowSoundManager {
public:
    MovieWindowSoundManager(Game::Menu::SoundPlayer* player, uint32_t flags)
        : player_(player), flags_(flags) {}
    virtual ~MovieWindowSoundManager() = default;
    MovieWindowSoundManager(const MovieWindowSoundManager&) = delete;
    MovieWindowSoundManager& operator=(const MovieWindowSoundManager&) = delete;

    // One use of the player for this screen; Release gives it back (once).
    void Acquire();
    void Release();
    bool IsReady() const;
    // The two-player music when two local pads play against each other, else the other one.
    void StartBgm();
    // False when nothing played (no player, not loaded, or a cursor sound of a side that is not
    // local).
    bool PlaySe(int32_t cue);
    bool PlayVoice();
    // False when the pair falls outside the table.
    bool RequestSound(int32_t variant, int32_t id);
    // A movie's "REQUEST_SE" (sound id, variant): the answer text the movie gets.
    GFx::Value AnswerSoundRequest(const GFx::ValueArray& args);

    // The table value for the pair on a screen with these flags (27 the random voice), -1 when
    // the request is refused.
    static int32_t CueFor(uint32_t flags, int32_t variant, int32_t id);
    uint32_t GetFlags() const { return flags_; }

private:
    bool Loaded() const;

    Game::Menu::SoundPlayer* player_;
    uint32_t flags_;
    bool held_ = false;
};

}  // namespace Prelk::GameEvents::CharaSelect
