// Effect orientation by mode.
#include "battle/world/vfx/vfx_orientation.h"

#include <cmath>
#include <cstring>

#include "battle/action/action_actor.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// Turns an effect's record and spawn request into a rotation matrix. ComputeOrientation picks the
// rule by mode, then either builds a turn with the rotation helpers or copies the rotation of an
// owner's part. The matrix is meant to be read on Set; Keep and OwnerGone tell the caller to go on
// without it. Nothing here keeps state between calls.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

void ClearTranslation(Eva::EmMatrix* m) {
    m->m[3][0] = m->m[3][1] = m->m[3][2] = 0.0f;
    m->m[3][3] = 1.0f;
}

// The orientation of the owner's attachment point (kinds 1 and 2) or of the owner object's
// node (kind 3).
OrientResult AttachmentOrientation(const Effect& effect, Eva::EmMatrix* out) {
    const EffectRecord* record = effect.GetRecord();
    const Action::Actor* owner = effect.GetRequest().owner;
    const int32_t attach = record != nullptr ? record->AttachKind : 0;
    if (attach == kAttachOwner || attach == kAttachFighter) {
        if (owner == nullptr) return OrientResult::Keep;
        const int32_t part = effect.GetRequest().attachment;
        // A part index outside 0 to 31 falls back to part 0, so a request for part 40 turns with
        // part 0.
        const float* m = owner->GetPartMatrix(part >= 0 && part <= 31 ? part : 0);
        if (m == nullptr) return OrientResult::Keep;
        std::memcpy(out->m, m, sizeof(out->m));
        ClearTranslation(out);
        return OrientResult::Set;
    }
    if (attach == kAttachObject) {
        const auto* object = dynamic_cast<const IObjectOwner*>(owner);
        // A missing owner fails the cast too, so for this kind it counts as gone, while the kinds
        // above answer Keep.
        if (object == nullptr || !object->IsObjectActive()) return OrientResult::OwnerGone;
        const float* m = owner->GetPartMatrix(effect.GetRequest().attachment);
        if (m == nullptr) return OrientResult::Keep;
        std::memcpy(out->m, m, sizeof(out->m));
        ClearTranslation(out);
        return OrientResult::Set;
    }
    return OrientResult::Keep;
}

}  // namespace

Eva::EmMatrix RotationZ(float angle) {
    Eva::EmQuaternion q{0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
    Eva::EmMatrix m;
    EmMatrixFromQuaternion(m, q);
    return m;
}

Eva::EmMatrix RotationUpTo(const float* direction) {
    float d[3] = {direction[0], direction[1], direction[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f)
        for (float& v : d) v /= length;
    // Half-vector method: the sum of +y and the direction lies halfway between them, so the
    // quaternion needs no angle. Direction (1, 0, 0) gives h = (0.707, 0.707, 0) and q = (0, 0,
    // -0.707, 0.707), a quarter turn. A zero direction stays zero, h is +y and the result is no
    // turn.
    float h[3] = {d[0], 1.0f + d[1], d[2]};
    const float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (hl == 0.0f) return RotationZ(kPi);
    for (float& v : h) v /= hl;
    // (0, 1, 0) x h and (0, 1, 0) . h.
    const Eva::EmQuaternion q{h[2], 0.0f, -h[0], h[1]};
    Eva::EmMatrix m;
    EmMatrixFromQuaternion(m, q);
    return m;
}

// Row 3 is left out, so the translation is not scaled.
void ScaleRows(Eva::EmMatrix* m, const float* scale) {
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c) m->m[r][c] *= scale[r];
}

OrientResult ComputeOrientation(const Effect& effect, bool firstFrame, bool modeTwoGoesOn,
                                Eva::EmMatrix* out) {
    const EffectRecord* record = effect.GetRecord();
    const int32_t mode = record != nullptr ? record->OrientationMode : 0;
    switch (mode) {
        case 1:
            *out = RotationZ(effect.GetRequest().ownerSide == 1 ? kHalfPi : -kHalfPi);
            return OrientResult::Set;
        case 2: {
            *out = RotationUpTo(effect.GetRequest().direction);
            if (!modeTwoGoesOn || !firstFrame) return OrientResult::Set;
            Eva::EmMatrix attached;
            const OrientResult r = AttachmentOrientation(effect, &attached);
            // Keep becomes Set here: without an attachment matrix the turn already in `out`
            // stands.
            if (r == OrientResult::Set) *out = attached;
            return r == OrientResult::OwnerGone ? r : OrientResult::Set;
        }
        case 3:
            if (!firstFrame) return OrientResult::Keep;
            return AttachmentOrientation(effect, out);
        case 4:
            return AttachmentOrientation(effect, out);
        default:
            out->SetIdentity();
            return OrientResult::Set;
    }
}

}  // namespace Prelk::Game::Battle::Vfx
