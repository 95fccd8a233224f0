// The player's options and their stored forms.
#include "data/records/option_data.h"

#include <cstring>

#include "input/pad_system.h"

namespace Prelk::Game {

namespace {

// Copies the given record over the held one; an invalid result is reset and reported with 0.
template <class T>
int StoreChecked(T* held, const T& record) {
    // A missing record gives the same 0 as an invalid one, so the result alone does not tell a
    // caller which of the two happened.
    if (held == nullptr) return 0;
    *held = record;
    // The check runs on the held record after the copy. A refused record therefore costs the
    // values held before it as well: they end up as defaults, not as they were.
    if (!held->IsValid()) {
        held->Reset();
        return 0;
    }
    return 1;
}

// Null is copied as null, so a record missing in the source is also missing in the copy.
template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& other) {
    return other != nullptr ? std::make_unique<T>(*other) : nullptr;
}

template <class T>
bool SameRecord(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
    // With either side missing, the pointers compare equal only when both are null. This also
    // keeps the dereference below from reaching a null record.
    if (a == nullptr || b == nullptr) return a == b;
    return a->Equals(*b);
}

// Writes signed bytes by their bit pattern, so -1 goes out as 0xFF. It stops at the first failed
// write and leaves the bytes before it in the area.
int WriteBytes(Cmn::Serializer& writer, const int8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        if (writer.WriteU8(static_cast<uint8_t>(bytes[i])) == 0) return 0;
    return 1;
}

// Stores each byte as soon as it is read, so a short area leaves the first part of the target
// already overwritten. Callers that must not keep a partial result read into a local buffer first.
int ReadBytes(Cmn::Deserializer& reader, int8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        uint8_t value = 0;
        if (reader.ReadU8(&value) == 0) return 0;
        bytes[i] = static_cast<int8_t>(value);
    }
    return 1;
}

// The player's first record part: device kind, preset, vibration and custom slots 0..7.
constexpr int kStoredCustomSlots = 8;

}  // namespace

// ---- the slices of the second image ----

OptionSliceRecord::OptionSliceRecord(const OptionData* owner, Slice slice)
    : SerialObject(slice == Slice::kControllerSlots ? "SCS"
                   : slice == Slice::kVoiceChatOff  ? "SSS"
                                                    : "SVS",
                   slice == Slice::kControllerSlots ? 6
                   : slice == Slice::kVoiceChatOff  ? 1
                                                    : 5,
                   1, slice == Slice::kVoiceChatOff ? 1 : 2),
      owner_(owner),
      slice_(slice) {}

// Looks the setting record up through the owner on each call and keeps no pointer to it, because
// CopyFrom and DeleteSettings replace or free the records. A missing record fails the write with
// 0.
int OptionSliceRecord::Serialize(Cmn::Serializer& writer) const {
    switch (slice_) {
        case Slice::kControllerSlots: {
            const OptionControllerSetting* controller = owner_->GetControllerSetting();
            if (controller == nullptr) return 0;
            // Custom slots 8 to 10 of player 0, then of player 1, make up the six bytes declared
            // for "SCS". Slots 0 to 7 belong to "OPT".
            for (int n = 0; n < OptionControllerSetting::kPlayers; ++n)
                if (WriteBytes(writer, controller->At(n).custom + kStoredCustomSlots,
                               OptionControllerSetting::kSlots - kStoredCustomSlots) == 0)
                    return 0;
            return 1;
        }
        case Slice::kVoiceChatOff: {
            const OptionSoundSetting* sound = owner_->GetSoundSetting();
            // Byte 5 is the one sound byte that "OPT" leaves out. The write is not attempted when
            // the sound record is missing.
            return sound != nullptr && writer.WriteU8(static_cast<uint8_t>(sound->GetByte(5)));
        }
        case Slice::kLaterVoices: {
            const OptionVoiceSetting* voice = owner_->GetVoiceSetting();
            if (voice == nullptr) return 0;
            // Fighters 39 to 43, one byte each, follow on from the 39 that "OPT" stores.
            for (int f = OptionVoiceSetting::kEarlierFighters; f < OptionVoiceSetting::kFighters;
                 ++f)
                if (writer.WriteU8(static_cast<uint8_t>(voice->GetFlagByte(f))) == 0) return 0;
            return 1;
        }
    }
    return 0;
}

// Only a missing setting record or a short area fails here; a value out of range is replaced and
// the read goes on. Values read before a short area ran out stay stored.
int OptionSliceRecord::Deserialize(Cmn::Deserializer& reader) {
    switch (slice_) {
        case Slice::kControllerSlots: {
            OptionControllerSetting* controller = owner_->GetControllerSetting();
            if (controller == nullptr) return 0;
            for (int n = 0; n < OptionControllerSetting::kPlayers; ++n) {
                int8_t* custom = controller->GetPlayer(n).custom;
                for (int slot = kStoredCustomSlots; slot < OptionControllerSetting::kSlots;
                     ++slot) {
                    int8_t value = 0;
                    if (ReadBytes(reader, &value, 1) == 0) return 0;
                    // The byte is read as signed, so a stored 200 arrives as -56 and fails the
                    // lower bound, while 15 fails the upper one. Both are replaced by the entry
                    // that preset 0 has for the same slot.
                    const bool valid = value >= 0 && value < OptionControllerSetting::kValues;
                    custom[slot] = valid ? value : OptionControllerSetting::kPresetRows[0][slot];
                }
            }
            return 1;
        }
        case Slice::kVoiceChatOff: {
            OptionSoundSetting* sound = owner_->GetSoundSetting();
            int8_t value = 0;
            if (sound == nullptr || ReadBytes(reader, &value, 1) == 0) return 0;
            // The sound record's own validity check passes over byte 5, so the range has to be
            // enforced here: a stored 5 becomes the default 0.
            sound->SetByte(5, value == 0 || value == 1 ? value : OptionSoundSetting::kDefaults[5]);
            return 1;
        }
        case Slice::kLaterVoices: {
            OptionVoiceSetting* voice = owner_->GetVoiceSetting();
            if (voice == nullptr) return 0;
            // A freshly built record supplies the default of each fighter whose stored flag is
            // neither 0 nor 1.
            const OptionVoiceSetting defaults;
            for (int f = OptionVoiceSetting::kEarlierFighters; f < OptionVoiceSetting::kFighters;
                 ++f) {
                int8_t value = 0;
                if (ReadBytes(reader, &value, 1) == 0) return 0;
                voice->SetFlagByte(f, value == 0 || value == 1 ? value : defaults.GetFlagByte(f));
            }
            return 1;
        }
    }
    return 0;
}

// ---- the option data ----

OptionData::OptionData()
    : SerialObject("OPT", kDeclaredBytes, 1, 0),
      controllerSlots_(this, OptionSliceRecord::Slice::kControllerSlots),
      laterVoices_(this, OptionSliceRecord::Slice::kLaterVoices),
      voiceChatOff_(this, OptionSliceRecord::Slice::kVoiceChatOff) {}

// Records that exist already keep their values and their addresses, so calling this again changes
// nothing.
int OptionData::CreateSettings() {
    if (controller_ == nullptr) controller_ = std::make_unique<OptionControllerSetting>();
    if (sound_ == nullptr) sound_ = std::make_unique<OptionSoundSetting>();
    if (voice_ == nullptr) voice_ = std::make_unique<OptionVoiceSetting>();
    if (display_ == nullptr) display_ = std::make_unique<OptionDisplaySetting>();
    if (hud_ == nullptr) hud_ = std::make_unique<OptionHUDPositionSetting>();
    if (editionFlags_ == nullptr) editionFlags_ = std::make_unique<OptionDLC2Setting>();
    return 1;
}

// Pointers handed out by the getters dangle after this call. The account and the three slice
// records are direct members and stay; until CreateSettings runs again, the slices fail their
// reads and writes with 0.
void OptionData::DeleteSettings() {
    controller_.reset();
    sound_.reset();
    voice_.reset();
    display_.reset();
    hud_.reset();
    editionFlags_.reset();
}

// Does the work of StoreChecked by hand, because the controller setting is reset player by player.
int OptionData::SetControllerSetting(const OptionControllerSetting& record) {
    if (controller_ == nullptr) return 0;
    *controller_ = record;
    if (!controller_->IsValid()) {
        controller_->ResetPlayer(0);
        controller_->ResetPlayer(1);
        return 0;
    }
    return 1;
}

int OptionData::SetSoundSetting(const OptionSoundSetting& record) {
    return StoreChecked(sound_.get(), record);
}

int OptionData::SetVoiceSetting(const OptionVoiceSetting& record) {
    return StoreChecked(voice_.get(), record);
}

int OptionData::SetDisplaySetting(const OptionDisplaySetting& record) {
    return StoreChecked(display_.get(), record);
}

int OptionData::StoreHUDPositionSetting(const OptionHUDPositionSetting& record) {
    return StoreChecked(hud_.get(), record);
}

int OptionData::SetEditionFlags(const OptionDLC2Setting& record) {
    return StoreChecked(editionFlags_.get(), record);
}

// The account is a direct member and is taken without a validity check, so this cannot fail.
int OptionData::CopyYoutubeSetting(const OptionYoutubeSetting& record) {
    account_.CopyFrom(record);
    return 1;
}

void OptionData::CopyFrom(const OptionData& other) {
    // Copying onto itself must leave the records in place, so that pointers taken from the getters
    // stay usable.
    if (&other == this) return;
    // The copies are made before the own records go, as the other's records may be in use.
    auto controller = CopyOf(other.controller_);
    auto sound = CopyOf(other.sound_);
    auto voice = CopyOf(other.voice_);
    auto display = CopyOf(other.display_);
    auto hud = CopyOf(other.hud_);
    auto flags = CopyOf(other.editionFlags_);
    DeleteSettings();
    // The header and the loaded state travel with the values, but the three slice records are left
    // out on purpose: their owner pointer must keep naming this object, or they would store
    // another object's values.
    header_ = other.header_;
    SetLoadedHeader(other.GetLoadedHeader());
    SetLoaded(other.IsLoaded());
    // From here on the getters return new addresses. Pointers taken from this object before the
    // copy were freed by DeleteSettings.
    controller_ = std::move(controller);
    sound_ = std::move(sound);
    voice_ = std::move(voice);
    display_ = std::move(display);
    hud_ = std::move(hud);
    editionFlags_ = std::move(flags);
    account_.CopyFrom(other.account_);
}

void OptionData::ApplySettings() const {
    ApplySettings(Pad::System::GetInstance());
}

void OptionData::ApplySettings(Pad::System* pads) const {
    // The edition flags are not required here, since a missing flag record counts as both editions
    // on. The five others are checked up front, so the settings are applied together or not at
    // all.
    if (controller_ == nullptr || sound_ == nullptr || voice_ == nullptr || display_ == nullptr ||
        hud_ == nullptr)
        return;
    // Key configurations belong to devices: while both players share one (free mode), the first
    // player's layout is the one that holds, so it goes last.
    controller_->ApplyToPad(1, pads);
    controller_->ApplyToPad(0, pads);
    ApplyVolumes();
    display_->ApplyBrightness();
}

// Stands apart from ApplySettings so that the volumes can be pushed alone, without touching pads
// or brightness.
void OptionData::ApplyVolumes() const {
    if (sound_ != nullptr) sound_->ApplyVolumes();
}

bool OptionData::Equals(const OptionData& other) const {
    // Compares stored values only: the header and loaded state are ignored, and the slice records
    // hold no values of their own. The edition flags are compared by their byte, with the same
    // rule for missing records as SameRecord: two missing ones are equal, one missing is a
    // difference.
    return SameRecord(controller_, other.controller_) && SameRecord(sound_, other.sound_) &&
           SameRecord(voice_, other.voice_) && SameRecord(display_, other.display_) &&
           SameRecord(hud_, other.hud_) &&
           (editionFlags_ == nullptr || other.editionFlags_ == nullptr
                ? editionFlags_ == other.editionFlags_
                : editionFlags_->GetFlagByte() == other.editionFlags_->GetFlagByte()) &&
           account_.Equals(other.account_);
}

int OptionData::IsLatestEditionEnabled() const {
    return editionFlags_ == nullptr || editionFlags_->IsLatestEditionOn() ? 1 : 0;
}

int OptionData::IsPreviousEditionEnabled() const {
    return editionFlags_ == nullptr || editionFlags_->IsPreviousEditionOn() ? 1 : 0;
}

// Changes only the previous edition's own bit. While the latest edition is on,
// IsPreviousEditionEnabled keeps answering 1 even after this is called with 0.
int OptionData::SetPreviousEditionEnabled(int on) {
    if (editionFlags_ == nullptr) return 0;
    editionFlags_->SetPreviousEdition(on);
    return 1;
}

int32_t OptionData::GetEditionRegulationId() const {
    // The latest edition has to be tested first, because the previous one also answers as on while
    // the latest is on. Flag byte 0 gives 14, 8 (latest off) gives 4 and 12 (both off) gives 1.
    if (IsLatestEditionEnabled() != 0) return 14;
    return IsPreviousEditionEnabled() != 0 ? 4 : 1;
}

int32_t OptionData::GetEditionLevel() const {
    if (IsLatestEditionEnabled() != 0) return 2;
    return IsPreviousEditionEnabled() != 0 ? 1 : 0;
}

int32_t OptionData::GetFighterVoiceFlag(int32_t fighter) const {
    // The range of the fighter number is left to the voice record; only a missing record is
    // answered here.
    return voice_ != nullptr ? voice_->SpeaksSecondLanguage(fighter) : 0;
}

int OptionData::Serialize(Cmn::Serializer& writer) const {
    // All six records are checked before the first byte goes out, so a missing one leaves nothing
    // half written. Unlike in Deserialize, the flag record is required, as its byte closes the
    // layout.
    if (controller_ == nullptr || sound_ == nullptr || voice_ == nullptr || display_ == nullptr ||
        hud_ == nullptr || editionFlags_ == nullptr)
        return 0;
    // The order of the writes is the format, and Deserialize must match it: bytes 0 to 21 hold the
    // two players at 11 each, 22 to 26 sound, 27 and 28 the voice language and mode, 29 to 67 the
    // fighter voices, 68 to 71 display, 72 to 77 the HUD position and 78 the edition flags.
    for (int n = 0; n < OptionControllerSetting::kPlayers; ++n) {
        const OptionControllerSetting::Player& p = controller_->At(n);
        const int8_t head[3] = {p.deviceKind, p.preset, p.vibration};
        if (WriteBytes(writer, head, 3) == 0 ||
            WriteBytes(writer, p.custom, kStoredCustomSlots) == 0)
            return 0;
    }
    // Stops before sound byte 5, which the "SSS" slice stores.
    for (int i = 0; i < 5; ++i)
        if (writer.WriteU8(static_cast<uint8_t>(sound_->GetByte(i))) == 0) return 0;
    if (writer.WriteU8(static_cast<uint8_t>(voice_->GetParam1())) == 0 ||
        writer.WriteU8(static_cast<uint8_t>(voice_->GetParam2())) == 0)
        return 0;
    for (int f = 0; f < OptionVoiceSetting::kEarlierFighters; ++f)
        if (writer.WriteU8(static_cast<uint8_t>(voice_->GetFlagByte(f))) == 0) return 0;
    for (int i = 0; i < OptionDisplaySetting::kBytes; ++i)
        if (writer.WriteU8(static_cast<uint8_t>(display_->GetByte(i))) == 0) return 0;
    // Negative positions go out as 16-bit two's complement, low byte first: -300 is 0xFED4 and is
    // written as D4 FE.
    for (int value : {hud_->GetX(), hud_->GetY(), hud_->GetZ()})
        if (writer.WriteU16(static_cast<uint16_t>(value)) == 0) return 0;
    return writer.WriteU8(editionFlags_->GetFlagByte());
}

int OptionData::Deserialize(Cmn::Deserializer& reader) {
    // A missing flag record is accepted here; its byte is still read further down.
    if (controller_ == nullptr || sound_ == nullptr || voice_ == nullptr || display_ == nullptr ||
        hud_ == nullptr)
        return 0;
    for (int n = 0; n < OptionControllerSetting::kPlayers; ++n) {
        // The custom row outlives a reset, so nothing of a cut-off entry may reach it.
        int8_t stored[3 + kStoredCustomSlots] = {};
        if (ReadBytes(reader, stored, static_cast<int>(sizeof stored)) == 0) return 0;
        OptionControllerSetting::Player& p = controller_->GetPlayer(n);
        p.deviceKind = stored[0];
        p.preset = stored[1];
        p.vibration = stored[2];
        std::memcpy(p.custom, stored + 3, kStoredCustomSlots);
        // The preset is applied once the custom slots are in, because preset 3 stands for the
        // custom row.
        controller_->ApplyPreset(n);
        if (!controller_->IsPlayerValid(n)) {
            // A plain reset would keep the custom row, and with it a bad slot value such as 15.
            // RestorePlayer puts the row back too.
            controller_->RestorePlayer(n);
            return 0;
        }
    }
    // The bytes are stored unchecked and judged together once the group is complete. Groups that
    // passed earlier keep their loaded values when a later one fails, so the caller has to reset
    // the whole record after a 0.
    for (int i = 0; i < 5; ++i) {
        int8_t value = 0;
        if (ReadBytes(reader, &value, 1) == 0) return 0;
        sound_->SetByte(i, value);
    }
    if (!sound_->IsValid()) {
        sound_->Reset();
        return 0;
    }
    int8_t voiceHead[2] = {};
    if (ReadBytes(reader, voiceHead, 2) == 0) return 0;
    voice_->SetLanguageByte(voiceHead[0]);
    voice_->SetModeByte(voiceHead[1]);
    for (int f = 0; f < OptionVoiceSetting::kEarlierFighters; ++f) {
        int8_t value = 0;
        if (ReadBytes(reader, &value, 1) == 0) return 0;
        voice_->SetFlagByte(f, value);
    }
    // A mode of 3 or a fighter flag of 2 is caught here and costs the whole voice record, not just
    // the one value.
    if (!voice_->IsValid()) {
        voice_->Reset();
        return 0;
    }
    for (int i = 0; i < OptionDisplaySetting::kBytes; ++i) {
        int8_t value = 0;
        if (ReadBytes(reader, &value, 1) == 0) return 0;
        display_->SetByte(i, value);
    }
    if (!display_->IsValid()) {
        display_->Reset();
        return 0;
    }
    uint16_t position[3] = {};
    for (uint16_t& value : position)
        if (reader.ReadU16(&value) == 0) return 0;
    // Going through int16_t brings the sign back: 0xFED4 becomes -300, where a direct widening
    // would give 65236 and fail the range check.
    hud_->SetRaw(static_cast<int16_t>(position[0]), static_cast<int16_t>(position[1]),
                 static_cast<int16_t>(position[2]));
    if (!hud_->IsValid()) {
        hud_->Reset();
        return 0;
    }
    uint8_t flags = 0;
    // The flag byte is read even when there is no record to take it, so an area that ends before
    // byte 78 still fails.
    if (reader.ReadU8(&flags) == 0) return 0;
    if (editionFlags_ == nullptr) return 1;
    editionFlags_->SetFlagByte(flags);
    // Values up to 15 fit the four flag bits; 16 is refused.
    if (!editionFlags_->IsValid()) {
        editionFlags_->Reset();
        return 0;
    }
    return 1;
}

// Resets whole records, so the values loaded by the sound and voice slices go back to their
// defaults as well. Slices must therefore be read after "OPT", not before it.
void OptionData::Reset() {
    if (controller_ != nullptr) {
        controller_->ResetPlayer(0);
        controller_->ResetPlayer(1);
    }
    if (sound_ != nullptr) sound_->Reset();
    if (voice_ != nullptr) voice_->Reset();
    if (display_ != nullptr) display_->Reset();
    if (hud_ != nullptr) hud_->Reset();
    if (editionFlags_ != nullptr) editionFlags_->Reset();
    account_.ClearAccount();
}

// The list receives a pointer into this object and does not own it, so this object must outlive
// every use of the list. A null list is ignored, here and in the three methods below.
void OptionData::RegisterYoutubeRecord(std::vector<SerialObject*>* records) {
    if (records != nullptr) records->push_back(&account_);
}

void OptionData::RegisterControllerSerializer(std::vector<SerialObject*>* records) {
    if (records != nullptr) records->push_back(&controllerSlots_);
}

void OptionData::RegisterSoundSerializer(std::vector<SerialObject*>* records) {
    if (records != nullptr) records->push_back(&voiceChatOff_);
}

void OptionData::RegisterVoiceSerializer(std::vector<SerialObject*>* records) {
    if (records != nullptr) records->push_back(&laterVoices_);
}

namespace {
// One source for the whole program, held as a plain function pointer, so a lambda can be installed
// only if it captures nothing.
OptionDataSource rootOptionDataSource = nullptr;
}  // namespace

// Null removes the source. Whoever installs one must remove it before the options it returns are
// destroyed.
void SetRootOptionDataSource(OptionDataSource source) {
    rootOptionDataSource = source;
}

// Asks the source on every call, so the answer can change between calls and should not be kept.
OptionData* GetRootOptionData() {
    return rootOptionDataSource != nullptr ? rootOptionDataSource() : nullptr;
}

bool IsRootLatestEditionOn() {
    const OptionData* options = GetRootOptionData();
    // Missing root options count as on, the same default that IsLatestEditionEnabled uses for a
    // missing flag record.
    return options == nullptr || options->IsLatestEditionEnabled() != 0;
}

}  // namespace Prelk::Game
