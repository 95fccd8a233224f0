// What the player has earned: the states of unlock items 0..1264 (colours, appeals, titles,
// icons, option extras and a few rewards), the seen marks that tell the menus which earned
// things are still new, and the tables naming the item each title and icon waits for. The items
// of the latest edition (icons from 2000, titles from 3000, extra items from 4000) live in the
// arcade extension info. The progress data owns one and writes it inside "PGR" (2213 bytes);
// its extension flag (item 1265) travels in "SPD".
#pragma once

#include <cstdint>

#include "data/save/serializer.h"

namespace Prelk::Game {

// The kind of an unlock item (the kind numbers are stored in the unlock notices), -1 for none:
// 0 item 0; 1 colours 1..280; 2 appeals 281..595; 3 item 596; 4 item 597; 5 items 598, 599;
// 6 item 1264; 7 titles 600..1095; 8 icons 1096..1263; 10 latest icons 2000..2063; 11 latest
// titles 3000..3060. Kind 9 holds no item.
int32_t GetUnlockKind(int32_t item);

inline constexpr int32_t kTitleTableSize = 645;
inline constexpr int32_t kIconTableSize = 300;
// The item that makes a title (0..644) or an icon (0..299) available: -1 for always, -2 for an
// id outside the table.
int32_t GetTitleUnlockItem(int32_t title);
int32_t GetIconUnlockItem(int32_t icon);

class UnlockData final : public Cmn::ISerializable {
public:
    static constexpr int32_t kItems = 1265;
    static constexpr int32_t kMarks = 948;
    static constexpr int32_t kStoredBytes = kItems + kMarks;  // 2213
    // Seen-mark bytes: two menu notices, titles 0..644, icons 0..299, one further menu mark.
    static constexpr int32_t kTitleMarkBase = 2;
    static constexpr int32_t kIconMarkBase = 647;
    static constexpr int32_t kLastMark = 947;
    // Items the completion achievements and the menus read.
    static constexpr int32_t kIconItemFirst = 1096;
    static constexpr int32_t kIconItemLast = 1263;
    static constexpr int32_t kFirstArcadeClearItem = 1264;

    // Item 1265: a flag of its own, stored by itself in "SPD".
    struct VRIMUnlockData {
        uint8_t value = 0;
    };

    UnlockData() { Reset(); }

    // The 1265 flag bytes, then the 948 mark bytes.
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;
    // Flags and marks 0, but title 0 and icon 0 count as seen; extension flag 0.
    void Reset();

    // The flag of item 0..1264 (any byte but 0 counts as unlocked); false outside.
    bool IsItemSet(int32_t item) const {
        return item >= 0 && item < kItems && flags_[item] != 0;
    }
    void SetItem(int32_t item, bool on) { SetFlag(item, on ? 1 : 0); }
    // The flag byte as stored (0 outside).
    uint8_t GetFlag(int32_t item) const { return item >= 0 && item < kItems ? flags_[item] : 0; }
    void SetFlag(int32_t item, uint8_t value) {
        if (item >= 0 && item < kItems) flags_[item] = value;
    }
    VRIMUnlockData& GetExtensionFlag() { return extension_; }
    const VRIMUnlockData& GetExtensionFlag() const { return extension_; }

    // Colour slots 2 to 9 of the first 35 fighters are earned (item 8k + slot - 1, k the
    // fighter's sort key); slots 0, 1, 10, 11 and every later fighter's come with the fighter.
    // Fighters above 43 and slots above 11 have none.
    bool IsColorUnlocked(int32_t fighter, int32_t slot) const;
    // Appeals 1 to 9 of the first 35 fighters are earned (item 280 + 9k + slot); appeal 0 and
    // every later fighter's come with the fighter. Slots above 9 do not exist.
    bool IsAppealUnlocked(int32_t fighter, int32_t slot) const;
    // Titles 1..614 (icons 1..299) available, over their count.
    float GetTitleCompletion() const;
    float GetIconCompletion() const;

    // The seen marks: bit 0 of a mark byte set is seen.
    bool IsMarkSet(int32_t mark) const {
        return mark >= 0 && mark < kMarks && (marks_[mark] & 1u) != 0;
    }
    void SetMark(int32_t mark) {
        if (mark >= 0 && mark < kMarks) marks_[mark] |= 1u;
    }
    // The two menu notices; n above 1 is never new.
    bool IsNoticeNew(int32_t n) const { return (n == 0 || n == 1) && !IsMarkSet(n); }
    void MarkNoticeSeen(int32_t n) {
        if (n == 0 || n == 1) SetMark(n);
    }
    bool IsLastMarkNew() const { return !IsMarkSet(kLastMark); }
    void MarkLastMarkSeen() { SetMark(kLastMark); }

private:
    int32_t CountAvailable(int32_t (*item)(int32_t), int32_t last) const;

    uint8_t flags_[kItems] = {};
    uint8_t marks_[kMarks] = {};
    VRIMUnlockData extension_;
};

}  // namespace Prelk::Game
