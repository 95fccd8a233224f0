// The fighters' animation-file check.
#include "battle/fighter/loading/animation_file_check.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "render/assets/em_animation.h"
#include "render/assets/em_model.h"

namespace Prelk::Game::Chara {
namespace {

// Versions of the least header: 1 holds the header only, 2 its records.
constexpr uint32_t kHeaderOnlyVersion = 1;

// A skeletal file: the signature, then the byte-order mark where record files keep a version.
bool IsSkeletalAnimationFile(const uint8_t* bytes, std::size_t size) {
    return bytes != nullptr && size >= 6 &&
           std::memcmp(bytes, Eva::kEmAnimationSignature, 4) == 0 && bytes[4] == 0xFE &&
           bytes[5] == 0xFF;
}

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = "animation file: " + why;
    return false;
}

// A file without a skeleton (the camera clips) has no record form: its player reads it, and
// every clip's values at its first and last frames are numbers.
bool CheckClipValues(Eva::EmAnimation& player, std::string* error) {
    for (int32_t clip = 0; clip < player.GetAnimationCount(); ++clip) {
        player.SelectAnimation(clip);
        const int32_t frames = player.GetFrameCount();
        for (const int32_t frame : {0, frames > 0 ? frames - 1 : 0}) {
            player.SetFrame(static_cast<uint32_t>(frame) << 16);
            player.Evaluate(1);
            const float* values = player.GetRecord(0);
            const int32_t count = player.GetStride() * 4;
            for (int32_t i = 4; values != nullptr && i < count; ++i) {
                if (!std::isfinite(values[i]))
                    return Fail(error, "a value of \"" + player.GetAnimationName(clip) +
                                           "\" is no number");
            }
        }
    }
    return true;
}

}  // namespace

bool CheckAnimationFile(const uint8_t* bytes, std::size_t size, std::string* error) {
    if (IsSkeletalAnimationFile(bytes, size)) {
        // The skeletal model's players bind it whole, and the gameplay pose reads its record
        // form: both must take it.
        const std::unique_ptr<Eva::EmAnimation, void (*)(Eva::EmAnimation*)> player(
            Eva::EmAnimation::Create(Eva::kEmAnimationSkeletal), &Eva::EmAnimation::Destroy);
        if (player == nullptr || player->SetData(bytes, size) != 0)
            return Fail(error, "its skeletal tracks do not read");
        if (player->GetSkeleton() == nullptr) return CheckClipValues(*player, error);
    } else {
        if (!Eva::EmCheckLeastFile(bytes, size, Eva::kEmAnimationSignature))
            return Fail(error, "no \"#EMA\" header");
        Eva::EmLeastHeader header;
        std::memcpy(&header, bytes, sizeof header);
        if (header.version != kHeaderOnlyVersion && header.version != Eva::kEmRecordVersion)
            return Fail(error, "unknown version " + std::to_string(header.version));
    }
    const std::unique_ptr<Eva::EmAnimationFile> file(Eva::EmAnimationFile::Load(bytes, size));
    if (!file) return Fail(error, "its records, bones or keys do not read");
    // Keys run linearly from a clip's first frame to its last: both ends finite keep every frame
    // between them finite.
    for (int32_t clip = 0; clip < file->GetAnimationCount(); ++clip) {
        const float last = static_cast<float>(file->GetFrameCount(clip));
        for (int32_t bone = 0; bone < file->GetBoneCount(); ++bone) {
            for (const float frame : {0.0f, last}) {
                float offset[3];
                file->GetBoneOffset(clip, bone, frame, offset);
                for (const float value : offset) {
                    if (!std::isfinite(value))
                        return Fail(error, "a key of \"" + std::string(file->GetBoneName(bone)) +
                                               "\" in \"" + file->GetAnimationName(clip) +
                                               "\" is no number");
                }
            }
        }
    }
    return true;
}

}  // namespace Prelk::Game::Chara
