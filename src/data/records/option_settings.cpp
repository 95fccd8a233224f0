// The option setting records.
#include "data/records/option_settings.h"

#include <cstring>

#include "data/records/option_data.h"
#include "input/pad_system.h"
#include "platform/afx_system.h"
#include "services/cs_sys.h"
#include "sound/sound_manager.h"

namespace Prelk::Game {

namespace {

// Indexed by assignment value, the number the preset and custom rows hold, so reordering entries
// would change what an existing custom row means. Some entries are unions of earlier ones: value 7
// is 0x50, the masks of values 1 and 4 (0x10 and 0x40) together.
constexpr uint32_t kButtonMasks[OptionControllerSetting::kValues] = {
    0,    0x10,  0x20,  0x400, 0x40, 0x80,    0x800,   0x50,
    0xA0, 0xC00, 0x430, 0x8C0, 0xB0, 0x20000, 0x40000,
};

// Latest-edition assignments count only while that edition is on (also when no option data
// runs, whose default is on).
bool LatestEditionOn() {
    const OptionData* options = GetRootOptionData();
    return options == nullptr || options->IsLatestEditionEnabled() != 0;
}

// Shared by the whole program rather than held per record: whichever display setting applied its
// brightness last determines it.
float lastAppliedGamma = 1.0f;

}  // namespace

// ---- controller ----

uint32_t OptionControllerSetting::ButtonMask(int value) {
    // The range test also covers the -1 that GetButton can return, which becomes an empty mask
    // instead of an index before the table.
    return value >= 0 && value < kValues ? kButtonMasks[value] : 0;
}

int OptionControllerSetting::GetButton(int player, int slot) const {
    if (slot < 0 || slot >= kSlots || !ValidPlayer(player)) return -1;
    const int value = At(player).current[slot];
    // Only the answer is masked; the row keeps its value. A slot holding 13 reads as 0 while the
    // edition is off and as 13 again once it is on, with nothing to restore.
    return value > kLastEarlierValue && !LatestEditionOn() ? 0 : value;
}

int OptionControllerSetting::SetDeviceKind(int player, int kind) {
    if (!ValidPlayer(player) || kind < 0 || kind > 1) return 0;
    players_[player].deviceKind = static_cast<int8_t>(kind);
    // The kind does not choose between rows; ApplyPreset only requires it to be 0 or 1, so a valid
    // kind lets the row be rebuilt from the preset.
    ApplyPreset(player);
    return 1;
}

int OptionControllerSetting::SetPreset(int player, int preset) {
    if (!ValidPlayer(player) || preset < 0 || preset > kCustomPreset) return 0;
    players_[player].preset = static_cast<int8_t>(preset);
    ApplyPreset(player);
    return 1;
}

int OptionControllerSetting::SetVibration(int player, int on) {
    if (!ValidPlayer(player) || on < 0 || on > 1) return 0;
    players_[player].vibration = static_cast<int8_t>(on);
    return 1;
}

int OptionControllerSetting::SetButton(int player, int slot, int value) {
    if (slot < 0 || slot >= kSlots || !ValidPlayer(player)) return -1;
    Player& p = players_[player];
    // Compares with the raw row, not with GetButton, and returns before anything changes, so
    // confirming an unchanged slot leaves the player on the same preset.
    if (p.current[slot] == value) return 1;
    // This copy must come before the switch, because SetPreset(3) copies custom over current and
    // would otherwise bring back an older custom row. Example: on preset 1, setting slot 4 to 7
    // turns 1, 2, 4, 5, 3, 10, 6, 11 into 1, 2, 4, 5, 7, 10, 6, 11 under preset 3.
    std::memcpy(p.custom, p.current, sizeof p.custom);
    if (p.preset != kCustomPreset) SetPreset(player, kCustomPreset);
    if (value < 0 || value >= kValues) return 0;
    p.custom[slot] = static_cast<int8_t>(value);
    ApplyPreset(player);
    return 1;
}

void OptionControllerSetting::ApplyPreset(int player) {
    if (!ValidPlayer(player)) return;
    Player& p = players_[player];
    if (p.deviceKind < 0 || p.deviceKind > 1) return;
    // Presets 0..2 index the fixed rows and 3 takes the custom row. Any other number matches
    // neither branch, so the table is never read out of bounds.
    if (p.preset >= 0 && p.preset < kCustomPreset) {
        std::memcpy(p.current, kPresetRows[p.preset], sizeof p.current);
    } else if (p.preset == kCustomPreset) {
        std::memcpy(p.current, p.custom, sizeof p.current);
    }
}

void OptionControllerSetting::ApplyToPad(int player) const {
    ApplyToPad(player, Pad::System::GetInstance());
}

void OptionControllerSetting::ApplyToPad(int player, Pad::System* pads) const {
    if (pads == nullptr || !ValidPlayer(player)) return;
    if (uint32_t* config = pads->GetKeyConfig(player)) {
        // Masks are resolved through GetButton at this moment, so a change of the edition flag
        // reaches the pad only when this runs again.
        for (int slot = 0; slot < kPadSlots; ++slot)
            config[Pad::kKeyConfigAttackEntry + slot] = ButtonMask(GetButton(player, slot));
    }
    pads->SetVibrationEnabled(player, At(player).vibration);
}

bool OptionControllerSetting::IsPlayerValid(int player) const {
    if (!ValidPlayer(player)) return false;
    const Player& p = players_[player];
    if (p.deviceKind < 0 || p.deviceKind > 1 || p.preset < 0 || p.preset > kCustomPreset ||
        p.vibration < 0 || p.vibration > 1)
        return false;
    // Values 12..14 pass even while the latest edition is off, since GetButton hides them on
    // reading. The current row is not tested, being derived from the preset.
    for (int8_t value : p.custom)
        if (value < 0 || value >= kValues) return false;
    return true;
}

void OptionControllerSetting::ResetPlayer(int player) {
    if (!ValidPlayer(player)) return;
    Player& p = players_[player];
    p.deviceKind = 0;
    p.preset = 0;
    p.vibration = 0;
    ApplyPreset(player);
}

void OptionControllerSetting::RestorePlayer(int player) {
    if (!ValidPlayer(player)) return;
    std::memcpy(players_[player].custom, kPresetRows[0], sizeof players_[player].custom);
    ResetPlayer(player);
}

// The current rows are left out: they follow from the fields compared here.
bool OptionControllerSetting::Equals(const OptionControllerSetting& other) const {
    for (int n = 0; n < kPlayers; ++n) {
        const Player& a = players_[n];
        const Player& b = other.players_[n];
        if (a.deviceKind != b.deviceKind || a.preset != b.preset || a.vibration != b.vibration ||
            std::memcmp(a.custom, b.custom, sizeof a.custom) != 0)
            return false;
    }
    return true;
}

// ---- sound ----

float OptionSoundSetting::GetBgmVolumeRate() const {
    const int level = bytes_[0];
    // Level 0 needs its own case because the formula would give 0.1 there. Level 1 gives 0.2, the
    // default 7 gives 0.8 and 9 gives 1.0.
    return level == 0 ? 0.0f : static_cast<float>(level + 1) * 0.1f;
}

void OptionSoundSetting::ApplyVolumes() const {
    // Effects and voices scale by ninths, so level 0 is silent without a special case and 7 gives
    // about 0.78, slightly below the music rate for the same level.
    constexpr float kNinth = 1.0f / 9.0f;
    const float effects = static_cast<float>(bytes_[1]) * kNinth;
    const float voices = static_cast<float>(bytes_[2]) * kNinth;
    Sound::SetCategoryVolume(0, GetBgmVolumeRate());
    Sound::SetCategoryVolume(3, effects);
    Sound::SetCategoryVolume(4, effects);
    Sound::SetCategoryVolume(1, effects);
    Sound::SetCategoryVolume(2, voices);
    Sound::SetCategoryVolume(5, voices);
}

bool OptionSoundSetting::IsValid() const {
    for (int i = 0; i < 4; ++i)
        if (bytes_[i] < 0 || bytes_[i] > 9) return false;
    return bytes_[4] == 0 || bytes_[4] == 1;
}

// ---- voice ----

int OptionVoiceSetting::SetParam1(int language) {
    if (language < 0 || language > 1) return 0;
    language_ = static_cast<int8_t>(language);
    return 1;
}

int OptionVoiceSetting::SetParam2(int mode) {
    if (mode < 0 || mode > 2) return 0;
    mode_ = static_cast<int8_t>(mode);
    // Mode 2 leaves the flags alone, so individual choices start from whatever the previous mode
    // filled in.
    if (mode <= 1) std::memset(flags_, mode, sizeof flags_);
    return 1;
}

int OptionVoiceSetting::SetFighterVoiceFlag(int fighter, int flag) {
    if (fighter < 0 || fighter >= kFighters) return -1;
    if (flag < 0 || flag > 1) return 0;
    flags_[fighter] = static_cast<int8_t>(flag);
    // After SetParam2(1), clearing the flag of fighter 5 gives mode 2 with that fighter at 0 and
    // the others still at 1, so only the one voice changes.
    mode_ = 2;
    return 1;
}

int OptionVoiceSetting::GetFighterVoiceFlag(int fighter) const {
    return fighter >= 0 && fighter < kFighters ? flags_[fighter] : -1;
}

int OptionVoiceSetting::SpeaksSecondLanguage(int fighter) const {
    if (fighter < 0 || fighter >= kFighters) return 0;
    if (mode_ == 1) return 1;
    return mode_ == 2 && flags_[fighter] == 1 ? 1 : 0;
}

void OptionVoiceSetting::Reset() {
    // The constructor calls Reset, so this region lookup runs for every new record and overrides
    // the member initialisers.
    const int8_t value = CsSys::GetRegionCode() != 0 ? 1 : 0;
    language_ = value;
    mode_ = value;
    std::memset(flags_, value, sizeof flags_);
}

bool OptionVoiceSetting::IsValid() const {
    if (language_ < 0 || language_ > 1 || mode_ < 0 || mode_ > 2) return false;
    // Flags 39..43 are not judged here, although Equals does compare them.
    for (int f = 0; f < kEarlierFighters; ++f)
        if (flags_[f] < 0 || flags_[f] > 1) return false;
    return true;
}

bool OptionVoiceSetting::Equals(const OptionVoiceSetting& other) const {
    return language_ == other.language_ && mode_ == other.mode_ &&
           std::memcmp(flags_, other.flags_, sizeof flags_) == 0;
}

// ---- display ----

float OptionDisplaySetting::GammaOfLevel(int level) {
    // Each level lowers the gamma by 0.04 from 1.16, so the default level 4 is the neutral 1.00.
    static constexpr float kGamma[10] = {1.16f, 1.12f, 1.08f, 1.04f, 1.00f,
                                         0.96f, 0.92f, 0.88f, 0.84f, 0.80f};
    return level >= 0 && level <= 9 ? kGamma[level] : 1.0f;
}

void OptionDisplaySetting::ApplyBrightness() const {
    const float gamma = GammaOfLevel(bytes_[0]);
    // Recorded before the platform check, so the value is updated even when there is no platform
    // to receive it.
    lastAppliedGamma = gamma;
    Afx::System* platform = Afx::System::GetInstance();
    if (platform == nullptr) return;
    // Works on a copy of the present settings, so everything except the adjustment goes back
    // unchanged.
    Afx::DisplaySettings settings = *platform->GetDisplaySettings();
    settings.adjustment = gamma;
    platform->SetDisplaySettings(settings);
}

bool OptionDisplaySetting::IsValid() const {
    if (bytes_[0] < 0 || bytes_[0] > 9) return false;
    for (int i = 1; i < kBytes; ++i)
        if (bytes_[i] < 0 || bytes_[i] > 1) return false;
    return true;
}

float GetLastAppliedGamma() {
    return lastAppliedGamma;
}

// ---- video-service account ----

int OptionYoutubeSetting::Serialize(Cmn::Serializer& writer) const {
    // The tokens stay out of the save data: the fields go out as zero bytes.
    static constexpr uint8_t kBlank[kTextBytes] = {};
    // Two fields of 124 bytes and one state byte make the 249 of kStoredBytes; Deserialize reads
    // them in the same order. The first failed write ends the chain and gives 0.
    return writer.WriteBytes(kBlank, kTextBytes) && writer.WriteBytes(kBlank, kTextBytes) &&
                   writer.WriteU8(static_cast<uint8_t>(state_))
               ? 1
               : 0;
}

int OptionYoutubeSetting::Deserialize(Cmn::Deserializer& reader) {
    // Reading into locals first means a short read returns 0 with the account still as it was.
    char first[kTextBytes];
    char second[kTextBytes];
    uint8_t state = 0;
    if (reader.ReadBytes(first, kTextBytes) == 0 || reader.ReadBytes(second, kTextBytes) == 0 ||
        reader.ReadU8(&state) == 0)
        return 0;
    // The getters hand the fields out as C strings, so an unterminated one would let a caller read
    // past the array.
    for (char* text : {first, second})
        if (std::memchr(text, 0, kTextBytes) == nullptr) std::memset(text, 0, kTextBytes);
    std::memcpy(authorization_, first, kTextBytes);
    std::memcpy(refreshToken_, second, kTextBytes);
    state_ = static_cast<int8_t>(state);
    return 1;
}

void OptionYoutubeSetting::SetState(int state) {
    if (state == 1 || state == 2) state_ = static_cast<int8_t>(state);
}

int OptionYoutubeSetting::StoreText(char* field, const char* text) {
    if (text == nullptr) return 0;
    // The scan stops at 124 bytes. A result of 124 means there is no room for the terminator, so
    // 123 characters is the longest text accepted.
    const size_t length = strnlen(text, kTextBytes);
    if (length >= static_cast<size_t>(kTextBytes)) return 0;
    // Zeroing the whole field supplies the terminator and removes the tail of a longer earlier
    // text, which Equals would otherwise count as a difference.
    std::memset(field, 0, kTextBytes);
    std::memcpy(field, text, length);
    return 1;
}

void OptionYoutubeSetting::ClearAccount() {
    state_ = 1;
    std::memset(authorization_, 0, kTextBytes);
    std::memset(refreshToken_, 0, kTextBytes);
}

void OptionYoutubeSetting::CopyTokens(const OptionYoutubeSetting& other) {
    state_ = other.state_;
    std::memcpy(authorization_, other.authorization_, kTextBytes);
    std::memcpy(refreshToken_, other.refreshToken_, kTextBytes);
}

void OptionYoutubeSetting::CopyFrom(const OptionYoutubeSetting& other) {
    // Copying a record onto itself would pass identical source and destination to memcpy in
    // CopyTokens, which memcpy does not allow.
    if (&other == this) return;
    header_ = other.header_;
    SetLoadedHeader(other.GetLoadedHeader());
    SetLoaded(other.IsLoaded());
    CopyTokens(other);
}

bool OptionYoutubeSetting::Equals(const OptionYoutubeSetting& other) const {
    return state_ == other.state_ &&
           std::memcmp(authorization_, other.authorization_, kTextBytes) == 0 &&
           std::memcmp(refreshToken_, other.refreshToken_, kTextBytes) == 0;
}

}  // namespace Prelk::Game
