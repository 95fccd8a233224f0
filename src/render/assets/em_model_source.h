// Compiles the readable text of a least model into its three files: the model ("#EMO", also
// used as shadow and skeleton model), the material set ("#EMM") and the animations ("#EMA").
// fighter_pack writes the sample fighters with it; tests build their fixtures with it.
//
// One directive per line, `#` to the end of a line is a comment:
//   node <name> <parent name | -> <x> <y> <z>      a node; parents come first
//   material <name> <shader name>                  a material with zero parameters
//   group <name>                                   a bone group, in order
//   bone <name>                                    a bone of the animations that is no node of
//                                                  the model (a camera track, say)
//   bone_group <node or bone name> <group name>    the bone belongs to that group
//   animation <name> <frame count>                 an animation; every node and bone is one of
//                                                  its bones, in the order declared
//   key <node or bone name> <x0> <y0> <z0> [<x1> <y1> <z1>]
//                                                  its offset at frame 0 (and the last frame)
#pragma once

#include <string>
#include <string_view>

namespace Prelk::Eva {

struct EmModelSourceFiles {
    std::string model;
    std::string materials;
    std::string animations;
};

// False with `error` ("line N: ...") on a text it cannot compile.
bool CompileModelSource(std::string_view text, EmModelSourceFiles* out, std::string* error);

}  // namespace Prelk::Eva
