// Effect bank file writers.
#include "battle/world/vfx/vfx_bank_writer.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "battle/world/vfx/vfx_resource.h"
#include "render/assets/em_material_source.h"
#include "render/assets/em_model_writer.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// Builds effect bank files as byte strings from the inside out: models, clips and templates are
// bundled into items, items into groups, groups into one container per kind, and those into the
// bank. The small writers make single files or items, and CompileBankSource drives them from a
// text read line by line. Light clips bypass the groups and go to a bundle of their own. The first
// bad line ends the compile with its number and reason, and the result is stored after the whole
// text has passed.
const std::string kVersion = "\xFE\xFF";

Eva::EmBoneSource Bone(const char* name, int16_t parent, float x) {
    Eva::EmBoneSource bone;
    bone.name = name;
    bone.parent = parent;
    // Element 12 is the x translation of the 4x4 local matrix; the other elements keep the source
    // type's defaults.
    bone.local[12] = x;
    return bone;
}

Eva::EmMeshSource Triangle(const char* name, int16_t bone) {
    Eva::EmMeshSource mesh;
    mesh.name = name;
    Eva::EmVariantSource variant;
    variant.attachBone = bone;
    Eva::EmSubmeshSource sub;
    sub.name = name;
    sub.vertexCount = 3;
    // Three vertices of 12 bytes each, all zero: the corners coincide, so the triangle has no
    // area.
    sub.vertices.assign(36, '\0');
    sub.samplerBlocks = {{Eva::EmSamplerSource{}}};
    Eva::EmTriangleListSource list;
    list.indices = {0, 1, 2};
    // The palette names the same bone as attachBone, so the mesh depends on that one bone alone.
    list.palette = {static_cast<uint16_t>(bone)};
    list.material = "Vfx";
    sub.lists = {list};
    variant.submeshes = {sub};
    mesh.variants = {variant};
    return mesh;
}

}  // namespace

std::string WriteObjectModel() {
    Eva::EmModelFileSource file;
    file.skeleton.bones = {Bone(kVfxRootNode, -1, 0.0f)};
    // The root holds index 0, so node n lands at index n + 1; the mesh loop below relies on this
    // order when it attaches each triangle.
    for (int16_t n = 0; n < 4; ++n)
        file.skeleton.bones.push_back(Bone(kVfxNodeNames[n], 0, static_cast<float>(n + 1)));
    file.skeleton.LinkChildren();
    for (int16_t n = 0; n < 4; ++n)
        file.meshes.push_back(Triangle(kVfxNodeNames[n], static_cast<int16_t>(n + 1)));
    // All four meshes draw with the one material "Vfx", hence a single slot.
    file.materialSlots = 1;
    return Eva::EmWriteModelFile(file);
}

std::string WriteEmptyMaterials() {
    return Eva::EmMaterialSource().Write();
}

std::string WriteAnimations(uint8_t kind, const std::vector<int32_t>& frameCounts,
                            const std::string& namePrefix) {
    Eva::EmAnimationFileSource file;
    file.components = kind == 0 ? 3 : 4;
    int32_t index = 0;
    for (int32_t frames : frameCounts) {
        Eva::EmAnimationSource clip;
        // Clips are numbered from 0 in the order of the counts: the prefix "spark_" with two
        // counts gives "spark_0" and "spark_1".
        clip.name = namePrefix + std::to_string(index++);
        clip.kind = kind;
        // The file keeps 16 bits, so callers must pass 0 to 65535; 70000 would become 4464.
        // CompileBankSource ensures this with its limits on parsed counts.
        clip.frameCount = static_cast<uint16_t>(frames);
        Eva::EmTrackSource track;
        track.axis = kind == 0 ? 1 : 0;
        // Two keys span the clip: for 30 frames the value is 0 at frame 0 and 1 at frame 30.
        track.frames = {0, static_cast<uint16_t>(frames)};
        track.values = {0.0f, 1.0f};
        clip.tracks = {track};
        file.animations.push_back(clip);
    }
    // Kind 0 animates a bone, so the file needs a skeleton; its root has the same name as the root
    // of WriteObjectModel.
    if (kind == 0) {
        file.hasSkeleton = true;
        file.skeleton.bones = {Bone(kVfxRootNode, -1, 0.0f)};
        file.skeleton.LinkChildren();
    }
    return Eva::EmWriteAnimationFile(file);
}

std::string WriteObject(const std::string& name, const std::vector<int32_t>& sequences) {
    // Readers find the files by position: the blank entry holds the textures' place, so the model
    // stays at 1 and the materials at 2.
    std::vector<Eva::EmBundleEntry> entries = {{"", "", false},
                                               {name + ".emo", WriteObjectModel()},
                                               {name + ".emm", WriteEmptyMaterials()}};
    if (!sequences.empty()) {
        entries.push_back({name + ".ema", WriteAnimations(0, sequences, name + "_")});
        // Both files get the same counts, so clip i of the material file lasts as long as clip i
        // of the skeletal one.
        entries.push_back({name + "_mat.ema", WriteAnimations(3, sequences, name + "_mat_")});
    }
    return Eva::EmWriteBundle(entries);
}

std::string WriteParticle(const std::string& name, const std::string& body) {
    return Eva::EmWriteBundle({{name + ".eme", "#EME" + kVersion + body}});
}

// The tag and version take 6 bytes and the zeros 10, so the offset word sits at byte 16 and its
// value 20 points just past itself. The explicit length 4 is needed because the literal contains
// zero bytes, which would otherwise end the string early.
std::string EmptyTraceBody() {
    // Six unread bytes, no ribbons, the ribbons' offset right after the 20-byte header.
    return std::string(10, '\0') + std::string("\x14\0\0\0", 4);
}

std::string WriteTrace(const std::string& name, const std::string& body) {
    return Eva::EmWriteBundle({{name + ".btr", "#BTR" + kVersion + body}});
}

namespace {

// What the compiler collects before it writes: per kind the groups, each a list of items (an
// item is a name and its container's bytes); a group of `empty` has no items and no container.
struct GroupSource {
    bool empty = false;
    std::vector<Eva::EmBundleEntry> items;
};

// Base 0 accepts decimal, hexadecimal and octal, so "0x10" is 16 and "010" is 8. The whole word
// must be a number ("12a" fails). errno is cleared first because strtoll sets it on overflow but
// never resets it. On failure *out keeps its old value.
bool ParseCount(const std::string& word, int64_t low, int64_t high, int32_t* out) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || end == word.c_str() || *end != '\0' || v < low || v > high) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

bool CompileBankSource(const std::string& text, BankFiles* out, std::string* error,
                       const TraceTemplateSource& traces,
                       const ParticleTemplateSource& particles) {
    std::vector<GroupSource> kinds[3];
    std::vector<Eva::EmBundleEntry> lights;
    // Index into kinds: 0 objects, 1 particles, 2 traces; -1 until the first heading, which lets
    // an early item be refused.
    int32_t kind = -1;
    bool inList = false;
    std::string listName;
    std::vector<Eva::EmBundleEntry> listItems;
    std::istringstream lines(text);
    std::string raw;
    int32_t number = 0;
    // Returns false so that a caller can report and leave in one statement; error must not be
    // null.
    auto fail = [&](const std::string& reason) {
        *error = "line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(lines, raw)) {
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line. A name therefore cannot
        // contain '#'.
        std::istringstream in(raw.substr(0, raw.find('#')));
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) continue;
        const std::string& head = words[0];
        if (head == "objects" || head == "particles" || head == "traces") {
            if (inList) return fail("a list is still open");
            // A heading may come again: the kind's earlier groups are kept and later items join
            // its last group.
            kind = head == "objects" ? 0 : head == "particles" ? 1 : 2;
            continue;
        }
        // Handled before the kind test, so a light line may stand anywhere, even ahead of the
        // first heading or inside an open list.
        if (head == "light") {
            if (words.size() < 3) return fail("a light needs a name and frame counts");
            std::vector<int32_t> frames;
            for (std::size_t i = 2; i < words.size(); ++i) {
                int32_t n = 0;
                if (!ParseCount(words[i], 1, 65535, &n))
                    return fail("\"" + words[i] + "\" is no frame count");
                frames.push_back(n);
            }
            lights.push_back({words[1] + ".ema", WriteAnimations(2, frames, words[1])});
            continue;
        }
        if (kind < 0) return fail("\"" + head + "\" comes before objects, particles or traces");
        std::vector<GroupSource>& groups = kinds[kind];
        if (head == "group" || head == "empty") {
            if (inList) return fail("a list is still open");
            // The limit is per kind and counts the `empty` entries too, as they also use up a
            // number.
            if (groups.size() >= 256) return fail("more than 256 groups");
            groups.push_back({});
            groups.back().empty = head == "empty";
            continue;
        }
        if (groups.empty() || groups.back().empty) return fail("an item needs a group");
        if (head == "list") {
            if (inList) return fail("lists do not nest");
            if (words.size() != 2) return fail("a list needs one name");
            inList = true;
            listName = words[1];
            listItems.clear();
            continue;
        }
        if (head == "end") {
            if (!inList) return fail("no list to end");
            inList = false;
            // The finished list becomes one item of the group, its bytes being a bundle of the
            // collected elements.
            groups.back().items.push_back({listName, Eva::EmWriteBundle(listItems)});
            continue;
        }
        static const char* const kItems[] = {"object", "particle", "trace"};
        if (head != kItems[0] && head != kItems[1] && head != kItems[2])
            return fail("\"" + head + "\" is no line of a bank");
        // kItems runs parallel to the kind index, so under "particles" (1) only "particle" is
        // accepted.
        if (head != kItems[kind]) return fail("a " + head + " in the wrong kind's group");
        if (words.size() < 2) return fail("the " + head + " has no name");
        std::string bytes;
        if (kind == 0) {
            std::vector<int32_t> sequences;
            // "object a" and "object a sequences" are both valid and give an object without
            // animation files.
            if (words.size() > 2 && words[2] != "sequences")
                return fail("\"" + words[2] + "\" is no option of an object");
            for (std::size_t i = 3; i < words.size(); ++i) {
                int32_t n = 0;
                if (!ParseCount(words[i], 1, 65535, &n))
                    return fail("\"" + words[i] + "\" is no frame count");
                sequences.push_back(n);
            }
            bytes = WriteObject(words[1], sequences);
        } else {
            if (words.size() != 2) return fail("a " + head + " takes only its name");
            if (kind == 1 && particles) {
                std::string block, why;
                // The source delivers the block with its tag included, so it is bundled directly;
                // WriteParticle would put a second tag in front.
                if (!particles(words[1], &block, &why))
                    return fail("particle \"" + words[1] + "\": " + why);
                bytes = Eva::EmWriteBundle({{words[1] + ".eme", block}});
            } else if (kind == 2 && traces) {
                std::string bytesOfTrace, why;
                if (!traces(words[1], &bytesOfTrace, &why))
                    return fail("trace \"" + words[1] + "\": " + why);
                bytes = Eva::EmWriteBundle({{words[1] + ".btr", bytesOfTrace}});
            } else {
                bytes = kind == 1 ? WriteParticle(words[1]) : WriteTrace(words[1]);
            }
        }
        // Inside a list the element waits in listItems and reaches the group when `end` is read.
        std::vector<Eva::EmBundleEntry>& items = inList ? listItems : groups.back().items;
        if (items.size() >= 256) return fail("more than 256 items");
        items.push_back({words[1], bytes});
    }
    // Reported with the number of the last line read, since the missing `end` has no line of its
    // own.
    if (inList) return fail("the list \"" + listName + "\" is not ended");
    static const char* const kNames[] = {"objects", "particles", "traces"};
    // A kind without groups has no container at all (so a bank without particles needs no
    // particle texture bank).
    std::vector<Eva::EmBundleEntry> containers;
    // Each kind keeps its position, so traces stay at index 2 even when objects and particles are
    // absent.
    for (int32_t k = 0; k < 3; ++k) {
        if (kinds[k].empty()) {
            containers.push_back({"", "", false});
            continue;
        }
        std::vector<Eva::EmBundleEntry> groups;
        for (std::size_t g = 0; g < kinds[k].size(); ++g) {
            const std::string name = "group" + std::to_string(g);
            // A placeholder that is no bundle, unlike a plain group without items, which still
            // gets a bundle with no entries.
            if (kinds[k][g].empty)
                groups.push_back({name, "empty"});
            else
                groups.push_back({name, Eva::EmWriteBundle(kinds[k][g].items)});
        }
        containers.push_back({kNames[k], Eva::EmWriteBundle(groups)});
    }
    // The first write to out: a failed compile leaves the caller's files untouched.
    out->bank = Eva::EmWriteBundle(containers);
    out->lights = Eva::EmWriteBundle(lights);
    return true;
}

}  // namespace Prelk::Game::Battle::Vfx
