// The pause menus of online battles and online replays: overlays the online modes drive
// themselves (no manager, no pause unit), each a movie with a short item list and the players of
// the session with their speaker icons, from which a player can be muted or looked up. They tell
// the mode through `IOnlineMenuListener`, and drive their movies through "Signal" rather than the
// offline menus' "SetSignal".
#pragma once

#include <cstdint>

#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::Game::Pause {

// What the menus report (Notify's kind) and with which id.
enum OnlineMenuNotice : int32_t {
    kOnlineToggleMute = 0,   // that player's id
    kOnlinePlayerInfo = 1,   // that player's id
    kOnlineLeave = 2,        // 0
    kOnlineClosed = 3,       // 0: continue or cancel
};

class IOnlineMenuListener {
public:
    virtual void Notify(int32_t kind, uint64_t playerId) = 0;
    virtual ~IOnlineMenuListener() = default;
};

// "Signal" with one string on a valid movie.
void SendMenuSignal(GFx::MovieHandle* movie, const char* signal);

inline constexpr const char* kOnlineMenuTextFolder = "ui\\pause_menu\\localize";
inline constexpr const char* kOnlineMenuTextFile = "pause_menu.m4s";
inline constexpr uint32_t kOnlineMenuInputs = 0xCF;
// Sound effects of a player joining and leaving the list while the menu is shown.
inline constexpr int32_t kOnlinePlayerAddedSe = 27;
inline constexpr int32_t kOnlinePlayerRemovedSe = 3;

// An archive of the menus and the name its file table is kept under (the base archive's name,
// which the movie's address is made from).
struct OnlineMenuArchive {
    const char* archive;
    const char* loadedUnder;
};
// The online replay menu's archive: the host's or a guest's.
OnlineMenuArchive OnlineReplayMenuArchive(int32_t host);
// The spectator and tournament menus' archive by role: 0 the session's host, 1 a guest, 3 a
// competitor; other roles have none (both names null).
OnlineMenuArchive SpectatorMenuArchive(int32_t role);

// What the three menus share: the movie and its archive, the shown and loaded words, the
// listener, the player list's calls and the callbacks that only report.
class OnlineMenuMovie {
public:
    OnlineMenuMovie() = default;
    virtual ~OnlineMenuMovie();
    OnlineMenuMovie(const OnlineMenuMovie&) = delete;
    OnlineMenuMovie& operator=(const OnlineMenuMovie&) = delete;

    // True once the movie reported its load; until then it makes the movie when the archive is in
    // and advances it.
    bool IsReady();
    void Unload();
    // A null listener leaves the one set.
    void SetListener(IOnlineMenuListener* listener);
    void ClearListener() { listener_ = nullptr; }
    // Shows a hidden menu ("FADE_IN" once, however often it is asked).
    void FadeIn();
    void Draw();
    // A movie made elsewhere (tests, the fuzz target) becomes the menu's, its callbacks
    // registered as IsReady registers them.
    void AdoptMovie(const GFx::MovieHandle& movie);

    void AddPlayer(uint64_t id, int32_t icon, const char* name, bool flag1, bool flag2, bool flag3);
    void RemovePlayer(uint64_t id);
    void SetSpeakerIcon(uint64_t id, int32_t value);
    void SetPlayerNum(int32_t count);

    bool IsShown() const { return shown_ != 0; }
    bool IsLoaded() const { return loaded_ != 0; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    const FlashResource& GetResource() const { return resource_; }
    IOnlineMenuListener* GetListener() const { return listener_; }

protected:
    void LoadArchive(const OnlineMenuArchive& archive);
    void Tell(int32_t kind, uint64_t id);
    void FadeOutNow();
    void FadeOutWhenShown();
    // The movie's name, and its own callbacks beside the shared ones.
    virtual const char* MovieName() const = 0;
    virtual void AddCallbacks() = 0;
    virtual void OnLoadComplete() {}

    GFx::MovieHandle movie_;
    FlashResource resource_;
    const char* loadedUnder_ = nullptr;
    int32_t shown_ = 0;
    int32_t loaded_ = 0;
    IOnlineMenuListener* listener_ = nullptr;
};

// The menu of an online replay watched in the replay channel, with its display options.
class OnlineMenu : public OnlineMenuMovie {
public:
    ~OnlineMenu() override { ClearListener(); }
    void Load(int32_t host);
    void Prepare(int32_t player);
    void Close();
    // 1 once after "exit" was chosen, else 0.
    int32_t Update();

    int32_t GetPlayer() const { return player_; }

private:
    const char* MovieName() const override { return "replay_on_line.gfx"; }
    void AddCallbacks() override;
    void OnLoadComplete() override;

    int32_t player_ = 0;
    int32_t exitRequested_ = 0;
    int32_t host_ = 0;
};

// The menu of the online matches' spectators and competitors: leaving is confirmed first.
class SpectatorMenu : public OnlineMenuMovie {
public:
    ~SpectatorMenu() override { ClearListener(); }
    void Load(int32_t role);
    void Prepare(int32_t player);
    void Close();
    // 1 once the player confirmed leaving, else 0.
    int32_t Update();

    int32_t GetDialog() const { return dialog_; }

private:
    const char* MovieName() const override { return "spectator_menu.gfx"; }
    void AddCallbacks() override;

    int32_t player_ = 0;
    int32_t dialog_ = 0;
};

// The spectator menu of the tournament mode: no confirmation, and input the mode can switch off.
class TournamentSpectatorMenu : public OnlineMenuMovie {
public:
    ~TournamentSpectatorMenu() override { ClearListener(); }
    void Load(int32_t role);
    // Also hides the menu's state: shown 0.
    void SetListener(IOnlineMenuListener* listener);
    void FadeOut();
    void SetInputEnabled(bool on) { inputEnabled_ = on ? 1 : 0; }
    void Update();

private:
    const char* MovieName() const override { return "spectator_menu.gfx"; }
    void AddCallbacks() override;

    int32_t inputEnabled_ = 1;
};

}  // namespace Prelk::Game::Pause
