// The menu music: two tracks of one piece that run in step on the menus' music sheet, so a menu
// moves between them by cross-fading (track 0 the top menu, track 1 the sub-menus), and the
// menus' own sound effects on a third voice. The sound players manager owns it for the whole
// run; the main menu loads it, the title unloads it.
#pragma once

#include <cstdint>

namespace Prelk::Game::Sound {
class SoundResource;
}

namespace Prelk::Game::Menu {

inline constexpr const char* kMenuBgmSheetPath = "ui/sound/bgm/BGM_MAIN.csb";
inline constexpr const char* kMenuSeSheetPath = "ui/sound/se/MAIN_SE.csb";

class MenuBgm {
public:
    static constexpr int32_t kPlaying = 0;
    static constexpr int32_t kFadingOut = 2;
    static constexpr int32_t kCrossFading = 3;
    static constexpr int32_t kStopped = 4;
    // Voices: the two tracks, then the sound effects.
    static constexpr int kSeVoice = 2;

    MenuBgm() = default;
    ~MenuBgm();
    MenuBgm(const MenuBgm&) = delete;
    MenuBgm& operator=(const MenuBgm&) = delete;

    // Requests the sheets not yet loaded and makes the missing voices.
    void Load();
    // Both sheets loaded; each test also steps their loading.
    bool IsLoaded();
    // Starts both tracks in step, the given one heard (tracks 0 and 1). Nothing unless loaded
    // and silent.
    void Play(int32_t track);
    // Fades over to the track over `frames` (at least 1). Answers the track left, the current
    // one when it is already there, 0 for another track or unloaded sheets.
    int32_t CrossFadeTo(int32_t track, float frames);
    // Fades the heard track out over `frames` (at least 1), then unloads. False unloaded.
    bool FadeOut(float frames);
    void Stop();
    // A cue of the sound-effect sheet: 1 closing a list, 2 opening one, 4 the arcade page's
    // effect. -1 without a voice.
    int32_t PlaySe(int32_t cue);
    void Unload();
    // Every frame: one step of a fade or cross-fade.
    void Update();

    int32_t GetState() const { return state_; }
    int32_t GetTrack() const { return track_; }
    float GetVolume(int32_t track) const { return volumes_[track & 1]; }
    int32_t GetVoice(int index) const { return voices_[index]; }
    // A sheet that will not load (missing or unreadable): the menus then go on silently.
    bool HasFailed() const;
    bool HasSheets() const { return sheets_[0] != nullptr || sheets_[1] != nullptr; }

private:
    void ApplyVolumes();

    int32_t voices_[3] = {-1, -1, -1};
    float volumes_[2] = {0.0f, 0.0f};
    Sound::SoundResource* sheets_[2] = {nullptr, nullptr};
    int32_t state_ = kStopped;
    int32_t track_ = 0;
    float length_ = 1.0f;
};

}  // namespace Prelk::Game::Menu
