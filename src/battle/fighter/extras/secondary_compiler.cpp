/*
 * Turns line-based text into one byte buffer in two stages: parsing fills a vector of parts and
 * two name tables, then layout writes them out. A part line opens a part, and the record lines
 * that follow go into the latest one. Bone names become indices on first sight, one table serving
 * roots, particles and joints and the other colliders; both are shared by all parts. Layout waits
 * until the last line has parsed, because counts and offsets depend on everything collected. Room
 * for the header and part table is taken first and filled in as positions become known.
 */
#include "battle/fighter/extras/secondary_compiler.h"

#include <cstring>
#include <map>
#include <sstream>

#include "battle/fighter/extras/secondary_file.h"
#include "battle/fighter/extras/text_fields.h"

namespace Prelk::Game::Chara {

namespace {

// One part as parsed. The counts and offsets in `record` stay zero until layout derives them from
// the vectors.
struct Part {
    BsrPart record{};
    std::vector<BsrRoot> roots;
    std::vector<BsrParticle> particles;
    std::vector<BsrJoint> joints;
    std::vector<BsrCollider> colliders;
};

// Gives a name the next free index on first use and the same index afterwards: "hip", "knee",
// "hip" yield 0, 1, 0. The map is sorted by name, so the vector is what keeps the index order
// needed when the table is written.
class NameTable {
public:
    int32_t Index(const std::string& name) {
        const auto found = index_.find(name);
        if (found != index_.end()) return found->second;
        names_.push_back(name);
        return index_[name] = static_cast<int32_t>(names_.size() - 1);
    }
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
    std::map<std::string, int32_t> index_;
};

// Overwrites bytes already in the buffer, so `at + sizeof(T)` must not pass its size. Copying with
// memcpy puts no alignment demand on `at`, which matters because names of varying length come
// before table B.
template <class T>
void Put(std::vector<uint8_t>* out, std::size_t at, const T& value) {
    std::memcpy(out->data() + at, &value, sizeof(T));
}

// Adds the records back to back and returns the absolute offset of the first. An offset stays good
// when the vector grows and moves its storage; a pointer would not. An empty list adds nothing and
// returns the current end.
template <class T>
std::size_t Append(std::vector<uint8_t>* out, const std::vector<T>& records) {
    const std::size_t at = out->size();
    out->resize(at + sizeof(T) * records.size());
    for (std::size_t i = 0; i < records.size(); ++i) Put(out, at + sizeof(T) * i, records[i]);
    return at;
}

}  // namespace

// Parse failures return before `out` is first written, so its old contents survive them. Empty
// text succeeds and yields a header with zero counts.
bool CompileSecondary(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    using TextFields::Fields;
    std::vector<Part> parts;
    NameTable tableA;
    NameTable tableB;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        Fields f(line, number, error);
        if (f.BadQuote()) return f.Error("a quote is not closed");
        if (f.Empty()) continue;
        const std::string key = f.Word();
        // Reads "name value..." pairs until the end of the line.
        const auto pairs = [&f](std::initializer_list<std::pair<const char*, float*>> fields) {
            // Values go straight through the pointers, so a field left off the line keeps the
            // default set before the call, and a repeated field keeps its last value.
            while (!f.Done()) {
                const std::string name = f.Word();
                bool known = false;
                for (const auto& field : fields) {
                    if (name == field.first) {
                        if (!f.Float(field.second)) return false;
                        known = true;
                    }
                }
                if (!known) return f.Error("unknown field \"" + name + "\"");
            }
            return true;
        };
        // `out` here is the caller's string and hides the byte buffer of the same name.
        const auto name = [&f](std::string* out) {
            if (f.Done()) return f.Error("a bone name is missing");
            *out = f.Word();
            if (out->empty()) return f.Error("a bone name is empty");
            return true;
        };
        if (key == "part") {
            parts.emplace_back();
            BsrPart& r = parts.back().record;
            if (!pairs({{"gravity", &r.gravity},
                        {"damping", &r.damping},
                        {"floor", &r.floorHeight}})) {
                return false;
            }
            continue;
        }
        if (parts.empty()) return f.Error("\"" + key + "\" before any part");
        // Fetched again for each line, because a part line can reallocate `parts` and leave an
        // older reference dangling.
        Part& part = parts.back();
        std::string bone;
        if (key == "root") {
            BsrRoot root{};
            if (!name(&bone)) return false;
            root.name = tableA.Index(bone);
            if (!pairs({{"a", &root.angleA}, {"b", &root.angleB}})) return false;
            part.roots.push_back(root);
        } else if (key == "particle") {
            BsrParticle p{};
            p.mass = 1.0f;
            if (!name(&bone)) return false;
            p.name = tableA.Index(bone);
            if (!pairs({{"mass", &p.mass},
                        {"radius", &p.radius},
                        {"stiffness", &p.stiffness},
                        {"push", &p.push},
                        {"follow-position", &p.followPosition},
                        {"follow-velocity", &p.followVelocity},
                        {"follow-rotation", &p.followRotation}})) {
                return false;
            }
            part.particles.push_back(p);
        } else if (key == "distance" || key == "bending" || key == "joint") {
            BsrJoint j{};
            std::string a;
            std::string b;
            if (!name(&a) || !name(&b)) return false;
            const int32_t ia = tableA.Index(a);
            const int32_t ib = tableA.Index(b);
            // Joints hold each index in one unsigned byte: 255 fits, while 256 would wrap to 0 and
            // name another bone. The count covers table A across all parts in order of first use.
            if (ia > 255 || ib > 255) return f.Error("a joint names a bone past the 256th name");
            j.nameA = static_cast<uint8_t>(ia);
            j.nameB = static_cast<uint8_t>(ib);
            if (key == "distance") {
                j.type = kBsrJointDistance;
                j.restScale = 1.0f;
                j.limit1 = 1.0f;
                j.limit2 = 1.0f;
                if (!pairs({{"stiffness", &j.factorA},
                            {"scale", &j.restScale},
                            {"max", &j.limit1},
                            {"min", &j.limit2}})) {
                    return false;
                }
            } else if (key == "bending") {
                j.type = kBsrJointBending;
                // `pairs` reads floats only, so the mode passes through one and the cast drops any
                // fraction. Without the field the mode is 2.
                float mode = 2.0f;
                // "cone" and "limit1" write the same member; if a line gives both, the later one
                // wins.
                if (!pairs({{"a", &j.factorA},
                            {"b", &j.factorB},
                            {"mode", &mode},
                            {"cone", &j.limit1},
                            {"limit1", &j.limit1},
                            {"limit2", &j.limit2}})) {
                    return false;
                }
                j.limitMode = static_cast<int32_t>(mode);
            } else {
                float type = 0.0f;
                if (!pairs({{"type", &type}})) return false;
                j.type = static_cast<uint16_t>(type);
            }
            part.joints.push_back(j);
        } else if (key == "sphere" || key == "capsule") {
            BsrCollider c{};
            if (!name(&bone)) return false;
            const int32_t first = tableB.Index(bone);
            if (key == "sphere") {
                c.type = kBsrColliderSphere;
                if (first > 0xFFFF) return f.Error("too many collider bones");
                // Low byte first: index 300 is stored as 44 and 1, and the file check rebuilds it
                // as 44 + 256 * 1.
                c.name[0] = static_cast<uint8_t>(first & 0xFF);
                c.name[1] = static_cast<uint8_t>(first >> 8);
                if (!pairs({{"x", &c.point1[0]},
                            {"y", &c.point1[1]},
                            {"z", &c.point1[2]},
                            {"radius", &c.radius}})) {
                    return false;
                }
            } else {
                c.type = kBsrColliderCapsule;
                std::string second;
                if (!name(&second)) return false;
                // "parent" is reserved in second place: it becomes -1 and takes no entry in table
                // B.
                const int32_t other = second == "parent" ? -1 : tableB.Index(second);
                // Capsule indices are signed bytes so that -1 can be stored, as 0xFF. That leaves
                // 0 to 127 for real names.
                if (first > 127 || other > 127)
                    return f.Error("a capsule names a bone past the 128th");
                c.name[0] = static_cast<uint8_t>(first);
                c.name[1] = static_cast<uint8_t>(static_cast<int8_t>(other));
                if (!pairs({{"x1", &c.point1[0]},
                            {"y1", &c.point1[1]},
                            {"z1", &c.point1[2]},
                            {"x2", &c.point2[0]},
                            {"y2", &c.point2[1]},
                            {"z2", &c.point2[2]},
                            {"radius", &c.radius}})) {
                    return false;
                }
            }
            part.colliders.push_back(c);
        } else {
            return f.Error("unknown key \"" + key + "\"");
        }
    }

    // Layout: header, part table, the parts with their records, name tables A and B, names.
    out->assign(sizeof(BsrHeader) + 4 * parts.size(), 0);
    BsrHeader header{};
    std::memcpy(&header, kBsrSignature, sizeof(kBsrSignature));
    header.partCount = static_cast<uint32_t>(parts.size());
    header.partTableOffset = sizeof(BsrHeader);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        Part& part = parts[p];
        const std::size_t at = out->size();
        // The part table holds absolute positions, while the offsets inside a part count from the
        // start of its own record.
        Put(out, sizeof(BsrHeader) + 4 * p, static_cast<int32_t>(at));
        // The record's room is taken before its arrays are appended, so they land behind it. Its
        // contents follow at the end of the loop, once the offsets are known.
        out->resize(at + sizeof(BsrPart));
        BsrPart& r = part.record;
        r.rootCount = static_cast<int32_t>(part.roots.size());
        // Subtracting `at` makes the offset relative. The roots start at sizeof(BsrPart); with two
        // roots of 12 bytes, the particles start 24 bytes further on.
        r.rootOffset = static_cast<int32_t>(Append(out, part.roots) - at);
        r.particleCount = static_cast<int32_t>(part.particles.size());
        r.particleOffset = static_cast<int32_t>(Append(out, part.particles) - at);
        r.jointCount = static_cast<int32_t>(part.joints.size());
        r.jointOffset = static_cast<int32_t>(Append(out, part.joints) - at);
        r.colliderCount = static_cast<int32_t>(part.colliders.size());
        r.colliderOffset = static_cast<int32_t>(Append(out, part.colliders) - at);
        Put(out, at, r);
    }
    // Writes a block of absolute name positions, then the names, each ended by a zero byte. With
    // "ab" and "c" at offset 100, the block fills 100 to 107, the entries become 108 and 111, and
    // the buffer ends at 113.
    const auto writeTable = [out](const NameTable& table, int32_t* offset, uint32_t* count) {
        const auto& names = table.Names();
        *count = static_cast<uint32_t>(names.size());
        *offset = static_cast<int32_t>(out->size());
        out->resize(out->size() + 4 * names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The entry must be set before the insert, while the buffer's end is still where this
            // name will begin.
            Put(out, *offset + 4 * i, static_cast<int32_t>(out->size()));
            out->insert(out->end(), names[i].begin(), names[i].end());
            out->push_back(0);
        }
    };
    writeTable(tableA, &header.nameTableA, &header.nameCountA);
    writeTable(tableB, &header.nameTableB, &header.nameCountB);
    // Written last, over the zeroed room at the front, because the name table offsets have only
    // now been settled.
    Put(out, 0, header);
    return true;
}

}  // namespace Prelk::Game::Chara
