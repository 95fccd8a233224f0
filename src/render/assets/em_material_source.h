// The material lines of a model's readable text (em_model_source.h) and the "#EMM" library they
// compile to (the 16-byte header form that EmMaterialSet::Write also writes). The library is
// written straight from the text, so tools need no shader table.
//
//   material <name> <program>           a material; the lines below add to the last one
//   material_flag <flag> [<value>]      a render flag by name ("AlphaBlend", "TextureFilter2",
//                                       ...); the value defaults to 1
//   material_param <parameter> <value>  a shader parameter by name ("MatDifR", ...): a whole
//                                       number is written as the table's integer units, a
//                                       number with a point as the shader's float
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/assets/em_material.h"

namespace Prelk::Eva {

class EmMaterialSource {
public:
    // 0 when the words are no material line, 1 when taken, -1 with `error` for a bad one.
    int32_t TakeDirective(const std::vector<std::string>& words, std::string* error);
    int32_t GetMaterialCount() const { return static_cast<int32_t>(materials_.size()); }
    // The library of every material taken, in order.
    std::string Write() const;

private:
    struct Material {
        std::string name;
        std::string program;
        std::vector<EmMaterialParameterRecord> parameters;
    };
    std::vector<Material> materials_;
};

}  // namespace Prelk::Eva
