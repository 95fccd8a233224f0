// Three-component arithmetic on the engine's four-float vectors: x, y and z take part, and every
// result carries w = 0. Lengths go through the engine's one square root, so peers agree.
#pragma once

#include "engine/em_math.h"

namespace Prelk {

inline Eva::EmVector4 EmVec3(float x, float y, float z) {
    return Eva::EmVector4{x, y, z, 0.0f};
}
inline Eva::EmVector4 EmVec3Add(const Eva::EmVector4& a, const Eva::EmVector4& b) {
    return EmVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Eva::EmVector4 EmVec3Sub(const Eva::EmVector4& a, const Eva::EmVector4& b) {
    return EmVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Eva::EmVector4 EmVec3Scale(const Eva::EmVector4& a, float s) {
    return EmVec3(a.x * s, a.y * s, a.z * s);
}
inline float EmVec3Dot(const Eva::EmVector4& a, const Eva::EmVector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Eva::EmVector4 EmVec3Cross(const Eva::EmVector4& a, const Eva::EmVector4& b) {
    return EmVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float EmVec3Length(const Eva::EmVector4& a) {
    return EmSqrt(EmVec3Dot(a, a));
}
// The unit vector; a zero vector stays zero.
inline Eva::EmVector4 EmVec3Unit(const Eva::EmVector4& a) {
    const float length = EmVec3Length(a);
    return length > 0.0f ? EmVec3Scale(a, 1.0f / length) : EmVec3(0.0f, 0.0f, 0.0f);
}

}  // namespace Prelk
