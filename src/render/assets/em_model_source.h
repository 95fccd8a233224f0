// Compiles the readable text of a least model into its three files: the model ("#EMO", also
// used as shadow and skeleton model), the material set ("#EMM") and the animations ("#EMA").
// fighter_pack writes the sample fighters with it; tests build their fixtures with it.
//
// One directive per line, `#` to the end of a line is a comment:
//   node <name> <parent name | -> <x> <y> <z>      a node; parents come first
//   material <name> <program>                      a material, and its material_flag and
//                                                  material_param lines (em_material_source.h)
//   group <name>                                   a bone group, in order
//   bone <name>                                    a bone of the animations that is no node of
//                                                  the model (a camera track, say)
//   bone_group <node or bone name> <group name>    the bone belongs to that group
//   animation <name> <frame count>                 an animation; every node and bone is one of
//                                                  its bones, in the order declared
//   key <node or bone name> <x0> <y0> <z0> [<x1> <y1> <z1>]
//                                                  its offset at frame 0 (and the last frame)
//
// The same text also gives the skeletal files: `skinnedModel` (an "#EMO" whose bones are the
// nodes, with their local translations, node groups, IK records and mirror table, and the
// skinned meshes of the mesh lines (em_body_mesh_source.h) with the bones' inverse bind matrices
// when there are any)
// and `motions` (an "#EMA" over that skeleton: each animation's keyed nodes as translation
// tracks), `cameraMotions` (every animation as a camera animation at the same place, with the
// tracks of the CAMERA_EYE, CAMERA_TARGET and CAMERA_ROLL_FOV bones it keys) and
// `lightMotions`. Further directives:
//   bone_length <node> <length>                    the bone's length along its X axis (IK)
//   ik_chain <origin> <upper> <lower> <goal> <pole> [flip]
//                                                  a two-bone chain
//   ik_aim <origin> <aimed> <target>               an aim constraint
//   ik_blend <bone> <source a> <source b> <flags> <position w> <rotation w> <scale w>
//   mirror <node> <partner node | -> <codes>       the node's mirror entry (codes as in C)
//   skeleton_id <word> <word>                      the skeleton's identity words
//   mesh, mesh_sampler, limb                       the skinned meshes (em_body_mesh_source.h)
//   prop                                           a rigid prop on a node (em_body_mesh_source.h),
//                                                  written to `propModel`: an "#EMO" over the same
//                                                  skeleton without inverse bind matrices, so it
//                                                  draws rigidly (empty without props)
//   light_animation <name> <frame count> <type>    a light animation; then its light_key lines
//   light_key <part 0-3> <x> <y> <z> <w> [<x> <y> <z> <w>]
//                                                  position, target, colour or range values at
//                                                  frame 0 (and the last frame)
#pragma once

#include <string>
#include <string_view>

namespace Prelk::Eva {

struct EmModelSourceFiles {
    std::string model;
    std::string materials;
    std::string animations;
    std::string skinnedModel;
    std::string propModel;
    std::string motions;
    std::string cameraMotions;
    std::string lightMotions;
};

// False with `error` ("line N: ...") on a text it cannot compile.
bool CompileModelSource(std::string_view text, EmModelSourceFiles* out, std::string* error);

}  // namespace Prelk::Eva
