// The player's options, record "OPT" of the first save image: the controller layouts, sound,
// voices, display, HUD position and edition flags as one record of a fixed 128-byte area. Values
// added later travel in three small records of the second image ("SCS", "SSS", "SVS") that
// write slices of the same setting records, and the video-service account is a record of its
// own ("YTB"). The root scene keeps one for the whole run; the option scene edits a working copy
// and hands it back with CopyFrom.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/records/option_settings.h"
#include "data/save/serial_object.h"

namespace Prelk::Game {

class OptionData;

// A record of the second image that writes a slice of one of the option data's setting records.
// It reaches the record through the option data, so it always sees the current one; its values
// are read without the option data's checks, and one out of its range becomes that field's
// default, so no consumer ever indexes a table with it.
class OptionSliceRecord : public SerialObject {
public:
    enum class Slice { kControllerSlots, kVoiceChatOff, kLaterVoices };
    OptionSliceRecord(const OptionData* owner, Slice slice);

    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;

private:
    const OptionData* owner_;
    Slice slice_;
};

class OptionData : public SerialObject {
public:
    static constexpr uint32_t kDeclaredBytes = 128;
    static constexpr int32_t kWrittenBytes = 79;

    OptionData();
    ~OptionData() override { DeleteSettings(); }
    OptionData(const OptionData&) = delete;
    OptionData& operator=(const OptionData&) = delete;

    // Creates every setting record still missing, with its defaults; returns 1.
    int CreateSettings();
    void DeleteSettings();

    OptionControllerSetting* GetControllerSetting() const { return controller_.get(); }
    OptionSoundSetting* GetSoundSetting() const { return sound_.get(); }
    OptionVoiceSetting* GetVoiceSetting() const { return voice_.get(); }
    OptionDisplaySetting* GetDisplaySetting() const { return display_.get(); }
    OptionHUDPositionSetting* GetHUDPositionSetting() const { return hud_.get(); }
    OptionDLC2Setting* GetEditionFlags() const { return editionFlags_.get(); }
    // The account record is registered with the second image for the data's whole life, so it
    // is held in place rather than made and deleted with the other records.
    OptionYoutubeSetting* GetYoutubeSetting() { return &account_; }
    const OptionYoutubeSetting* GetYoutubeSetting() const { return &account_; }

    // Each copies the given record; an invalid one resets that record and gives 0, as does a
    // missing record. The controller setting resets both players when either is invalid.
    int SetControllerSetting(const OptionControllerSetting& record);
    int SetSoundSetting(const OptionSoundSetting& record);
    int SetVoiceSetting(const OptionVoiceSetting& record);
    int SetDisplaySetting(const OptionDisplaySetting& record);
    int StoreHUDPositionSetting(const OptionHUDPositionSetting& record);
    int SetEditionFlags(const OptionDLC2Setting& record);
    int CopyYoutubeSetting(const OptionYoutubeSetting& record);

    // A deep copy of the other option data (its own records replaced); itself: nothing.
    void CopyFrom(const OptionData& other);
    // Pushes the stored values into the pads (the game's pad system unless given), the sound
    // categories and the display; nothing while a record is missing.
    void ApplySettings() const;
    void ApplySettings(Pad::System* pads) const;
    // The sound setting's volumes, when it exists.
    void ApplyVolumes() const;
    bool Equals(const OptionData& other) const;
    bool Differs(const OptionData& other) const { return !Equals(other); }

    // Nonzero while the latest-edition balance is switched on (also without a flag record,
    // whose default is on).
    int IsLatestEditionEnabled() const;
    // Nonzero while the previous edition's balance is on; the latest edition includes it.
    int IsPreviousEditionEnabled() const;
    // 1 on; 0 without a flag record.
    int SetPreviousEditionEnabled(int on);
    // The balance version (regulation id) of offline battles: 14 with the latest edition, else 4
    // with the previous one, else 1.
    int32_t GetEditionRegulationId() const;
    // 2, 1 or 0 by the same two tests.
    int32_t GetEditionLevel() const;

    // The voice flag a battle request takes for the fighter: 1 when it speaks the second
    // language, else 0 (also for a fighter outside 0..43 or without a voice record).
    int32_t GetFighterVoiceFlag(int32_t fighter) const;

    // Fails when a setting record is missing; else writes the 79 bytes of "OPT".
    int Serialize(Cmn::Serializer& writer) const override;
    // Any invalid part fails the read, and the container then resets every option.
    int Deserialize(Cmn::Deserializer& reader) override;
    // Every option back to its defaults (the custom rows stay), the account cleared.
    void Reset() override;

    // The records of the second image, each appended to the list that image registers in order
    // (the first record of a tag wins).
    void RegisterYoutubeRecord(std::vector<SerialObject*>* records);
    void RegisterControllerSerializer(std::vector<SerialObject*>* records);
    void RegisterSoundSerializer(std::vector<SerialObject*>* records);
    void RegisterVoiceSerializer(std::vector<SerialObject*>* records);
    SerialObject* GetControllerSerializer() { return &controllerSlots_; }
    SerialObject* GetSoundSerializer() { return &voiceChatOff_; }
    SerialObject* GetVoiceSerializer() { return &laterVoices_; }

private:
    std::unique_ptr<OptionControllerSetting> controller_;
    std::unique_ptr<OptionSoundSetting> sound_;
    std::unique_ptr<OptionVoiceSetting> voice_;
    std::unique_ptr<OptionDisplaySetting> display_;
    std::unique_ptr<OptionHUDPositionSetting> hud_;
    std::unique_ptr<OptionDLC2Setting> editionFlags_;
    OptionYoutubeSetting account_;
    OptionSliceRecord controllerSlots_;
    OptionSliceRecord laterVoices_;
    OptionSliceRecord voiceChatOff_;
};

// The option data of the running root scene. The root scene sits above this layer, so it
// installs the source; without one, or while no root scene runs, the answer is null.
using OptionDataSource = OptionData* (*)();
void SetRootOptionDataSource(OptionDataSource source);
OptionData* GetRootOptionData();
// The root scene's latest-edition switch; on while there are no root options.
bool IsRootLatestEditionOn();

}  // namespace Prelk::Game
