// Writers of the engine files an effect bank is made of, for the bank tools and the tests: the
// model of a VFX object (its root and four attachment nodes), an empty material library, light
// and object animation files, and the containers that hold an object's, a particle's and a
// trace's files. What they write is what the bank's build reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Prelk::Game::Battle::Vfx {

// A model whose bones are the root "VfxRoot" and the nodes "VfxNode_0" to "VfxNode_3" one unit
// apart along x, each node a mesh of one triangle drawn with the material "Vfx".
std::string WriteObjectModel();
// A material library without materials (an element that draws with the default materials).
std::string WriteEmptyMaterials();
// An animation file of one clip per frame count: kind 0 moves the root along y, kind 2 (light)
// and kind 3 (material) ramp their first value from 0 to 1.
std::string WriteAnimations(uint8_t kind, const std::vector<int32_t>& frameCounts,
                            const std::string& namePrefix = "clip");
// An object's container: no textures, the model, the material library and, for each of the
// given sequences, a skeletal (entry 3) and a material animation (entry 4).
std::string WriteObject(const std::string& name, const std::vector<int32_t>& sequences);
// The bytes after a trace template's tag and version word in a template without ribbons.
std::string EmptyTraceBody();
// A particle's ("#EME") and a trace's ("#BTR") container around the given template body.
std::string WriteParticle(const std::string& name, const std::string& body = "particle");
std::string WriteTrace(const std::string& name, const std::string& body = EmptyTraceBody());

// A bank described as text (the form of tools/vfx_pack.md), compiled into the bank container
// and the light file. One line at a time, `#` starts a comment:
//   objects | particles | traces      the kind the following groups belong to
//   group                             a new group of that kind (numbered from 0)
//   empty                             a group entry that is no container (its holder stays
//                                     empty; later groups keep their numbers)
//   object <name> [sequences n...]    an object item: model, materials and, per sequence of n
//                                     frames, a skeletal and a material clip
//   particle <name> | trace <name>    a particle or trace item
//   list <name> ... end               one item that is a list of elements (its sub-items)
//   light <name> <frames>...          a light animation file of the light file, one clip each
struct BankFiles {
    std::string bank;
    std::string lights;
};
// The whole template file of a trace item by its name (a compiled "#BTR"); false with the
// reason when it cannot be had. Without one, trace items get the short stand-in template.
using TraceTemplateSource =
    std::function<bool(const std::string& name, std::string* bytes, std::string* error)>;
// The same for a particle item: its "#EME" effect block. Without one, particle items get a
// stand-in template that no effect plays.
using ParticleTemplateSource = TraceTemplateSource;
bool CompileBankSource(const std::string& text, BankFiles* out, std::string* error,
                       const TraceTemplateSource& traces = {},
                       const ParticleTemplateSource& particles = {});

}  // namespace Prelk::Game::Battle::Vfx
