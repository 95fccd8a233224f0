// Marks the root scene draws over every scene: the network status icon and the edition logo,
// each one movie of its own archive. An archive that fails to load leaves its mark ready
// without a movie (said once): every step then does nothing, and nobody waits for ever.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "ui/gfx_movie.h"
#include "ui/gfx_value.h"

namespace Prelk::Game {
class FileUtil4GFx;
}

namespace Prelk::GameEvents {

// The network status icon: hidden in state 0, any other state is shown and handed to the movie.
// Online scenes set the state; the training mode shows 1 while its fight-request lobby is open.
class NetIcon {
public:
    static constexpr const char* kArchive = "ui\\net_icon\\net_icon.emz";
    static constexpr const char* kMovie = "net_icon.gfx";
    static constexpr uint32_t kLayer = 1;
    static constexpr int32_t kX = 640;
    static constexpr int32_t kWideY = 756;
    static constexpr int32_t kNarrowY = 852;

    // What the position depends on: the HUD position's offset and the screen's shape.
    struct Display {
        int32_t hudOffset = 0;
        bool wide = true;
    };
    using DisplaySource = Display (*)();
    // Null: the root scene's options and the running display.
    static void SetDisplaySource(DisplaySource source);
    static int32_t ComputeY(const Display& display);

    NetIcon();
    ~NetIcon();
    NetIcon(const NetIcon&) = delete;
    NetIcon& operator=(const NetIcon&) = delete;

    // Starts loading the archive.
    void Load();
    // False while the archive loads; creates the movie once. True once it exists, or once the
    // archive failed (then without a movie).
    bool CreateMovie();
    // Sends a change (state, position) to the movie and advances it while shown.
    void Update();
    // Draws the movie at its layer while shown.
    void Render();
    void Unload();
    // A writer sets the state and marks it changed in one step.
    void SetState(int32_t state, int32_t changed) {
        state_ = state;
        changed_ = changed;
    }

    int32_t GetState() const { return state_; }
    int32_t GetChanged() const { return changed_; }
    bool HasMovie() const { return movie_.IsValid(); }
    // The last position sent to the movie (0 before any).
    int32_t GetSentY() const { return sentY_; }
    // Takes a movie made elsewhere in place of the archive's (tests and the fuzz target).
    void AdoptMovie(const GFx::MovieHandle& movie);
    GFx::MovieHandle* GetMovie() { return &movie_; }

private:
    int32_t state_ = 0;
    int32_t changed_ = 1;
    GFx::MovieHandle movie_;
    std::unique_ptr<Game::FileUtil4GFx> files_;
    int32_t sentY_ = 0;
    bool failureTold_ = false;
};

// The edition logo over everything: the menus show it by type (0 the menus' corner, 1 the move
// list's), fade it out and cancel it. Each request becomes the pending step, run by the next
// Update while the movie exists; a show or a fade then keeps the movie advancing and drawn.
class EditionMark {
public:
    static constexpr const char* kArchive = "ui\\edition_mark\\edition_mark.emz";
    static constexpr const char* kMovie = "edition_mark.gfx";
    static constexpr uint32_t kLayer = 255;
    static constexpr size_t kKeptRequests = 32;

    // What picks the edition function of a show.
    struct Edition {
        bool latest = true;
        bool previous = true;
        // A trial battle runs on the earlier trial set.
        bool trial = false;
    };
    using EditionSource = Edition (*)();
    // Null: the root scene's options, the running battle and the progress data.
    static void SetEditionSource(EditionSource source);
    // The edition function a show calls ("SetArcade", "SetVRIM" or "SetOrigin").
    static const char* EditionCall(const Edition& edition);
    // The same for a show with the caller's flag.
    static const char* EditionCallWithFlag(const Edition& edition, int32_t flag);

    EditionMark();
    ~EditionMark();
    EditionMark(const EditionMark&) = delete;
    EditionMark& operator=(const EditionMark&) = delete;

    // Loads the archive; while the movie exists, the next Update reloads it.
    void Load();
    // False while the archive loads; creates the movie once. True once it exists, or once the
    // archive failed (then without a movie).
    bool IsReady();
    // Replaces the pending step.
    void Show(int32_t type);
    void ShowWithFlag(int32_t type, int32_t flag);
    void FadeOut();
    void Cancel();
    void Unload();
    void Update();
    void Draw();

    // The movie's "FADE_OUT_END": both steps end; the answer the movie gets.
    GFx::Value OnFadeOutEnd(const GFx::ValueArray& args);
    // Takes a movie made elsewhere in place of the archive's (tests and the fuzz target).
    void AdoptMovie(const GFx::MovieHandle& movie);

    bool HasMovie() const { return movie_.IsValid(); }
    bool HasPendingStep() const { return pending_ != nullptr; }
    bool HasDrawStep() const { return draw_ != nullptr; }
    int32_t GetType() const { return type_; }
    // The edition function of the last show that ran, "" before any.
    const std::string& GetLastCall() const { return lastCall_; }
    // The latest requests, by name ("Load", "Show 1", "FadeOut" ...), movie or not: a bounded
    // record (a long run stays flat).
    const std::deque<std::string>& GetRequests() const { return requests_; }
    GFx::MovieHandle* GetMovie() { return &movie_; }

private:
    using Step = void (EditionMark::*)();
    void RunShow();
    void RunShowWithFlag();
    void RunFadeOut();
    void RunAdvance();
    void RunUnload();
    void RunReload();
    void RunDraw();
    void Call(const char* name);
    void CallType();
    void Shown();
    void DropFiles();
    void RegisterCallbacks();
    void Note(std::string what);

    Step pending_ = nullptr;
    Step draw_ = nullptr;
    int32_t type_ = 0;
    GFx::MovieHandle movie_;
    std::unique_ptr<Game::FileUtil4GFx> files_;
    int32_t callerFlag_ = 0;
    std::string lastCall_;
    std::deque<std::string> requests_;
    bool failureTold_ = false;
};

}  // namespace Prelk::GameEvents
