// Compiles the readable text of a stage prop into its three files: the model ("#EMO": the
// skeleton of the text's nodes and one box mesh per `box` line), the materials ("#EMM") and the
// motions ("#EMA" over the same skeleton). The text is the least model text of the renderer's
// model source (em_model_source.h: node, material, animation, key ...) plus one directive:
//   box <node> <half x> <half y> <half z> <material>   a box around the node, drawn with the
//                                                     material; its mesh is named after the node
// stage_pack writes the sample stage's props with it; tests build their fixtures with it.
#pragma once

#include <string>
#include <string_view>

namespace Prelk::Game::Battle::Stage {

struct StagePropFiles {
    std::string model;
    std::string materials;
    std::string motions;
};

// False with `error` ("line N: ...") on a text it cannot compile.
bool CompileStagePropSource(std::string_view text, StagePropFiles* out, std::string* error);

}  // namespace Prelk::Game::Battle::Stage
