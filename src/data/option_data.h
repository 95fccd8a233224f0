// The player's options as the root scene keeps them. So far only the edition and display flag
// byte, which decides among other things whether the latest-edition balance is in force.
#pragma once

#include <cstdint>
#include <memory>

namespace Prelk::Game {

// One flag byte; a clear bit means on. Bits 0 and 1 are two display options of the battle,
// bit 2 switches the previous edition's balance off and bit 3 the latest edition's.
class OptionDLC2Setting {
public:
    virtual ~OptionDLC2Setting() = default;

    static constexpr uint8_t kLatestEditionOff = 0x8;
    static constexpr uint8_t kPreviousEditionOff = 0x4;

    // Given 1, the option is switched on (its bit cleared); any other value switches it off.
    void SetDisplayFlag0(int on) { SetBit(0x1, on); }
    void SetDisplayFlag1(int on) { SetBit(0x2, on); }
    void SetPreviousEdition(int on) { SetBit(kPreviousEditionOff, on); }
    bool IsDisplayFlag0On() const { return (flags_ & 0x1) == 0; }
    bool IsDisplayFlag1On() const { return (flags_ & 0x2) == 0; }
    bool IsLatestEditionOn() const { return (flags_ & kLatestEditionOff) == 0; }
    // The latest edition includes the previous one.
    bool IsPreviousEditionOn() const {
        return IsLatestEditionOn() || (flags_ & kPreviousEditionOff) == 0;
    }
    bool IsValid() const { return flags_ < 16; }
    void Reset() { flags_ = 0; }

    // The byte as stored in the save data.
    uint8_t GetFlagByte() const { return flags_; }
    void SetFlagByte(uint8_t value) { flags_ = value; }

private:
    void SetBit(uint8_t bit, int on) {
        flags_ = static_cast<uint8_t>(on == 1 ? flags_ & ~bit : flags_ | bit);
    }
    uint8_t flags_ = 0;
};

class OptionData {
public:
    OptionData() = default;
    virtual ~OptionData() { DeleteSettings(); }
    OptionData(const OptionData&) = delete;
    OptionData& operator=(const OptionData&) = delete;

    // Creates every setting record still missing, with its defaults; returns 1.
    int CreateSettings();
    void DeleteSettings();

    OptionDLC2Setting* GetEditionFlags() const { return editionFlags_.get(); }
    // Copies the record; an invalid one resets the flags and gives 0, as does a missing record.
    int SetEditionFlags(const OptionDLC2Setting& record);

    // Nonzero while the latest-edition balance is switched on (also without a flag record,
    // whose default is on).
    int IsLatestEditionEnabled() const;

    // Battle display: the display setting and three HUD position values.
    int32_t GetDisplaySetting() const { return displaySetting_; }
    void SetDisplaySetting(int32_t value) { displaySetting_ = value; }
    int32_t GetHudPosition(int index) const { return hudPosition_[index]; }
    void SetHudPosition(int index, int32_t value) { hudPosition_[index] = value; }

    // Fighter voices: mode 1 plays every fighter's voice, mode 2 only those whose entry is 1.
    static constexpr int kVoiceFighters = 44;
    int32_t GetVoiceMode() const { return voiceMode_; }
    void SetVoiceMode(int32_t mode) { voiceMode_ = mode; }
    uint8_t GetFighterVoice(int fighter) const { return fighterVoice_[fighter]; }
    void SetFighterVoice(int fighter, uint8_t on) { fighterVoice_[fighter] = on; }

private:
    std::unique_ptr<OptionDLC2Setting> editionFlags_;
    int32_t displaySetting_ = 1;
    int32_t hudPosition_[3] = {};
    int32_t voiceMode_ = 1;
    uint8_t fighterVoice_[kVoiceFighters] = {};
};

}  // namespace Prelk::Game
