// Achievements and statistics over Steam user statistics: 67 achievements, the local copy of
// which are unlocked, and the master achievement (id 0) unlocked once ids 1..49 all are.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>

namespace Prelk::Steam {
struct UserStatsReceived_t;
struct UserStatsStored_t;
struct UserAchievementStored_t;
class ISteamUser;
class ISteamUserStats;
template <class T, class Payload>
class Callback;
}  // namespace Prelk::Steam

namespace Prelk::CsSys {

constexpr int32_t kAchievementCount = 67;
constexpr int32_t kCompletionFirst = 1;
constexpr int32_t kCompletionLast = 49;

// API name of an achievement id 0..66; null outside.
const char* GetAchievementApiName(int32_t id);

class AchievementEngine_Steam_EventsListener {
public:
    virtual void OnAchievementState(int32_t id, bool achieved) = 0;
    virtual void OnStatsReceived() = 0;
    virtual void OnStatsRequestFailed() = 0;
    virtual void OnAchievementStored(int32_t id) = 0;

protected:
    ~AchievementEngine_Steam_EventsListener() = default;
};

class AchievementEngine_Steam {
public:
    enum State : int32_t { kBuilding = 0, kIdle = 1, kRequestPending = 2, kWaiting = 3,
                           kReceived = 4, kReady = 5 };
    struct Record {
        int32_t id = 0;
        const char* apiName = nullptr;
        char name[128] = {};
        char description[256] = {};
        uint8_t achieved = 0;
    };

    explicit AchievementEngine_Steam(AchievementEngine_Steam_EventsListener* listener);
    ~AchievementEngine_Steam();
    AchievementEngine_Steam(const AchievementEngine_Steam&) = delete;
    AchievementEngine_Steam& operator=(const AchievementEngine_Steam&) = delete;

    void RequestStats();
    void Update();
    void Unlock(int32_t id);
    bool HasInterfaces() const { return user_ != nullptr && stats_ != nullptr; }
    int32_t GetState() const { return state_; }
    bool IsStorePending() const { return storePending_ != 0; }
    const Record& GetRecord(int32_t id) const { return records_[id]; }

private:
    void OnUserStatsReceived(const Steam::UserStatsReceived_t* payload);
    void OnUserStatsStored(const Steam::UserStatsStored_t* payload);
    void OnUserAchievementStored(const Steam::UserAchievementStored_t* payload);
    void ReadAll();

    AchievementEngine_Steam_EventsListener* listener_;
    int32_t state_ = kBuilding;
    uint8_t storePending_ = 0;
    uint64_t gameId_ = 0;
    Steam::ISteamUser* user_ = nullptr;
    Steam::ISteamUserStats* stats_ = nullptr;
    Record records_[kAchievementCount];
    std::unique_ptr<Steam::Callback<AchievementEngine_Steam, Steam::UserStatsReceived_t>> received_;
    std::unique_ptr<Steam::Callback<AchievementEngine_Steam, Steam::UserStatsStored_t>> stored_;
    std::unique_ptr<Steam::Callback<AchievementEngine_Steam, Steam::UserAchievementStored_t>>
        achievementStored_;
};

class Achievement final : public AchievementEngine_Steam_EventsListener {
public:
    Achievement() = default;
    ~Achievement();
    void OnAchievementState(int32_t id, bool achieved) override;
    void OnStatsReceived() override { requestState_ = 0; }
    void OnStatsRequestFailed() override { requestState_ = 3; }
    void OnAchievementStored(int32_t id) override;
    // 1 when the master achievement is (or now becomes) unlocked.
    int32_t CheckCompletion();

    std::bitset<kAchievementCount> unlocked_;
    std::unique_ptr<AchievementEngine_Steam> engine_;
    int32_t requestState_ = -1;
    int32_t reserved_ = 0;
};

class AchievementInfo {
public:
    static AchievementInfo& GetInstance();
    // True when the achievement has a count goal (ids 0..49 hold the table) and the count
    // reaches it.
    static bool IsGoalReached(int32_t id, int32_t count);
    virtual void Reserved() {}
    virtual ~AchievementInfo() = default;

    void Initialize();
    void Finalize();
    void Update();
    void RequestStats();
    int32_t GetState();
    // Answers the id above 66 (nothing done), else 0.
    int32_t Unlock(int32_t id);
    bool IsUnlocked(int32_t id) const;
    AchievementEngine_Steam* GetEngine() { return achievement_.engine_.get(); }
    // Back to the state at construction (engine gone, nothing unlocked).
    void ResetForTest();

private:
    AchievementInfo() = default;
    Achievement achievement_;
};

}  // namespace Prelk::CsSys
