// The animation player (least form: whole-frame keys of light and camera nodes).
#include "render/assets/em_animation.h"

#include <algorithm>
#include <new>

namespace Prelk::Eva {

int32_t EmAnimationClip::GetFrameCount() const {
    return static_cast<int32_t>(std::max(lightKeys.size(), cameraKeys.size()));
}

int32_t EmAnimationData::FindAnimation(const char* name) const {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

EmAnimation* EmAnimation::Create() {
    return new (std::nothrow) EmAnimation();
}

void EmAnimation::Destroy(EmAnimation* animation) {
    delete animation;
}

bool EmAnimation::SetData(const EmAnimationData* data) {
    current_ = -1;
    frame_ = 0;
    if (data == nullptr || data->clips.empty()) {
        data_ = nullptr;
        return false;
    }
    data_ = data;
    return true;
}

bool EmAnimation::SelectAnimation(int32_t index) {
    if (data_ == nullptr || index < 0 || index >= static_cast<int32_t>(data_->clips.size()))
        return false;
    current_ = index;
    frame_ = 0;
    return true;
}

int32_t EmAnimation::GetAnimationCount() const {
    return data_ != nullptr ? static_cast<int32_t>(data_->clips.size()) : -1;
}

const EmAnimationClip* EmAnimation::Current() const {
    if (data_ == nullptr || current_ < 0) return nullptr;
    return &data_->clips[static_cast<size_t>(current_)];
}

int32_t EmAnimation::GetFrameCount() const {
    const EmAnimationClip* clip = Current();
    return clip != nullptr ? clip->GetFrameCount() : 0;
}

void EmAnimation::SetFrame(int32_t frame) {
    const int32_t last = std::max(GetFrameCount() - 1, 0);
    frame_ = std::clamp(frame, 0, static_cast<int32_t>(static_cast<uint32_t>(last) << 16));
}

const EmLightKey* EmAnimation::GetLightKey() const {
    const EmAnimationClip* clip = Current();
    if (clip == nullptr || clip->lightKeys.empty()) return nullptr;
    const size_t index = std::min(static_cast<size_t>(frame_ >> 16), clip->lightKeys.size() - 1);
    return &clip->lightKeys[index];
}

const EmCameraKey* EmAnimation::GetCameraKey() const {
    const EmAnimationClip* clip = Current();
    if (clip == nullptr || clip->cameraKeys.empty()) return nullptr;
    const size_t index = std::min(static_cast<size_t>(frame_ >> 16), clip->cameraKeys.size() - 1);
    return &clip->cameraKeys[index];
}

void EmAnimation::ApplyToLightNode(EmLightNode* node) const {
    const EmLightKey* key = GetLightKey();
    if (node == nullptr || key == nullptr) return;
    node->position = key->position;
    node->direction = key->direction;
}

}  // namespace Prelk::Eva
