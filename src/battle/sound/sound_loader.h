// The battle loader of the battle's cue sheets: the common battle sounds (resident), the
// battle's music chosen from the set-up's music id, and the announcer's narration chosen from
// the battle kind, the rule variant and who steers each side. The battle sound unit asks it for
// the sheets' ids. Polling IsLoaded and GetCueSheetId is what advances the sheets' loading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "battle/resource/loader_traverser.h"
#include "sound/sound_resource.h"

namespace Prelk::Game::Battle::Sound {

inline constexpr int32_t kMusicCount = 125;
inline constexpr int32_t kNarrationCount = 2;

// What a set-up loads: the music sheet's path (empty: none) and the narration sheets by slot.
struct CueSheetChoice {
    std::string musicPath;
    std::string narrationPath[kNarrationCount];
    std::string narrationWaveData[kNarrationCount];
};
// The sheets the loader would load for a kind-3 request.
CueSheetChoice ChooseCueSheets(const LoadRequest& request);

class Loader final : public ILoader {
public:
    static Loader* GetInstance();

    int32_t Initialize() override { return 0; }
    void Finalize() override { ReleaseAll(); }
    void LoadResident() override;
    void UnloadResident() override;
    void Acquire(const LoadRequest& request) override;
    void Release(const LoadRequest& request) override;
    void ReleaseAll() override;
    bool IsLoaded(const LoadRequest& request) override;
    int32_t GetError(const LoadRequest& request) override;

    // Group 0: the common sheet; 1: the music sheet of that id; 2: narration slot 0 or 1. The
    // sheet's id once it is ready, else -1.
    int32_t GetCueSheetId(int32_t group, int32_t index);
    // The game sound manager's handle of that sheet once it is ready (what plays take), else -1;
    // also -1 while the audio layer has no output. Reads only: the load phase steps the sheets.
    int32_t GetCueSheetHandle(int32_t group, int32_t index) const;

    // Inspection: the sheet in a group's slot, or null.
    const Game::Sound::SoundResource* GetCueSheet(int32_t group, int32_t index) const;

    Loader() = default;

private:
    using Sheet = std::unique_ptr<Game::Sound::SoundResource>;
    // The narration slots the request selects (bit per slot), for readiness and release.
    int32_t SelectedNarration(const LoadRequest& request) const;
    Game::Sound::SoundResource* Find(int32_t group, int32_t index) const;

    Sheet common_;
    Sheet music_[kMusicCount];
    Sheet narration_[kNarrationCount];
};

}  // namespace Prelk::Game::Battle::Sound
