// The player's options as the root scene keeps them. So far the edition and display flag byte,
// which decides among other things which balance version offline battles use, and the sound
// settings.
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

// Six signed bytes: the BGM, sound-effect, voice and voice-chat volumes (levels 0..9), the
// BGM-by-fighter toggle and the voice-chat-off toggle (0..1). The parameter numbers are those of
// the option pages, so byte 4 is parameter 6 and byte 5 parameter 5.
class OptionSoundSetting {
public:
    virtual ~OptionSoundSetting() = default;

    static constexpr int kBytes = 6;

    int8_t GetParam1() const { return bytes_[0]; }
    int8_t GetParam2() const { return bytes_[1]; }
    int8_t GetParam3() const { return bytes_[2]; }
    int8_t GetParam4() const { return bytes_[3]; }
    int8_t GetParam5() const { return bytes_[5]; }
    // 1 plays the fighter's theme in battle instead of the stage's music.
    int8_t GetParam6() const { return bytes_[4]; }
    // Each stores a value within its range and returns 1; any other value leaves the old one
    // and returns 0.
    int SetParam1(int value) { return Store(0, value, 9); }
    int SetParam2(int value) { return Store(1, value, 9); }
    int SetParam3(int value) { return Store(2, value, 9); }
    int SetParam4(int value) { return Store(3, value, 9); }
    int SetParam5(int value) { return Store(5, value, 1); }
    int SetParam6(int value) { return Store(4, value, 1); }

    // 0 for level 0, else (level + 1) tenths.
    float GetBgmVolumeRate() const;
    // Bytes 0..4 only: the voice-chat-off byte is not tested.
    bool IsValid() const;
    void Reset();

    // The bytes in stored order.
    int8_t GetByte(int index) const { return bytes_[index]; }
    void SetByte(int index, int8_t value) { bytes_[index] = value; }

private:
    int Store(int index, int value, int maximum) {
        if (value < 0 || value > maximum) return 0;
        bytes_[index] = static_cast<int8_t>(value);
        return 1;
    }
    int8_t bytes_[kBytes] = {7, 7, 7, 7, 0, 0};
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

    OptionSoundSetting* GetSoundSetting() const { return soundSetting_.get(); }
    // Copies the record; an invalid one resets the sound settings and gives 0, as does a missing
    // record.
    int SetSoundSetting(const OptionSoundSetting& record);

    // Nonzero while the latest-edition balance is switched on (also without a flag record,
    // whose default is on).
    int IsLatestEditionEnabled() const;
    // Nonzero while the previous edition's balance is on; the latest edition includes it.
    int IsPreviousEditionEnabled() const;
    // The balance version (regulation id) of offline battles: 14 with the latest edition, else 4
    // with the previous one, else 1.
    int32_t GetEditionRegulationId() const;
    // 2, 1 or 0 by the same two tests.
    int32_t GetEditionLevel() const;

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
    // The voice flag a battle request takes for the fighter: 1 when its voice plays by the
    // mode and its entry, else 0 (also for a fighter outside 0..43).
    int32_t GetFighterVoiceFlag(int32_t fighter) const;

private:
    std::unique_ptr<OptionDLC2Setting> editionFlags_;
    std::unique_ptr<OptionSoundSetting> soundSetting_;
    int32_t displaySetting_ = 1;
    int32_t hudPosition_[3] = {};
    int32_t voiceMode_ = 1;
    uint8_t fighterVoice_[kVoiceFighters] = {};
};

// The option data of the running root scene. The root scene sits above this layer, so it
// installs the source; without one, or while no root scene runs, the answer is null.
using OptionDataSource = OptionData* (*)();
void SetRootOptionDataSource(OptionDataSource source);
OptionData* GetRootOptionData();

}  // namespace Prelk::Game
