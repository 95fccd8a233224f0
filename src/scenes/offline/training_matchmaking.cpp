// The training battle's fight-request matchmaking and its settings conversions.
#include "scenes/offline/training_matchmaking.h"

#include "battle/system/battle_system.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "engine/em_random.h"
#include "online/session/match_validator.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/boot/screen_marks.h"
#include "services/cs_sys.h"

namespace Prelk::GameEvents {
namespace {

// A setting value 0..3 through one row of a conversion table; others keep the field.
void Map(int32_t value, const int32_t (&row)[4], int32_t* field) {
    // The row is indexed only after the range check, so a bad saved setting cannot read past its
    // four entries. A negative entry also counts as no conversion, which is how a row skips one
    // value.
    if (value < 0 || value > 3 || row[value] < 0) return;
    *field = row[value];
}
// With the row {2, 0, 1, kKeep}, value 0 gives 2, 1 gives 0, 2 gives 1, and 3 leaves what the
// attributes already held.
constexpr int32_t kKeep = -1;

// The match codes of the match types.
constexpr int32_t kModeRanked = 0;
// These codes are not the settings' match types: type 2 is published as 2, but type 1 becomes 0
// and type 3 becomes 4.
constexpr int32_t kModeTeamBattle = 2;
constexpr int32_t kModeTournament = 4;

// Search setting 3: the worldwide flag; the answer both conversions give.
int32_t ConvertSearch3(int32_t value, Ssnsys::SessionAttributesEx* a) {
    // Only 0 and 1 write the flag; any other value leaves the attributes' own. The answer is 0 for
    // values up to 1, then 2 gives 1 and 3 gives 2.
    if (value == 0) a->worldwide = 1;
    if (value == 1) a->worldwide = 0;
    return value > 1 ? value - 1 : 0;
}

class GameHost final : public IMatchmakingHost {
public:
    FightRequestSettings GetSettings() override {
        const Game::ProgressData* progress = Game::GetRootProgressData();
        // Without progress data the default settings apply. They are not enabled, so Update does
        // nothing and no search is allowed.
        return progress != nullptr ? ReadFightRequest(progress->GetFightRequest())
                                   : FightRequestSettings{};
    }
    bool IsOnline() override { return CsSys::IsOnline() != 0; }
    bool IsVersusBattle() override {
        const Game::BattleSetup* setup = Game::Battle::System::GetInstance()->GetSetup();
        // Before the battle has a setup it does not count as versus, so this check alone does not
        // hold a search back.
        return setup != nullptr && setup->IsVersusBattle();
    }
    void GetValidator(int32_t points[3], float* value) override {
        IRootServices* root = GetRootServices();
        NetUtil::MatchValidator* validator = root != nullptr ? root->GetMatchValidator() : nullptr;
        for (int32_t k = 0; k < 3; ++k)
            points[k] = validator != nullptr ? validator->GetRecord().kinds[k].word : 0;
        // The least validator keeps no share of unfinished matches.
        *value = 0.0f;
    }
    // The icon settings keep no selection yet: the first icon.
    int32_t GetSelectedIcon() override { return 0; }
    int32_t GetEditionLevel() override {
        const Game::OptionData* options = Game::GetRootOptionData();
        return options != nullptr ? options->GetEditionLevel() : 0;
    }
    void SetNetIcon(bool shown) override {
        IRootServices* root = GetRootServices();
        if (NetIcon* icon = root != nullptr ? root->GetNetIcon() : nullptr)
            icon->SetState(shown ? 1 : 0, 1);
    }
};

}  // namespace

FightRequestSettings ReadFightRequest(const Game::FightRequest& request) {
    FightRequestSettings s;
    // The switch for the whole feature is the record's Reserved field; any nonzero value turns it
    // on.
    s.enabled = request.Reserved != 0;
    s.matchType = request.Setting0;
    s.search1 = request.Setting1;
    s.search2 = request.Setting2;
    s.search3 = request.Setting3;
    s.ranked = request.Setting4;
    s.team = request.Setting5;
    s.tournament = request.Setting6;
    return s;
}

int32_t ConvertSearchSettings(const FightRequestSettings& s, Ssnsys::SessionAttributesEx* a) {
    switch (s.matchType) {
        case kMatchRanked:
            a->mode = kModeRanked;
            Map(s.ranked, {2, 0, 1, kKeep}, &a->matchStyle);
            break;
        case kMatchTeamBattle:
            a->mode = kModeTeamBattle;
            // Search value 0 becomes 3, a code the creation row for team battles never gives a
            // hosted lobby. The first entries of condition4, condition1 and condition2 differ
            // between the two conversions in the same way, so the two sets of rows must be changed
            // together.
            Map(s.team, {3, 0, 1, 2}, &a->condition3);
            break;
        case kMatchTournament:
            a->mode = kModeTournament;
            Map(s.tournament, {2, 0, 1, kKeep}, &a->condition4);
            break;
        default:
            break;
    }
    Map(s.search2, {3, 0, 1, 2}, &a->condition1);
    Map(s.search1, {4, 0, 1, 2}, &a->condition2);
    a->flags |= 0x1u;
    a->rankByPing = 1;
    return ConvertSearch3(s.search3, a);
}

int32_t ConvertCreationSettings(const FightRequestSettings& s, Ssnsys::SessionAttributesEx* a) {
    switch (s.matchType) {
        case kMatchRanked:
            a->mode = kModeRanked;
            Map(s.ranked, {2, 0, 1, kKeep}, &a->matchStyle);
            Map(s.ranked, {2, 2, 2, 2}, &a->resultCount);
            break;
        case kMatchTeamBattle:
            a->mode = kModeTeamBattle;
            Map(s.team, {0, 0, 1, 2}, &a->condition3);
            // The slots follow the team setting: 0 and 1 give 3, 2 gives 5, 3 gives 7. Here
            // resultCount is the lobby's slot count, while StartSearch uses the same field for the
            // number of results.
            Map(s.team, {3, 3, 5, 7}, &a->resultCount);
            break;
        case kMatchTournament:
            a->mode = kModeTournament;
            Map(s.tournament, {1, 0, 1, kKeep}, &a->condition4);
            Map(s.tournament, {7, 3, 7, 0}, &a->resultCount);
            // Only a tournament lobby clears bit 1; the other types leave it as it came in.
            a->flags &= ~0x2u;
            break;
        default:
            break;
    }
    Map(s.search2, {2, 0, 1, 2}, &a->condition1);
    Map(s.search1, {1, 0, 1, 2}, &a->condition2);
    a->flags |= 0x1u;
    a->rankByPing = 0;
    return ConvertSearch3(s.search3, a);
}

const char* ChallengerSceneName(int32_t matchType) {
    switch (matchType) {
        case kMatchRanked:
            return "RankedMatchMode";
        case kMatchTeamBattle:
            return "TeamBattleMode";
        case kMatchTournament:
            return "TournamentMode";
        default:
            return "";
    }
}

int32_t FightRequestPresence(int32_t matchType) {
    // Types 1, 2 and 3 give 0, 1 and 2; off or an unknown type gives 3.
    return matchType >= kMatchRanked && matchType <= kMatchTournament ? matchType - 1 : 3;
}

// One word with the pause menus: the training menu suspends the waiting (1) and asks for it
// again (2) through it.
int32_t GetPauseResumeRequest() {
    return Game::FightRequestPause;
}

void SetPauseResumeRequest(int32_t value) {
    Game::FightRequestPause = value;
}

IMatchmakingHost* GetGameMatchmakingHost() {
    static GameHost host;
    return &host;
}

// ---------------------------------------------------------------------------------------------
// TrainingMatchmaking

void TrainingMatchmaking::ResetCountdown() {
    countdown_ = kWaitBase + Eva::EmRandom::GetInstance().NextInRange(0, kWaitSpread);
}

void TrainingMatchmaking::FillShared(Ssnsys::SessionAttributesEx* a) {
    float value = 0.0f;
    host_->GetValidator(a->points, &value);
    a->extraValue = value;
    a->edition = host_->GetEditionLevel();
    a->level = kContentLevel;
}

void TrainingMatchmaking::StartHosting() {
    // A request of 2 left standing would make Update take up the lobby again on the next frame,
    // and any nonzero request blocks the search.
    SetPauseResumeRequest(0);
    ResetCountdown();
    phase_ = 0;
    Ssnsys::SessionAttributesEx a;
    // The conversion writes the slot count only for the three known match types, so it starts from
    // a defined 0.
    a.resultCount = 0;
    ConvertCreationSettings(host_->GetSettings(), &a);
    FillShared(&a);
    a.value60 = static_cast<int16_t>(host_->GetSelectedIcon());
    Ssnsys::GetSessionHolder()->CreateSession(a);
    // The creation is only started here. UpdateHosting has to be called each frame until it
    // answers true, because Update does not look at this flag.
    hosting_ = true;
}

bool TrainingMatchmaking::UpdateHosting() {
    if (!hosting_) return true;
    Ssnsys::ISession* session = Ssnsys::GetSessionHolder()->GetSession();
    if (session->GetState() != Ssnsys::kSessionInLobby || session->IsBusy()) return false;
    session->SetJoinable(true);
    session->SetMigrationEnabled(false);
    EnableIntrusionDetector();
    host_->SetNetIcon(true);
    hosting_ = false;
    return true;
}

bool TrainingMatchmaking::SearchAllowed() {
    // Asked before a search starts and again on each frame of it, so a pause, going offline or a
    // second member in the own lobby also ends a running search.
    return GetPauseResumeRequest() == 0 && host_->IsOnline() && host_->GetSettings().enabled &&
           Ssnsys::GetSessionHolder()->GetSession()->GetMemberCount() <= 1 &&
           !host_->IsVersusBattle();
}

void TrainingMatchmaking::StartSearch() {
    if (!SearchAllowed()) return;
    Ssnsys::SessionAttributesEx a;
    ConvertSearchSettings(host_->GetSettings(), &a);
    FillShared(&a);
    // Set after the conversion, which leaves this field alone. Up to three rooms are asked for,
    // though CheckResults takes only the first.
    a.resultCount = kSearchResults;
    a.rankByPing = 1;
    Ssnsys::ISessionFinder* finder = Ssnsys::GetSessionFinder();
    finder->SetLongProbe(false);
    finder->Search(a);
}

void TrainingMatchmaking::CheckResults() {
    Ssnsys::ISessionFinder* finder = Ssnsys::GetSessionFinder();
    if (SearchAllowed()) {
        // Still searching: the phase stays 1 and the next frame asks again. An idle finder without
        // a result falls through to a new countdown, as does a search no longer allowed.
        if (finder->IsBusy()) return;
        if (const Ssnsys::Room* room = finder->GetResult(0)) {
            Ssnsys::ISessionHolder* holder = Ssnsys::GetSessionHolder();
            // The own hosted lobby is given up before the found one is joined.
            holder->LeaveSession();
            join_ = Ssnsys::SessionJoinInfo{};
            // The room is copied into the join record before ClearResults, since the pointer
            // belongs to the finder's results.
            join_.room = *room;
            host_->GetValidator(join_.points, &join_.extraValue);
            join_.value60 = static_cast<int16_t>(host_->GetSelectedIcon());
            join_.level = kContentLevel;
            join_.edition = host_->GetEditionLevel();
            finder->ClearResults();
            holder->JoinSession(join_);
            phase_ = 2;
            return;
        }
    }
    ResetCountdown();
    phase_ = 0;
}

bool TrainingMatchmaking::Update() {
    const bool enabled = host_->GetSettings().enabled;
    Ssnsys::ISessionHolder* holder = Ssnsys::GetSessionHolder();
    Ssnsys::ISession* session = holder->GetSession();
    // Back from a pause panel: the lobby is taken up again (or hosted anew).
    if (GetPauseResumeRequest() == 2) {
        // While the session is busy or the setting is off, the request stays 2 and is tried again
        // next frame; the phases stand still meanwhile.
        if (enabled && !session->IsBusy()) {
            if (!holder->IsAnySessionActive()) {
                StartHosting();
            } else {
                EnableIntrusionDetector();
                host_->SetNetIcon(true);
                session->SetJoinable(true);
                session->SetPeerListening(true);
                SetPauseResumeRequest(0);
            }
        }
        return true;
    }
    // During a pause the countdown, the search wait and a join's wait all freeze at their values.
    if (GetPauseResumeRequest() != 0 || !enabled) return true;
    Ssnsys::ISessionFinder* finder = Ssnsys::GetSessionFinder();
    switch (phase_) {
        case 0:
            // The countdown falls even while the finder is busy, so the search starts on the first
            // idle frame below zero. From 2000 that is the 2001st frame at the earliest.
            if (--countdown_ < 0 && !finder->IsBusy()) {
                ResetCountdown();
                if (host_->GetSettings().enabled) {
                    StartSearch();
                    // Entered even when StartSearch refused; the next frame's CheckResults then
                    // finds the search not allowed and returns to phase 0.
                    phase_ = 1;
                    searchWait_ = kSearchWait;
                }
            }
            break;
        case 1:
            // With a wait of 500, results are checked on 500 frames and the 501st cancels the
            // search.
            if (searchWait_ == 0) {
                finder->Cancel();
                phase_ = 0;
                ResetCountdown();
            } else {
                --searchWait_;
                CheckResults();
            }
            break;
        case 2: {
            // Frames with a busy finder or session do not use up the wait.
            if (finder->IsBusy() || session->IsBusy()) return false;
            // A join that has not completed by now failed: host again.
            if (searchWait_-- < 2) {
                holder->LeaveSession();
                StartHosting();
            }
            break;
        }
        default:
            break;
    }
    return true;
}

void TrainingMatchmaking::Stop() {
    if (host_->GetSettings().enabled) {
        Ssnsys::GetSessionFinder()->Cancel();
        Ssnsys::ISessionHolder* holder = Ssnsys::GetSessionHolder();
        // A lobby with a second member is kept, so the online match can go on in it.
        if (holder->GetSession()->GetMemberCount() < 2) holder->LeaveSession();
    }
    SetPauseResumeRequest(0);
    host_->SetNetIcon(false);
    hosting_ = false;
    countdown_ = 0;
    phase_ = 0;
}

}  // namespace Prelk::GameEvents
