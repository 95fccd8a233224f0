// The animation player: binds animation data, selects one of its animations, is set to a frame
// and hands the pose of that frame on. Least form: the data holds one key per whole frame of
// light and camera nodes (no skeletons, no interpolation between keys); the frame is truncated
// to the key before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/core/em_camera.h"
#include "render/core/em_light_pool.h"

namespace Prelk::Eva {

// One frame of a light node: position and direction.
struct EmLightKey {
    EmVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    EmVector4 direction{0.0f, -1.0f, 0.0f, 0.0f};
};

struct EmAnimationClip {
    std::string name;
    std::vector<EmLightKey> lightKeys;    // one per frame, or empty
    std::vector<EmCameraKey> cameraKeys;  // one per frame, or empty
    int32_t GetFrameCount() const;
};

struct EmAnimationData {
    std::vector<EmAnimationClip> clips;
    // -1 when absent; names compare exactly.
    int32_t FindAnimation(const char* name) const;
};

class EmAnimation {
public:
    // Null when there is no room.
    static EmAnimation* Create();
    static void Destroy(EmAnimation* animation);

    // Binds data (null unbinds); false for data without animations.
    bool SetData(const EmAnimationData* data);
    const EmAnimationData* GetData() const { return data_; }
    // False without data or for an index outside it.
    bool SelectAnimation(int32_t index);
    int32_t GetCurrentAnimation() const { return current_; }
    // The number of animations of the bound data; -1 without data.
    int32_t GetAnimationCount() const;
    // Frames of the current animation; 0 without one.
    int32_t GetFrameCount() const;
    // A 16.16 frame, clamped to 0 .. the last frame.
    void SetFrame(int32_t frame);
    int32_t GetFrame() const { return frame_; }

    // The keys of the current frame; null when the animation has none.
    const EmLightKey* GetLightKey() const;
    const EmCameraKey* GetCameraKey() const;
    // Writes the light key of the current frame into a node.
    void ApplyToLightNode(EmLightNode* node) const;

private:
    const EmAnimationClip* Current() const;
    const EmAnimationData* data_ = nullptr;
    int32_t current_ = -1;
    int32_t frame_ = 0;
};

}  // namespace Prelk::Eva
