// What later editions added to the progress data: the player's chosen title and icon, the points
// records of the two further balance versions, the unlock and seen-mark sets of the latest
// edition's titles, icons and extra items, the replay channel's follow list and search history,
// the edition values of two network-menu pages and a few flags of the online scenes. The
// progress data owns one and writes its base part inside "PGR"; the rest travels in records of
// the second save image: "VRI", "VFI", "CUS", "CRE", "SIS" and "RPR".
#pragma once

#include <cstdint>
#include <vector>

#include "data/records/network_menu_params.h"
#include "data/records/player_data.h"
#include "data/records/replay_follower_list.h"
#include "data/records/saved_bit_set.h"
#include "data/records/search_history.h"
#include "data/save/serial_object.h"

namespace Prelk::Game {

// Id ranges of the latest edition's unlock items, titles and icons.
inline constexpr int32_t kLatestIconFirst = 2000;
inline constexpr int32_t kLatestIconLast = 2064;  // the last bit of the set; item 2064 has no kind
inline constexpr int32_t kLatestTitleFirst = 3000;
inline constexpr int32_t kLatestTitleLast = 3060;
inline constexpr int32_t kExtraItemFirst = 4000;
inline constexpr int32_t kExtraItemLast = 5999;
// The title and icon in force when none was chosen under the latest edition.
inline constexpr int32_t kDefaultLatestTitle = 3060;
inline constexpr int32_t kDefaultLatestIcon = 2020;

// True for 0 and the latest edition's default title.
bool IsDefaultTitle(int32_t title);

class ArcadeExtensionInfo final : public Cmn::ISerializable {
public:
    static constexpr int32_t kBaseBytes = 1734;
    // The base part is read only when it starts with this format byte; any other ends the read
    // at once, successfully, with every value kept.
    static constexpr uint8_t kFormat = 11;

    // "VRI": the latest edition's unlock and seen-mark sets, the extra items, the kind-2 edition
    // record and the latest choices. Clearing it (a failed read, a reset of the progress data)
    // keeps its values: once built they change only by the operations and by reading.
    class VrimInfo final : public SerialObject {
    public:
        static constexpr int32_t kStoredBytes = 1235;
        VrimInfo();
        int Serialize(Cmn::Serializer& writer) const override;
        int Deserialize(Cmn::Deserializer& reader) override;

        SavedBitSet<61> latestTitles;     // bit n: title 3000 + n
        SavedBitSet<2000> extraItems;     // bit n: extra item 4000 + n
        SavedBitSet<2000> extraTitleSeen; // bit n: title 4000 + n
        SavedBitSet<61> latestTitleSeen;  // bit n: title 3000 + n
        SavedBitSet<2021> iconSeen;       // bit n: icon 2000 + n
        RDPlayerRecord edition;           // match kind 2
        int32_t latestTitle = 0;          // 0 none chosen, -1 explicitly none, else from 3000
        int32_t latestIcon = 0;           // likewise, from 2000
        int32_t menuSelection = 0;        // the latest numbering
        uint8_t followFlag = 0;           // 1 once the earlier follow list was emptied
    };

    // "VFI": the follow list in use. Like "VRI" it keeps its values when cleared.
    class VrimFollowInfo final : public SerialObject {
    public:
        VrimFollowInfo() : SerialObject("VFI", 1235, 1, 1) {}
        int Serialize(Cmn::Serializer& writer) const override { return list.Serialize(writer); }
        int Deserialize(Cmn::Deserializer& reader) override { return list.Deserialize(reader); }

        GameEvents::Network::ReplayFollowerList list;
    };

    ArcadeExtensionInfo();
    ArcadeExtensionInfo(const ArcadeExtensionInfo&) = delete;
    ArcadeExtensionInfo& operator=(const ArcadeExtensionInfo&) = delete;

    // The base part inside "PGR" (1734 bytes).
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;
    // The values a fresh progress data has, except the follow lists, the three extension mark
    // and unlock sets, the two parameter lists' values and the "VRI" values, which stay.
    void Reset();

    // "VRI", "VFI", "CUS", "CRE", "SIS" and "RPR", appended in the order the second image
    // registers them.
    void RegisterRecords(std::vector<SerialObject*>* records);

    // ---- follow lists ----
    // The first call on a save data empties the earlier follow list; the list in use.
    const GameEvents::Network::ReplayFollowerList& GetFollowInfo();
    void SetFollowList(const GameEvents::Network::ReplayFollowerList& list);
    const GameEvents::Network::ReplayFollowerList& GetEarlierFollowList() const {
        return earlierFollow_;
    }

    // ---- title and icon ----
    // Below 3000 (2000 for icons) the earlier choice, 0 meaning none; from there the latest.
    void SetTitle(int32_t title);
    void SetIcon(int32_t icon);
    // The title and icon in force (the latest edition's defaults when nothing was chosen).
    int32_t GetTitle() const;
    int32_t GetIcon() const;
    int32_t GetEarlierTitle() const { return earlierTitle_; }
    int32_t GetEarlierIcon() const { return earlierIcon_; }

    // ---- menu selection, in both numberings ----
    void SetMenuSelection(int32_t selection);
    int32_t GetMenuSelection() const;
    int32_t GetEarlierMenuSelection() const { return earlierMenuSelection_; }
    int32_t GetLatestMenuSelection() const { return vrim_.menuSelection; }

    // ---- the latest edition's items and marks ----
    // 4000..5999 always; 2000..2064 and 3000..3060 by their sets; others never.
    bool IsExtItemUnlocked(int32_t item) const;
    bool IsLatestTitleUnlocked(int32_t title) const;
    // Value 1 sets the bit, any other clears it; items outside the sets are ignored.
    void SetLatestIconBit(int32_t item, int32_t value);
    void SetLatestTitleBit(int32_t item, int32_t value);
    bool IsExtTitleAvailable(int32_t title) const;
    // Titles without a mark are never new and are not marked.
    bool IsExtTitleNew(int32_t title) const;
    void MarkExtTitleSeen(int32_t title);
    bool IsExtIconNew(int32_t icon) const;
    // Value 1 marks the icon seen, any other clears the mark.
    void MarkExtIconSeen(int32_t icon, int32_t value);
    // Extra items 0..1999 (item 4000 + n).
    bool IsObtained(int32_t n) const;
    void SetObtained(int32_t n, bool flag);
    // The ids 4000 + n of the obtained items, ascending.
    std::vector<int32_t> GetObtainedItems() const;
    // The owned special titles: the same ids, as the title settings list them.
    std::vector<int32_t> GetOwnedSpecialTitles() const { return GetObtainedItems(); }

    // ---- the rest ----
    RDPlayerRecord& GetEditionRecord(int kind) { return kind == 2 ? vrim_.edition : edition1_; }
    const RDPlayerRecord& GetEditionRecord(int kind) const {
        return kind == 2 ? vrim_.edition : edition1_;
    }
    // The two flags the main menu sets the first time it is visited.
    int32_t GetOneTimeFlag(int which) const { return oneTime_[which & 1]; }
    void SetOneTimeFlag(int which, int32_t value) { oneTime_[which & 1] = value; }
    uint32_t GetUpdateInfoMask() const { return updateInfoMask_; }
    void SetUpdateInfoMask(uint32_t mask) { updateInfoMask_ = mask; }
    int32_t GetReplayChannelChoice() const { return channelChoice_; }
    void SetReplayChannelChoice(int32_t choice) { channelChoice_ = choice; }
    int32_t GetReplayChannelValue() const { return channelValue_; }
    void SetReplayChannelValue(int32_t value) { channelValue_ = value; }
    int32_t GetReplayChannelNotice() const { return channelNotice_; }
    void SetReplayChannelNotice(int32_t flag) { channelNotice_ = flag; }
    GameEvents::Network::ReplayChannel::MyChannelAdvanced::SearchHistory& GetSearchHistory() {
        return history_;
    }
    const GameEvents::Network::ReplayChannel::MyChannelAdvanced::SearchHistory& GetSearchHistory()
        const {
        return history_;
    }
    // The "CUS" page (0) and the "CRE" page (1).
    GameEvents::Network::Menu::EditionParamList& GetEditionParams(int page) {
        return page == 1 ? createParams_ : customParams_;
    }
    GameEvents::Network::Menu::VrimParamList& GetParamList(int page) {
        return page == 1 ? createList_ : customList_;
    }
    VrimInfo& GetVrimInfo() { return vrim_; }
    const VrimInfo& GetVrimInfo() const { return vrim_; }
    VrimFollowInfo& GetFollowRecord() { return follow_; }
    // The extension title marks (bit n: title 2000 + n; bits 64..111 also 1000 + n - 64), the
    // extension icon marks (bit n: icon 1000 + n) and the latest icons (bit n: item 2000 + n).
    const SavedBitSet<112>& GetTitleMarks() const { return titleSeen_; }
    uint32_t GetIconMarks() const { return iconSeen_; }
    const SavedBitSet<65>& GetLatestIcons() const { return latestIcons_; }

private:
    int32_t channelChoice_ = 1;
    int32_t channelNotice_ = 0;
    int32_t channelValue_ = 3000;
    int32_t earlierMenuSelection_ = 0;
    GameEvents::Network::Menu::EditionParamList customParams_;
    GameEvents::Network::Menu::VrimParamList customList_{"CUS"};
    GameEvents::Network::Menu::EditionParamList createParams_;
    GameEvents::Network::Menu::VrimParamList createList_{"CRE"};
    GameEvents::Network::ReplayFollowerList earlierFollow_;
    VrimFollowInfo follow_;
    GameEvents::Network::ReplayChannel::MyChannelAdvanced::SearchHistory history_;
    int32_t oneTime_[2] = {};
    uint32_t updateInfoMask_ = 0;
    SavedBitSet<112> titleSeen_;
    uint32_t iconSeen_ = 0;  // 16 bits
    SavedBitSet<65> latestIcons_;
    VrimInfo vrim_;
    RDPlayerRecordSlice latestSlice_{"SIS", &vrim_.edition};
    RDPlayerRecord edition1_;  // match kind 1
    RDPlayerRecordSlice earlierSlice_{"RPR", &edition1_};
    int32_t earlierTitle_ = 0;
    int32_t earlierIcon_ = 0;
    int32_t furtherWord_ = 0;
};

}  // namespace Prelk::Game
