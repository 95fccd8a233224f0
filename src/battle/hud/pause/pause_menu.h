// What every pause menu shares: the menu interface the pause unit opens, polls and closes, the
// observer through which a menu movie or panel reports to its manager, the notification kinds
// they report and the results a manager ends a pause with.
#pragma once

#include <cstdint>

namespace Prelk::Game::Pause {

// A manager's result: -1 while undecided, else the choice that ended the pause.
inline constexpr int32_t kResultNone = -1;
inline constexpr int32_t kResultContinue = 0;
inline constexpr int32_t kResultExit = 1;
inline constexpr int32_t kResultCharacterChange = 2;
inline constexpr int32_t kResultRestart = 3;
inline constexpr int32_t kResultNextTrial = 4;
inline constexpr int32_t kResultNextRound = 5;
inline constexpr int32_t kResultPreviousRound = 6;

// What the menus and panels tell their manager (Notify's kind).
enum Notification : int32_t {
    kNotifyContinue = 0,
    kNotifyExit = 1,
    kNotifyCharacterChange = 2,
    kNotifyRestart = 3,
    kNotifyNextTrial = 4,
    kNotifyNextRound = 5,
    kNotifyPreviousRound = 6,
    kNotifySaveAndExit = 7,
    kNotifyBackToMenu = 8,
    kNotifyShowTaskList = 9,
    kNotifyOpenTrainingOptions = 10,
    kNotifyOpenButtonConfig = 11,
    kNotifyOpenFighterSelect = 12,
    kNotifyOpenCommandList = 13,
    kNotifyMenuClosed = 14,
    kNotifyTaskListClosed = 15,
    kNotifyTrainingOptionsClosed = 16,
    kNotifyButtonConfigClosed = 17,
    kNotifyFighterSelectClosed = 18,
    kNotifyCommandListClosed = 19,
};

// The form a pause is opened in: 0 the menu of the player who paused; 1 the battle's second
// pause request (a trial's SELECT), whose meaning each manager fixes.
inline constexpr int32_t kOpenMenu = 0;
inline constexpr int32_t kOpenAlternative = 1;

class IMenu {
public:
    virtual ~IMenu() = default;
    virtual void Open(int32_t player, int32_t mode) = 0;
    // Closes the menu at once, without a result.
    virtual void Close() = 0;
    // -1 while undecided, else 0..6.
    virtual int32_t GetResult() = 0;
    // True while a full-screen panel stands over the option background: the battle is not drawn.
    virtual bool IsFullScreen() { return false; }
};

class PauseMenuObserver {
public:
    virtual void Notify(int32_t kind, int32_t argument) = 0;
    virtual ~PauseMenuObserver() = default;
};

}  // namespace Prelk::Game::Pause
