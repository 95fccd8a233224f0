// The staff credits.
#include "scenes/offline/credit.h"

#include <cstdio>
#include <new>

#include "data/records/option_data.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "platform/afx_display.h"
#include "platform/afx_system.h"
#include "render/core/em_bundle.h"
#include "render/core/em_render_system.h"
#include "scene/event_controller.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/movie_scenes.h"
#include "services/cs_sys.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "video/movie_control_win32.h"

namespace Prelk::GameEvents {

namespace {

CreditEnvironment g_environment;
// The implementation whose movie is up, for GetCreditRecordsSent. Start sets it once the movie is
// valid; Finalize and the destructor clear it only if it still names that object, so one instance
// going away never hides another. It owns nothing.
const CreditImpl* g_shown = nullptr;

constexpr uint32_t kCreditTaskPriority = 0x1000000;
constexpr uint32_t kCreditPostUpdatePriority = 0x10000000;
constexpr uint32_t kCreditLayer = 0;
constexpr size_t kLeastDataBytes = 31;
// The test against this is strict: a back buffer of exactly 600 lines still moves the roll every
// frame.
constexpr int32_t kLowBackBuffer = 600;

Afx::System* Platform() {
    return Afx::System::GetInstance();
}

// This reader and the four after it try the installed hook first, then the platform, then a fixed
// value. With neither present the screen is 1280 x 720 in automatic aspect, for which
// FormatWindowScale gives "1".
int32_t ScreenWidth() {
    if (g_environment.screenWidth != nullptr) return g_environment.screenWidth();
    return Platform() != nullptr ? Platform()->GetScreenWidth() : 1280;
}

int32_t ScreenHeight() {
    if (g_environment.screenHeight != nullptr) return g_environment.screenHeight();
    return Platform() != nullptr ? Platform()->GetScreenHeight() : 720;
}

int32_t AspectMode() {
    if (g_environment.aspectMode != nullptr) return g_environment.aspectMode();
    return Platform() != nullptr ? Platform()->GetAspectMode() : Afx::kAspectAuto;
}

int32_t BackBufferHeight() {
    if (g_environment.backBufferHeight != nullptr) return g_environment.backBufferHeight();
    return Platform() != nullptr ? Platform()->GetBackBufferHeight() : 720;
}

float FrameSeconds() {
    if (g_environment.frameSeconds != nullptr) return g_environment.frameSeconds();
    return Platform() != nullptr ? Platform()->GetAppTimer()->GetDeltaSeconds() : 1.0f / 60.0f;
}

// A record's fields as a call's arguments. A movie call takes at most 14: a longer record
// reaches the roll with its first 14 fields rather than the call being refused and the line
// lost.
GFx::ValueArray Fields(const CreditRecord& record) {
    GFx::ValueArray args;
    for (const std::string& field : record) {
        if (args.size() == GFx::kMaxInvokeArguments) break;
        args.emplace_back(field);
    }
    return args;
}

// A field in quotes loses them; each doubled quote inside becomes one. One or two quotes alone
// make an empty field.
std::string Unquote(const std::string& field) {
    // Quotes come off only as a pair: a field with a quote at one end alone is returned as it is.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') {
        if (field == "\"") return std::string();
        return field;
    }
    std::string out;
    for (size_t i = 1; i + 1 < field.size(); ++i) {
        out += field[i];
        // The first quote of a pair is already copied, so the second is stepped over: "a""b" in
        // its outer quotes gives a"b. The bound i + 2 keeps the closing quote from being taken for
        // the second of a pair.
        if (field[i] == '"' && i + 2 < field.size() && field[i + 1] == '"') ++i;
    }
    return out;
}

}  // namespace

// The whole set is replaced, so passing a default-made environment goes back to the platform's
// values.
void SetCreditEnvironment(const CreditEnvironment& environment) {
    g_environment = environment;
}

std::vector<CreditRecord> ParseCreditText(const char* text, size_t size) {
    std::vector<CreditRecord> records;
    if (text == nullptr) return records;
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n') ++end;
        CreditRecord record;
        bool over = false;
        size_t field = at;
        // The field may start at the line's end, after a trailing tab or on an empty line. That
        // gives an empty field, which is dropped, and the next step passes the end.
        while (field <= end) {
            // Dropped empty fields do not hold their column: a, two tabs and b give two fields,
            // not three. A field of just two quotes is not empty here, so it stays in the record
            // as an empty string.
            size_t stop = field;
            while (stop < end && text[stop] != '\t') ++stop;
            // Fields are split at tabs before quotes are taken off: a tab inside quotes splits.
            if (stop > field) {
                const std::string raw(text + field, stop - field);
                // Compared before the quotes come off, so an EOF written in quotes is ordinary
                // text. Fields already read from the same line are discarded with it.
                if (raw == "EOF") {
                    over = true;
                    break;
                }
                record.push_back(Unquote(raw));
            }
            field = stop + 1;
        }
        if (over) break;
        if (!record.empty()) records.push_back(std::move(record));
        // Steps over the LF. When the last line has none, end equals size and this goes one past
        // it, which ends the loop.
        at = end + 1;
    }
    return records;
}

bool FindCreditText(const void* data, size_t size, const uint8_t** text, uint32_t* textSize) {
    *text = nullptr;
    *textSize = 0;
    if (data == nullptr || size <= kLeastDataBytes) return false;
    Eva::EmBundleView bundle;
    // Every entry and every name must lie inside the file, not only the first entry.
    if (!bundle.Open(data, size) || bundle.GetCount() == 0 || !bundle.CheckEntries(true))
        return false;
    return bundle.GetEntry(0, text, textSize) && *text != nullptr;
}

// The width cancels out when a mode fixes the aspect: 1920 x 1200 in the 16:9 mode gives 1280 /
// 1920 x 1.6 / 1.7778 = "0.6", the same as 1280 / (1200 x 16 / 9). With the screen's own aspect
// only the width counts: 1920 x 1080 gives "0.666666666667".
std::string FormatWindowScale(int32_t width, int32_t height, int32_t aspectMode) {
    if (width == 0 || height == 0) return "1";
    const double w = width;
    const double h = height;
    double aspect = w / h;
    if (aspectMode == Afx::kAspect16x9) aspect = 16.0 / 9.0;
    if (aspectMode == Afx::kAspect16x10) aspect = 1.6;
    if (aspectMode == Afx::kAspect4x3) aspect = 4.0 / 3.0;
    char out[64];
    std::snprintf(out, sizeof out, "%.12g", 1280.0 / w * (w / h) / aspect);
    return out;
}

int32_t GetCreditRecordsSent() {
    return g_shown != nullptr ? g_shown->GetRecordsSent() : 0;
}

// ---- CreditImpl ----

CreditImpl::CreditImpl(Event::EventBase* scene) : scene_(scene) {}

// Cleans up when Finalize has not run. After Finalize the video and data pointers are null, so
// neither is released twice.
CreditImpl::~CreditImpl() {
    if (g_shown == this) g_shown = nullptr;
    if (video_ != nullptr) video_->Destroy();
    movie_.Reset();
    resource_.Unload();
    if (data_ != nullptr) data_->Release();
}

bool CreditImpl::LoadResource(Game::FlashResource* resource) {
    return resource->Load(kCreditArchive, nullptr, nullptr, nullptr);
}

Eva::IEmFile* CreditImpl::LoadData() {
    return Eva::EmRequestRead(kCreditData, kCreditDataFlags);
}

void CreditImpl::InitializeMovie(const GFx::MovieHandle& movie) {
    movie.Invoke("Initialize", {GFx::Value::Number(kCreditInitializeNumber)}, nullptr);
}

void CreditImpl::CalculateVelocities(const GFx::MovieHandle& movie,
                                     const std::vector<CreditRecord>& records) {
    // Every record goes through here in text order during set-up, before the first one is sent to
    // the roll by SendNextRecord.
    for (const CreditRecord& record : records) movie.Invoke("CalculateVelocity", Fields(record), nullptr);
}

bool CreditImpl::IsSkipRequested() {
    // This tests the held state, not a new press: START already down when UpdateWatch first runs
    // cuts the credits at once.
    return (MovieHeldButtons(MovieArcadePlayer()) & kMovieStartButton) != 0;
}

float CreditImpl::GetVolume() {
    return 1.0f;
}

void CreditImpl::OnStop() {}

// Failures are not acted on here. IsInitialized waits for both files to settle, then Start checks
// the movie and PostUpdateSetUp the data.
void CreditImpl::Initialize() {
    LoadResource(&resource_);
    data_ = LoadData();
}

int CreditImpl::IsInitialized() {
    // The first 30 calls answer 0 whatever the files' state; the 31st is the first to look at
    // them.
    if (startup_ > 0) {
        --startup_;
        return 0;
    }
    // A resource or data file that failed settles too: the set-up frame then leaves.
    const bool movieReady = resource_.IsLoaded() || resource_.HasFailed();
    const bool dataReady = data_ == nullptr || data_->GetState() == Eva::kEmFileStateComplete ||
                           data_->GetError() != 0;
    return movieReady && dataReady ? 1 : 0;
}

void CreditImpl::Start() {
    AnnounceScene(scene_->GetName());
    video_ = Movie::MovieControlWin32::Create();
    if (video_ != nullptr) video_->Open(kCreditVideo, 0, GetVolume(), 0, 0, 1280, 720);
    GFx::Manager* ui = GFx::Manager::GetInstance();
    if (ui != nullptr && resource_.IsLoaded()) {
        GFx::FileTableHandle files;
        resource_.GetFileTable(&files);
        ui->CreateMovie(&movie_, kCreditMovie, files, nullptr, 0);
    }
    Event::IEventController* owner = scene_->GetParentController();
    if (owner == nullptr) return;
    // Added before the movie is checked because both outcomes need it: one to leave, the other to
    // watch the roll.
    owner->AddUpdateTask(&updateTask_, kCreditTaskPriority, 0, 0, "UPDATE");
    if (!movie_.IsValid()) {
        // Left on the first update: the scene is not yet the running one while it starts.
        std::printf("scene: %s: no credit movie; the credits are skipped\n", scene_->GetName());
        std::fflush(stdout);
        InstallStep(&updateTask_, this, &CreditImpl::UpdateLeave);
        return;
    }
    // The callback holds a bare pointer to this object, so Finalize must remove it before the
    // movie handle is let go.
    movie_.AddCallback(kCreditCallback, [this](const GFx::ValueArray& a) { return OnCallback(a); });
    g_shown = this;
    InstallStep(&updateTask_, this, &CreditImpl::UpdateFirst);
    owner->AddRenderTask(&renderTask_, kCreditTaskPriority, 0, 0, "RENDER");
    InstallStep(&renderTask_, this, &CreditImpl::RenderStep);
    owner->AddPostUpdateTask(&postUpdateTask_, kCreditPostUpdatePriority, 0, 0, "POSTUPDATE");
    InstallStep(&postUpdateTask_, this, &CreditImpl::PostUpdateSetUp);
    sent_ = 0;
    Report();
}

// Clearing running_ is picked up by the next UpdateWatch, which starts the closing wait. Every
// message gets the same answer, known or not.
GFx::Value CreditImpl::OnCallback(const GFx::ValueArray& args) {
    // Only a note is taken here: the callback runs inside the movie's advance.
    if (!args.empty() && args[0].GetString() == kCreditFinished) running_ = 0;
    return GFx::Value("OK.");
}

void CreditImpl::Leave(int32_t exitCode) {
    if (Event::IEventController* owner = scene_->GetParentController())
        owner->ExitCurrent(exitCode, 0, 0, 0, 0);
}

// sent_ is both the count of records sent and the index of the next one. The per-frame steps
// ignore the result, since the roll has to keep moving after the last record.
bool CreditImpl::SendNextRecord() {
    if (sent_ >= static_cast<int32_t>(records_.size())) return false;
    movie_.Invoke("Communicate", Fields(records_[static_cast<size_t>(sent_)]), nullptr);
    ++sent_;
    return true;
}

void CreditImpl::ElapsedTimeStep() {
    const float step = FrameSeconds();
    elapsed_ += step;
    // Flips on every call, at any buffer size. On a 480-line buffer at 1/60 s a frame, the first
    // call makes it 1 and only stores 0.0167 s; the second makes it 0 and sends 0.0333 s.
    halfRate_ ^= 1;
    // On a small back buffer the roll moves every second frame, by two frames' time.
    if (BackBufferHeight() < kLowBackBuffer && halfRate_ != 0) return;
    movie_.Invoke("SetElapsedTime", {GFx::Value::Number(elapsed_)}, nullptr);
    movie_.Advance(step);
    // Cleared only after being sent, so the time of a skipped frame carries into the next one.
    elapsed_ = 0.0f;
}

void CreditImpl::Report() const {
    MovieSceneStatus status;
    status.path = kCreditVideo;
    status.volume = video_ != nullptr ? video_->GetVolume() : 0.0f;
    SetMovieSceneStatus(status);
}

// The data is checked and parsed before the movie is touched, so a false return leaves the movie
// as it was. The velocities need the parsed records, and the closing advance gives the movie one
// frame with the set-up calls before any record arrives.
bool CreditImpl::SetUpRoll(const void* data, size_t size) {
    const uint8_t* text = nullptr;
    uint32_t textSize = 0;
    if (!FindCreditText(data, size, &text, &textSize)) return false;
    records_ = ParseCreditText(reinterpret_cast<const char*>(text), textSize);
    InitializeMovie(movie_);
    CalculateVelocities(movie_, records_);
    movie_.Invoke("SetWindowScale",
                  {GFx::Value(FormatWindowScale(ScreenWidth(), ScreenHeight(), AspectMode()))},
                  nullptr);
    movie_.Advance(FrameSeconds());
    return true;
}

void CreditImpl::PostUpdateSetUp(Eva::EmTaskHandle* handle) {
    // IsInitialized also lets a failed or absent data file through, so each of those cases is
    // ruled out here before the data is read.
    const bool loaded = data_ != nullptr && data_->GetError() == 0 && data_->GetData() != nullptr &&
                        data_->GetSize() > 0;
    if (!loaded || !SetUpRoll(data_->GetData(), static_cast<size_t>(data_->GetSize()))) {
        // Missing, failed, short or damaged: said once, and the credits are skipped.
        std::printf("scene: %s: the credit data %s is missing or damaged; the credits are skipped\n",
                    scene_->GetName(),
                    data_ != nullptr && data_->GetPath() != nullptr ? data_->GetPath() : "");
        std::fflush(stdout);
        handle->SetFunctor(nullptr);
        // The update task is emptied too; otherwise UpdateWatch could see START and ask for exit 1
        // after exit 0 was already requested.
        updateTask_.SetFunctor(nullptr);
        Leave(0);
        return;
    }
    InstallStep(handle, this, &CreditImpl::PostUpdateStart);
}

// The second of three post-update steps: set up, start, run. The first record goes in before
// "Start", so the roll has a line when it begins, and the video starts in the same frame to keep
// the two together.
void CreditImpl::PostUpdateStart(Eva::EmTaskHandle* handle) {
    SendNextRecord();
    movie_.InvokeNoArgs("Start", nullptr);
    if (video_ != nullptr) video_->Play();
    ElapsedTimeStep();
    InstallStep(handle, this, &CreditImpl::PostUpdateRunning);
}

// With 100 records, PostUpdateStart sends the first and this step the other 99, one a call. After
// that it only moves the roll, and it goes on doing so during the fade and the closing wait.
void CreditImpl::PostUpdateRunning(Eva::EmTaskHandle*) {
    SendNextRecord();
    ElapsedTimeStep();
}

void CreditImpl::UpdateLeave(Eva::EmTaskHandle* handle) {
    handle->SetFunctor(nullptr);
    Leave(0);
}

// Uses up the first update without reading START or the finished flag.
void CreditImpl::UpdateFirst(Eva::EmTaskHandle* handle) {
    InstallStep(handle, this, &CreditImpl::UpdateWatch);
}

void CreditImpl::UpdateWatch(Eva::EmTaskHandle* handle) {
    // START is tested before the finished flag, so when both hold in one frame the exit is 1.
    if (IsSkipRequested()) {
        Leave(1);
        work_ = kCreditFadeFrames;
        InstallStep(handle, this, &CreditImpl::UpdateFade);
        return;
    }
    if (running_ != 0) return;
    work_ = kCreditClosingFrames;
    // UpdateClosing does not read START, so once the roll is over the wait cannot be cut short and
    // the exit stays 0.
    InstallStep(handle, this, &CreditImpl::UpdateClosing);
}

// The exit is already requested when this runs, so it only lowers the sound while the scene is
// being left. Volume is set before the count drops: the first step plays 60/60, the 31st 30/60,
// the 61st 0, and it stays at 0 until Stop kills the task.
void CreditImpl::UpdateFade(Eva::EmTaskHandle*) {
    if (video_ != nullptr)
        video_->SetVolume(static_cast<float>(work_) / kCreditFadeFrames * GetVolume());
    if (work_ > 0) --work_;
    Report();
}

void CreditImpl::UpdateClosing(Eva::EmTaskHandle* handle) {
    // Counting down first makes 299 calls return early; the 300th leaves.
    if (--work_ > 0) return;
    Leave(0);
    handle->SetFunctor(nullptr);
}

void CreditImpl::RenderStep(Eva::EmTaskHandle*) {
    // The video is drawn first so that the roll lies over it.
    if (video_ != nullptr) video_->Render();
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kCreditLayer);
}

// Ends playback and the tasks, whose steps call into this object, but keeps the movie, video and
// data for Finalize. OnStop runs here whichever exit was taken.
void CreditImpl::Stop() {
    if (video_ != nullptr) video_->Stop();
    OnStop();
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
}

void CreditImpl::Finalize() {
    if (video_ != nullptr) {
        video_->Close();
        video_->Destroy();
        video_ = nullptr;
    }
    // Callbacks go before the handle, as they point at this object, and the movie goes before the
    // resource whose file table it was created with.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    if (data_ != nullptr) data_->Release();
    data_ = nullptr;
    records_.clear();
    if (g_shown == this) g_shown = nullptr;
    SetMovieSceneStatus({});
}

// ---- CreditImplCS ----

namespace {

enum class Edition { kLatest, kPrevious, kBase };

// The latest edition is tested first, so it wins when both are enabled. Without option data the
// latest is assumed too.
Edition CurrentEdition() {
    Game::OptionData* options = Game::GetRootOptionData();
    if (options == nullptr || options->IsLatestEditionEnabled() != 0) return Edition::kLatest;
    if (options->IsPreviousEditionEnabled() != 0) return Edition::kPrevious;
    return Edition::kBase;
}

}  // namespace

bool CreditImplCS::LoadResource(Game::FlashResource* resource) {
    // An edition's archive takes its pictures from the base one.
    switch (CurrentEdition()) {
        case Edition::kLatest:
            return resource->Load(kCreditArchiveLatest, nullptr, nullptr, kCreditArchive);
        case Edition::kPrevious:
            return resource->Load(kCreditArchivePrevious, nullptr, nullptr, kCreditArchive);
        case Edition::kBase:
            break;
    }
    return resource->Load(kCreditArchive, nullptr, nullptr, nullptr);
}

// Must choose by the same edition as LoadResource, so that the roll's text matches its movie.
// Initialize calls the two one after the other.
Eva::IEmFile* CreditImplCS::LoadData() {
    switch (CurrentEdition()) {
        case Edition::kLatest:
            return Eva::EmRequestRead(kCreditDataLatest, kCreditDataFlags);
        case Edition::kPrevious:
            return Eva::EmRequestRead(kCreditDataPrevious, kCreditDataFlags);
        case Edition::kBase:
            break;
    }
    return Eva::EmRequestRead(kCreditData, kCreditDataFlags);
}

// Read when the video is opened and again on every fade step, where it scales the falling volume:
// a rate of 0.5 halfway through the fade gives 0.25.
float CreditImplCS::GetVolume() {
    return MovieBgmVolumeRate();
}

void CreditImplCS::OnStop() {
    CsSys::NotifyEndingState(0);
}

// ---- Credit ----

Credit::Credit(const Event::EventCreateParam* param)
    : EventBase(param), impl_(std::make_unique<CreditImplCS>(this)) {}

Credit::~Credit() = default;

void Credit::Start() {
    impl_->Start();
}

}  // namespace Prelk::GameEvents
