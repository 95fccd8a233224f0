// The sound page (four volumes and two switches, heard at once, with a preview cue when the
// effect or voice volume changes) and the voice page reached from it (the movies' audio
// language, the fighter-voice mode and one flag per fighter in the roster's display order).
#pragma once

#include "data/menu/option_ui.h"

namespace Prelk::GameEvents {

// Unlock items: while 596 is not unlocked the sound page shows its lock; with 597 unlocked the
// voice page offers every fighter.
inline constexpr int32_t kOptionSoundLockItem = 596;
inline constexpr int32_t kOptionVoiceUnlockItem = 597;
// The preview cues and the game SE players they play on.
inline constexpr int32_t kOptionSePreviewCue = 5;
inline constexpr int32_t kOptionVoicePreviewCue = 19;

// Where the preview cues go (the game SE players by default): tests listen with their own; null
// restores the default.
using OptionPreviewSink = void (*)(int32_t cue, int32_t player);
void SetOptionPreviewSink(OptionPreviewSink sink);

class OptionUISound final : public OptionValuePage {
public:
    explicit OptionUISound(Game::OptionData* options);

protected:
    GFx::Value OnSetting(const GFx::ValueArray& args) override;
    void SendParameters(int32_t reset) override;
    void ResetSetting() override;
    int32_t ResultOfExitCode(const std::string& code, bool* deeper) const override;
    void BuildBars(Navigation* bar0, Navigation* bar1) override;
    void BeforeParameters() override;
};

// The fighter at a list position of the voice page (the roster's display order), and back.
int32_t OptionVoiceFighterAt(int32_t position);
int32_t OptionVoicePositionOf(int32_t fighter);

class OptionUIVoice final : public OptionValuePage {
public:
    explicit OptionUIVoice(Game::OptionData* options);
    bool LoadResources() override;
    bool IsUnlocked() const { return unlocked_ != 0; }
    // The "SetParameters" string.
    std::string BuildParameters(int32_t reset) const;

protected:
    GFx::Value OnSetting(const GFx::ValueArray& args) override;
    void SendParameters(int32_t reset) override;
    void ResetSetting() override;
    int32_t ResultOfExitCode(const std::string& code, bool* deeper) const override;
    void BuildBars(Navigation* bar0, Navigation* bar1) override;
    bool RemembersCursor() const override { return false; }

private:
    int32_t unlocked_ = 0;
};

}  // namespace Prelk::GameEvents
