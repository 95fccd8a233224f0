// Replay information: the description of each stored replay (its file, the CRC-32, size and
// time of the stored image, a flag byte, a name the player edits and the meta info of the
// battle) and the list of the 310 replay slots, saved as the replay file "LIST" (slots 0 to 299)
// and, for the last ten slots and two bytes per slot, as the "SRI" record of the third image.
#pragma once

#include <cstdint>
#include <vector>

#include "data/save/serial_object.h"
#include "data/save/serializer.h"

namespace Prelk::Game {

inline constexpr int32_t kReplaySlots = 310;
inline constexpr int32_t kReplayListedSlots = 300;  // the slots "LIST" holds; "SRI" the rest
// A name is at most 20 bytes of UTF-8 and always ends in a NUL within its 21-byte field.
inline constexpr int32_t kReplayNameBytes = 21;
inline constexpr int32_t kReplayNameLength = kReplayNameBytes - 1;
inline constexpr uint8_t kReplayMetaFormat = 2;  // every meta info this program makes

// Serialised sizes.
inline constexpr int32_t kReplayPlayerBytes = 34;
inline constexpr int32_t kReplayMetaBytes = 8 + 2 * kReplayPlayerBytes + 2;
inline constexpr int32_t kReplayInfoBytes = 4 + 1 + 4 + 4 + 8 + 1 + 4 + kReplayNameBytes +
                                            kReplayMetaBytes;
inline constexpr int32_t kReplayListWrittenBytes = 8 + kReplayListedSlots * kReplayInfoBytes;
inline constexpr int32_t kReplayExtraWrittenBytes =
    (kReplaySlots - kReplayListedSlots) * kReplayInfoBytes + 2 * kReplaySlots;
static_assert(kReplayMetaBytes == 78 && kReplayInfoBytes == 125);
static_assert(kReplayListWrittenBytes == 37508 && kReplayExtraWrittenBytes == 1870);

inline constexpr uint32_t kReplayExtraRecordSize = 3070;  // the "SRI" area

// The fields of a player's network record that a replay keeps, under their names there. Online
// scenes fill it from their player records; offline scenes pass an empty pair.
struct ReplayPlayerInfo {
    uint16_t iconId = 0;
    uint16_t titleId = 0;
    uint8_t commentId = 0;
    uint8_t memberValue = 0;
    uint8_t mainFighter = 0;
    uint8_t fighterByte = 0;
    int32_t kindPoints = 0;
    int32_t fighterValue = 0;
    int32_t fighterRecordValue = 0;
    int32_t totalBattles = 0;
    uint64_t userId = 0;
    bool userIdSet = false;
};

// What a finished battle tells its replay's meta info. The battle scene fills it from its
// replay header and the running battle, which lie above the save data.
struct ReplayBattleRecord {
    uint8_t regulationId = 0;                // setting 1
    uint8_t modeByte = 0;                    // setting 2
    uint8_t battleKind = 0;                  // setting 3, the match kind the replay scenes test
    uint8_t fighters[2] = {};                // each player's fighter index in the replay header
    uint8_t playerRegulationIds[2] = {};     // the two per-player bytes
};

class ReplayDataMetaInfo : public Cmn::ISerializable {
public:
    class Player : public Cmn::ISerializable {
    public:
        // Byte 1 (the fighter) is not a field of the network record: the battle sets it.
        void SetFromPlayerInfo(const ReplayPlayerInfo& info);
        // Values, shorts and bytes, then the user id as a blob of 8 bytes.
        int Serialize(Cmn::Serializer& writer) const override;
        // A user-id blob of at least 8 bytes sets the id.
        int Deserialize(Cmn::Deserializer& reader) override;

        int32_t value1 = 0;  // points of the match kind
        int32_t value2 = 0;  // fighter value
        int32_t value3 = 0;  // battle count
        uint16_t short1 = 0;  // icon
        uint16_t short2 = 0;  // title
        uint8_t bytes[6] = {};  // fighter, member value, main fighter, fighter byte, record, comment
        uint8_t userId[8] = {};  // as stored, host order
        bool userIdSet = false;
    };

    // Fills the date (UTC) from the clock, both players from the pair and the settings, fighters
    // and per-player bytes from the battle.
    void SetFromBattle(const ReplayPlayerInfo (&players)[2], const ReplayBattleRecord& battle);
    // The date fields from a time in seconds since 1970 (UTC).
    void SetDate(int64_t secondsSince1970);

    int Serialize(Cmn::Serializer& writer) const override;
    // A format below 2 predates the per-player bytes: both become setting 1.
    int Deserialize(Cmn::Deserializer& reader) override;

    uint8_t formatVersion = kReplayMetaFormat;
    uint8_t setting1 = 0;  // regulation id
    uint8_t setting2 = 0;  // mode byte
    uint8_t setting3 = 0;  // battle (match) kind
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    Player players[2];
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t perPlayer[2] = {};  // kept only in "SRI"
};

class ReplayInfo : public Cmn::ISerializable {
public:
    explicit ReplayInfo(int32_t file = 0) : fileNumber(file) {}
    // The same object, or the same CRC.
    virtual bool Equals(const ReplayInfo& other) const {
        return this == &other || crc == other.crc;
    }
    virtual bool NotEquals(const ReplayInfo& other) const { return !Equals(other); }

    // At most 20 bytes of `text` (to its NUL), NUL-padded; null leaves an empty name.
    void SetName(const char* text);

    // The list position is not stored.
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;

    int32_t fileNumber;
    int32_t listPosition = -1;
    uint8_t state = 0;  // 1: the slot holds a replay
    uint32_t crc = 0;
    uint32_t size = 0;
    int64_t time = 0;  // when the replay was stored, seconds since 1970 (UTC)
    uint8_t flag = 0;
    char name[kReplayNameBytes] = {};
    ReplayDataMetaInfo meta;
};

class ReplayInfoList : public Cmn::ISerializable {
public:
    // The "SRI" record: slots 300 to 309 and every slot's two per-player bytes.
    class VRIMParamSerializer : public SerialObject {
    public:
        explicit VRIMParamSerializer(ReplayInfoList* list)
            : SerialObject("SRI", kReplayExtraRecordSize, 1, 2), list_(list) {}
        int Serialize(Cmn::Serializer& writer) const override;
        // Refused, changing nothing, when the list has fewer than 310 slots or a slot would
        // name a file outside 0-309 or one another slot names.
        int Deserialize(Cmn::Deserializer& reader) override;
        // Slots 300 to 309 empty.
        void Reset() override;

    private:
        ReplayInfoList* list_;
    };

    // Every slot i empty with file number and list position i, versions 0; the slot count.
    int32_t Clear();
    void Reset(int32_t slots);
    int GetInfo(int32_t n, ReplayInfo* out) const;
    int SetInfo(int32_t n, const ReplayInfo& info);
    int32_t GetSlotCount() const { return static_cast<int32_t>(slots_.size()); }
    // Null when out of range.
    ReplayInfo* GetSlot(int32_t n);
    const ReplayInfo* GetSlot(int32_t n) const;
    uint16_t GetMajor() const { return major_; }
    uint16_t GetMinor() const { return minor_; }
    // Whether every slot names a file of 0-309 that no other slot names.
    bool HasDistinctFiles() const;

    // Version 1.0, the count 300 and slots 0 to 299.
    int Serialize(Cmn::Serializer& writer) const override;
    // Refused unless version 1.0 with at most 300 slots, and when the slots would name a file
    // outside 0-309 or one file twice. Slots past the count are left as they are.
    int Deserialize(Cmn::Deserializer& reader) override;

private:
    uint16_t major_ = 0;
    uint16_t minor_ = 0;
    std::vector<ReplayInfo> slots_;
};

}  // namespace Prelk::Game
