// The online match record the match validator checks against, and the title storage
// configuration. Least form: the validator keeps the last record handed to it.
#pragma once

#include <cstdint>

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
    void SetRecord(const MatchRecord& record) {
        record_ = record;
        ++syncs_;
    }
    const MatchRecord& GetRecord() const { return record_; }
    int GetSyncCount() const { return syncs_; }
    void Update() { ++updates_; }
    int GetUpdateCount() const { return updates_; }

private:
    MatchRecord record_;
    int syncs_ = 0;
    int updates_ = 0;
};

class TitleStorageConf {
public:
    void Update() { ++updates_; }
    int GetUpdateCount() const { return updates_; }

private:
    int updates_ = 0;
};

}  // namespace Prelk::NetUtil
