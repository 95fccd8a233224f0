/*
 * Takes a cue sheet from file request to playable as a state machine. Create makes the request,
 * and each Update falls through as many states as can be finished in that call, pausing only while
 * the file is pending, Start has not been called or the bind is in progress. Start only sets a
 * flag and steps once, so it may come before or after the file. The handles gained on the way
 * belong to the object and go back in its destructor; FinishBinding cuts a pending bind short.
 */
#include "sound/sound_resource.h"

#include "engine/em_file.h"
#include "sound/em_sound.h"
#include "sound/sound_manager.h"

namespace Prelk::Game::Sound {

namespace {
int32_t nextId = 0;

Eva::IEmFile* LoadOwnFile(const char* path, uint32_t flags) {
    Eva::EmFile* file = Eva::EmFile::Create("SoundResource", __LINE__);
    if (file == nullptr) return nullptr;
    // The whole file at once; its state then tells success (6) or the failure and its code.
    file->Load(path, flags, nullptr, 0);
    return file;
}
}  // namespace

SoundResource* SoundResource::Create(const char* path, uint32_t flags, bool ownFile) {
    auto* sheet = new SoundResource(path);
    // This leaves file_ null, which is fine because Update does not touch the file in the ready
    // state.
    if (!EmSoundIsReady()) {
        sheet->state_ = kSoundResourceReady;
        return sheet;
    }
    flags |= kCueSheetFileFlags;
    sheet->file_ = ownFile ? LoadOwnFile(sheet->path_.c_str(), flags)
                           : OpenSheetFile(sheet->path_.c_str(), flags);
    // Loading is entered only with a file in hand; the later steps use file_ without a check.
    if (sheet->file_ == nullptr)
        sheet->Fail(-1);
    else
        sheet->state_ = kSoundResourceLoading;
    return sheet;
}

SoundResource::SoundResource(const char* path)
    : path_(path != nullptr ? path : ""), id_(nextId++) {}

// May run in any state, so either handle can still be -1. The file goes last, after the sheet made
// from its bytes.
SoundResource::~SoundResource() {
    UnbindWaveData(binder_);
    ReleaseCueSheet(cueSheet_);
    if (file_ != nullptr) file_->Release();
}

void SoundResource::Fail(int32_t error) {
    // A failed sheet never reports 0: an error of 0 becomes -1, while -9 stays -9.
    error_ = error != 0 ? error : -1;
    state_ = kSoundResourceFailed;
}

void SoundResource::Start() {
    started_ = 1;
    Update();
}

bool SoundResource::Update() {
    switch (state_) {
        case kSoundResourceLoading: {
            int32_t error = 0;
            const int32_t answer = PollSheetFile(file_, &error);
            // Negative means failed, 0 still pending, positive arrived. Fail has already set the
            // state when the next line returns.
            if (answer < 0) Fail(error);
            if (answer <= 0) return false;
            state_ = kSoundResourceLoaded;
            [[fallthrough]];
        }
        case kSoundResourceLoaded:
            if (started_ == 0) return false;
            state_ = kSoundResourceRegistering;
            [[fallthrough]];
        case kSoundResourceRegistering: {
            const int size = file_->GetSize();
            // A negative size is passed as 0; cast directly, -1 would become 4294967295.
            cueSheet_ = LoadCueSheet(file_->GetData(), size > 0 ? static_cast<uint32_t>(size) : 0,
                                     path_.c_str());
            // A refused sheet skips the bind even when an archive is set, as there is nothing to
            // attach waves to.
            if (cueSheet_ == -1 || waveDataPath_.empty()) {
                state_ = kSoundResourceReady;
                return true;
            }
            state_ = kSoundResourceBinding;
            [[fallthrough]];
        }
        case kSoundResourceBinding:
            binder_ = BindWaveData(waveDataPath_.c_str());
            if (binder_ == -1) {
                state_ = kSoundResourceReady;
                return true;
            }
            state_ = kSoundResourceWaitingBind;
            [[fallthrough]];
        case kSoundResourceWaitingBind:
            switch (GetBindStatus(binder_)) {
                case kEmSoundBindBinding:
                    return false;
                case kEmSoundBindComplete:
                    AttachWaveData(cueSheet_, binder_);
                    state_ = kSoundResourceReady;
                    return true;
                // Any other status ends in failure, but the sheet stays registered until the
                // destructor releases it.
                default:
                    Fail(-1);
                    return false;
            }
        case kSoundResourceReady:
            return true;
        default:
            return false;
    }
}

void SoundResource::FinishBinding() {
    if (state_ != kSoundResourceWaitingBind) return;
    // One last step lets a bind that has just completed still attach. If that step failed by
    // itself, the state has changed and the check below leaves its error alone.
    if (Update()) return;
    if (state_ != kSoundResourceWaitingBind) return;
    UnbindWaveData(binder_);
    // Cleared so that the destructor does not unbind the same handle again.
    binder_ = -1;
    Fail(-1);
}

}  // namespace Prelk::Game::Sound
