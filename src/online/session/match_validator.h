// The online match record the match validator checks against, and the title storage
// configuration. Least form: the validator keeps the last record handed to it, and its load of
// the validated record ends in state 3 (no record) unless a test scripted another outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Prelk::NetUtil {

struct MatchFighterEntry {
    int32_t a = 0;
    int32_t b = 0;
    int16_t c = 0;
};

// The three online match kinds, each with one word and 44 fighter entries.
struct MatchRecord {
    static constexpr int kKinds = 3;
    static constexpr int kFighters = 44;
    struct Kind {
        int32_t word = 0;
        MatchFighterEntry fighters[kFighters];
    };
    Kind kinds[kKinds];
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
