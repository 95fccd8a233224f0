#include "sound/sound_resource.h"

#include <atomic>
#include <utility>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"

namespace Prelk::Game::Sound {

namespace {
int32_t nextId = 0;

Eva::IEmFile* OpenWithFileLoader(const char* path, uint32_t flags) {
    return Eva::EmRequestRead(path, flags);
}

// Read by whichever thread steps a sheet; the battle replaces it together with its own.
std::atomic<SheetFileOpener>& Opener() {
    static std::atomic<SheetFileOpener> opener{&OpenWithFileLoader};
    return opener;
}

Eva::IEmFile* OpenSheetFile(const char* path, uint32_t flags) {
    return Opener().load()(path, flags);
}

// The file's answer: 1 done, 0 still coming, -1 failed (with its code in *error).
int32_t PollFile(Eva::IEmFile* file, int32_t* error) {
    const int state = file->GetState();
    const int code = file->GetError();
    if (state == Eva::kEmFileStateFailed || code != 0) {
        *error = code != 0 ? code : -1;
        return -1;
    }
    return state == Eva::kEmFileStateComplete ? 1 : 0;
}
}  // namespace

void SetSheetFileOpener(SheetFileOpener opener) {
    Opener().store(opener != nullptr ? opener : &OpenWithFileLoader);
}

SoundResource* SoundResource::Create(const char* path, uint32_t flags) {
    auto* sheet = new SoundResource(path);
    sheet->request_ = OpenSheetFile(sheet->path_.c_str(), flags | kCueSheetFileFlags);
    if (sheet->request_ == nullptr)
        sheet->Fail(-1);
    else
        sheet->state_ = kSoundResourceLoading;
    return sheet;
}

SoundResource::SoundResource(const char* path)
    : path_(path != nullptr ? path : ""), id_(nextId++) {}

SoundResource::~SoundResource() {
    if (binder_ != nullptr) binder_->Release();
    if (request_ != nullptr) request_->Release();
}

void SoundResource::Fail(int32_t error) {
    error_ = error != 0 ? error : -1;
    state_ = kSoundResourceFailed;
}

void SoundResource::Start() {
    started_ = true;
    Update();
}

bool SoundResource::Update() {
    switch (state_) {
        case kSoundResourceLoading: {
            int32_t error = 0;
            const int32_t answer = PollFile(request_, &error);
            if (answer < 0) Fail(error);
            if (answer <= 0) return false;
            state_ = kSoundResourceLoaded;
            [[fallthrough]];
        }
        case kSoundResourceLoaded:
            if (!started_) return false;
            state_ = kSoundResourceRegistering;
            [[fallthrough]];
        case kSoundResourceRegistering:
            // A sheet the sound kit refuses still becomes ready, without cues.
            registered_ = request_->GetData() != nullptr && request_->GetSize() > 0;
            if (!registered_ || waveDataPath_.empty()) {
                state_ = kSoundResourceReady;
                return true;
            }
            state_ = kSoundResourceBinding;
            [[fallthrough]];
        case kSoundResourceBinding:
            binder_ = OpenSheetFile(waveDataPath_.c_str(), kCueSheetFileFlags);
            // A bind that cannot start leaves the sheet ready without its waves.
            state_ = binder_ != nullptr ? kSoundResourceWaitingBind : kSoundResourceReady;
            if (binder_ == nullptr) return true;
            [[fallthrough]];
        case kSoundResourceWaitingBind: {
            int32_t error = 0;
            const int32_t answer = PollFile(binder_, &error);
            if (answer == 0) return false;
            binder_->Release();
            binder_ = nullptr;
            if (answer < 0) {
                Fail(-1);
                return false;
            }
            state_ = kSoundResourceReady;
            return true;
        }
        case kSoundResourceReady:
            return true;
        default:
            return false;
    }
}

void SoundResource::FinishBinding() {
    if (state_ != kSoundResourceWaitingBind) return;
    if (Update()) return;
    if (state_ != kSoundResourceWaitingBind) return;
    binder_->Release();
    binder_ = nullptr;
    Fail(-1);
}

}  // namespace Prelk::Game::Sound
