// Compiles the readable text form of an effect into "#EME" bytes (shared by tools/eme_make, the
// tests and the fuzz seeds). The form, one statement per line, '#' starting a comment:
//
//   effect [version N]            first statement; version defaults to 0x10000
//   flags lit moving high=N       effect flags (also a plain number)
//   node KIND                     a record; nodes nest until their "end"
//     flags NAME...               record flags by name (or a number)
//     FIELD VALUES...             a named field of the kind (floats, or 0x.. words for colours)
//     sampler INDEX MIN MAG U V [rect U0 V0 U1 V1] [scroll US VS]
//     key DURATION U0 V0 U1 V1    one texture keyframe
//   end
//
// Kinds: sphere cone rectangle ring (emitters), billboard rotating stretched oriented (particle
// systems), accelerate push attract vortex radial jitter (modifiers). Filters are point or
// linear, addresses clamp, wrap or mirror.
#pragma once

#include <string>
#include <string_view>

namespace Prelk::Eva {

// True with the block in *out; false with "line N: what" in *error.
bool EmeCompile(std::string_view text, std::string* out, std::string* error);

}  // namespace Prelk::Eva
