// Unlock notices.
#include "data/save/unlock_message.h"

#include <algorithm>

#include "data/save/save_dialogs.h"
#include "services/achievement.h"
#include "ui/text_tags.h"

namespace Prelk::Game {

namespace {
// Both hooks are shared by all UnlockMessage objects and start out null. Without the test no
// completion is granted; without the fighter lookup the id itself is used for the name.
UnlockMessage::UnlockTest unlockTest = nullptr;
UnlockMessage::SortKeyFighter sortKeyFighter = nullptr;

// The kinds whose items lead to an achievement once all are unlocked.
struct CompletedKind {
    // `first` and `last` are item numbers, both inclusive.
    int32_t kind;
    int32_t achievement;
    int32_t first;
    int32_t last;
};
constexpr CompletedKind kCompletedKinds[] = {
    {1, 1, 1, 280}, {2, 2, 281, 595}, {7, 3, 600, 1065}, {8, 4, 1096, 1263}};
// The kinds whose notice names a fighter.
constexpr uint32_t kColourKind = 1;
constexpr uint32_t kAppealKind = 2;
}  // namespace

// 400 bytes are the count word and 99 codes of 4 bytes, exactly what Serialize writes. A change to
// the number of slots must change this size too.
UnlockMessage::UnlockMessage() : SerialObject("ULM", 400, 1, 0) {}

void UnlockMessage::SetUnlockTest(UnlockTest test) {
    unlockTest = test;
}

void UnlockMessage::SetSortKeyFighter(SortKeyFighter fighter) {
    sortKeyFighter = fighter;
}

// Stops at the first locked item, so the achievement is requested when the whole range is
// unlocked. A kind missing from the table does nothing. The request can be repeated, as StartPass
// comes here whenever the queue is empty.
void UnlockMessage::CheckKindCompleted(int32_t kind) {
    if (unlockTest == nullptr) return;
    for (const CompletedKind& k : kCompletedKinds) {
        if (k.kind != kind) continue;
        for (int32_t item = k.first; item <= k.last; ++item)
            if (!unlockTest(item)) return;
        CsSys::AchievementInfo::GetInstance().Unlock(k.achievement);
        return;
    }
}

// The kind is the upper half of the code and the id the lower, with 0xFFFF read as 0. Only kind 5
// looks at the id: 0x00050001 gives "ID_DLG_3008", any other id "ID_DLG_3007". A null answer makes
// ShowNext pass over the code without a dialog.
const char* UnlockMessage::GetNoticeText(uint32_t code) {
    const uint32_t kind = code >> 16;
    uint32_t id = code & 0xFFFFu;
    if (id == 0xFFFFu) id = 0;
    switch (kind) {
        case 0:
            return "ID_DLG_3013";
        case 1:
            return "ID_DLG_3003";
        case 2:
            return "ID_DLG_3004";
        case 3:
            return "ID_DLG_3002";
        case 4:
            return "ID_DLG_3001";
        case 5:
            return id == 1 ? "ID_DLG_3008" : "ID_DLG_3007";
        case 6:
            return "ID_DLG_3014";
        case 7:
            return "ID_DLG_3005";
        case 8:
            return "ID_DLG_3006";
        case 10:
            return "ID_DLG_3005";
        case 11:
            return "ID_DLG_3005";
        default:
            return nullptr;
    }
}

// Drops a code that is still waiting. Once ShowNext has taken it out, the same code can be posted
// again.
void UnlockMessage::Post(int32_t kind, int32_t id) {
    const uint32_t code = MakeCode(kind, id);
    std::lock_guard<std::mutex> hold(queue_->lock);
    if (std::find(queue_->codes.begin(), queue_->codes.end(), code) != queue_->codes.end()) return;
    queue_->codes.push_back(code);
}

// Begins a pass unless one is running. Sorting groups the notices by kind and then by id, because
// the kind sits in the upper bits; codes posted after this go to the end unsorted.
void UnlockMessage::StartPass() {
    if (passState_ != 0) return;
    bool pending = false;
    {
        // The lock is released before the hooks and markDirty_ run. std::mutex is not recursive,
        // so a callback that posts a code would otherwise block on it.
        std::lock_guard<std::mutex> hold(queue_->lock);
        pending = !queue_->codes.empty();
        if (pending) std::sort(queue_->codes.begin(), queue_->codes.end());
    }
    if (!pending) {
        // Nothing to show: a completion earned without a notice of its own is granted now.
        for (const CompletedKind& k : kCompletedKinds) CheckKindCompleted(k.kind);
        return;
    }
    if (markDirty_) markDirty_();
    dialog_ = 0;
    passState_ = 1;
}

// passState_ is 0 when idle, 1 when the next notice is due and 2 while one is open. State 1 waits
// until no save dialog is shown.
void UnlockMessage::UpdatePass() {
    if (passState_ == 1) {
        if (!SaveDialogs::IsAnyShown()) ShowNext();
    } else if (passState_ == 2) {
        // A negative result keeps the pass waiting on this dialog.
        if (SaveDialogs::GetResult(dialog_) < 0) return;
        dialog_ = 0;
        std::lock_guard<std::mutex> hold(queue_->lock);
        // Looks at the queue afresh, so a code posted while the dialog was open is shown in the
        // same pass.
        passState_ = queue_->codes.empty() ? 0 : 1;
    }
}

// Takes the code out before trying to open its dialog, so one with no text or whose dialog does
// not open is not tried again. The lock is not held while the dialog is opened.
void UnlockMessage::ShowNext() {
    uint32_t code = 0;
    bool remain = false;
    {
        std::lock_guard<std::mutex> hold(queue_->lock);
        if (queue_->codes.empty()) {
            passState_ = 0;
            return;
        }
        code = queue_->codes.front();
        queue_->codes.pop_front();
        remain = !queue_->codes.empty();
    }
    const char* text = GetNoticeText(code);
    const uint32_t kind = code >> 16;
    SaveDialogRequest dialog{text != nullptr ? text : "", kSaveDialogOk, 0};
    if (kind == kColourKind || kind == kAppealKind) {
        uint32_t key = code & 0xFFFFu;
        // Same rule as in GetNoticeText: 0xFFFF stands for id 0.
        if (key == 0xFFFFu) key = 0;
        const int32_t id = static_cast<int32_t>(key);
        const TextTag name = MakeCharaNameTag(sortKeyFighter != nullptr ? sortKeyFighter(id) : id);
        dialog.tag = name.tag;
        dialog.tagText = name.replacement;
    }
    if (text != nullptr) dialog_ = SaveDialogs::Open(dialog);
    if (text != nullptr && dialog_ != 0) {
        // Checked when a notice of this kind has opened, and for this kind alone.
        CheckKindCompleted(static_cast<int32_t>(kind));
        passState_ = 2;
    } else {
        passState_ = remain ? 1 : 0;
    }
}

// Works on a copy, so the lock is not held during the writing. The output has a fixed length: two
// codes give the count 2, the two codes and 97 fillers.
int UnlockMessage::Serialize(Cmn::Serializer& writer) const {
    std::deque<uint32_t> codes = GetPending();
    // Codes past the 99 slots would spill into the next record's area.
    if (codes.size() > static_cast<size_t>(kUnlockMessageSlots)) codes.resize(kUnlockMessageSlots);
    if (writer.WriteU32(static_cast<uint32_t>(codes.size())) == 0) return 0;
    for (uint32_t code : codes)
        if (writer.WriteU32(code) == 0) return 0;
    for (size_t i = codes.size(); i < static_cast<size_t>(kUnlockMessageSlots); ++i)
        if (writer.WriteU32(0xFFFFFFFFu) == 0) return 0;
    return 1;
}

// Empties the queue first and fills a local one, which is moved in after the last slot was read. A
// failure on the way therefore leaves an empty queue, not half of one.
int UnlockMessage::Deserialize(Cmn::Deserializer& reader) {
    Reset();
    uint32_t count = 0;
    // More codes than the slots hold is no queue this program wrote.
    if (reader.ReadU32(&count) == 0 || count > static_cast<uint32_t>(kUnlockMessageSlots))
        return 0;
    std::deque<uint32_t> codes;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code = 0;
        if (reader.ReadU32(&code) == 0) return 0;
        codes.push_back(code);
    }
    // The fillers' values are ignored, but they must be present: an area that ends early fails the
    // record.
    for (uint32_t i = count; i < static_cast<uint32_t>(kUnlockMessageSlots); ++i) {
        uint32_t filler = 0;
        if (reader.ReadU32(&filler) == 0) return 0;
    }
    std::lock_guard<std::mutex> hold(queue_->lock);
    queue_->codes = std::move(codes);
    return 1;
}

void UnlockMessage::Reset() {
    {
        std::lock_guard<std::mutex> hold(queue_->lock);
        queue_->codes.clear();
    }
    passState_ = 0;
    dialog_ = 0;
}

std::deque<uint32_t> UnlockMessage::GetPending() const {
    std::lock_guard<std::mutex> hold(queue_->lock);
    return queue_->codes;
}

}  // namespace Prelk::Game
