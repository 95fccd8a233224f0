// Achievements over Steam user statistics.
#include "services/achievement.h"

#include "services/cs_sys.h"
#include "services/debug_text.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"
#include "shim/steam/steam_interfaces.h"

#include <cstdio>
#include <cstring>

namespace Prelk::CsSys {

namespace {

// Keeps a local set of unlocked achievements in step with Steam user statistics. Calls go from the
// service to the engine, which talks to Steam from Update and from callbacks, and results come
// back through the listener into the bitset and the request state. A request takes the engine
// through kRequestPending, kWaiting and kReceived to kReady, and unlocks are stored only in
// kReady. An unlock enters the local set when Steam reports it stored or when a read-back finds
// it, not when it is asked for. Initialize has to run first, because it creates the engine.
constexpr const char* kApiNames[kAchievementCount] = {
    "ACH_ID_COMPLETE", "ACH_ID_UNLOCK_COLOR", "ACH_ID_UNLOCK_APPEAL", "ACH_ID_UNLOCK_TITLE",
    "ACH_ID_UNLOCK_ICON", "ACH_ID_HIT_SM", "ACH_ID_HIT_EX", "ACH_ID_HIT_SC", "ACH_ID_HIT_UC",
    "ACH_ID_HIT_SAVING", "ACH_ID_FINISH_SC", "ACH_ID_FINISH_UC", "ACH_ID_FINISH_ORIBANE",
    "ACH_ID_FINISH_PERFECT", "ACH_ID_ARCADE_CLEAR_0", "ACH_ID_ARCADE_CLEAR_1",
    "ACH_ID_ARCADE_CLEAR_NOCONTINUE", "ACH_ID_ARCADE_CLEAR_HARDEST_0",
    "ACH_ID_ARCADE_CLEAR_HARDEST_1", "ACH_ID_ARCADE_CLEAR_RIVAL", "ACH_ID_ARCADE_CLEAR_RAPID_TIME",
    "ACH_ID_TRIAL_CLEAR_0", "ACH_ID_TRIAL_CLEAR_1", "ACH_ID_TRIAL_CLEAR_2", "ACH_ID_BONUS_CLEAR_0",
    "ACH_ID_BONUS_CLEAR_1", "ACH_ID_CUSTOMIZE", "ACH_ID_RANKMATCH_WIN_0", "ACH_ID_RANKMATCH_WIN_1",
    "ACH_ID_RANKMATCH_WIN_2", "ACH_ID_RANKMATCH_WIN_3", "ACH_ID_RANKMATCH_RANKUP_0",
    "ACH_ID_RANKMATCH_RANKUP_1", "ACH_ID_RANKMATCH_RANKUP_2", "ACH_ID_NETBATTLE_WIN_0",
    "ACH_ID_NETBATTLE_WIN_1", "ACH_ID_NETBATTLE_WIN_2", "ACH_ID_NETBATTLE_PLAY_0",
    "ACH_ID_NETBATTLE_PLAY_1", "ACH_ID_NETBATTLE_PLAY_2", "ACH_ID_TEAMBATTLE_PLAY",
    "ACH_ID_TEAMBATTLE_WIN_0", "ACH_ID_TEAMBATTLE_WIN_1", "ACH_ID_ENDLESSBATTLE_PLAY",
    "ACH_ID_ENDLESSBATTLE_WIN_0", "ACH_ID_ENDLESSBATTLE_WIN_1", "ACH_ID_WATCH_REPLAY",
    "ACH_ID_ENDLESSBATTLE_LOBBY", "ACH_ID_TEAMBATTLE_LOBBY", "ACH_ID_NETBATTLE_INTRUDE",
    "ACH_ID_ARCADE_CLEAR_HARDEST_2", "ACH_ID_ARCADE_CLEAR_HARDEST_3", "ACH_ID_ARCADE_CLEAR_CHARA_0",
    "ACH_ID_ARCADE_CLEAR_CHARA_1", "ACH_ID_ARCADE_CLEAR_CHARA_2", "ACH_ID_ARCADE_CLEAR_CHARA_3",
    "ACH_ID_RANKING_FOLLOW", "ACH_ID_CUSTOMIZE_TU3", "ACH_ID_ARCADE_CLEAR_ZIK",
    "ACH_ID_ARCADE_CLEAR_TOZ", "ACH_ID_ARCADE_CLEAR_JOV", "ACH_ID_ARCADE_CLEAR_KEZ",
    "ACH_ID_ARCADE_CLEAR_HOV", "ACH_ID_DOUBLE_FEATURE", "ACH_ID_ALL_FOR_ONE",
    "ACH_ID_ZENTH_EFFECTIVE", "ACH_ID_GOOLD_OLD_TIMES"};

template <size_t N>
void CopyCut(char (&field)[N], const char* text) {
    // The text is cut to N - 1 characters and stays terminated; null becomes an empty field.
    std::snprintf(field, N, "%s", text != nullptr ? text : "");
}

}  // namespace

const char* GetAchievementApiName(int32_t id) {
    return id >= 0 && id < kAchievementCount ? kApiNames[id] : nullptr;
}

// ---- engine ----

AchievementEngine_Steam::AchievementEngine_Steam(AchievementEngine_Steam_EventsListener* listener)
    : listener_(listener) {
    Steam::ISteamUtils* utils = Steam::SteamUtils();
    // A plain application's Steam game id holds the app id in its low 24 bits, so the masked value
    // compares directly with the gameId of a callback.
    gameId_ = utils != nullptr ? (utils->GetAppID() & 0xFFFFFFu) : 0;
    // The callbacks keep this object as their target. They are declared after the records, so they
    // are destroyed before the data their handlers use.
    received_ = std::make_unique<Steam::Callback<AchievementEngine_Steam, Steam::UserStatsReceived_t>>(
        this, &AchievementEngine_Steam::OnUserStatsReceived, Steam::kUserStatsReceived);
    stored_ = std::make_unique<Steam::Callback<AchievementEngine_Steam, Steam::UserStatsStored_t>>(
        this, &AchievementEngine_Steam::OnUserStatsStored, Steam::kUserStatsStored);
    achievementStored_ =
        std::make_unique<Steam::Callback<AchievementEngine_Steam, Steam::UserAchievementStored_t>>(
            this, &AchievementEngine_Steam::OnUserAchievementStored, Steam::kUserAchievementStored);
    user_ = Steam::SteamUser();
    stats_ = Steam::SteamUserStats();
    for (int32_t n = 0; n < kAchievementCount; ++n) {
        records_[n].id = n;
        // The table position is the id, so reordering the names would tie ids to other Steam
        // achievements.
        records_[n].apiName = kApiNames[n];
    }
    state_ = kIdle;
}

// Defined here because the header only forward-declares the callback template, and unique_ptr
// needs the complete type to delete it.
AchievementEngine_Steam::~AchievementEngine_Steam() = default;

void AchievementEngine_Steam::RequestStats() {
    // A request already on its way is not doubled. From kReceived or kReady a new one may start,
    // and a pending store then waits until kReady returns.
    if (state_ == kBuilding || state_ == kRequestPending || state_ == kWaiting) return;
    if (HasInterfaces()) state_ = kRequestPending;
}

void AchievementEngine_Steam::Update() {
    switch (state_) {
        case kRequestPending:
            // A refused call leaves the state at kRequestPending, so the next update tries again.
            // stats_ is set here, since RequestStats enters this state only with both interfaces
            // present.
            if (stats_->RequestCurrentStats()) state_ = kWaiting;
            break;
        case kReceived:
            // Reported one step after ReadAll, so the listener has every achievement state before
            // the request counts as finished.
            if (listener_ != nullptr) listener_->OnStatsReceived();
            state_ = kReady;
            break;
        case kReady:
            // A refused store keeps the flag and is retried on the next update. Several unlocks
            // between two updates share one store.
            if (storePending_ != 0) storePending_ = stats_->StoreStats() ? 0 : 1;
            break;
        default:
            break;
    }
}

void AchievementEngine_Steam::Unlock(int32_t id) {
    if (id < 0 || id >= kAchievementCount) return;
    records_[id].achieved = 1;
    // This only changes the achievement on the Steam client; StoreStats, called later from Update,
    // sends it on.
    if (stats_ != nullptr) stats_->SetAchievement(records_[id].apiName);
    storePending_ = 1;
}

void AchievementEngine_Steam::ReadAll() {
    DebugText("Received stats and achievements from Steam\n");
    for (Record& record : records_) {
        // Starts as false so that an achievement Steam can't answer for is recorded as locked.
        bool achieved = false;
        stats_->GetAchievement(record.apiName, &achieved);
        record.achieved = achieved ? 1 : 0;
        CopyCut(record.name, stats_->GetAchievementDisplayAttribute(record.apiName, "name"));
        CopyCut(record.description, stats_->GetAchievementDisplayAttribute(record.apiName, "desc"));
        if (listener_ != nullptr) listener_->OnAchievementState(record.id, achieved);
    }
    // Going back to kReceived makes the next update notify the listener and return to kReady, also
    // when the read-back followed a store.
    state_ = kReceived;
}

void AchievementEngine_Steam::OnUserStatsReceived(const Steam::UserStatsReceived_t* payload) {
    if (stats_ == nullptr || payload->gameId != gameId_) return;
    if (payload->result != Steam::kResultOK) {
        DebugText("SteamUserStats()->RequestCurrentStats() - failed, %d\n", payload->result);
        if (listener_ != nullptr) listener_->OnStatsRequestFailed();
        return;
    }
    ReadAll();
}

void AchievementEngine_Steam::OnUserStatsStored(const Steam::UserStatsStored_t* payload) {
    if (payload->gameId != gameId_) return;
    if (payload->result == Steam::kResultOK) {
        DebugText("StoreStats - success\n");
    } else if (payload->result == Steam::kResultInvalidParam) {
        DebugText("StoreStats - some failed to validate\n");
        // Steam reverts values that fail validation, so all states are read again to bring the
        // local copy back in line.
        if (stats_ != nullptr) ReadAll();
    } else {
        DebugText("StoreStats - failed, %d\n", payload->result);
    }
}

void AchievementEngine_Steam::OnUserAchievementStored(const Steam::UserAchievementStored_t* payload) {
    if (payload->gameId != gameId_) return;
    // The extra zero byte keeps the name terminated even when it fills the whole payload field.
    char name[sizeof payload->achievementName + 1] = {};
    std::memcpy(name, payload->achievementName, sizeof payload->achievementName);
    // A nonzero maximum marks a progress notice, such as 3 of 10, and not an unlock, so the
    // listener isn't told.
    if (payload->maxProgress != 0) {
        DebugText("Achievement '%s' progress callback, (%d,%d)\n", name,
                  static_cast<int>(payload->curProgress), static_cast<int>(payload->maxProgress));
        return;
    }
    DebugText("Achievement '%s' unlocked!", name);
    if (listener_ == nullptr) return;
    // Steam reports the API name, which is turned back into an id here; a name outside the table
    // is dropped.
    for (const Record& record : records_) {
        if (std::strcmp(record.apiName, name) == 0) {
            listener_->OnAchievementStored(record.id);
            return;
        }
    }
}

// ---- listener ----

Achievement::~Achievement() = default;

void Achievement::OnAchievementState(int32_t id, bool achieved) {
    // Writes false as well as true, so a read-back can also clear a bit that was set before.
    if (id >= 0 && id < kAchievementCount) unlocked_.set(static_cast<size_t>(id), achieved);
}

void Achievement::OnAchievementStored(int32_t id) {
    if (id >= 0 && id < kAchievementCount) unlocked_.set(static_cast<size_t>(id));
    // Runs after the bit is set, so the achievement just stored counts towards completion.
    CheckCompletion();
}

int32_t Achievement::CheckCompletion() {
    // Signed out, the answer is 0 even if the master achievement is already in the local set.
    if (IsSignedIn(-1) == 0) return 0;
    if (unlocked_.test(0)) return 1;
    // With 1 to 48 unlocked, the stored callback for 49 lets this loop finish and id 0 is
    // unlocked. Ids 50 to 66 don't count.
    for (int32_t id = kCompletionFirst; id <= kCompletionLast; ++id) {
        if (!unlocked_.test(static_cast<size_t>(id))) return 0;
    }
    // Bit 0 isn't set here but by its own stored callback, which then stops at the test above.
    if (engine_ != nullptr && engine_->HasInterfaces()) engine_->Unlock(0);
    return 1;
}

// ---- service ----

bool AchievementInfo::IsGoalReached(int32_t id, int32_t count) {
    // The counts the progress records compare with; -1: the achievement has no count goal.
    static constexpr int32_t kGoals[50] = {
        -1, -1,    -1,     -1,  -1,  100, 100, 100, 100, 100,  // 0..9
        50, 50,    365,    30,  -1,  -1,  -1,  -1,  -1,  -1,   // 10..19
        -1, 10,    -1,     -1,  80000, 110000, -1, 1, 3, 5,    // 20..29
        10, -1,    -1,     -1,  10,  30,  100, 50,  100, 300,  // 30..39
        -1, 1,     10,     -1,  3,   10,  30,  30,  30,  30,   // 40..49
    };
    // Goals of -1 are turned away first, since otherwise a count of 0 would reach them. For id 5
    // the goal is 100, so 99 answers false and 100 true.
    if (id < 0 || id >= 50 || kGoals[id] < 0) return false;
    return count >= kGoals[id];
}

AchievementInfo& AchievementInfo::GetInstance() {
    static AchievementInfo instance;
    return instance;
}

void AchievementInfo::Initialize() {
    // A second call keeps the existing engine and its state. The engine holds a pointer to
    // achievement_, which owns it and so outlives it.
    if (achievement_.engine_ == nullptr) {
        achievement_.engine_ = std::make_unique<AchievementEngine_Steam>(&achievement_);
    }
}

void AchievementInfo::Finalize() {
    // Only the engine goes; the unlocked set stays, so IsUnlocked still answers from it.
    achievement_.engine_.reset();
}

void AchievementInfo::Update() {
    if (achievement_.engine_ != nullptr) achievement_.engine_->Update();
}

void AchievementInfo::RequestStats() {
    if (achievement_.engine_ == nullptr) return;
    // Without the platform's interfaces nobody can answer: the request fails at once rather
    // than running for ever (the boot waits for it to end).
    if (!achievement_.engine_->HasInterfaces()) {
        achievement_.requestState_ = 3;
        return;
    }
    // The request state is -1 before the first request, 1 while running, 0 once the statistics are
    // read and 3 after a failure.
    achievement_.requestState_ = 1;
    achievement_.engine_->RequestStats();
}

int32_t AchievementInfo::GetState() {
    // Without an engine the answer is 0, the same value as a finished request.
    return achievement_.engine_ != nullptr ? achievement_.requestState_ : 0;
}

int32_t AchievementInfo::Unlock(int32_t id) {
    // A negative id is handed back too. The 0 below only says that the id was in range, not that
    // Steam received the unlock.
    if (id < 0 || id >= kAchievementCount) return id;
    if (achievement_.engine_ != nullptr && achievement_.engine_->HasInterfaces()) {
        achievement_.engine_->Unlock(id);
    }
    return 0;
}

bool AchievementInfo::IsUnlocked(int32_t id) const {
    return id >= 0 && id < kAchievementCount && achievement_.unlocked_.test(static_cast<size_t>(id));
}

void AchievementInfo::ResetForTest() {
    achievement_.engine_.reset();
    achievement_.unlocked_.reset();
    achievement_.requestState_ = -1;
}

}  // namespace Prelk::CsSys
