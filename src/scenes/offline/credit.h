// The staff credits after an arcade run's ending: a movie ("credit.gfx") that scrolls the roll
// over the ending theme's video, fed the records of a tab-separated credit text one a frame.
// START cuts it short (exit 1, the video's volume fading over 60 frames); once the movie says the
// roll is over the scene waits 300 frames and leaves through exit 0. The scene hands all of its
// work to a credit implementation; the one it makes chooses the files by the edition, plays at
// the BGM volume and tells the platform when the ending sequence is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::Movie {
class MovieControlWin32;
}

namespace Prelk::GameEvents {

// What the credits read of the platform each frame; null entries take the platform layer's.
// Tests install their own.
struct CreditEnvironment {
    int32_t (*screenWidth)() = nullptr;
    int32_t (*screenHeight)() = nullptr;
    int32_t (*aspectMode)() = nullptr;
    int32_t (*backBufferHeight)() = nullptr;
    float (*frameSeconds)() = nullptr;
};
void SetCreditEnvironment(const CreditEnvironment& environment);

using CreditRecord = std::vector<std::string>;

// The records of a credit text: lines split at LF (empty ones skipped), fields at TAB (empty ones
// dropped), a field in double quotes loses them and each doubled quote inside becomes one; a
// line with a field "EOF" ends the text, itself left out.
std::vector<CreditRecord> ParseCreditText(const char* text, size_t size);

// The credit text of a data file: the first entry of its "#EMB" container. The whole container
// is checked first (the entry table, every entry's data and every name inside the file); false
// for a file of 31 bytes or less, a damaged container or an empty first entry.
bool FindCreditText(const void* data, size_t size, const uint8_t** text, uint32_t* textSize);

// The text of "SetWindowScale": (1280 / width) x (width / height) / aspect in double precision
// with 12 significant digits, the aspect 16/9, 1.6 or 4/3 for the aspect modes 2, 3 and 1, and
// width / height otherwise; "1" for a screen without a width or a height.
std::string FormatWindowScale(int32_t width, int32_t height, int32_t aspectMode);

inline constexpr const char* kCreditVideo = "movie\\credit\\ending.wmv";
inline constexpr const char* kCreditMovie = "credit.gfx";
inline constexpr const char* kCreditArchive = "movie\\credit\\credit.emz";
inline constexpr const char* kCreditArchivePrevious = "movie\\credit\\credit_tu03.emz";
inline constexpr const char* kCreditArchiveLatest = "movie\\credit\\credit_tu04.emz";
inline constexpr const char* kCreditData = "movie\\credit\\data.emz";
inline constexpr const char* kCreditDataPrevious = "movie\\credit\\data_tu03.emz";
inline constexpr const char* kCreditDataLatest = "movie\\credit\\data_tu04.emz";
inline constexpr const char* kCreditCallback = "EI_CALL_BACK";
inline constexpr const char* kCreditFinished = "credit_is_finished";
inline constexpr int32_t kCreditStartupFrames = 30;
inline constexpr int32_t kCreditFadeFrames = 60;
inline constexpr int32_t kCreditClosingFrames = 300;
inline constexpr double kCreditInitializeNumber = 18240.0;
inline constexpr uint32_t kCreditDataFlags = 0x4000;

class CreditImpl {
public:
    explicit CreditImpl(Event::EventBase* scene);
    virtual ~CreditImpl();
    CreditImpl(const CreditImpl&) = delete;
    CreditImpl& operator=(const CreditImpl&) = delete;

    // The operations an implementation may change, in their order.
    virtual bool LoadResource(Game::FlashResource* resource);
    virtual Eva::IEmFile* LoadData();
    virtual void InitializeMovie(const GFx::MovieHandle& movie);
    virtual void CalculateVelocities(const GFx::MovieHandle& movie,
                                     const std::vector<CreditRecord>& records);
    virtual bool IsSkipRequested();
    virtual float GetVolume();
    virtual void OnStop();

    void Initialize();
    int IsInitialized();
    void Start();
    void Stop();
    void Finalize();

    // The set-up frame's work on data in memory: false (nothing sent) for data that is short or
    // damaged; else the records are read and the roll set up. With SendNextRecord (false once
    // none is left) and UseMovie, also the fuzz target's way in.
    bool SetUpRoll(const void* data, size_t size);
    bool SendNextRecord();
    void UseMovie(const GFx::MovieHandle& movie) { movie_ = movie; }

    // Inspection.
    const GFx::MovieHandle& GetMovie() const { return movie_; }
    const Movie::MovieControlWin32* GetVideo() const { return video_; }
    const std::vector<CreditRecord>& GetRecords() const { return records_; }
    int32_t GetRecordsSent() const { return sent_; }
    bool IsRunning() const { return running_ != 0; }

private:
    void Leave(int32_t exitCode);
    void ElapsedTimeStep();
    void Report() const;
    void PostUpdateSetUp(Eva::EmTaskHandle* handle);
    void PostUpdateStart(Eva::EmTaskHandle* handle);
    void PostUpdateRunning(Eva::EmTaskHandle* handle);
    void UpdateLeave(Eva::EmTaskHandle* handle);
    void UpdateFirst(Eva::EmTaskHandle* handle);
    void UpdateWatch(Eva::EmTaskHandle* handle);
    void UpdateFade(Eva::EmTaskHandle* handle);
    void UpdateClosing(Eva::EmTaskHandle* handle);
    void RenderStep(Eva::EmTaskHandle* handle);
    GFx::Value OnCallback(const GFx::ValueArray& args);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    Game::FlashResource resource_;
    GFx::MovieHandle movie_;
    Eva::IEmFile* data_ = nullptr;
    std::vector<CreditRecord> records_;
    Movie::MovieControlWin32* video_ = nullptr;
    int32_t running_ = 1;
    int32_t startup_ = kCreditStartupFrames;
    float elapsed_ = 0.0f;
    int32_t halfRate_ = 0;
    int32_t sent_ = 0;      // the post-update task's work word: records sent
    int32_t work_ = 0;      // the update task's work word
    Event::EventBase* scene_;
};

// The implementation the scene makes: the archive and the data by the edition, the BGM volume,
// and the platform told that the ending sequence is over.
class CreditImplCS final : public CreditImpl {
public:
    explicit CreditImplCS(Event::EventBase* scene) : CreditImpl(scene) {}

    bool LoadResource(Game::FlashResource* resource) override;
    Eva::IEmFile* LoadData() override;
    float GetVolume() override;
    void OnStop() override;
};

class Credit final : public Event::EventBase {
public:
    explicit Credit(const Event::EventCreateParam* param);
    ~Credit() override;

    void Initialize() override { impl_->Initialize(); }
    int IsInitialized() override { return impl_->IsInitialized(); }
    void Start() override;
    void Stop() override { impl_->Stop(); }
    int IsReadyToFinalize() override { return impl_ != nullptr ? 1 : 0; }
    void Finalize() override { impl_->Finalize(); }

    const CreditImpl* GetImpl() const { return impl_.get(); }

private:
    std::unique_ptr<CreditImpl> impl_;
};

// The credits on screen, for the test harness: the records sent to the roll (0 while none runs).
int32_t GetCreditRecordsSent();

}  // namespace Prelk::GameEvents
