// The player's progress, record "PGR" of the first save image: the settings the offline modes
// remember, the network menus' settings, the character-select choices per fighter, the player
// record, the online status and fight request, the unlock data and the arcade extension info.
// The parts later editions added travel in records of the second image ("SPD", "EOB", "DSS",
// the player data's and the arcade extension info's). The root scene keeps one for the whole
// run. Besides its accessors it holds the operations that turn what happens in the game into
// progress and rewards (progress_rewards.cpp): fighter use, arcade clears, bonus scores, trials,
// online battles, the validated online points and the modes' counters, with the unlocks they
// grant.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/records/arcade_extension_info.h"
#include "data/records/fight_request.h"
#include "data/records/player_data.h"
#include "data/records/unlock_data.h"
#include "data/save/serial_object.h"

namespace Prelk::Game {

// What the player last chose for a fighter on the character select: costume, colour, version,
// appeal, comment, super move and regulation id.
struct CharaCustomData {
    int8_t bytes[9] = {-1, 0, 0, 0, 0, -1, 0, 0, 14};
    bool operator==(const CharaCustomData& other) const;
};

class CharaCustomDataList {
public:
    static constexpr int kFighters = 44;
    static constexpr int kEarlierFighters = 39;
    static constexpr int32_t kStoredBytes = kEarlierFighters * 6;  // 234
    // Null above 43 (and below 0).
    CharaCustomData* Get(int fighter);
    const CharaCustomData* Get(int fighter) const;
    void Set(int fighter, const CharaCustomData& record);
    void Reset();
    // Fighters 0..38 as six bytes each: bytes 1..5 and byte 6 modulo 2.
    int Write(Cmn::Serializer& writer) const;
    // Into bytes 1..6; the other bytes keep their values.
    int Read(Cmn::Deserializer& reader);

private:
    std::array<CharaCustomData, kFighters> records_{};
};

// The two character-select lists as the latest edition keeps them, written inside "PGR" with a
// header of their own. A header with another tag is reported (mismatch) so the owner rebuilds
// the lists from the earlier ones.
class ProgressCharaCustomDataListObject final : public SerialObject {
public:
    static constexpr int32_t kWrittenBytes =
        kSerialHeaderBytes + 2 * CharaCustomDataList::kStoredBytes;
    ProgressCharaCustomDataListObject() : SerialObject("CCD", 1280, 1, 0) {}

    // Its header, then both lists.
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;
    // Both lists back to the defaults; the loaded flag stays.
    void Clear() override { Reset(); }
    void Reset() override;

    CharaCustomDataList lists[2];
    int32_t mismatch = 0;
};

// What an arcade battle's set-up and result tell a clear: the players (the first local one is
// the player's), the arcade difficulty and the winning side. The battle side fills it.
struct ArcadeClearRecord {
    struct Player {
        int32_t local = 0;  // 1: a local player
        int32_t fighter = -1;
        int32_t continues = 0;
        int32_t clearTime = 0;  // the result's clear-time value
    };
    int32_t players = 0;  // 0..2 blocks in use
    Player player[2];
    int32_t difficulty = 0;
    int32_t winner = -1;  // the winning side
};

// What an online battle's set-up and result tell the records: the battle block's online flag,
// match type and regulation, the winning side and per player the fields read of both.
struct OnlineBattleRecord {
    static constexpr int kStatistics = 11;
    struct Player {
        int32_t local = 0;  // 1: a local player
        int32_t fighter = -1;
        uint32_t points = 0;
        int32_t fighterPoints = 0;
        int32_t grade = 0;
        int32_t topGrade[2] = {};  // the two top-grade counter bytes
        int32_t streak = 0;
        int32_t bonus[2] = {};
        // The result's statistics and the set-up's: the battle adds the difference.
        int32_t statistics[kStatistics] = {};
        int32_t statisticsBefore[kStatistics] = {};
    };
    int32_t online = 0;  // the battle block's online flag word: 1 online
    int32_t matchType = 0;
    int32_t regulation = 0;
    int32_t players = 0;
    Player player[2];
    int32_t winner = -1;
};

// The match validator's record as the progress data takes it: per match kind its state, the
// fighter its last match named, the points and the fighter entries (entries past the count
// read as zero).
struct ValidatedPoints {
    static constexpr int kKinds = 3;
    static constexpr int kFighters = 44;
    struct Entry {
        int32_t grade = 0;
        int32_t points = 0;
        int32_t topGrade[2] = {};
    };
    struct Kind {
        int32_t state = 0;
        int32_t fighter = -1;
        uint32_t points = 0;
        int32_t count = 0;
        Entry entries[kFighters];
    };
    Kind kinds[kKinds];
};

// The match kind (0..2) a regulation id plays under.
int32_t GetMatchKind(int32_t regulation);
// An online mode's fighter state after a match (pure).
int32_t NextFighterState(int32_t state, int32_t a, int32_t b, bool flag);

// The versus kinds the main menu stores.
enum class VersusKind : int32_t { kPlayers = 0, kAgainstComputer = 1, kComputers = 2 };

// One versus kind's settings as the versus scenes read them.
struct VersusSettings {
    int32_t comLevel = 3;           // 0..7
    int32_t rounds = 3;             // 1, 3, 5 or 7
    int32_t timeLimit = 99 << 16;   // 16.16 seconds: 30, 60, 99, or -2 for no limit
    int32_t replaySaving = 1;       // 0 or 1
    int32_t versionChoice = 1;      // 0 or 1
};

// The arcade settings as the arcade scenes use them.
struct ArcadeSettings {
    int32_t level = 3;              // 0..7
    int32_t rounds = 3;             // 1, 3, 5 or 7
    int32_t timeLimit = 99 << 16;   // 16.16 seconds: 30, 60, 99, or -2 for no limit
    int32_t bonusStages = 1;        // 0 or 1
    int32_t replaySaving = 1;       // 0 or 1
};

class ProgressData : public SerialObject {
public:
    static constexpr uint32_t kDeclaredBytes = 32768;
    static constexpr int32_t kWrittenBytes = 24015;
    static constexpr int kArcadeWords = 49;
    static constexpr int kArcadeStoredWords = 43;
    // The arcade block's replay-saving word, after the 44 fighters' rival choices.
    static constexpr int kArcadeReplayWord = 48;
    static constexpr int kVersusRecords = 3;
    static constexpr int kVersusWords = 5;
    static constexpr int kBattleSettingsWords = 11;
    static constexpr int kNetworkRecords = 5;
    static constexpr int kNetworkAWords = 7;
    static constexpr int kNetworkBWords = 9;
    static constexpr int kMatchKinds = 3;
    static constexpr uint32_t kPointsLimit = 99999999;

    using BattleSettings = std::array<int32_t, kBattleSettingsWords>;

    ProgressData();
    ProgressData(const ProgressData&) = delete;
    ProgressData& operator=(const ProgressData&) = delete;

    int Serialize(Cmn::Serializer& writer) const override;
    // A record of another version reads as all defaults.
    int Deserialize(Cmn::Deserializer& reader) override;
    void Reset() override;

    // The records of the second image: "SPD", "EOB", "DSS", the arcade extension info's "VRI",
    // "VFI", "CUS", "CRE", "SIS" and "RPR", then "SPR" and "SPP", appended to the list that
    // image registers in order.
    void RegisterExtensionRecords(std::vector<SerialObject*>* records);
    SerialObject* GetParamRecord() { return &spd_; }
    SerialObject* GetBalanceSwitchRecord() { return &eob_; }
    SerialObject* GetDelayStandingRecord() { return &dss_; }

    // ---- offline mode settings ----
    int32_t GetArcadeWord(int word) const;
    void SetArcadeWord(int word, int32_t value);
    int32_t GetVersusWord(int record, int word) const;
    void SetVersusWord(int record, int word, int32_t value);
    // The versus settings page used last (0 two players, 1 against the computer, 2 two
    // computers) and its five-word records (difficulty, rounds, time, record-replay, option
    // flag). Both mark the save data changed only when a word differs.
    int32_t GetVersusKind() const { return selectedVersusKind_; }
    void SetVersusKind(int32_t kind);
    void SetVersusRecord(int record, const std::array<int32_t, kVersusWords>& words);
    // The versus kind and its settings as the versus scenes use them. The save data is read
    // from outside, so a kind outside 0..2 counts as 0 and a word outside the values the main
    // menu offers reads as that word's default.
    VersusKind GetCurrentVersusKind() const;
    VersusSettings GetVersusSettings(VersusKind kind) const;
    VersusSettings GetCurrentVersusSettings() const { return GetVersusSettings(GetCurrentVersusKind()); }
    // The arcade settings (difficulty, rounds, time, bonus stages, record-replay): words 0 to 3
    // and the replay word of the arcade block, marking the save data changed only when a word
    // differs.
    void SetArcadeSettings(const std::array<int32_t, 5>& words);
    // The arcade block as the arcade scenes read it: the save data is read from outside, so a
    // word outside the values the main menu offers reads as that word's default.
    ArcadeSettings GetArcadeSettings() const;
    // The rival a fighter meets next: 0 the first, 1 the second (a stored value other than 0
    // or 1 reads as 1, the default); 1 for a fighter outside 0..43.
    int32_t GetRivalChoice(int32_t fighter) const;
    // Fighters outside 0..43 are ignored.
    void SetRivalChoice(int32_t fighter, int32_t choice);
    const BattleSettings& GetBattleSettings() const { return battleSettings_; }
    // Marks the save data changed when a word differs, then stores the record.
    void SetBattleSettings(const BattleSettings& settings);
    int32_t GetReplayDisplayOption(int index) const { return replayDisplay_[index & 1]; }
    void SetReplayDisplayOptions(int32_t a, int32_t b) {
        replayDisplay_[0] = a;
        replayDisplay_[1] = b;
    }
    // Records 0..4; others: nothing (zero).
    void SetNetworkMenuRecordA(int record, const int32_t (&words)[kNetworkAWords]);
    void SetNetworkMenuRecordB(int record, const int32_t (&words)[kNetworkBWords]);
    int32_t GetNetworkMenuWordA(int record, int word) const;
    int32_t GetNetworkMenuWordB(int record, int word) const;
    int32_t GetBalanceSwitch() const { return orvexBalance_; }
    void SetBalanceSwitch(int32_t on) { orvexBalance_ = on; }

    // ---- the main menu's cursor memory (kept for the run, not saved) ----
    // The top list's cursor, the versus menu's, and eight further words the menus clear with
    // them, so a menu reopens at the item last chosen.
    struct MenuCursors {
        int32_t topList = 0;
        int32_t versusMenu = 0;
        std::array<int32_t, 8> further{};
    };
    MenuCursors& GetMenuCursors() { return menuCursors_; }
    const MenuCursors& GetMenuCursors() const { return menuCursors_; }
    void ClearMenuCursors() { menuCursors_ = MenuCursors{}; }
    // The main menu's player status panel flag (1 while the panel is shown) and, beside it, the
    // flag that a font was found missing (kept for the run).
    int32_t GetStatusPanelFlag() const { return menuFlags_[0]; }
    void SetStatusPanelFlag(int32_t flag) { menuFlags_[0] = flag; }
    int32_t GetMissingFontFlag() const { return menuFlags_[1]; }
    void SetMissingFontFlag(int32_t flag) { menuFlags_[1] = flag; }
    // The bonus stage chosen last (0 or 1, kept for the run).
    int32_t GetLastBonusStage() const { return lastBonusStage_; }
    void SetLastBonusStage(int32_t stage) { lastBonusStage_ = stage; }
    // Bonus stages 0 and 1 open with their best-score items (598, 599), the arcade's bonus
    // stage switch with the first arcade clear (1264).
    bool IsBonusStageUnlocked(int stage) const;
    bool IsBonusSwitchUnlocked() const;
    // The menus' seen marks of them: bit 0 bonus stage 1, bit 1 bonus stage 2 (the unlock
    // data's two menu notices), bit 2 the bonus stage switch (its last mark).
    bool IsBonusSeen(int bit) const;
    void SetBonusSeen(int bit);
    // The main menu's plain first-visit flag (kept for the run).
    int32_t GetMenuVisitFlag() const { return menuVisited_; }
    void SetMenuVisitFlag(int32_t flag) { menuVisited_ = flag; }

    // ---- character select choices ----
    // List 0..1 and fighter 0..43; null otherwise.
    const CharaCustomData* GetCharaCustomData(int list, int fighter) const;
    // Does nothing for a list above 1 or a fighter outside 0..43.
    void SetCharaCustomData(int list, int fighter, const CharaCustomData& record);

    // ---- player record and status ----
    PlayerData& GetPlayerData() { return player_; }
    const PlayerData& GetPlayerData() const { return player_; }
    PlayerRecord& GetPlayerRecord() { return player_.GetRecord(); }
    const PlayerRecord& GetPlayerRecord() const { return player_.GetRecord(); }
    const PlayerStatus& GetPlayerStatus() const { return status_; }
    // Marks the save data changed when the status differs, then copies it.
    void SetPlayerStatus(const PlayerStatus& status);
    // With markChanged, marks the save data changed when the request differs; then copies it.
    void SetFightRequest(const FightRequest& request, bool markChanged);
    const FightRequest& GetFightRequest() const { return status_.request; }

    // ---- points of the three match kinds (0: the player record; 1, 2: the edition records).
    // Kinds outside 0..2 and fighters outside 0..43 give 0 and are ignored by the setters; a
    // points value above 99,999,999 is never stored.
    uint32_t GetPoints(int kind) const;
    uint32_t GetBestPoints(int kind) const;
    uint32_t GetBestPointsTotal(int kind) const;
    void SetPoints(int kind, uint32_t value);
    void SetBestPoints(int kind, uint32_t value);
    void SetBestPointsTotal(int kind, uint32_t value);
    uint32_t GetFighterPointsSum(int kind) const;
    int32_t GetFighterPoints(int kind, int fighter) const;
    int32_t GetFighterBestPoints(int kind, int fighter) const;
    int32_t GetFighterGrade(int kind, int fighter) const;
    // The top-grade match counter (which 0) or win counter (which 1), one byte each.
    int32_t GetFighterTopGrade(int kind, int fighter, int which) const;
    void SetFighterPoints(int kind, int fighter, int32_t value);
    void SetFighterBestPoints(int kind, int fighter, int32_t value);
    void SetFighterGrade(int kind, int fighter, int32_t value);
    void SetFighterTopGrade(int kind, int fighter, int which, int32_t value);
    // Score kind 0 or 1; 0 otherwise.
    int32_t GetBestScore(int fighter, int scoreKind) const;
    // Trials 0..23 of the set in play (the latest edition's while the trial-set flag is 1).
    bool IsTrialCleared(int fighter, int trial) const;
    int32_t GetTrialSetFlag() const { return trialSet_; }
    void SetTrialSetFlag(int32_t flag) { trialSet_ = flag; }
    // Whether the trial mode showed its notice of the earlier edition's trials in this run (not
    // saved).
    int32_t GetTrialNoticeFlag() const { return trialNotice_; }
    void SetTrialNoticeFlag(int32_t flag) { trialNotice_ = flag; }
    // States 0..3 of fighters 0..43; marks the save data changed.
    void SetFighterState(int fighter, int32_t state);
    // The favourite fighter once a battle of `fighter` is counted (the caller stores it).
    int32_t UpdateFavouriteFighter(int32_t fighter) const;

    // ---- unlock items: 0..1264 the unlock data, 1265 its extension flag, 2000..2064 and
    // 3000..3060 the latest edition's icons and titles, 4000..5999 always unlocked ----
    UnlockData& GetUnlockData() { return unlock_; }
    const UnlockData& GetUnlockData() const { return unlock_; }
    ArcadeExtensionInfo& GetExtensionInfo() { return extension_; }
    const ArcadeExtensionInfo& GetExtensionInfo() const { return extension_; }
    bool IsItemUnlocked(int32_t item) const;
    // Items outside the ranges above are ignored.
    void SetUnlockFlag(int32_t item, int32_t value);
    // An item not yet unlocked is set, marks the save data changed and queues its notice
    // (its kind, id). The last icon item among 1096..1262 brings item 1263 too, silently.
    void Unlock(int32_t item, int32_t id);
    void Lock(int32_t item);
    bool IsTitleUnlocked(int32_t title) const;
    bool IsIconUnlocked(int32_t icon) const;
    bool IsTitleNew(int32_t title) const;
    void MarkTitleSeen(int32_t title);
    bool IsIconNew(int32_t icon) const;
    void MarkIconSeen(int32_t icon);
    // The title and icon in force, and the player's choice of them.
    int32_t GetSelectedTitle() const { return extension_.GetTitle(); }
    int32_t GetSelectedIcon() const { return extension_.GetIcon(); }
    void SelectTitle(int32_t title);
    void SelectIcon(int32_t icon);
    // A title and an icon of one's own (neither 0 nor the defaults) earn item 596.
    void CheckTitleIconReward();
    // The main menu's two first-visit flags: the first time each is set it asks for a save.
    void MarkFirstMenuVisitA();
    void MarkFirstMenuVisitB();

    // ---- progress and rewards (progress_rewards.cpp). Counters stop at INT_MAX; fighters
    // outside 0..43 and trials outside 0..23 are ignored ----
    // One more use of the fighter; the first 35 fighters earn their appeals and colours.
    void CountFighterUse(int32_t fighter);
    void SetRivalWin(int32_t fighter, int32_t rival);
    void SetBestCarry(int32_t fighter, int32_t value);
    // Score kinds 0 and 1; others change nothing.
    void RecordBonusScore(int32_t fighter, int32_t kind, int32_t score, bool reward);
    void RecordArcadeClear(const ArcadeClearRecord& clear);
    void RecordTrialClear(int32_t fighter, int32_t trial);
    void RecordOnlineBattle(const OnlineBattleRecord& battle);
    void UpdateOnlinePoints(const ValidatedPoints& validated);
    void RecordLobbyMatch(bool counted, bool countEvent8, bool achievement40, int32_t a,
                          int32_t b);
    void CountOnlineEvent(bool counted);
    void MarkArcadeChallenge();
    void GrantLobbyReward();
    void ConsumeEntryFlags(int32_t kind, bool counted);
    // A battle's record (id, amount): ids 20, 21, 22, 23, 25, 30, 31 and 48 count into event
    // counters 0..7; other ids do nothing.
    void AddModeCount(int32_t key, int32_t amount);
    void AddReplayBattleCount();
    void RecordFollowSetting();

    // Set whenever the progress data marked the save data changed, until cleared.
    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

private:
    // "SPD", "EOB" and "DSS".
    class ParamRecord final : public SerialObject {
    public:
        enum class Kind { kParams, kBalanceSwitch, kDelayStanding };
        ParamRecord(ProgressData* owner, Kind kind);
        int Serialize(Cmn::Serializer& writer) const override;
        int Deserialize(Cmn::Deserializer& reader) override;

    private:
        ProgressData* owner_;
        Kind kind_;
    };

    void MarkChanged();
    // Sets the item and, for the icon items, item 1263 once 1096..1262 all are.
    void SetItemWithCompletion(int32_t item);
    const RDPlayerRecord* EditionRecord(int kind) const;
    RDPlayerRecord* EditionRecord(int kind);
    static bool ValidFighter(int fighter) { return fighter >= 0 && fighter < 44; }
    int ReadBody(Cmn::Deserializer& reader);

    int32_t arcade_[kArcadeWords] = {};
    int32_t selectedVersusKind_ = 0;
    int32_t versus_[kVersusRecords][kVersusWords] = {};
    int32_t spareWord_ = 0;
    BattleSettings battleSettings_{};
    int32_t replayDisplay_[2] = {};
    int32_t menuFlags_[2] = {};
    int32_t networkA_[kNetworkRecords][kNetworkAWords] = {};
    int32_t networkB_[kNetworkRecords][kNetworkBWords] = {};
    CharaCustomDataList earlier_[2];
    ProgressCharaCustomDataListObject custom_;
    PlayerData player_;
    PlayerStatus status_;
    UnlockData unlock_;
    int32_t online_[14] = {};
    int32_t onlineIds_[3] = {-1, -1, -1};
    ArcadeExtensionInfo extension_;
    int32_t transient_[4] = {0, 0, 0, 3};
    ParamRecord spd_;
    ParamRecord eob_;
    ParamRecord dss_;
    int32_t spdWords_[2] = {};
    int32_t trialSet_ = 0;
    int32_t trialNotice_ = 0;
    int32_t orvexBalance_ = 0;
    MenuCursors menuCursors_;
    int32_t lastBonusStage_ = 0;
    int32_t menuVisited_ = 0;

    bool changed_ = false;
};

// The progress data of the running root scene (null while none runs), as the option data's.
using ProgressDataSource = ProgressData* (*)();
void SetRootProgressDataSource(ProgressDataSource source);
ProgressData* GetRootProgressData();

}  // namespace Prelk::Game
