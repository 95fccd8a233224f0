// Replay information records and the replay list.
#include "data/save/replay_info.h"

#include <cstring>
#include <ctime>

namespace Prelk::Game {

namespace {

constexpr uint16_t kListMajor = 1;
constexpr uint16_t kListMinor = 0;

// Copies at most 20 bytes of `text` (stopping at a NUL) into a zeroed name field.
void CopyName(char (&field)[kReplayNameBytes], const uint8_t* text, uint32_t length) {
    // Clearing the whole field first makes the bytes after a short name zero, so no part of an
    // earlier name is stored. The loop stops before index 20, which keeps the last byte a NUL even
    // for a text of 30 bytes.
    std::memset(field, 0, sizeof field);
    for (uint32_t i = 0; i < length && i < static_cast<uint32_t>(kReplayNameLength); ++i) {
        if (text[i] == 0) break;
        field[i] = static_cast<char>(text[i]);
    }
}

}  // namespace

// ---- players and meta info ----

void ReplayDataMetaInfo::Player::SetFromPlayerInfo(const ReplayPlayerInfo& info) {
    value1 = info.kindPoints;
    value2 = info.fighterValue;
    value3 = info.totalBattles;
    short1 = info.iconId;
    short2 = info.titleId;
    // Byte 0 is left as it was, because the fighter comes from the battle; SetFromBattle fills it
    // after this call.
    bytes[1] = info.memberValue;
    bytes[2] = info.mainFighter;
    bytes[3] = info.fighterByte;
    // A single byte is kept, so a record value of 0x1234 is stored as 0x34.
    bytes[4] = static_cast<uint8_t>(info.fighterRecordValue & 0xFF);
    bytes[5] = info.commentId;
    // The shifts put the lowest byte first whatever the host's byte order: 0x0102030405060708
    // gives userId[0] = 0x08 and userId[7] = 0x01.
    for (int i = 0; i < 8; ++i) userId[i] = static_cast<uint8_t>(info.userId >> (8 * i));
    userIdSet = info.userIdSet;
}

int ReplayDataMetaInfo::Player::Serialize(Cmn::Serializer& writer) const {
    if (!writer.WriteU32(static_cast<uint32_t>(value1)) ||
        !writer.WriteU32(static_cast<uint32_t>(value2)) ||
        !writer.WriteU32(static_cast<uint32_t>(value3)) || !writer.WriteU16(short1) ||
        !writer.WriteU16(short2) || !writer.WriteBytes(bytes, sizeof bytes))
        return 0;
    // The blob is written at its full 8 bytes even when userIdSet is false, and the flag itself is
    // not stored. This keeps the record at 34 bytes, but a player without an id reads back with
    // userIdSet true and an id of zeros.
    return writer.WriteBlob(userId, sizeof userId);
}

int ReplayDataMetaInfo::Player::Deserialize(Cmn::Deserializer& reader) {
    uint32_t v[3] = {};
    for (uint32_t& value : v)
        if (!reader.ReadU32(&value)) return 0;
    if (!reader.ReadU16(&short1) || !reader.ReadU16(&short2) ||
        !reader.ReadBytes(bytes, sizeof bytes))
        return 0;
    value1 = static_cast<int32_t>(v[0]);
    value2 = static_cast<int32_t>(v[1]);
    value3 = static_cast<int32_t>(v[2]);
    const uint8_t* id = nullptr;
    uint32_t length = 0;
    if (!reader.ReadBlob(&id, &length)) return 0;
    // The blob's length decides whether there is an id. A longer blob gives its first 8 bytes, and
    // a shorter one clears the id so that none is left over from an earlier load.
    if (length >= sizeof userId) {
        std::memcpy(userId, id, sizeof userId);
        userIdSet = true;
    } else {
        std::memset(userId, 0, sizeof userId);
        userIdSet = false;
    }
    return 1;
}

void ReplayDataMetaInfo::SetDate(int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm utc{};
    // gmtime_r fails when the year does not fit its field; the date then keeps its previous
    // values.
    if (gmtime_r(&t, &utc) == nullptr) return;
    // tm_year counts from 1900 and tm_mon from 0, so July 2013 arrives as 113 and 6.
    year = static_cast<uint16_t>(utc.tm_year + 1900);
    month = static_cast<uint8_t>(utc.tm_mon + 1);
    day = static_cast<uint8_t>(utc.tm_mday);
    hour = static_cast<uint8_t>(utc.tm_hour);
    minute = static_cast<uint8_t>(utc.tm_min);
}

void ReplayDataMetaInfo::SetFromBattle(const ReplayPlayerInfo (&pair)[2],
                                       const ReplayBattleRecord& battle) {
    SetDate(static_cast<int64_t>(std::time(nullptr)));
    formatVersion = kReplayMetaFormat;
    for (int p = 0; p < 2; ++p) {
        players[p].SetFromPlayerInfo(pair[p]);
        players[p].bytes[0] = battle.fighters[p];
        perPlayer[p] = battle.playerRegulationIds[p];
    }
    setting1 = battle.regulationId;
    setting2 = battle.modeByte;
    setting3 = battle.battleKind;
}

int ReplayDataMetaInfo::Serialize(Cmn::Serializer& writer) const {
    // The order is the stored format: hour and minute follow the two players and are not beside
    // the date. perPlayer is not written here, and VRIMParamSerializer carries it instead.
    return writer.WriteU8(formatVersion) && writer.WriteU8(setting1) && writer.WriteU8(setting2) &&
                   writer.WriteU8(setting3) && writer.WriteU16(year) && writer.WriteU8(month) &&
                   writer.WriteU8(day) && writer.Write(players[0]) && writer.Write(players[1]) &&
                   writer.WriteU8(hour) && writer.WriteU8(minute)
               ? 1
               : 0;
}

int ReplayDataMetaInfo::Deserialize(Cmn::Deserializer& reader) {
    if (!reader.ReadU8(&formatVersion) || !reader.ReadU8(&setting1) || !reader.ReadU8(&setting2) ||
        !reader.ReadU8(&setting3) || !reader.ReadU16(&year) || !reader.ReadU8(&month) ||
        !reader.ReadU8(&day) || !reader.Read(players[0]) || !reader.Read(players[1]) ||
        !reader.ReadU8(&hour) || !reader.ReadU8(&minute))
        return 0;
    // For format 2 the two bytes stay as they were, and VRIMParamSerializer::Deserialize fills
    // them later.
    if (formatVersion < 2) perPlayer[0] = perPlayer[1] = setting1;
    return 1;
}

// ---- one slot ----

void ReplayInfo::SetName(const char* text) {
    // A null text gets length 0, so CopyName clears the field and does not touch the pointer.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    CopyName(name, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length));
}

int ReplayInfo::Serialize(Cmn::Serializer& writer) const {
    // The name goes out as its whole 21-byte field after a 4-byte length, however short the text
    // is. That fixed size gives every slot 125 bytes, so a slot's offset in the list can be
    // computed.
    return writer.WriteU32(static_cast<uint32_t>(fileNumber)) && writer.WriteU8(state) &&
                   writer.WriteU32(crc) && writer.WriteU32(size) &&
                   writer.WriteU64(static_cast<uint64_t>(time)) && writer.WriteU8(flag) &&
                   writer.WriteBlob(name, sizeof name) && writer.Write(meta)
               ? 1
               : 0;
}

int ReplayInfo::Deserialize(Cmn::Deserializer& reader) {
    uint32_t file = 0;
    uint64_t stamp = 0;
    const uint8_t* text = nullptr;
    uint32_t length = 0;
    if (!reader.ReadU32(&file) || !reader.ReadU8(&state) || !reader.ReadU32(&crc) ||
        !reader.ReadU32(&size) || !reader.ReadU64(&stamp) || !reader.ReadU8(&flag) ||
        !reader.ReadBlob(&text, &length))
        return 0;
    fileNumber = static_cast<int32_t>(file);
    time = static_cast<int64_t>(stamp);
    // The stored length may differ from the field's size, so the name goes through CopyName, which
    // cuts it to 20 bytes and ends it.
    CopyName(name, text, length);
    return reader.Read(meta);
}

// ---- the list ----

int32_t ReplayInfoList::Clear() {
    // Giving slot i the file number i makes an empty list of up to 310 slots pass
    // HasDistinctFiles. Deserialize depends on this when it loads fewer slots than the list holds.
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i] = ReplayInfo(static_cast<int32_t>(i));
        slots_[i].listPosition = static_cast<int32_t>(i);
    }
    major_ = 0;
    minor_ = 0;
    return GetSlotCount();
}

void ReplayInfoList::Reset(int32_t slots) {
    // A negative count becomes an empty list. Slots that survive the resize are still overwritten
    // by Clear.
    slots_.resize(slots > 0 ? static_cast<size_t>(slots) : 0);
    Clear();
}

// The pointer is into the vector, so Reset or an assignment to the list, as in
// VRIMParamSerializer::Deserialize, can leave it dangling.
ReplayInfo* ReplayInfoList::GetSlot(int32_t n) {
    return n >= 0 && n < GetSlotCount() ? &slots_[static_cast<size_t>(n)] : nullptr;
}

const ReplayInfo* ReplayInfoList::GetSlot(int32_t n) const {
    return n >= 0 && n < GetSlotCount() ? &slots_[static_cast<size_t>(n)] : nullptr;
}

int ReplayInfoList::GetInfo(int32_t n, ReplayInfo* out) const {
    const ReplayInfo* slot = GetSlot(n);
    if (slot == nullptr || out == nullptr) return 0;
    *out = *slot;
    return 1;
}

// The whole slot is replaced, file number and list position included, and distinct files are not
// checked here.
int ReplayInfoList::SetInfo(int32_t n, const ReplayInfo& info) {
    ReplayInfo* slot = GetSlot(n);
    if (slot == nullptr) return 0;
    *slot = info;
    return 1;
}

bool ReplayInfoList::HasDistinctFiles() const {
    // A file outside 0-309 is no replay file; two slots on one file overwrite each other.
    std::vector<bool> named(kReplaySlots, false);
    // With 310 slots, passing means that the file numbers are a permutation of 0 to 309. A longer
    // list cannot pass.
    for (const ReplayInfo& slot : slots_) {
        if (slot.fileNumber < 0 || slot.fileNumber >= kReplaySlots) return false;
        if (named[static_cast<size_t>(slot.fileNumber)]) return false;
        named[static_cast<size_t>(slot.fileNumber)] = true;
    }
    return true;
}

int ReplayInfoList::Serialize(Cmn::Serializer& writer) const {
    if (GetSlotCount() < kReplayListedSlots) return 0;
    if (!writer.WriteU16(kListMajor) || !writer.WriteU16(kListMinor) ||
        !writer.WriteU32(static_cast<uint32_t>(kReplayListedSlots)))
        return 0;
    for (int32_t i = 0; i < kReplayListedSlots; ++i)
        if (!writer.Write(slots_[static_cast<size_t>(i)])) return 0;
    return 1;
}

int ReplayInfoList::Deserialize(Cmn::Deserializer& reader) {
    uint32_t count = 0;
    // The versions go straight into the members, so after a refusal GetMajor and GetMinor report
    // what the image held.
    if (!reader.ReadU16(&major_) || !reader.ReadU16(&minor_)) return 0;
    if (major_ != kListMajor || minor_ != kListMinor) return 0;
    // The count is checked against the vector before the loop uses it as an index limit.
    if (!reader.ReadU32(&count) || count > static_cast<uint32_t>(kReplayListedSlots) ||
        count > slots_.size())
        return 0;
    // Slots are read in place, so a result of 0 can leave some of them changed. The check at the
    // end covers the slots past the count too: slot 5 naming file 309 is refused while slot 309
    // still has it.
    for (uint32_t i = 0; i < count; ++i)
        if (!reader.Read(slots_[i])) return 0;
    return HasDistinctFiles() ? 1 : 0;
}

// ---- "SRI" ----

int ReplayInfoList::VRIMParamSerializer::Serialize(Cmn::Serializer& writer) const {
    // The ten whole slots take 1250 bytes and the pairs of all 310 slots 620, which makes 1870 of
    // the 3070-byte area.
    if (list_ == nullptr || list_->GetSlotCount() < kReplaySlots) return 0;
    for (int32_t i = kReplayListedSlots; i < kReplaySlots; ++i)
        if (!writer.Write(*list_->GetSlot(i))) return 0;
    for (int32_t i = 0; i < kReplaySlots; ++i) {
        const ReplayDataMetaInfo& meta = list_->GetSlot(i)->meta;
        if (!writer.WriteU8(meta.perPlayer[0]) || !writer.WriteU8(meta.perPlayer[1])) return 0;
    }
    return 1;
}

int ReplayInfoList::VRIMParamSerializer::Deserialize(Cmn::Deserializer& reader) {
    if (list_ == nullptr || list_->GetSlotCount() < kReplaySlots) return 0;
    constexpr int32_t kExtra = kReplaySlots - kReplayListedSlots;
    // Read aside first: a refused record leaves the list as "LIST" made it.
    std::vector<ReplayInfo> extra;
    for (int32_t i = 0; i < kExtra; ++i) {
        // Starting from the present slot keeps what a slot's stored form lacks, such as its list
        // position.
        extra.push_back(*list_->GetSlot(kReplayListedSlots + i));
        if (!reader.Read(extra.back())) return 0;
    }
    uint8_t perPlayer[kReplaySlots][2] = {};
    for (auto& pair : perPlayer)
        if (!reader.ReadBytes(pair, 2)) return 0;
    // The new slots are checked together with slots 0 to 299 in a copy, because a clash can be
    // between the two groups. The list is replaced after everything has passed.
    ReplayInfoList merged = *list_;
    for (int32_t i = 0; i < kExtra; ++i) merged.SetInfo(kReplayListedSlots + i, extra[i]);
    if (!merged.HasDistinctFiles()) return 0;
    for (int32_t i = 0; i < kReplaySlots; ++i) {
        ReplayDataMetaInfo& meta = merged.GetSlot(i)->meta;
        // Such a slot took its bytes from setting 1 when it was read, so the stored pair is
        // ignored. This needs the format version of slots 0 to 299 to be loaded already, so "LIST"
        // has to be read before this record.
        if (meta.formatVersion < 2) continue;
        meta.perPlayer[0] = perPlayer[i][0];
        meta.perPlayer[1] = perPlayer[i][1];
    }
    *list_ = std::move(merged);
    return 1;
}

void ReplayInfoList::VRIMParamSerializer::Reset() {
    if (list_ == nullptr) return;
    // The second limit lets a list shorter than 310 slots through without an index past its end.
    // The per-player bytes of slots 0 to 299 are not touched.
    for (int32_t i = kReplayListedSlots; i < kReplaySlots && i < list_->GetSlotCount(); ++i) {
        ReplayInfo empty(i);
        // The constructor sets the file number but leaves the position at -1.
        empty.listPosition = i;
        list_->SetInfo(i, empty);
    }
}

}  // namespace Prelk::Game
