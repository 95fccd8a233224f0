// The arcade extension info and its stored forms.
#include "data/records/arcade_extension_info.h"

#include <bit>
#include <initializer_list>

#include "data/records/option_data.h"

namespace Prelk::Game {

namespace {

// The latest titles every fresh save data has: all but 3000 + 0, 1, 12, 13, 24, 25, 36, 37, 48
// and 49, the titles the arcade gives fighters 39 to 43.
constexpr std::array<uint32_t, 2> kLatestTitleDefaults = {0xFCFFCFFCu, 0x1FFCFFCFu};

// Extension title marks: titles 2000..2111 by bit title - 2000, and 1000..1047 in bits 64..111.
constexpr int32_t kMarkedTitleFirst = 2000;
constexpr int32_t kMarkedTitleLast = 2111;
constexpr int32_t kEarlierMarkedTitleFirst = 1000;
constexpr int32_t kEarlierMarkedTitleLast = 1047;
constexpr int32_t kEarlierMarkedTitleBit = 936;  // title - 936 = bit 64 .. 111
constexpr int32_t kMarkedIconFirst = 1000;
constexpr int32_t kMarkedIconLast = 1015;
constexpr int32_t kSeenIconFirst = 2000;
constexpr int32_t kSeenIconLast = 4020;

// Menu selections of the two numberings: the earlier one lacks five entries after 67.
constexpr int32_t kSharedSelections = 29;
constexpr int32_t kEarlierSelectionLimit = 68;
constexpr int32_t kSelectionGapEnd = 73;
constexpr int32_t kSelectionGap = 5;
constexpr int32_t kEarlierSelectionEnd = 112;

bool In(int32_t value, int32_t first, int32_t last) {
    return value >= first && value <= last;
}

// One signed word.
int WriteWord(Cmn::Serializer& writer, const int32_t& value) {
    return writer.WriteWords(&value, 1);
}

int ReadWord(Cmn::Deserializer& reader, int32_t* value) {
    return reader.ReadWords(value, 1);
}

}  // namespace

bool IsDefaultTitle(int32_t title) {
    return title == 0 || title == kDefaultLatestTitle;
}

// ---- "VRI" ----

ArcadeExtensionInfo::VrimInfo::VrimInfo()
    : SerialObject("VRI", kStoredBytes, 1, 2), latestTitles(kLatestTitleDefaults) {}

// The order of this chain is the stored layout and has to match Deserialize field for field. The
// && stops at the first step that fails, so the fields after it are not written and the result is
// 0.
int ArcadeExtensionInfo::VrimInfo::Serialize(Cmn::Serializer& writer) const {
    return writer.Write(edition) && extraItems.Write(writer) && extraTitleSeen.Write(writer) &&
                   latestTitleSeen.Write(writer) && latestTitles.Write(writer) &&
                   iconSeen.Write(writer) && WriteWord(writer, latestTitle) &&
                   WriteWord(writer, latestIcon) && WriteWord(writer, menuSelection) &&
                   writer.WriteU8(followFlag)
               ? 1
               : 0;
}

// A failed step ends this chain as well: the fields read before it keep their new values, the ones
// behind it their old, and nothing is rolled back here.
int ArcadeExtensionInfo::VrimInfo::Deserialize(Cmn::Deserializer& reader) {
    return reader.Read(edition) && extraItems.Read(reader) && extraTitleSeen.Read(reader) &&
                   latestTitleSeen.Read(reader) && latestTitles.Read(reader) &&
                   iconSeen.Read(reader) && ReadWord(reader, &latestTitle) &&
                   ReadWord(reader, &latestIcon) && ReadWord(reader, &menuSelection) &&
                   reader.ReadU8(&followFlag)
               ? 1
               : 0;
}

// ---- the base part ----

ArcadeExtensionInfo::ArcadeExtensionInfo() {
    Reset();
}

// The "VRI" values survive this, so with title 3005 chosen earlierTitle_ becomes 0 but
// vrim_.latestTitle stays, and GetTitle still answers 3005 under the latest edition. Likewise
// edition1_ is reset while vrim_.edition is kept.
void ArcadeExtensionInfo::Reset() {
    channelChoice_ = 1;
    channelValue_ = 3000;
    channelNotice_ = 0;
    earlierMenuSelection_ = 0;
    customParams_.Reset();
    createParams_.Reset();
    history_.Clear();
    oneTime_[0] = oneTime_[1] = 0;
    updateInfoMask_ = 0;
    edition1_.Reset();
    vrim_.SetLoaded(0);
    earlierTitle_ = 0;
    earlierIcon_ = 0;
    furtherWord_ = 0;
}

// kFormat goes first because Deserialize decides by that byte whether to read on. Any field
// changed here needs the same change there.
int ArcadeExtensionInfo::Serialize(Cmn::Serializer& writer) const {
    return writer.WriteU8(kFormat) && WriteWord(writer, channelChoice_) &&
                   WriteWord(writer, channelValue_) && WriteWord(writer, earlierMenuSelection_) &&
                   writer.Write(customParams_) && writer.Write(createParams_) &&
                   writer.Write(earlierFollow_) && writer.WriteWords(oneTime_, 2) &&
                   writer.Write(history_) && writer.WriteU32(updateInfoMask_) &&
                   titleSeen_.Write(writer) && writer.WriteU32(iconSeen_) &&
                   latestIcons_.Write(writer) && WriteWord(writer, channelNotice_) &&
                   writer.Write(edition1_) && WriteWord(writer, earlierTitle_) &&
                   WriteWord(writer, earlierIcon_) && WriteWord(writer, furtherWord_)
               ? 1
               : 0;
}

int ArcadeExtensionInfo::Deserialize(Cmn::Deserializer& reader) {
    uint8_t format = 0;
    if (reader.ReadU8(&format) == 0) return 0;
    if (format != kFormat) return 1;
    return ReadWord(reader, &channelChoice_) && ReadWord(reader, &channelValue_) &&
                   ReadWord(reader, &earlierMenuSelection_) && reader.Read(customParams_) &&
                   reader.Read(createParams_) && reader.Read(earlierFollow_) &&
                   reader.ReadWords(oneTime_, 2) && reader.Read(history_) &&
                   reader.ReadU32(&updateInfoMask_) && titleSeen_.Read(reader) &&
                   reader.ReadU32(&iconSeen_) && latestIcons_.Read(reader) &&
                   ReadWord(reader, &channelNotice_) && reader.Read(edition1_) &&
                   ReadWord(reader, &earlierTitle_) && ReadWord(reader, &earlierIcon_) &&
                   ReadWord(reader, &furtherWord_)
               ? 1
               : 0;
}

// Hands out pointers to members, so ownership stays here and this object has to outlive any use of
// the entries. Each call appends all six again, so a second call on the same vector lists them
// twice.
void ArcadeExtensionInfo::RegisterRecords(std::vector<SerialObject*>* records) {
    if (records == nullptr) return;
    for (SerialObject* record : std::initializer_list<SerialObject*>{
             &vrim_, &follow_, &customList_, &createList_, &latestSlice_, &earlierSlice_})
        records->push_back(record);
}

// ---- follow lists ----

const GameEvents::Network::ReplayFollowerList& ArcadeExtensionInfo::GetFollowInfo() {
    // Not a plain getter: the earlier list is emptied while followFlag is 0. The flag is stored in
    // "VRI" and the list in the base part, so once the flag is read back as 1 the earlier list
    // stays as it was loaded.
    if (vrim_.followFlag == 0) {
        earlierFollow_.Clear();
        vrim_.followFlag = 1;
    }
    return follow_.list;
}

void ArcadeExtensionInfo::SetFollowList(const GameEvents::Network::ReplayFollowerList& list) {
    follow_.list = list;
}

// ---- title and icon ----

namespace {
// A choice below the latest edition's ids is the earlier one: the latest becomes "none chosen"
// (0), or "explicitly none" (-1) for the choice 0.
void SetChoice(int32_t choice, int32_t latestFirst, int32_t* earlier, int32_t* latest) {
    // A latest choice leaves the earlier one in place for when the latest edition is off.
    // SetTitle(1500) and then SetTitle(3005) store 1500 and 3005, and GetTitle gives 3005 with the
    // edition on, 1500 with it off. A following SetTitle(1200) stores 1200 and 0 and holds either
    // way.
    if (choice < latestFirst) {
        *earlier = choice;
        *latest = choice == 0 ? -1 : 0;
    } else {
        *latest = choice;
    }
}

// The choice in force: the latest one unless it is none (-1: the earlier; 0: the earlier, or the
// latest edition's default when there is no earlier one either).
int32_t ChoiceInForce(int32_t earlier, int32_t latest, int32_t fallback) {
    if (!IsRootLatestEditionOn()) return earlier;
    // The -1 keeps a deliberate choice of 0 apart from no choice at all. After SetTitle(0) the
    // pair is 0 and -1, which answers 0; a fresh pair of 0 and 0 reaches the fallback, 3060 for
    // titles and 2020 for icons.
    if (latest != 0 && latest != -1) return latest;
    if (latest == -1 || earlier != 0) return earlier;
    return fallback;
}
}  // namespace

void ArcadeExtensionInfo::SetTitle(int32_t title) {
    SetChoice(title, kLatestTitleFirst, &earlierTitle_, &vrim_.latestTitle);
}

void ArcadeExtensionInfo::SetIcon(int32_t icon) {
    SetChoice(icon, kLatestIconFirst, &earlierIcon_, &vrim_.latestIcon);
}

int32_t ArcadeExtensionInfo::GetTitle() const {
    return ChoiceInForce(earlierTitle_, vrim_.latestTitle, kDefaultLatestTitle);
}

int32_t ArcadeExtensionInfo::GetIcon() const {
    return ChoiceInForce(earlierIcon_, vrim_.latestIcon, kDefaultLatestIcon);
}

// ---- menu selection ----

void ArcadeExtensionInfo::SetMenuSelection(int32_t selection) {
    vrim_.menuSelection = selection;
    // Selections below 68 are the same in both numberings, those from 73 to 111 move down by 5,
    // and the others have no earlier counterpart and become 0. So 73 is kept as 73 and 68, but 70
    // as 70 and 0.
    if (selection < kSharedSelections)
        earlierMenuSelection_ = selection;
    else if (selection < kSelectionGapEnd)
        earlierMenuSelection_ = selection < kEarlierSelectionLimit ? selection : 0;
    else
        earlierMenuSelection_ = selection < kEarlierSelectionEnd ? selection - kSelectionGap : 0;
}

int32_t ArcadeExtensionInfo::GetMenuSelection() const {
    // An earlier value of 0 may stand for a selection that numbering cannot express, so the latest
    // value answers while the edition is on: 70 comes back as 70, but as 0 with the edition off.
    if (IsRootLatestEditionOn() && earlierMenuSelection_ == 0) return vrim_.menuSelection;
    return earlierMenuSelection_ < kEarlierSelectionLimit ? earlierMenuSelection_
                                                          : earlierMenuSelection_ + kSelectionGap;
}

// ---- items and marks ----

bool ArcadeExtensionInfo::IsExtItemUnlocked(int32_t item) const {
    // Extra items count as unlocked without a look at extraItems; whether one was obtained is what
    // IsObtained tells.
    if (In(item, kExtraItemFirst, kExtraItemLast)) return true;
    if (In(item, kLatestIconFirst, kLatestIconLast))
        return latestIcons_.Test(item - kLatestIconFirst);
    if (In(item, kLatestTitleFirst, kLatestTitleLast))
        return vrim_.latestTitles.Test(item - kLatestTitleFirst);
    return false;
}

bool ArcadeExtensionInfo::IsLatestTitleUnlocked(int32_t title) const {
    return In(title, kLatestTitleFirst, kLatestTitleLast) &&
           vrim_.latestTitles.Test(title - kLatestTitleFirst);
}

void ArcadeExtensionInfo::SetLatestIconBit(int32_t item, int32_t value) {
    if (In(item, kLatestIconFirst, kLatestIconLast))
        latestIcons_.Set(item - kLatestIconFirst, value == 1);
}

void ArcadeExtensionInfo::SetLatestTitleBit(int32_t item, int32_t value) {
    if (In(item, kLatestTitleFirst, kLatestTitleLast))
        vrim_.latestTitles.Set(item - kLatestTitleFirst, value == 1);
}

bool ArcadeExtensionInfo::IsExtTitleAvailable(int32_t title) const {
    // The tests go down from the highest range, so their order matters. Title 3500 ends at
    // IsLatestTitleUnlocked and is refused, 2010 depends on bit 10 of latestIcons_, 1500 is
    // available without any set and 999 is not.
    if (title >= kExtraItemFirst) return true;
    if (title >= kLatestTitleFirst) return IsLatestTitleUnlocked(title);
    if (title >= kLatestIconFirst) return IsExtItemUnlocked(title);
    return title >= 1000;
}

// Ranges and offsets have to stay the same as in MarkExtTitleSeen, or a marked title would go on
// being new. Title 1000 uses bit 1000 - 936 = 64 of titleSeen_, which is also the bit of title
// 2064, so a mark on either covers both.
bool ArcadeExtensionInfo::IsExtTitleNew(int32_t title) const {
    if (In(title, kExtraItemFirst, kExtraItemLast))
        return !vrim_.extraTitleSeen.Test(title - kExtraItemFirst);
    if (In(title, kLatestTitleFirst, kLatestTitleLast))
        return !vrim_.latestTitleSeen.Test(title - kLatestTitleFirst);
    if (In(title, kMarkedTitleFirst, kMarkedTitleLast))
        return !titleSeen_.Test(title - kMarkedTitleFirst);
    if (In(title, kEarlierMarkedTitleFirst, kEarlierMarkedTitleLast))
        return !titleSeen_.Test(title - kEarlierMarkedTitleBit);
    return false;
}

void ArcadeExtensionInfo::MarkExtTitleSeen(int32_t title) {
    if (In(title, kExtraItemFirst, kExtraItemLast))
        vrim_.extraTitleSeen.Set(title - kExtraItemFirst, true);
    else if (In(title, kLatestTitleFirst, kLatestTitleLast))
        vrim_.latestTitleSeen.Set(title - kLatestTitleFirst, true);
    else if (In(title, kMarkedTitleFirst, kMarkedTitleLast))
        titleSeen_.Set(title - kMarkedTitleFirst, true);
    else if (In(title, kEarlierMarkedTitleFirst, kEarlierMarkedTitleLast))
        titleSeen_.Set(title - kEarlierMarkedTitleBit, true);
}

bool ArcadeExtensionInfo::IsExtIconNew(int32_t icon) const {
    if (In(icon, kMarkedIconFirst, kMarkedIconLast))
        return (iconSeen_ >> (icon - kMarkedIconFirst) & 1u) == 0;
    if (In(icon, kSeenIconFirst, kSeenIconLast)) return !vrim_.iconSeen.Test(icon - kSeenIconFirst);
    return false;
}

void ArcadeExtensionInfo::MarkExtIconSeen(int32_t icon, int32_t value) {
    if (In(icon, kMarkedIconFirst, kMarkedIconLast)) {
        const uint32_t mask = 1u << (icon - kMarkedIconFirst);
        // Unlike a title's mark, an icon's can be taken back: value 0 for icon 1003 clears mask 8
        // and makes the icon new again.
        iconSeen_ = value == 1 ? iconSeen_ | mask : iconSeen_ & ~mask;
    } else if (In(icon, kSeenIconFirst, kSeenIconLast)) {
        vrim_.iconSeen.Set(icon - kSeenIconFirst, value == 1);
    }
}

// Takes n and not the id, with no range check of its own: item 4005 is n = 5, and callers keep n
// within 0..1999.
bool ArcadeExtensionInfo::IsObtained(int32_t n) const {
    return vrim_.extraItems.Test(n);
}

void ArcadeExtensionInfo::SetObtained(int32_t n, bool flag) {
    vrim_.extraItems.Set(n, flag);
}

std::vector<int32_t> ArcadeExtensionInfo::GetObtainedItems() const {
    // Word by word: a set of 2000 bits is mostly empty.
    using Set = decltype(vrim_.extraItems);
    std::vector<int32_t> items;
    for (int word = 0; word < Set::kWords; ++word)
        for (uint32_t bits = vrim_.extraItems.GetWord(word); bits != 0; bits &= bits - 1)
            items.push_back(kExtraItemFirst + 32 * word + std::countr_zero(bits));
    return items;
}

}  // namespace Prelk::Game
