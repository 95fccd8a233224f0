/*
 * Builds binary skeleton, animation and model files in memory from source structures and returns
 * them as strings. The writers share one append-only buffer: they reserve a zeroed header or
 * offset table, append what it refers to, then go back and fill in the position. Both file writers
 * embed the block made by EmWriteSkeletonBlock, whose inner offsets hold wherever the block is
 * placed. Child and sibling links are written as the bones carry them, so LinkChildren has to run
 * first when only the parents are set. Counts and indices are narrowed to their field widths
 * without a check, so the caller keeps them in range.
 */
#include "render/assets/em_model_writer.h"

#include <algorithm>
#include <cstring>

namespace Prelk::Eva {
namespace {

// Growing output buffer. Each appending call returns the offset at which its bytes start, and that
// offset is what later goes into a table through Set16 or Set32. Numbers are copied in the byte
// order of the machine that runs the writer.
class Bytes {
public:
    std::size_t Size() const { return data_.size(); }
    // Pads with zeros to the next multiple of n, counted from the start of this buffer. A block
    // built in its own buffer therefore keeps its alignment only if it is copied to an equally
    // aligned place. n must not be zero.
    void Align(std::size_t n) {
        while (data_.size() % n != 0) data_.push_back('\0');
    }
    std::size_t Put(const void* p, std::size_t n) {
        const std::size_t at = data_.size();
        data_.append(static_cast<const char*>(p), n);
        return at;
    }
    std::size_t Zeros(std::size_t n) {
        const std::size_t at = data_.size();
        data_.append(n, '\0');
        return at;
    }
    std::size_t U8(uint8_t v) { return Put(&v, 1); }
    std::size_t U16(uint16_t v) { return Put(&v, 2); }
    std::size_t U32(uint32_t v) { return Put(&v, 4); }
    std::size_t F32(float v) { return Put(&v, 4); }
    std::size_t Name(const std::string& s) { return Put(s.c_str(), s.size() + 1); }
    // Overwrites bytes that already exist, so the field must have been appended or reserved
    // before. The copy through memcpy lets the offset be unaligned.
    void Set16(std::size_t at, uint16_t v) { std::memcpy(&data_[at], &v, 2); }
    void Set32(std::size_t at, uint32_t v) { std::memcpy(&data_[at], &v, 4); }
    std::string& Data() { return data_; }

private:
    std::string data_;
};

}  // namespace

// Derives firstChild and nextSibling from the parent indices, discarding earlier links. Children
// end up chained in ascending index order: parents -1, 0, 0, 1 give bone 0 the first child 1, bone
// 1 the sibling 2 and bone 1 the first child 3.
void EmSkeletonSource::LinkChildren() {
    for (EmBoneSource& bone : bones) bone.firstChild = bone.nextSibling = -1;
    // The latest child linked under each parent, or -1 for none yet, so that appending a sibling
    // needs no walk along the chain.
    std::vector<int16_t> last(bones.size(), -1);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const int16_t parent = bones[i].parent;
        // Roots and bones whose parent index is out of range are left out of every chain; several
        // roots are not linked to each other.
        if (parent < 0 || static_cast<std::size_t>(parent) >= bones.size()) continue;
        if (last[parent] < 0)
            bones[parent].firstChild = static_cast<int16_t>(i);
        else
            bones[last[parent]].nextSibling = static_cast<int16_t>(i);
        last[parent] = static_cast<int16_t>(i);
    }
}

// Writes a 64-byte header followed by the sections that have content. A section's header offset
// counts from the start of the block and stays zero when the section is empty. Signed indices are
// stored as their 16-bit pattern, so -1 becomes 0xFFFF.
std::string EmWriteSkeletonBlock(const EmSkeletonSource& s) {
    Bytes b;
    b.Zeros(64);
    const auto count = static_cast<uint16_t>(s.bones.size());
    b.Set16(0, count);
    b.Set16(2, static_cast<uint16_t>(s.nodeGroups.size()));
    b.Set16(4, static_cast<uint16_t>(s.ikRecords.size()));
    b.Set16(54, static_cast<uint16_t>(s.cullingBone));
    b.Set32(56, s.identity[0]);
    b.Set32(60, s.identity[1]);
    if (!s.bones.empty()) {
        b.Set32(8, static_cast<uint32_t>(b.Size()));
        // Each bone record takes 80 bytes: three links, four zero bytes, the flags, the length and
        // 64 bytes of local transform.
        for (const EmBoneSource& bone : s.bones) {
            b.U16(static_cast<uint16_t>(bone.parent));
            b.U16(static_cast<uint16_t>(bone.firstChild));
            b.U16(static_cast<uint16_t>(bone.nextSibling));
            b.Zeros(4);
            b.U16(bone.flags);
            b.F32(bone.length);
            b.Put(bone.local, 64);
        }
        const std::size_t table = b.Size();
        b.Set32(12, static_cast<uint32_t>(table));
        b.Zeros(4 * s.bones.size());
        // The name is appended while the arguments are evaluated, before Set32 takes an address in
        // the buffer, so a reallocation caused by the append does no harm.
        for (std::size_t i = 0; i < s.bones.size(); ++i)
            b.Set32(table + 4 * i, static_cast<uint32_t>(b.Name(s.bones[i].name)));
        b.Align(4);
    }
    if (!s.nodeGroups.empty()) {
        const std::size_t records = b.Size();
        b.Set32(16, static_cast<uint32_t>(records));
        b.Zeros(8 * s.nodeGroups.size());
        // Member offsets count from the group's own 8-byte record, unlike the name offsets below,
        // which count from the block. With groups of 3 and 1 members, the lists start 16 and 24
        // bytes after the first record, and both records store 16.
        for (std::size_t g = 0; g < s.nodeGroups.size(); ++g) {
            const std::size_t record = records + 8 * g;
            b.Set16(record, static_cast<uint16_t>(s.nodeGroups[g].members.size()));
            b.Set32(record + 4, static_cast<uint32_t>(b.Size() - record));
            for (int16_t member : s.nodeGroups[g].members) b.U16(static_cast<uint16_t>(member));
            b.Align(4);
        }
        const std::size_t names = b.Size();
        b.Set32(20, static_cast<uint32_t>(names));
        b.Zeros(4 * s.nodeGroups.size());
        for (std::size_t g = 0; g < s.nodeGroups.size(); ++g)
            b.Set32(names + 4 * g, static_cast<uint32_t>(b.Name(s.nodeGroups[g].name)));
        b.Align(4);
    }
    if (!s.mirror.empty()) {
        b.Set32(24, static_cast<uint32_t>(b.Size()));
        // The header has a position for these 8-byte entries but no count, so a reader has to know
        // their number by other means.
        for (const EmMirrorSource& m : s.mirror) {
            b.U32(m.codes);
            b.U16(static_cast<uint16_t>(m.partner));
            b.U16(0);
        }
    }
    if (!s.inverseBinds.empty()) {
        b.Align(16);
        b.Set32(28, static_cast<uint32_t>(b.Size()));
        b.Put(s.inverseBinds.data(), s.inverseBinds.size() * sizeof(float));
    }
    if (!s.ikRecords.empty()) {
        b.Align(4);
        b.Set32(32, static_cast<uint32_t>(b.Size()));
        // Records are joined without padding and may differ in length; those built by the two
        // functions below carry their byte size in the second 16-bit field.
        for (const std::string& record : s.ikRecords) b.Put(record.data(), record.size());
    }
    b.Align(16);
    return b.Data();
}

// The stored size 16 covers the whole record: two 16-bit fields, two bytes and five bone indices.
// It has to change with any field added here.
std::string EmIkChainRecord(uint8_t subtype, uint8_t flags, int16_t origin, int16_t upper,
                            int16_t lower, int16_t goal, int16_t pole) {
    Bytes b;
    b.U16(0);
    b.U16(16);
    b.U8(subtype);
    b.U8(flags);
    for (int16_t v : {origin, upper, lower, goal, pole}) b.U16(static_cast<uint16_t>(v));
    return b.Data();
}

// The stored size 24 is 6 bytes of head, three 16-bit indices and three floats. The floats start
// at byte 12, so they are aligned whenever the record is.
std::string EmIkBlendRecord(uint8_t flags, int16_t bone, int16_t sourceA, int16_t sourceB,
                            float positionWeight, float rotationWeight, float scaleWeight) {
    Bytes b;
    b.U16(1);
    b.U16(24);
    b.U8(0);
    b.U8(flags);
    for (int16_t v : {bone, sourceA, sourceB}) b.U16(static_cast<uint16_t>(v));
    for (float v : {positionWeight, rotationWeight, scaleWeight}) b.F32(v);
    return b.Data();
}

// Writes a 20-byte header, a table of animation offsets from the file start, the optional skeleton
// block and then the animations. Inside an animation, offsets count from its record, and inside a
// track from that track.
std::string EmWriteAnimationFile(const EmAnimationFileSource& file) {
    Bytes b;
    b.Put("#EMA", 4);
    b.U16(0xFFFE);
    b.U16(20);
    b.U32(0);
    b.U32(0);  // skeleton offset, set below
    b.U16(static_cast<uint16_t>(file.animations.size()));
    b.U16(file.components);
    const std::size_t table = b.Zeros(4 * file.animations.size());
    if (file.hasSkeleton) {
        // The block aligns its matrices to 16 from its own start, so it has to begin on a multiple
        // of 16 here for that to hold in the file.
        b.Align(16);
        b.Set32(12, static_cast<uint32_t>(b.Size()));
        const std::string block = EmWriteSkeletonBlock(file.skeleton);
        b.Put(block.data(), block.size());
    }
    for (std::size_t a = 0; a < file.animations.size(); ++a) {
        const EmAnimationSource& anim = file.animations[a];
        b.Align(4);
        const std::size_t record = b.Size();
        b.Set32(table + 4 * a, static_cast<uint32_t>(record));
        b.U16(anim.frameCount);
        b.U16(static_cast<uint16_t>(anim.tracks.size()));
        b.U32(0);
        b.U8(anim.kind);
        b.U8(anim.lightType);
        b.U16(0);
        b.U32(0);  // name block
        b.U32(0);  // value table
        b.Zeros(4 * anim.tracks.size());
        // The value table: per key its value, then (with tangents) the incoming and the
        // outgoing tangent, so the entry's step is 2.
        std::vector<std::vector<uint32_t>> entries(anim.tracks.size());
        // One value table serves all tracks of the animation, so an entry's index keeps counting
        // from track to track.
        std::vector<float> values;
        for (std::size_t t = 0; t < anim.tracks.size(); ++t) {
            const EmTrackSource& track = anim.tracks[t];
            // A track with incoming tangents needs an incoming and an outgoing one for each value.
            const bool tangents = !track.inTangents.empty();
            for (std::size_t k = 0; k < track.values.size(); ++k) {
                const auto index = static_cast<uint32_t>(values.size());
                values.push_back(track.values[k]);
                if (tangents) {
                    values.push_back(track.inTangents[k]);
                    values.push_back(track.outTangents[k]);
                }
                const uint32_t step = tangents ? 2 : 0;
                // The top two bits hold the step and the rest the index. Two keys with tangents at
                // the start of the table get indices 0 and 3, stored narrow as 0x8000 and 0x8003.
                // A narrow entry has 14 bits for the index, so a track reaching past value 16383
                // needs wideEntries.
                entries[t].push_back(track.wideEntries ? (index | step << 30) : (index | step << 14));
            }
        }
        b.Align(4);
        b.Set32(record + 12, static_cast<uint32_t>(b.Size() - record));
        b.Zeros(10);
        // The name has no terminator, and the padding may add none: a five-letter name ends
        // exactly at byte 16. The length byte is what bounds it, which limits names to 255 bytes.
        b.U8(static_cast<uint8_t>(anim.name.size()));
        b.Put(anim.name.data(), anim.name.size());
        b.Align(4);
        b.Set32(record + 16, static_cast<uint32_t>(b.Size() - record));
        if (!values.empty()) b.Put(values.data(), values.size() * sizeof(float));
        for (std::size_t t = 0; t < anim.tracks.size(); ++t) {
            const EmTrackSource& track = anim.tracks[t];
            b.Align(4);
            const std::size_t at = b.Size();
            b.Set32(record + 20 + 4 * t, static_cast<uint32_t>(at - record));
            b.U16(static_cast<uint16_t>(track.record));
            b.U8(track.component);
            b.U8(static_cast<uint8_t>((track.axis & 3) | (track.absolute ? 0x10 : 0) |
                                      (track.wideKeys ? 0x20 : 0) | (track.wideEntries ? 0x40 : 0)));
            // The count comes from the frames, while the entries below follow the values, so both
            // lists must have the same length.
            b.U16(static_cast<uint16_t>(track.frames.size()));
            b.U16(0);  // value entries, set below
            // Frame numbers above 255 need wideKeys, since the narrow form keeps just the low
            // byte.
            for (uint16_t frame : track.frames) {
                if (track.wideKeys)
                    b.U16(frame);
                else
                    b.U8(static_cast<uint8_t>(frame));
            }
            // Entries start at a multiple of their own size. After the 8-byte track head and five
            // narrow frames, at byte 13, narrow entries start at 14 and wide ones at 16.
            b.Align(track.wideEntries ? 4 : 2);
            b.Set16(at + 6, static_cast<uint16_t>(b.Size() - at));
            for (uint32_t entry : entries[t]) {
                if (track.wideEntries)
                    b.U32(entry);
                else
                    b.U16(static_cast<uint16_t>(entry));
            }
        }
    }
    b.Align(4);
    return b.Data();
}

// Writes the header, the skeleton at byte 32 and then the mesh section, nested as mesh, variant,
// submesh and triangle list. Each level's offsets count from the start of the level that holds it,
// so every level keeps its own start position for the subtraction.
std::string EmWriteModelFile(const EmModelFileSource& model) {
    Bytes b;
    b.Put("#EMO", 4);
    b.U16(0xFFFE);
    b.Zeros(6);
    b.U32(0);  // mesh section
    b.U32(0);  // skeleton
    b.Align(16);
    b.Set32(16, static_cast<uint32_t>(b.Size()));
    const std::string skeleton = EmWriteSkeletonBlock(model.skeleton);
    b.Put(skeleton.data(), skeleton.size());
    b.Align(16);
    const std::size_t section = b.Size();
    b.Set32(12, static_cast<uint32_t>(section));
    const std::size_t meshCount = model.meshes.size();
    b.U16(static_cast<uint16_t>(meshCount));
    b.U16(static_cast<uint16_t>(model.materialSlots));
    b.U32(0);
    const std::size_t meshTable = b.Zeros(4 * meshCount);
    const std::size_t nameTable = b.Zeros(4 * meshCount);
    b.Set32(section + 4, static_cast<uint32_t>(nameTable - section));
    // Names sit together ahead of the meshes, and their offsets count from the section, as the
    // mesh offsets do.
    for (std::size_t m = 0; m < meshCount; ++m)
        b.Set32(nameTable + 4 * m, static_cast<uint32_t>(b.Name(model.meshes[m].name) - section));
    for (std::size_t m = 0; m < meshCount; ++m) {
        const EmMeshSource& mesh = model.meshes[m];
        b.Align(16);
        const std::size_t meshAt = b.Size();
        b.Set32(meshTable + 4 * m, static_cast<uint32_t>(meshAt - section));
        b.U16(static_cast<uint16_t>(mesh.variants.size()));
        b.U16(0);
        const std::size_t variantTable = b.Zeros(4 * mesh.variants.size());
        for (std::size_t v = 0; v < mesh.variants.size(); ++v) {
            const EmVariantSource& variant = mesh.variants[v];
            b.Align(16);
            const std::size_t variantAt = b.Size();
            b.Set32(variantTable + 4 * v, static_cast<uint32_t>(variantAt - meshAt));
            b.U32(0);
            b.U16(static_cast<uint16_t>(variant.attachBone));
            b.U16(static_cast<uint16_t>(variant.submeshes.size()));
            const std::size_t submeshTable = b.Zeros(4 * variant.submeshes.size());
            for (std::size_t s = 0; s < variant.submeshes.size(); ++s) {
                const EmSubmeshSource& sub = variant.submeshes[s];
                b.Align(16);
                const std::size_t at = b.Size();
                b.Set32(submeshTable + 4 * s, static_cast<uint32_t>(at - variantAt));
                // The 32-byte submesh head is reserved whole and filled by position, because the
                // sampler, vertex and list offsets are known only later. The name follows directly
                // at byte 32 and needs no offset.
                b.Zeros(32);
                b.Set16(at, sub.vertexFormat);
                b.Set16(at + 4, static_cast<uint16_t>(sub.samplerBlocks.size()));
                b.Set16(at + 16, sub.vertexCount);
                b.Set16(at + 18, sub.vertexSize);
                b.Set16(at + 24, sub.primitive);
                b.Set16(at + 26, static_cast<uint16_t>(sub.lists.size()));
                b.Name(sub.name);
                b.Align(4);
                const std::size_t samplerTable = b.Zeros(4 * sub.samplerBlocks.size());
                b.Set32(at + 12, static_cast<uint32_t>(samplerTable - at));
                for (std::size_t k = 0; k < sub.samplerBlocks.size(); ++k) {
                    b.Align(4);
                    b.Set32(samplerTable + 4 * k, static_cast<uint32_t>(b.Size() - at));
                    b.U16(static_cast<uint16_t>(sub.samplerBlocks[k].size()));
                    b.U16(0);
                    for (const EmSamplerSource& e : sub.samplerBlocks[k]) {
                        b.U8(0);
                        b.U8(e.texture);
                        b.U8(e.address);
                        b.U8(e.filter);
                        b.F32(e.scaleU);
                        b.F32(e.scaleV);
                    }
                }
                b.Align(16);
                b.Set32(at + 20, static_cast<uint32_t>(b.Size() - at));
                // The vertex bytes go in as given; vertexCount and vertexSize in the head are not
                // derived from them, so the three have to agree in the source.
                b.Put(sub.vertices.data(), sub.vertices.size());
                b.Align(4);
                const std::size_t listTable = b.Zeros(4 * sub.lists.size());
                b.Set32(at + 28, static_cast<uint32_t>(listTable - at));
                for (std::size_t l = 0; l < sub.lists.size(); ++l) {
                    const EmTriangleListSource& list = sub.lists[l];
                    b.Align(16);
                    const std::size_t listAt = b.Size();
                    b.Set32(listTable + 4 * l, static_cast<uint32_t>(listAt - at));
                    b.Put(list.centre, 16);
                    b.U16(list.samplerBlock);
                    b.U16(static_cast<uint16_t>(list.indices.size()));
                    b.U16(static_cast<uint16_t>(list.palette.size()));
                    char name[32] = {};
                    // At most 31 characters are copied, so the fixed 32-byte field always ends in
                    // a zero; a longer material name is cut.
                    std::memcpy(name, list.material.data(), std::min<std::size_t>(31, list.material.size()));
                    b.Put(name, 32);
                    // Indices start at byte 54 of the list and the palette follows without padding
                    // or an offset. A reader finds it from the index count: with 6 indices it
                    // begins at byte 66.
                    for (uint16_t i : list.indices) b.U16(i);
                    for (uint16_t i : list.palette) b.U16(i);
                }
            }
        }
    }
    b.Align(16);
    return b.Data();
}

}  // namespace Prelk::Eva
