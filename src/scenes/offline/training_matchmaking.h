// Fight requests while a player trains: with the progress data's fight-request setting on, the
// training battle hosts a lobby of the chosen match type and, every 2000 to 3600 frames,
// searches up to 500 frames for another player's lobby and joins the first one found; a failed
// join hosts again. The training mode watches for the challenger (a second member who met in
// the lobby) and hands the training over to the online match. Going offline refuses the fight
// requests with a dialog. Everything runs on the main thread in the training scenes' tasks.
#pragma once

#include <cstdint>

#include "data/records/fight_request.h"
#include "online/session/session_holder.h"

namespace Prelk::GameEvents {

// The fight-request settings, as the main menu writes them into the progress data.
struct FightRequestSettings {
    bool enabled = false;
    int32_t matchType = 0;  // 0 off, 1 ranked match, 2 team battle, 3 tournament
    int32_t search1 = 0;    // 0-3
    int32_t search2 = 0;    // 0-3
    int32_t search3 = 0;    // 0, 1 or other
    int32_t ranked = 0;     // 0-2
    int32_t team = 0;       // 0-3
    int32_t tournament = 0; // 0-2
};
FightRequestSettings ReadFightRequest(const Game::FightRequest& request);

// Match types and what the attributes carry for them.
inline constexpr int32_t kMatchRanked = 1;
inline constexpr int32_t kMatchTeamBattle = 2;
inline constexpr int32_t kMatchTournament = 3;
// The attributes' content level every member of this system publishes.
inline constexpr int32_t kContentLevel = 4;

// The settings into search attributes (match code, the codes of the round time, round count,
// match style, team battle and tournament, the worldwide flag, flags bit 0, search kind 1).
// Answers search setting 3 minus 1 for values above 1, else 0.
int32_t ConvertSearchSettings(const FightRequestSettings& settings,
                              Ssnsys::SessionAttributesEx* attributes);
// The same into the attributes of a hosted lobby, with its slot count (search kind 0).
int32_t ConvertCreationSettings(const FightRequestSettings& settings,
                                Ssnsys::SessionAttributesEx* attributes);
// The scene a challenger of that match type leads into ("" for none).
const char* ChallengerSceneName(int32_t matchType);
// The presence value of that match type (kind 1 of the presence).
int32_t FightRequestPresence(int32_t matchType);

// Set to 2 when a pause panel, option page or selection window of the battle was left, which
// asks the matchmaking to take up its lobby again; 0 otherwise; 1 while a pause menu holds the
// waiting. It is the pause menus' `Game::FightRequestPause`.
int32_t GetPauseResumeRequest();
void SetPauseResumeRequest(int32_t value);

// What the matchmaking reads and tells outside the sessions.
class IMatchmakingHost {
public:
    virtual ~IMatchmakingHost() = default;
    virtual FightRequestSettings GetSettings() = 0;
    // The platform user is online.
    virtual bool IsOnline() = 0;
    // The battle has two human sides.
    virtual bool IsVersusBattle() = 0;
    // The match validator's points of match kinds 0, 1 and 2 and its value.
    virtual void GetValidator(int32_t points[3], float* value) = 0;
    virtual int32_t GetSelectedIcon() = 0;
    virtual int32_t GetEditionLevel() = 0;
    // The network icon of the root scene: {shown, 1}.
    virtual void SetNetIcon(bool shown) = 0;
};
// The game's: the root scene's progress data, options, validator and icon, the platform, the
// battle system.
IMatchmakingHost* GetGameMatchmakingHost();

// The training battle's matchmaking: the countdown to the next search, the phase (0 waiting, 1
// searching, 2 joining), the search wait and the join record.
class TrainingMatchmaking {
public:
    static constexpr int32_t kWaitBase = 2000;
    static constexpr int32_t kWaitSpread = 1600;
    static constexpr int32_t kSearchWait = 500;
    static constexpr int32_t kSearchResults = 3;

    explicit TrainingMatchmaking(IMatchmakingHost* host) : host_(host) {}

    // Hosts the lobby: the countdown is drawn again, phase 0, and the hosting step runs until
    // the lobby is open.
    void StartHosting();
    // The hosting step, once a frame while it runs: once the lobby is open it is made joinable,
    // the detector is switched on and the icon shown; true from then on (the step is over).
    bool UpdateHosting();
    bool IsHosting() const { return hosting_; }
    // One frame after the battle's step: the recovery after a pause, then the phase. False when
    // the rest of the frame's update is to be skipped (a join in progress).
    bool Update();
    // The battle stops: the search ends, and a lobby without a challenger is left.
    void Stop();
    // The countdown drawn again: 2000 + a number from 0 to 1600.
    void ResetCountdown();

    int32_t GetCountdown() const { return countdown_; }
    int32_t GetPhase() const { return phase_; }
    int32_t GetSearchWait() const { return searchWait_; }
    const Ssnsys::SessionJoinInfo& GetJoinInfo() const { return join_; }
    void SetCountdown(int32_t frames) { countdown_ = frames; }

private:
    bool SearchAllowed();
    void StartSearch();
    void CheckResults();
    void FillShared(Ssnsys::SessionAttributesEx* attributes);

    IMatchmakingHost* host_;
    int32_t countdown_ = 0;
    int32_t phase_ = 0;
    int32_t searchWait_ = 0;
    bool hosting_ = false;
    Ssnsys::SessionJoinInfo join_;
};

}  // namespace Prelk::GameEvents
