// The online match record the match validator checks against, and the title storage
// configuration. Least form: the validator keeps the last record handed to it, and its load of
// the validated record ends in state 3 (no record) unless a test scripted another outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Prelk::NetUtil {

// A fighter's entry: the second value (the grade), the first value (the fighter points) and the
// 16-bit value (the two top-grade counter bytes, the match counter in the low byte).
struct MatchFighterEntry {
    int32_t a = 0;
    int32_t b = 0;
    int16_t c = 0;
};

// The three online match kinds, each with its points word and 44 fighter entries, and, as a
// validated record gives them back, the kind's state (the outcome of its last match; 4 a match
// left unfinished) and the fighter that match was played with (-1 none).
struct MatchRecord {
    static constexpr int kKinds = 3;
    static constexpr int kFighters = 44;
    struct Kind {
        int32_t word = 0;
        MatchFighterEntry fighters[kFighters];
        int32_t state = 3;
        int32_t fighter = -1;
    };
    Kind kinds[kKinds];
    // The fighter slots a kind's record has: 39 for kinds 0 and 1, 44 for kind 2.
    static int FighterSlots(int kind) { return kind == 2 ? 44 : 39; }
};

class MatchValidator {
public:
    // States after a load: the record was loaded, or there is no usable one (3, 4); others
    // are failures.
    enum State : int32_t { kLoaded = 0, kLoading = 1, kNoRecord = 3, kNoUsableRecord = 4 };

    void SetRecord(const MatchRecord& record) {
        record_ = record;
        ++syncs_;
    }
    const MatchRecord& GetRecord() const { return record_; }
    // The state and the fighter of a match kind's last match (3 and -1 outside 0..2).
    void GetPending(int kind, int32_t* state, int32_t* fighter) const;
    int GetSyncCount() const { return syncs_; }
    // Starts loading the validated record; it ends at an update.
    void StartLoad();
    bool IsBusy() const { return state_ == kLoading; }
    int32_t GetState() const { return state_; }
    // The next loads take `frames` updates and end in `state` (with `record` when loaded).
    void ScriptLoad(int32_t frames, int32_t state, const MatchRecord& record = {});
    int GetLoadCount() const { return loads_; }
    void Update();
    int GetUpdateCount() const { return updates_; }

private:
    MatchRecord record_;
    int syncs_ = 0;
    int updates_ = 0;
    int loads_ = 0;
    int32_t state_ = kNoRecord;
    int32_t framesLeft_ = 0;
    int32_t scriptedFrames_ = 1;
    int32_t scriptedState_ = kNoRecord;
    MatchRecord scriptedRecord_;
};

// The configuration the title storage delivers: which of the player titles and icons that the
// storage may grant are granted. Nothing is received until the storage is connected.
class TitleStorageConf {
public:
    void Update() { ++updates_; }
    int GetUpdateCount() const { return updates_; }
    bool IsReceived() const { return received_; }
    // The granted ids, as received.
    void Receive(std::vector<int32_t> ids) {
        ids_ = std::move(ids);
        received_ = true;
    }
    // Once received: for every id of the two ranges, `set`(id, listed); the number of calls
    // that reported a change. Nothing before the configuration arrived.
    int Apply(int32_t titleFirst, int32_t titleLast, int32_t iconFirst, int32_t iconLast,
              const std::function<bool(int32_t id, bool listed)>& set) const;

private:
    std::vector<int32_t> ids_;
    bool received_ = false;
    int updates_ = 0;
};

}  // namespace Prelk::NetUtil
