// The Flash UI manager: the single entry into the UI kit. It builds the UI system (eight loader
// slots with their shared states, the renderer and its configuration), creates movies through a
// per-frame definition cache, keeps a weak list of live movies, routes key messages to the key
// targets, installs fonts, and displays movies through device callback 0. The display command
// carries no handle: its block names a snapshot of the movie's display list taken at Draw, kept
// here until the render side has drawn it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shim/gfx/gfx_kit.h"
#include "ui/dtl_function.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"
#include "ui/gfx_text_manager.h"
#include "ui/gfx_translation.h"

namespace Prelk::Afx {
class CommandBuffer;
}

namespace Prelk::GFx {

struct MovieCreateParams {
    const TranslationHandle* translation = nullptr;  // kept for the caller; not read here
    const LoadOptionsHandle* loadOptions = nullptr;
};

// Windows key messages the manager takes.
inline constexpr uint32_t kKeyDownMessage = 256;
inline constexpr uint32_t kKeyUpMessage = 257;
inline constexpr uint32_t kCharMessage = 258;
// Render configuration and video-mode flags the UI system is built with.
inline constexpr uint32_t kRenderConfigFlags = 17;
inline constexpr uint32_t kVideoModeFlags = 9;
inline constexpr uint32_t kLoadOnThreadFlag = 64;
// Frames a queued display waits to be drawn before it is dropped (a discarded frame).
inline constexpr uint64_t kDisplayKeepFrames = 4;

// Everything movie creation uses: loader slots and their states.
class UiSystem {
public:
    static constexpr int32_t kSlots = 8;
    UiSystem();

    GFxKit::Loader loaders[kSlots];
    std::shared_ptr<MovieFileOpener> movieOpeners[kSlots];
    std::shared_ptr<MovieFileOpener> fontOpener = std::make_shared<MovieFileOpener>();
    std::shared_ptr<MovieFileOpener> defaultOpener = std::make_shared<MovieFileOpener>();
    std::shared_ptr<UiLog> log = std::make_shared<UiLog>();
    std::shared_ptr<GFxKit::Renderer> renderer = std::make_shared<GFxKit::Renderer>();
    std::shared_ptr<GFxKit::RenderConfig> renderConfig;
    std::shared_ptr<GFxKit::ImageCreator> imageCreator = std::make_shared<GFxKit::ImageCreator>();
    std::shared_ptr<GFxKit::FontMap> fontMap;
    std::shared_ptr<GFxKit::FontLib> fontLib;
    // Keyed by URL (table name, ".", movie name): movies of one name from different tables
    // are different movies.
    std::map<std::string, std::shared_ptr<GFxKit::MovieDef>> definitions;
    std::shared_ptr<GlobalCallbackMap> globalCallbacks = std::make_shared<GlobalCallbackMap>();
    Afx::CommandBuffer* writer = nullptr;
    std::vector<std::weak_ptr<MovieRecord>> movies;
    std::vector<std::weak_ptr<TextManagerRecord>> textManagers;
    std::vector<const MovieHandle*> keyTargets;
};

class Manager {
public:
    static constexpr int32_t kLoaderSlots = UiSystem::kSlots;
    static Manager* GetInstance();

    void Initialize(Afx::CommandBuffer* writer);
    MovieHandle* CreateMovie(MovieHandle* out, const char* movieName, const FileTableHandle& table,
                             const MovieCreateParams* params, int32_t slot);
    // Re-installs the states of every loader slot. The boot runs it on its font thread while the
    // main thread may create movies: both hold the loaders' lock.
    void SetupFonts(const FontConfigHandle* config, int32_t slot, int32_t loadOnThread);
    // A draw-text manager over the font movie at `index` of the configuration's font table
    // (loaded through slot 0); without it the manager has no fonts and draws nothing.
    TextManager* CreateTextManager(TextManager* out, FontConfigHandle config, uint32_t index,
                                   const char* name);
    void AddGlobalCallback(const char* name, const GlobalCallback& function);
    void SetFontMissingCallback(const dtl::function<void()>& function);
    void AddKeyboardMovie(const MovieHandle* handle);
    void RemoveKeyboardMovie(const MovieHandle* handle);
    void HandleKeyMessage(uint32_t message, uintptr_t wParam);
    void PurgeMovies();
    void OnDeviceLost();
    int32_t OnDeviceReset();
    MovieHandle* FindMovie(MovieHandle* out, const GFxKit::MovieView* view);
    void Shutdown();

    // Queues a snapshot for display; the index its display block carries (0: none).
    uint32_t QueueDisplay(const MovieRecord& record, int32_t keepViewport);
    // Device command callback 0.
    static int ExecuteDisplay(const uint32_t* command);
    // Lays out a text manager's texts now; the index its display block carries (0: none).
    uint32_t QueueTextDisplay(TextManagerRecord& record);
    // Device command callback 1.
    static int ExecuteTextDisplay(const uint32_t* command);

    // ---- inspection (tests and the harness) ----
    UiSystem* GetUiSystem() const { return ui_.get(); }
    bool HasUiSystem() const { return ui_ != nullptr; }
    bool HasCallback(const std::string& name) const;
    uint32_t GetLiveMovieCount() const;
    uint32_t GetLiveTextManagerCount() const;
    const FontConfigHandle& GetFontConfig() const { return fontConfig_; }
    struct KeyEvent {
        uint32_t message;
        uintptr_t wParam;
    };
    // The latest key messages handed in (at most 1024).
    const std::deque<KeyEvent>& GetKeyEvents() const { return keyEvents_; }
    void ClearKeyEvents() { keyEvents_.clear(); }
    uint64_t GetPurgeCount() const { return purgeCount_; }
    size_t GetPendingDisplayCount() const;
    // The result the next device reset gives (tests make it fail).
    void SetDeviceResetResult(int32_t result) { deviceResetResult_ = result; }

private:
    struct PendingDisplay {
        std::shared_ptr<GFxKit::DisplaySnapshot> snapshot;
        std::shared_ptr<GFxKit::Renderer> renderer;
        GFxKit::ViewportDesc viewport;  // the default viewport at Draw
        int32_t keepViewport = 0;
        uint64_t frame = 0;
    };
    struct PendingText {
        std::shared_ptr<GFxKit::DisplaySnapshot> snapshot;  // null: the manager had no texts
        std::shared_ptr<GFxKit::Renderer> renderer;
        int32_t viewWidth = 0, viewHeight = 0;
        uint64_t frame = 0;
    };
    void WrapView(MovieHandle* out, std::unique_ptr<GFxKit::MovieView> view, const std::string& url);

    std::unique_ptr<UiSystem> ui_;
    FontConfigHandle fontConfig_;
    std::deque<KeyEvent> keyEvents_;
    uint64_t purgeCount_ = 0;
    int32_t deviceResetResult_ = 0;
    mutable std::mutex displayLock_;  // the render thread takes what the main thread queues
    // The loader slots' states: the font set-up may run off the main thread.
    std::recursive_mutex loaderLock_;
    std::map<uint32_t, PendingDisplay> pending_;
    std::map<uint32_t, PendingText> pendingTexts_;
    uint32_t nextDisplay_ = 0;
};

// The default viewport of a display rectangle under an aspect setting (1 4:3, 2 16:9, 3 16:10,
// else the rectangle's own): the stage is laid out for a 1280-unit-wide screen of that shape.
GFxKit::ViewportDesc ComputeMovieViewport(int32_t left, int32_t top, int32_t width, int32_t height,
                                          int32_t aspectMode);

}  // namespace Prelk::GFx
