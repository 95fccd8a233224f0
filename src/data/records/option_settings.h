// The setting records of the player's options: the controller layout of both players, sound,
// voice languages, display, the HUD position, the edition and display flag byte and the
// video-service account. The option pages edit copies of them and hand them back to the option
// data, which checks them and falls back to the defaults; each record knows its valid ranges.
#pragma once

#include <cstdint>

#include "data/save/serial_object.h"

namespace Prelk::Pad {
class System;
}  // namespace Prelk::Pad

namespace Prelk::Game {

// Both players' button layouts. An assignment value 0..14 picks a game button mask; the current
// row is what the player plays with and follows the device kind and the layout preset (3 takes
// the player's own custom row), so it is never stored.
class OptionControllerSetting {
public:
    virtual ~OptionControllerSetting() = default;

    static constexpr int kPlayers = 2;
    static constexpr int kSlots = 11;
    // Slots 0..7 are pushed to the pad system; 8..10 are kept and shown only.
    static constexpr int kPadSlots = 8;
    static constexpr int kValues = 15;
    // Values above this one belong to the latest edition.
    static constexpr int kLastEarlierValue = 11;
    static constexpr int kCustomPreset = 3;
    static constexpr int8_t kPresetRows[3][kSlots] = {
        {1, 2, 4, 5, 10, 11, 3, 6, 0, 0, 0},
        {1, 2, 4, 5, 3, 10, 6, 11, 0, 0, 0},
        {2, 3, 4, 1, 11, 5, 10, 6, 0, 0, 0},
    };
    // The game button mask of an assignment value; 0 outside 0..14.
    static uint32_t ButtonMask(int value);

    struct Player {
        int8_t deviceKind = 0;
        int8_t preset = 0;
        int8_t vibration = 0;
        int8_t current[kSlots] = {1, 2, 4, 5, 10, 11, 3, 6, 0, 0, 0};
        int8_t custom[kSlots] = {1, 2, 4, 5, 10, 11, 3, 6, 0, 0, 0};
    };

    // -1 for a slot outside 0..10; a latest-edition value reads as 0 while that edition is off.
    int GetButton(int player, int slot) const;
    int GetDeviceKind(int player) const { return At(player).deviceKind; }
    int GetPreset(int player) const { return At(player).preset; }
    int GetVibration(int player) const { return At(player).vibration; }
    // Each returns 1 when the value was stored (or already held) and 0, keeping the old value,
    // when it is out of range or the player is not 0 or 1.
    int SetDeviceKind(int player, int kind);
    int SetPreset(int player, int preset);
    int SetVibration(int player, int on);
    // Moves the player to the custom preset (the current row becoming the custom row) and
    // stores the value there; -1 for a slot outside 0..10.
    int SetButton(int player, int slot, int value);
    // The current row from device kind and preset; anything else out of range changes nothing.
    void ApplyPreset(int player);
    // Writes slots 0..7 into entries 4..11 of the player's key configuration and sets the
    // player's vibration. Without a pad system (or a device for the player) only what exists is
    // set.
    void ApplyToPad(int player, Pad::System* pads) const;
    void ApplyToPad(int player) const;
    bool IsPlayerValid(int player) const;
    bool IsValid() const { return IsPlayerValid(0) && IsPlayerValid(1); }
    // Device kind, preset and vibration 0, the current row the first preset's; the custom row
    // stays.
    void ResetPlayer(int player);
    // The custom row of the first preset, then ResetPlayer: what a damaged entry becomes.
    void RestorePlayer(int player);
    bool Equals(const OptionControllerSetting& other) const;

    Player& GetPlayer(int player) { return players_[player & 1]; }
    const Player& At(int player) const { return players_[player & 1]; }

private:
    static bool ValidPlayer(int player) { return player == 0 || player == 1; }
    Player players_[kPlayers];
};

// A setting record of signed bytes, each with its own range: the setters store a value within
// the range and answer 1, or leave the old value and answer 0.
template <int N>
class OptionBytes {
public:
    virtual ~OptionBytes() = default;
    // The bytes in stored order.
    int8_t GetByte(int index) const { return bytes_[index]; }
    void SetByte(int index, int8_t value) { bytes_[index] = value; }

protected:
    explicit OptionBytes(const int8_t (&defaults)[N]) { Restore(defaults); }
    int Store(int index, int value, int maximum) {
        if (value < 0 || value > maximum) return 0;
        bytes_[index] = static_cast<int8_t>(value);
        return 1;
    }
    void Restore(const int8_t (&defaults)[N]) {
        for (int i = 0; i < N; ++i) bytes_[i] = defaults[i];
    }
    bool SameBytes(const OptionBytes& other) const {
        for (int i = 0; i < N; ++i)
            if (bytes_[i] != other.bytes_[i]) return false;
        return true;
    }
    int8_t bytes_[N] = {};
};

// Six signed bytes: the BGM, sound-effect, voice and voice-chat volumes (levels 0..9), the
// BGM-by-fighter toggle and the voice-chat-off toggle (0..1). The parameter numbers are those of
// the option pages, so byte 4 is parameter 6 and byte 5 parameter 5.
class OptionSoundSetting final : public OptionBytes<6> {
public:
    static constexpr int kBytes = 6;
    static constexpr int8_t kDefaults[kBytes] = {7, 7, 7, 7, 0, 0};
    OptionSoundSetting() : OptionBytes(kDefaults) {}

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
    // Music, sound effects and voices into the sound categories of the game's sound manager.
    void ApplyVolumes() const;
    // Bytes 0..4 only: the voice-chat-off byte is not tested.
    bool IsValid() const;
    void Reset() { Restore(kDefaults); }
    bool Equals(const OptionSoundSetting& other) const { return SameBytes(other); }
};

// The movie voice language, the fighter voice mode (0 and 1: every fighter speaks that
// language, 2: each by its own flag) and the 44 fighter flags. The defaults follow the platform's
// region value.
class OptionVoiceSetting {
public:
    OptionVoiceSetting() { Reset(); }
    virtual ~OptionVoiceSetting() = default;

    static constexpr int kFighters = 44;
    // The fighters of the first record; the rest are kept by an extension record.
    static constexpr int kEarlierFighters = 39;

    int GetParam1() const { return language_; }
    int GetParam2() const { return mode_; }
    int SetParam1(int language);
    // Modes 0 and 1 also set every fighter's flag to the mode.
    int SetParam2(int mode);
    // -1 for a fighter outside 0..43; a stored flag switches the mode to 2.
    int SetFighterVoiceFlag(int fighter, int flag);
    int GetFighterVoiceFlag(int fighter) const;
    // 1 when the fighter speaks language 1: mode 1, or mode 2 with its flag 1; else 0 (also for
    // a fighter outside 0..43).
    int SpeaksSecondLanguage(int fighter) const;
    void Reset();
    bool IsValid() const;
    bool Equals(const OptionVoiceSetting& other) const;

    int8_t GetFlagByte(int fighter) const { return flags_[fighter]; }
    void SetFlagByte(int fighter, int8_t value) { flags_[fighter] = value; }
    void SetLanguageByte(int8_t value) { language_ = value; }
    void SetModeByte(int8_t value) { mode_ = value; }

private:
    int8_t language_ = 1;
    int8_t mode_ = 1;
    int8_t flags_[kFighters] = {};
};

// Brightness level 0..9, online notices, movie subtitles and the battle display option (0..1).
class OptionDisplaySetting final : public OptionBytes<4> {
public:
    static constexpr int kBytes = 4;
    static constexpr int8_t kDefaults[kBytes] = {4, 1, 1, 1};
    OptionDisplaySetting() : OptionBytes(kDefaults) {}
    // The gamma of a brightness level; 1.0 outside 0..9.
    static float GammaOfLevel(int level);

    int GetParam1() const { return bytes_[0]; }
    int GetParam2() const { return bytes_[1]; }
    int GetParam3() const { return bytes_[2]; }
    int GetParam4() const { return bytes_[3]; }
    int SetParam1(int value) { return Store(0, value, 9); }
    int SetParam2(int value) { return Store(1, value, 1); }
    int SetParam3(int value) { return Store(2, value, 1); }
    int SetParam4(int value) { return Store(3, value, 1); }
    // The level's gamma into the platform's display settings (applied at the next frame).
    void ApplyBrightness() const;
    bool IsValid() const;
    void Reset() { Restore(kDefaults); }
    bool Equals(const OptionDisplaySetting& other) const { return SameBytes(other); }
};

// The gamma the last ApplyBrightness handed to the platform (1.0 before one).
float GetLastAppliedGamma();

// The HUD's offset, X, Y and Z within -2000..2000.
class OptionHUDPositionSetting {
public:
    virtual ~OptionHUDPositionSetting() = default;

    static constexpr int16_t kLimit = 2000;

    int GetX() const { return x_; }
    int GetY() const { return y_; }
    int GetZ() const { return z_; }
    int SetX(int value) { return Store(&x_, value); }
    int SetY(int value) { return Store(&y_, value); }
    int SetZ(int value) { return Store(&z_, value); }
    void Reset() { x_ = y_ = z_ = 0; }
    // The second offset the HUD option page offers.
    void SetPreset() {
        x_ = -20;
        y_ = 40;
        z_ = -60;
    }
    bool IsValid() const { return InRange(x_) && InRange(y_) && InRange(z_); }
    bool Equals(const OptionHUDPositionSetting& other) const {
        return x_ == other.x_ && y_ == other.y_ && z_ == other.z_;
    }
    // Stored values as read, unchecked.
    void SetRaw(int16_t x, int16_t y, int16_t z) {
        x_ = x;
        y_ = y;
        z_ = z;
    }

private:
    static bool InRange(int value) { return value >= -kLimit && value <= kLimit; }
    static int Store(int16_t* field, int value) {
        if (!InRange(value)) return 0;
        *field = static_cast<int16_t>(value);
        return 1;
    }
    int16_t x_ = 0;
    int16_t y_ = 0;
    int16_t z_ = 0;
};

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

// The video-service account: a state (1 or 2: whether the versus scene records with its flag
// off or on) and two texts, the authorisation value and the refresh token. The texts are
// secrets: the save data keeps only the state and writes zero bytes in the text fields, so a
// save file never carries a token.
class OptionYoutubeSetting final : public SerialObject {
public:
    static constexpr int kTextBytes = 124;
    static constexpr uint32_t kStoredBytes = 2 * kTextBytes + 1;

    OptionYoutubeSetting() : SerialObject("YTB", kStoredBytes, 1, 2) {}

    int Serialize(Cmn::Serializer& writer) const override;
    // A text field without a NUL inside its 124 bytes reads as empty.
    int Deserialize(Cmn::Deserializer& reader) override;

    int GetState() const { return state_; }
    // Stores 1 or 2; other values are ignored.
    void SetState(int state);
    const char* GetAuthorization() const { return authorization_; }
    const char* GetRefreshToken() const { return refreshToken_; }
    // Copy a text of at most 123 characters; a longer one (or null) is refused with 0 and the
    // field keeps its text.
    int SetAuthorization(const char* text) { return StoreText(authorization_, text); }
    int SetRefreshToken(const char* text) { return StoreText(refreshToken_, text); }
    // State 1, both texts empty.
    void ClearAccount();
    // State and both texts.
    void CopyTokens(const OptionYoutubeSetting& other);
    // Both headers, the loaded flag, state and texts.
    void CopyFrom(const OptionYoutubeSetting& other);
    bool Equals(const OptionYoutubeSetting& other) const;

private:
    static int StoreText(char* field, const char* text);
    int8_t state_ = 1;
    char authorization_[kTextBytes] = {};
    char refreshToken_[kTextBytes] = {};
};

}  // namespace Prelk::Game
