/*
 * Start opens a cue sheet's file once, then repeated Update calls move it from loading to ready or
 * failed, both final.
 */
#include "battle/world/sound_resource.h"

#include "battle/resource/battle_resource.h"
#include "engine/em_file.h"

namespace Prelk::Game::Sound {

namespace {
// Counts up from 0, so -1 stays free to mean no sheet.
int32_t nextId = 0;
}

SoundResource* SoundResource::Create(const char* path) {
    return new SoundResource(path);
}

SoundResource::SoundResource(const char* path)
    : path_(path != nullptr ? path : ""), id_(nextId++) {}

SoundResource::~SoundResource() {
    if (request_ != nullptr) request_->Release();
}

void SoundResource::Start() {
    // A repeat call would overwrite, and so leak, the request already held.
    if (state_ != kSoundResourceIdle) return;
    request_ = Battle::OpenResourceFile(path_.c_str(), Battle::kBattleFileFlags);
    state_ = request_ != nullptr ? kSoundResourceLoading : kSoundResourceFailed;
}

void SoundResource::Update() {
    if (state_ != kSoundResourceLoading || request_ == nullptr) return;
    const int state = request_->GetState();
    // Tested before completion, so a complete request that reports an error still fails.
    if (state == Eva::kEmFileStateFailed || request_->GetError() != 0)
        state_ = kSoundResourceFailed;
    else if (state == Eva::kEmFileStateComplete)
        state_ = kSoundResourceReady;
}

}  // namespace Prelk::Game::Sound
