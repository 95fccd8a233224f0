// The Flash UI manager, as far as the game uses it so far: the UI system object, movie
// creation, the font set-up, global ActionScript callbacks, key messages for the focused movie,
// the per-frame purge and device loss and reset. Movies queued for display in a frame are kept
// here until the next purge.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/dtl_pointers.h"
#include "ui/gfx_movie.h"

namespace Prelk::Afx {
class CommandArena;
}

namespace Prelk::GFx {

class LoadOptions;

struct MovieCreateParams {
    const void* translation = nullptr;
    LoadOptions* loadOptions = nullptr;
};

class Manager {
public:
    static constexpr int32_t kLoaderSlots = 8;

    static Manager* GetInstance();

    using Callback = std::function<void(const char* argument)>;

    // Builds the UI system (a previous one is dropped first) over the render command writer.
    void Initialize(Afx::CommandArena* commands);
    // Fills the out handle; left empty when the movie cannot be loaded. A slot outside 0..7
    // becomes 0.
    MovieHandle* CreateMovie(MovieHandle* out, const char* movieName,
                             const dtl::shared_ptr<FileTable>& fileTable,
                             const MovieCreateParams* params, int32_t slot);
    // Installs the font configuration (null: none) on the loaders.
    void SetupFonts(const dtl::shared_ptr<FontConfig>& config, int32_t slot, int32_t loadOnThread);
    void AddGlobalCallback(const char* name, Callback callback);
    void HandleKeyMessage(uint32_t message, uintptr_t wParam);
    // Once per frame: forgets the movies queued for display in the frame before.
    void PurgeMovies();
    void OnDeviceLost() {}
    int32_t OnDeviceReset() { return deviceResetResult_; }
    void Shutdown();

    bool HasUiSystem() const { return uiSystem_; }
    bool HasCallback(const std::string& name) const;
    const dtl::shared_ptr<FontConfig>& GetFontConfig() const { return fontConfig_; }
    struct KeyEvent {
        uint32_t message;
        uintptr_t wParam;
    };
    const std::vector<KeyEvent>& GetKeyEvents() const { return keyEvents_; }
    void ClearKeyEvents() { keyEvents_.clear(); }
    uint64_t GetPurgeCount() const { return purgeCount_; }
    // The queue keeps its own reference: a scene may drop its handle before the frame is shown.
    struct QueuedMovie {
        dtl::shared_ptr<MovieRecord> record;
        uint32_t sortKey;
        int32_t keepViewport;
    };
    void QueueDisplay(const dtl::shared_ptr<MovieRecord>& record, uint32_t sortKey, int32_t keepViewport);
    const std::vector<QueuedMovie>& GetQueuedMovies() const { return queued_; }
    int32_t GetLastCreateSlot() const { return lastSlot_; }
    // The result the next device reset gives (tests make it fail).
    void SetDeviceResetResult(int32_t result) { deviceResetResult_ = result; }

private:
    bool uiSystem_ = false;
    std::vector<std::pair<std::string, Callback>> callbacks_;
    std::vector<KeyEvent> keyEvents_;
    std::vector<QueuedMovie> queued_;
    dtl::shared_ptr<FontConfig> fontConfig_;
    uint64_t purgeCount_ = 0;
    int32_t lastSlot_ = -1;
    int32_t deviceResetResult_ = 0;
};

}  // namespace Prelk::GFx
