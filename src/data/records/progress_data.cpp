// The player's progress and its stored forms.
#include "data/records/progress_data.h"

#include <algorithm>
#include <cstring>

#include "data/records/option_data.h"
#include "data/records/progress_flags.h"
#include "data/save/save_data_controller.h"

namespace Prelk::Game {

namespace {

// Round times keep their number in the upper 16 bits, the same form the settings getters compare
// against.
constexpr int32_t kRoundTime = 99 << 16;
// Serialize stores the first five of these words for a record, so the last two stay at what Reset
// or a setter gave them.
constexpr int32_t kNetworkADefaults[ProgressData::kNetworkAWords] = {0, 0, 1, 0, 0, 0, 2};
constexpr int32_t kNetworkBDefaults[ProgressData::kNetworkBWords] = {0, 6, 2, 3, 1, 0, 1, 1, 2};
// The words of a second-set network record that are stored; 0 and 5 read back as 0.
constexpr int kNetworkBStored[5] = {1, 2, 3, 4, 6};
// The record at index 4 is not in the main stream. It travels in "SPD".
constexpr int kStoredNetworkRecords = 4;
constexpr int kFighterCount = 44;

int WriteWord(Cmn::Serializer& writer, int32_t value) {
    return writer.WriteU32(static_cast<uint32_t>(value));
}

// The value is assigned only after a successful read, so a failed one leaves the caller's word as
// it was.
int ReadWord(Cmn::Deserializer& reader, int32_t* value) {
    uint32_t raw = 0;
    if (reader.ReadU32(&raw) == 0) return 0;
    *value = static_cast<int32_t>(raw);
    return 1;
}

int WriteNetworkB(Cmn::Serializer& writer, const int32_t* record) {
    for (int word : kNetworkBStored)
        if (WriteWord(writer, record[word]) == 0) return 0;
    return 1;
}

// Words are read straight into the record, so a failure part way leaves the earlier ones changed.
// Words 7 and 8 are not stored and keep their values.
int ReadNetworkB(Cmn::Deserializer& reader, int32_t* record) {
    for (int word : kNetworkBStored)
        if (ReadWord(reader, &record[word]) == 0) return 0;
    record[0] = 0;
    record[5] = 0;
    return 1;
}

// It holds a function rather than the data itself, so each lookup asks the source anew.
ProgressDataSource rootProgressDataSource = nullptr;

}  // namespace

// ---- character select choices ----

bool CharaCustomData::operator==(const CharaCustomData& other) const {
    // Byte 0 takes part in the comparison although Write and Read leave it out, so two records
    // with the same stored bytes can still differ.
    return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

// An index outside the roster gives null, which Set relies on to ignore it.
CharaCustomData* CharaCustomDataList::Get(int fighter) {
    return fighter >= 0 && fighter < kFighters ? &records_[fighter] : nullptr;
}

const CharaCustomData* CharaCustomDataList::Get(int fighter) const {
    return fighter >= 0 && fighter < kFighters ? &records_[fighter] : nullptr;
}

void CharaCustomDataList::Set(int fighter, const CharaCustomData& record) {
    if (CharaCustomData* held = Get(fighter)) *held = record;
}

void CharaCustomDataList::Reset() {
    records_.fill(CharaCustomData{});
}

// The stream carries six bytes per earlier fighter, bytes 1 to 6. Later fighters are left to
// "SPD".
int CharaCustomDataList::Write(Cmn::Serializer& writer) const {
    for (int f = 0; f < kEarlierFighters; ++f) {
        const int8_t* b = records_[f].bytes;
        // Byte 6 is stored as its remainder by two, so 3 goes out as 1 and 2 as 0. The whole value
        // is written by "SPD".
        const int8_t stored[6] = {b[1], b[2], b[3], b[4], b[5], static_cast<int8_t>(b[6] % 2)};
        if (writer.WriteBytes(stored, 6) == 0) return 0;
    }
    return 1;
}

// Byte 0 and the records of later fighters keep what they held before the load.
int CharaCustomDataList::Read(Cmn::Deserializer& reader) {
    for (int f = 0; f < kEarlierFighters; ++f) {
        if (reader.ReadBytes(&records_[f].bytes[1], 6) == 0) return 0;
    }
    return 1;
}

int ProgressCharaCustomDataListObject::Serialize(Cmn::Serializer& writer) const {
    return writer.Write(header_) && lists[0].Write(writer) && lists[1].Write(writer) ? 1 : 0;
}

// A return of 0 has two meanings, told apart by mismatch. When it is 1, the area had another tag
// and was skipped, which ReadBody can recover from. Otherwise the load has really failed.
int ProgressCharaCustomDataListObject::Deserialize(Cmn::Deserializer& reader) {
    // Both skips below are measured from here, so they land right however many bytes reading the
    // header took.
    const int32_t start = reader.GetPosition();
    SerialObjectHeader header;
    if (reader.Read(header) == 0) return 0;
    SetLoadedHeader(header);
    // The area is a fixed size whatever the header says; the lists follow the 16 header bytes.
    if (std::strcmp(header.GetTag(), "CCD") != 0) {
        mismatch = 1;
        // The whole area is passed over so that the reader stands at the extension, which ReadBody
        // reads next.
        reader.Skip(start + kWrittenBytes - reader.GetPosition());
        return 0;
    }
    // A wrong version leaves mismatch alone, so ReadBody gives up instead of rebuilding the lists.
    if (header.GetMajor() != 1 || header.GetMinor() != 0) return 0;
    if (reader.Skip(start + kSerialHeaderBytes - reader.GetPosition()) == 0) return 0;
    return lists[0].Read(reader) && lists[1].Read(reader) ? 1 : 0;
}

// The mismatch mark is not touched here. ProgressData::Reset clears it separately.
void ProgressCharaCustomDataListObject::Reset() {
    lists[0].Reset();
    lists[1].Reset();
}

// ---- the progress data ----

ProgressData::ProgressData()
    : SerialObject("PGR", kDeclaredBytes, 1, 0),
      spd_(this, ParamRecord::Kind::kParams),
      eob_(this, ParamRecord::Kind::kBalanceSwitch),
      dss_(this, ParamRecord::Kind::kDelayStanding) {
    Reset();
}

// Puts the defaults back without calling MarkChanged, so the reset does not itself ask for a save.
void ProgressData::Reset() {
    arcade_[0] = 3;
    arcade_[1] = 3;
    arcade_[2] = kRoundTime;
    arcade_[3] = 1;
    // Words 4 to 47 hold one rival choice per fighter, at 4 + fighter. Fighter 43 is word 47.
    for (int f = 0; f < kFighterCount; ++f) arcade_[4 + f] = 1;
    arcade_[kArcadeReplayWord] = 1;
    selectedVersusKind_ = 0;
    for (auto& record : versus_) {
        // The order is the one GetVersusSettings reads: level, rounds, time limit, replay saving
        // and version choice.
        const int32_t defaults[kVersusWords] = {3, 3, kRoundTime, 1, 1};
        std::memcpy(record, defaults, sizeof record);
    }
    spareWord_ = 0;
    battleSettings_.fill(0);
    battleSettings_[8] = 3;
    replayDisplay_[0] = replayDisplay_[1] = 0;
    menuFlags_[0] = menuFlags_[1] = 0;
    for (auto& record : networkA_) std::memcpy(record, kNetworkADefaults, sizeof record);
    for (auto& record : networkB_) std::memcpy(record, kNetworkBDefaults, sizeof record);
    earlier_[0].Reset();
    earlier_[1].Reset();
    custom_.Reset();
    custom_.mismatch = 0;
    player_.Reset();
    status_.Reset();
    unlock_.Reset();
    std::memset(online_, 0, sizeof online_);
    onlineIds_[0] = onlineIds_[1] = onlineIds_[2] = -1;
    extension_.Reset();
    transient_[0] = transient_[1] = transient_[2] = 0;
    transient_[3] = 3;
    spdWords_[0] = spdWords_[1] = 0;
    trialSet_ = 0;
    orvexBalance_ = 0;
}

// The order of the writes is the stored format, and ReadBody must follow it step by step. Values
// left out here, such as the last two words of a versus record, travel in the records of
// RegisterExtensionRecords.
int ProgressData::Serialize(Cmn::Serializer& writer) const {
    if (writer.WriteWords(arcade_, kArcadeStoredWords) == 0) return 0;
    for (const auto& record : versus_)
        if (writer.WriteWords(record, 3) == 0) return 0;
    if (writer.WriteWords(battleSettings_.data(), 9) == 0 ||
        writer.WriteWords(replayDisplay_, 2) == 0)
        return 0;
    for (int r = 0; r < kStoredNetworkRecords; ++r)
        if (writer.WriteWords(networkA_[r], 5) == 0) return 0;
    for (int r = 0; r < kStoredNetworkRecords; ++r)
        if (WriteNetworkB(writer, networkB_[r]) == 0) return 0;
    if (earlier_[0].Write(writer) == 0 || earlier_[1].Write(writer) == 0 ||
        writer.Write(player_) == 0 || writer.Write(status_) == 0 ||
        writer.Write(unlock_) == 0 || writer.Write(custom_) == 0)
        return 0;
    return writer.Write(extension_);
}

// The version is taken from the loaded header, so that must be in place before this is called.
// ReadBody itself does no version check.
int ProgressData::Deserialize(Cmn::Deserializer& reader) {
    const SerialObjectHeader& found = GetLoadedHeader();
    if (found.GetMajor() != 1 || found.GetMinor() != 0) return 0;
    return ReadBody(reader);
}

// Fields are filled in place and nothing is rolled back, so after a 0 the object holds a mix of
// loaded and earlier values.
int ProgressData::ReadBody(Cmn::Deserializer& reader) {
    if (reader.ReadWords(arcade_, kArcadeStoredWords) == 0) return 0;
    for (auto& record : versus_)
        if (reader.ReadWords(record, 3) == 0) return 0;
    if (reader.ReadWords(battleSettings_.data(), 9) == 0) return 0;
    // A value above 2 is kept only while the latest edition is on. With it off, a stored 3 becomes
    // 0 and a stored 2 stays.
    if (battleSettings_[1] > 2 && !IsRootLatestEditionOn()) battleSettings_[1] = 0;
    if (reader.ReadWords(replayDisplay_, 2) == 0) return 0;
    for (int r = 0; r < kStoredNetworkRecords; ++r)
        if (reader.ReadWords(networkA_[r], 5) == 0) return 0;
    for (int r = 0; r < kStoredNetworkRecords; ++r)
        if (ReadNetworkB(reader, networkB_[r]) == 0) return 0;
    if (earlier_[0].Read(reader) == 0 || earlier_[1].Read(reader) == 0 ||
        reader.Read(player_) == 0 || reader.Read(status_) == 0 || reader.Read(unlock_) == 0)
        return 0;
    if (reader.Read(custom_) == 0) {
        // Without the mark this was a short or wrong-version area, and the load cannot go on.
        if (custom_.mismatch == 0) return 0;
        // Lists under another tag: the latest lists start again from the earlier ones.
        for (int list = 0; list < 2; ++list) {
            for (int f = 0; f < CharaCustomDataList::kFighters; ++f) {
                CharaCustomData record;
                // Bytes 1 to 6 are the ones that are stored. Byte 0 stays as a new record has it.
                std::memcpy(record.bytes + 1, earlier_[list].Get(f)->bytes + 1, 6);
                custom_.lists[list].Set(f, record);
            }
        }
        // Deserialize sets the mark but does not clear it. Left at 1, it would make a genuine
        // failure in the next load look like another tag.
        custom_.mismatch = 0;
    }
    return reader.Read(extension_);
}

// The list receives pointers to members, so it must not be used after this object is gone. Records
// are added to what the list already holds.
void ProgressData::RegisterExtensionRecords(std::vector<SerialObject*>* records) {
    if (records == nullptr) return;
    records->push_back(&spd_);
    records->push_back(&eob_);
    records->push_back(&dss_);
    extension_.RegisterRecords(records);
    records->push_back(player_.GetLaterFightersRecord());
    records->push_back(player_.GetLatestTrialsRecord());
}

// ---- "SPD", "EOB" and "DSS" ----

ProgressData::ParamRecord::ParamRecord(ProgressData* owner, Kind kind)
    : SerialObject(kind == Kind::kParams          ? "SPD"
                   : kind == Kind::kBalanceSwitch ? "EOB"
                                                  : "DSS",
                   kind == Kind::kParams ? 1091 : 4, 1, 2),
      owner_(owner),
      kind_(kind) {}

// The record has no values of its own. It writes fields of its owner, and kind_ decides which
// ones.
int ProgressData::ParamRecord::Serialize(Cmn::Serializer& writer) const {
    const ProgressData& p = *owner_;
    if (kind_ == Kind::kBalanceSwitch) return WriteWord(writer, p.orvexBalance_);
    if (kind_ == Kind::kDelayStanding) return WriteWord(writer, p.battleSettings_[10]);
    // The replay word comes first, then words 43 to 47, the rival choices of fighters 39 to 43.
    if (WriteWord(writer, p.arcade_[48]) == 0 || writer.WriteWords(p.arcade_ + 43, 5) == 0)
        return 0;
    // These are replay saving and version choice, the two words the main stream leaves out after
    // its first three.
    for (const auto& record : p.versus_)
        if (writer.WriteWords(record + 3, 2) == 0) return 0;
    if (writer.WriteWords(p.networkA_[4], 5) == 0 || WriteNetworkB(writer, p.networkB_[4]) == 0 ||
        WriteWord(writer, p.battleSettings_[9]) == 0)
        return 0;
    // For each list, byte 6 of the earlier fighters comes first, then bytes 1 to 6 of the later
    // ones. Deserialize depends on this grouping.
    for (const CharaCustomDataList& list : p.custom_.lists) {
        for (int f = 0; f < CharaCustomDataList::kEarlierFighters; ++f)
            if (writer.WriteU8(static_cast<uint8_t>(list.Get(f)->bytes[6])) == 0) return 0;
        for (int f = CharaCustomDataList::kEarlierFighters; f < CharaCustomDataList::kFighters; ++f)
            for (int i = 1; i <= 6; ++i)
                if (writer.WriteU8(static_cast<uint8_t>(list.Get(f)->bytes[i])) == 0) return 0;
    }
    return writer.WriteWords(p.spdWords_, 2) &&
                   writer.WriteU8(p.unlock_.GetExtensionFlag().value)
               ? 1
               : 0;
}

// Mirrors Serialize and writes straight into the owner, so a failure part way leaves the fields
// read so far changed.
int ProgressData::ParamRecord::Deserialize(Cmn::Deserializer& reader) {
    ProgressData& p = *owner_;
    if (kind_ == Kind::kBalanceSwitch) return ReadWord(reader, &p.orvexBalance_);
    if (kind_ == Kind::kDelayStanding) return ReadWord(reader, &p.battleSettings_[10]);
    if (ReadWord(reader, &p.arcade_[48]) == 0 || reader.ReadWords(p.arcade_ + 43, 5) == 0)
        return 0;
    for (auto& record : p.versus_)
        if (reader.ReadWords(record + 3, 2) == 0) return 0;
    if (reader.ReadWords(p.networkA_[4], 5) == 0 || ReadNetworkB(reader, p.networkB_[4]) == 0 ||
        ReadWord(reader, &p.battleSettings_[9]) == 0)
        return 0;
    for (CharaCustomDataList& list : p.custom_.lists) {
        uint8_t value = 0;
        for (int f = 0; f < CharaCustomDataList::kEarlierFighters; ++f) {
            if (reader.ReadU8(&value) == 0) return 0;
            // This full byte replaces the remainder that CharaCustomDataList::Read put there, so
            // it must be read after the main lists or it would be lost.
            list.Get(f)->bytes[6] = static_cast<int8_t>(value);
        }
        for (int f = CharaCustomDataList::kEarlierFighters; f < CharaCustomDataList::kFighters; ++f)
            for (int i = 1; i <= 6; ++i) {
                if (reader.ReadU8(&value) == 0) return 0;
                list.Get(f)->bytes[i] = static_cast<int8_t>(value);
            }
    }
    return reader.ReadWords(p.spdWords_, 2) && reader.ReadU8(&p.unlock_.GetExtensionFlag().value)
               ? 1
               : 0;
}

// ---- accessors ----

void ProgressData::MarkChanged() {
    // Both marks are set together: one on this object and one on the controller that does the
    // saving.
    changed_ = true;
    SaveDataController::GetInstance().MarkDirty();
}

// An index out of range gives 0, which a caller cannot tell from a stored 0.
int32_t ProgressData::GetArcadeWord(int word) const {
    return word >= 0 && word < kArcadeWords ? arcade_[word] : 0;
}

// This setter writes without MarkChanged. SetArcadeSettings is the one that asks for a save.
void ProgressData::SetArcadeWord(int word, int32_t value) {
    if (word >= 0 && word < kArcadeWords) arcade_[word] = value;
}

void ProgressData::SetVersusKind(int32_t kind) {
    // Choosing the kind already selected returns here too, so it causes no save.
    if (kind < 0 || kind >= kVersusRecords || kind == selectedVersusKind_) return;
    selectedVersusKind_ = kind;
    MarkChanged();
}

void ProgressData::SetVersusRecord(int record, const std::array<int32_t, kVersusWords>& words) {
    if (record < 0 || record >= kVersusRecords) return;
    // Equal words end the call before MarkChanged, so confirming unchanged settings does not cause
    // a save.
    if (std::equal(words.begin(), words.end(), versus_[record])) return;
    std::copy(words.begin(), words.end(), versus_[record]);
    MarkChanged();
}

void ProgressData::SetArcadeSettings(const std::array<int32_t, 5>& words) {
    // Words 0 to 3, then the replay word after the fighters' rival choices.
    const std::array<int32_t*, 5> targets = {&arcade_[0], &arcade_[1], &arcade_[2], &arcade_[3],
                                             &arcade_[kArcadeReplayWord]};
    bool changed = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        // The comparison must come before the assignment. Once changed is true the comparison is
        // skipped, but the word is still written.
        changed = changed || *targets[i] != words[i];
        *targets[i] = words[i];
    }
    if (changed) MarkChanged();
}

// Stored words may hold anything, so each one is taken only if it is an allowed value. Otherwise
// the default in ArcadeSettings stays: a stored 2 for rounds matches none of 1, 3, 5 and 7.
ArcadeSettings ProgressData::GetArcadeSettings() const {
    ArcadeSettings settings;
    if (arcade_[0] >= 0 && arcade_[0] <= 7) settings.level = arcade_[0];
    for (const int32_t rounds : {1, 3, 5, 7})
        if (arcade_[1] == rounds) settings.rounds = rounds;
    // The last entry is -2 in the same upper-half form, written as a bit pattern because shifting
    // a negative number is best avoided.
    for (const int32_t time : {30 << 16, 60 << 16, 99 << 16, static_cast<int32_t>(0xFFFE0000)})
        if (arcade_[2] == time) settings.timeLimit = time;
    if (arcade_[3] == 0 || arcade_[3] == 1) settings.bonusStages = arcade_[3];
    const int32_t replay = arcade_[kArcadeReplayWord];
    if (replay == 0 || replay == 1) settings.replaySaving = replay;
    return settings;
}

// Any stored value but 0 reads as 1, and so does a fighter outside the roster, which matches the
// default from Reset.
int32_t ProgressData::GetRivalChoice(int32_t fighter) const {
    if (fighter < 0 || fighter >= CharaCustomDataList::kFighters) return 1;
    return arcade_[4 + fighter] == 0 ? 0 : 1;
}

void ProgressData::SetRivalChoice(int32_t fighter, int32_t choice) {
    if (fighter < 0 || fighter >= CharaCustomDataList::kFighters) return;
    arcade_[4 + fighter] = choice;
}

VersusKind ProgressData::GetCurrentVersusKind() const {
    const int32_t kind = selectedVersusKind_;
    return kind >= 0 && kind < kVersusRecords ? static_cast<VersusKind>(kind) : VersusKind::kPlayers;
}

// Works as GetArcadeSettings does: a word that is not allowed leaves its default, and a kind
// without a record gives all defaults.
VersusSettings ProgressData::GetVersusSettings(VersusKind kind) const {
    VersusSettings settings;
    const int record = static_cast<int>(kind);
    if (record < 0 || record >= kVersusRecords) return settings;
    const int32_t* words = versus_[record];
    if (words[0] >= 0 && words[0] <= 7) settings.comLevel = words[0];
    for (const int32_t rounds : {1, 3, 5, 7})
        if (words[1] == rounds) settings.rounds = rounds;
    for (const int32_t time : {30 << 16, 60 << 16, 99 << 16, static_cast<int32_t>(0xFFFE0000)})
        if (words[2] == time) settings.timeLimit = time;
    if (words[3] == 0 || words[3] == 1) settings.replaySaving = words[3];
    if (words[4] == 0 || words[4] == 1) settings.versionChoice = words[4];
    return settings;
}

int32_t ProgressData::GetVersusWord(int record, int word) const {
    if (record < 0 || record >= kVersusRecords || word < 0 || word >= kVersusWords) return 0;
    return versus_[record][word];
}

// Writes the word unchecked and without marking a change, leaving the range check to
// GetVersusSettings.
void ProgressData::SetVersusWord(int record, int word, int32_t value) {
    if (record >= 0 && record < kVersusRecords && word >= 0 && word < kVersusWords)
        versus_[record][word] = value;
}

void ProgressData::SetBattleSettings(const BattleSettings& settings) {
    // The comparison has to run before the copy below, or the two would always be equal.
    if (settings != battleSettings_) MarkChanged();
    battleSettings_ = settings;
}

// Taking the array by reference fixes its length at compile time, so the copy cannot read past a
// shorter one. No change is marked.
void ProgressData::SetNetworkMenuRecordA(int record, const int32_t (&words)[kNetworkAWords]) {
    if (record >= 0 && record < kNetworkRecords)
        std::memcpy(networkA_[record], words, sizeof networkA_[record]);
}

void ProgressData::SetNetworkMenuRecordB(int record, const int32_t (&words)[kNetworkBWords]) {
    if (record >= 0 && record < kNetworkRecords)
        std::memcpy(networkB_[record], words, sizeof networkB_[record]);
}

int32_t ProgressData::GetNetworkMenuWordA(int record, int word) const {
    if (record < 0 || record >= kNetworkRecords || word < 0 || word >= kNetworkAWords) return 0;
    return networkA_[record][word];
}

int32_t ProgressData::GetNetworkMenuWordB(int record, int word) const {
    if (record < 0 || record >= kNetworkRecords || word < 0 || word >= kNetworkBWords) return 0;
    return networkB_[record][word];
}

// Null comes back for a list other than 0 and 1 or a fighter outside the roster, so the result
// needs a check before use.
const CharaCustomData* ProgressData::GetCharaCustomData(int list, int fighter) const {
    return list == 0 || list == 1 ? custom_.lists[list].Get(fighter) : nullptr;
}

void ProgressData::SetCharaCustomData(int list, int fighter, const CharaCustomData& record) {
    if (list == 0 || list == 1) custom_.lists[list].Set(fighter, record);
}

void ProgressData::SetPlayerStatus(const PlayerStatus& status) {
    // A difference decides only whether a save and the reward check follow. The copy afterwards
    // runs in either case.
    if (status_.Differs(status)) {
        MarkChanged();
        CheckTitleIconReward();
    }
    status_.CopyFrom(status);
}

// With markChanged false the request is replaced silently, without a save being asked for.
void ProgressData::SetFightRequest(const FightRequest& request, bool markChanged) {
    if (markChanged && status_.request.Differs(request)) MarkChanged();
    status_.request = request;
}

// Kinds 1 and 2 have an edition record. Kind 0 lives in the player record, so it gives null here
// just as an unknown kind does.
const RDPlayerRecord* ProgressData::EditionRecord(int kind) const {
    return kind == 1 || kind == 2 ? &extension_.GetEditionRecord(kind) : nullptr;
}

RDPlayerRecord* ProgressData::EditionRecord(int kind) {
    return kind == 1 || kind == 2 ? &extension_.GetEditionRecord(kind) : nullptr;
}

// The other point getters follow the same pattern: kind 0 asks the player record, 1 and 2 an
// edition record, and the rest give 0.
uint32_t ProgressData::GetPoints(int kind) const {
    if (kind == 0) return GetPlayerRecord().GetPoints();
    const RDPlayerRecord* edition = EditionRecord(kind);
    return edition != nullptr ? edition->points : 0;
}

uint32_t ProgressData::GetBestPoints(int kind) const {
    if (kind == 0) return GetPlayerRecord().GetBestPoints();
    const RDPlayerRecord* edition = EditionRecord(kind);
    return edition != nullptr ? edition->bestPoints : 0;
}

uint32_t ProgressData::GetBestPointsTotal(int kind) const {
    if (kind == 0) return GetPlayerRecord().GetBestPointsTotal();
    const RDPlayerRecord* edition = EditionRecord(kind);
    return edition != nullptr ? edition->bestPointsTotal : 0;
}

void ProgressData::SetPoints(int kind, uint32_t value) {
    // A value over the limit is dropped and not clamped, so the old points stay.
    if (value > kPointsLimit) return;
    // For kind 0 EditionRecord returns null, so just one of the two writes happens.
    if (kind == 0) GetPlayerRecord().SetPoints(value);
    if (RDPlayerRecord* edition = EditionRecord(kind)) edition->points = value;
}

void ProgressData::SetBestPoints(int kind, uint32_t value) {
    if (value > kPointsLimit) return;
    if (kind == 0) GetPlayerRecord().SetBestPoints(value);
    if (RDPlayerRecord* edition = EditionRecord(kind)) edition->bestPoints = value;
}

void ProgressData::SetBestPointsTotal(int kind, uint32_t value) {
    if (value > kPointsLimit) return;
    if (kind == 0) GetPlayerRecord().SetBestPointsTotal(value);
    if (RDPlayerRecord* edition = EditionRecord(kind)) edition->bestPointsTotal = value;
}

uint32_t ProgressData::GetFighterPointsSum(int kind) const {
    if (kind == 0)
        return static_cast<uint32_t>(
            GetPlayerRecord().SumFighterCounter(PlayerRecord::kFighterPoints));
    const RDPlayerRecord* edition = EditionRecord(kind);
    return edition != nullptr ? edition->SumPoints() : 0;
}

int32_t ProgressData::GetFighterPoints(int kind, int fighter) const {
    // The check is needed before entries is indexed below, since the edition record is accessed
    // directly.
    if (!ValidFighter(fighter)) return 0;
    if (kind == 0) return GetPlayerRecord().GetFighterWord(fighter, PlayerRecord::kFighterPoints);
    const RDPlayerRecord* edition = EditionRecord(kind);
    return edition != nullptr ? static_cast<int32_t>(edition->entries[fighter].points) : 0;
}

int32_t ProgressData::GetFighterBestPoints(int kind, int fighter) const {
    if (!ValidFighter(fighter)) return 0;
    if (kind == 0)
        return GetPlayerRecord().GetFighterWord(fighter, PlayerRecord::kFighterBestPoints);
    const RDPlayerRecord* edition = EditionRecord(kind);
    return edition != nullptr ? static_cast<int32_t>(edition->entries[fighter].bestPoints) : 0;
}

int32_t ProgressData::GetFighterGrade(int kind, int fighter) const {
    if (!ValidFighter(fighter)) return 0;
    if (kind == 0) return GetPlayerRecord().GetFighterWord(fighter, PlayerRecord::kFighterGrade);
    const RDPlayerRecord* edition = EditionRecord(kind);
    return edition != nullptr ? edition->entries[fighter].grade : 0;
}

// The two counts are neighbouring words in the player record, picked by which. Their low byte
// alone is the count, so kind 0 is masked to the same range as the edition's bytes.
int32_t ProgressData::GetFighterTopGrade(int kind, int fighter, int which) const {
    if (!ValidFighter(fighter) || (which != 0 && which != 1)) return 0;
    if (kind == 0)
        return GetPlayerRecord().GetFighterWord(fighter, PlayerRecord::kTopGradeMatches + which) &
               0xFF;
    const RDPlayerRecord* edition = EditionRecord(kind);
    if (edition == nullptr) return 0;
    const RDPlayerRecord::Entry& entry = edition->entries[fighter];
    return which == 0 ? entry.topGradeMatches : entry.topGradeWins;
}

void ProgressData::SetFighterPoints(int kind, int fighter, int32_t value) {
    // The cast also catches negative values: -1 becomes 4294967295, which is over the limit, and
    // is dropped.
    if (!ValidFighter(fighter) || static_cast<uint32_t>(value) > kPointsLimit) return;
    if (kind == 0) GetPlayerRecord().SetFighterWord(fighter, PlayerRecord::kFighterPoints, value);
    if (RDPlayerRecord* edition = EditionRecord(kind))
        edition->entries[fighter].points = static_cast<uint32_t>(value);
}

void ProgressData::SetFighterBestPoints(int kind, int fighter, int32_t value) {
    if (!ValidFighter(fighter) || static_cast<uint32_t>(value) > kPointsLimit) return;
    if (kind == 0)
        GetPlayerRecord().SetFighterWord(fighter, PlayerRecord::kFighterBestPoints, value);
    if (RDPlayerRecord* edition = EditionRecord(kind))
        edition->entries[fighter].bestPoints = static_cast<uint32_t>(value);
}

void ProgressData::SetFighterGrade(int kind, int fighter, int32_t value) {
    if (!ValidFighter(fighter)) return;
    if (kind == 0) GetPlayerRecord().SetFighterWord(fighter, PlayerRecord::kFighterGrade, value);
    // The edition keeps the grade in one byte, so 256 would be stored as 0, while kind 0 passes
    // the whole word on.
    if (RDPlayerRecord* edition = EditionRecord(kind))
        edition->entries[fighter].grade = static_cast<uint8_t>(value);
}

void ProgressData::SetFighterTopGrade(int kind, int fighter, int which, int32_t value) {
    if (!ValidFighter(fighter) || (which != 0 && which != 1)) return;
    if (kind == 0) {
        const int word = PlayerRecord::kTopGradeMatches + which;
        const int32_t held = GetPlayerRecord().GetFighterWord(fighter, word);
        // Only the low byte is replaced and the upper bits of the word are kept: 0x1203 with a
        // value of 5 becomes 0x1205.
        GetPlayerRecord().SetFighterWord(fighter, word, (held & ~0xFF) | (value & 0xFF));
    }
    if (RDPlayerRecord* edition = EditionRecord(kind)) {
        RDPlayerRecord::Entry& entry = edition->entries[fighter];
        (which == 0 ? entry.topGradeMatches : entry.topGradeWins) = static_cast<uint8_t>(value);
    }
}

// The two score kinds are words 5 and 6 of the fighter.
int32_t ProgressData::GetBestScore(int fighter, int scoreKind) const {
    if (scoreKind != 0 && scoreKind != 1) return 0;
    return GetPlayerRecord().GetFighterWord(fighter, 5 + scoreKind);
}

bool ProgressData::IsTrialCleared(int fighter, int trial) const {
    // The selected trial set decides which mask is tested. Reset selects set 0, which uses
    // kTrialMask.
    const int word = trialSet_ == 1 ? PlayerRecord::kLatestTrialWord : PlayerRecord::kTrialMask;
    return ProgressFlags::TestFighter(
        static_cast<uint32_t>(GetPlayerRecord().GetFighterWord(fighter, word)), trial);
}

void ProgressData::SetFighterState(int fighter, int32_t state) {
    // States run from 0 to 3. A valid one marks a change even if it equals the state already held.
    if (!ValidFighter(fighter) || state < 0 || state > 3) return;
    GetPlayerRecord().SetFighterWord(fighter, PlayerRecord::kOnlineState, state);
    MarkChanged();
}

// This only works out the answer and stores nothing, so the caller has to set the new favourite
// itself.
int32_t ProgressData::UpdateFavouriteFighter(int32_t fighter) const {
    const PlayerRecord& record = GetPlayerRecord();
    // The count of a fighter once this battle is counted.
    auto count = [&](int32_t f) {
        const int32_t battles = record.GetFighterWord(f, PlayerRecord::kBattles);
        // The extra battle is added in 64 bits because a counter may already stand at INT_MAX.
        return f == fighter ? static_cast<int64_t>(battles) + 1 : battles;
    };
    int32_t favourite = record.GetFavouriteFighter();
    // A stored favourite outside the roster counts no battles and is replaced.
    int64_t best =
        ValidFighter(favourite) ? record.GetFighterWord(favourite, PlayerRecord::kBattles) : -1;
    // With best at -1 as well, even a fighter without battles can take the place in the steps
    // below.
    if (!ValidFighter(favourite)) favourite = -1;
    // This runs before the scan and accepts a tie: at 10 battles for the stored favourite and 9
    // for the recorded fighter, 9 + 1 is enough.
    if (ValidFighter(fighter) && count(fighter) >= best) {
        favourite = fighter;
        best = count(fighter);
    }
    for (int32_t f = 0; f < kFighterCount; ++f) {
        // The strict comparison keeps the current favourite on a tie. Among several fighters with
        // the same higher count, the lowest index wins.
        if (count(f) > best) {
            favourite = f;
            best = count(f);
        }
    }
    // The favourite is still negative only if no fighter counted more than -1, and then fighter 0
    // stands in as a valid index.
    return favourite < 0 ? 0 : favourite;
}

void SetRootProgressDataSource(ProgressDataSource source) {
    rootProgressDataSource = source;
}

// Null means that no source is set or that the source itself returned null, so callers must be
// ready for it.
ProgressData* GetRootProgressData() {
    return rootProgressDataSource != nullptr ? rootProgressDataSource() : nullptr;
}

}  // namespace Prelk::Game
