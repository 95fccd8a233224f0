/*
 * Turns the material lines of a model text into the bytes of an "#EMM" library. TakeDirective
 * checks the words of one line and appends to materials_; a flag or parameter line goes to the
 * material added last, so a material line has to come first. Values are packed into 32-bit records
 * at that point, and Write lays names, counts and records out behind a table of offsets. Write has
 * no checks of its own and relies on the limits kept while reading.
 */
#include "render/assets/em_material_source.h"

#include <cstdlib>
#include <cstring>

#include "render/core/em_shader_constants.h"

namespace Prelk::Eva {
namespace {

// Counts are 16-bit in the file.
constexpr std::size_t kMaxCount = 0xFFFF;

// Write gives a name 32 bytes and copies it without a bound, so a name must pass here before it is
// stored. One of exactly 32 bytes fills its field and leaves no terminating zero.
bool FitsName(const std::string& name) {
    return !name.empty() && name.size() <= 32;
}

// Base 0 reads "0x40" as 64 and "010" as octal 8. The range covers signed and unsigned 32-bit
// values, so -1 passes and the caller's cast stores it as 0xFFFFFFFF.
bool ParseInteger(const std::string& token, int64_t* out) {
    char* end = nullptr;
    *out = std::strtoll(token.c_str(), &end, 0);
    return !token.empty() && end != nullptr && *end == '\0' && *out >= INT32_MIN &&
           *out <= UINT32_MAX;
}

bool ParseFloat(const std::string& token, float* out) {
    char* end = nullptr;
    *out = std::strtof(token.c_str(), &end);
    return !token.empty() && end != nullptr && *end == '\0';
}

EmMaterialParameterRecord MakeRecord(const std::string& name, uint16_t type, uint16_t cls,
                                     uint32_t value) {
    // Zero-filled first, so that the bytes after a short name are zero in the library too.
    EmMaterialParameterRecord r{};
    std::memcpy(r.name, name.data(), name.size());
    r.valueType = type;
    r.parameterClass = cls;
    r.value = value;
    return r;
}

}  // namespace

// Each failure returns before anything is stored, so a refused line leaves the materials as they
// were.
int32_t EmMaterialSource::TakeDirective(const std::vector<std::string>& w, std::string* error) {
    auto fail = [&](const char* what) {
        if (error != nullptr) *error = what;
        return -1;
    };
    if (w.empty()) return 0;
    if (w[0] == "material") {
        if (w.size() != 3 || !FitsName(w[1]) || !FitsName(w[2])) return fail("bad material");
        if (materials_.size() >= kMaxCount) return fail("too many materials");
        materials_.push_back(Material{w[1], w[2], {}});
        return 1;
    }
    if ((w[0] == "material_flag" || w[0] == "material_param") && !materials_.empty() &&
        materials_.back().parameters.size() >= kMaxCount)
        return fail("too many parameters");
    if (w[0] == "material_flag") {
        if (materials_.empty()) return fail("material_flag before any material");
        if (w.size() != 2 && w.size() != 3) return fail("bad material_flag");
        if (EmMaterial::FindFlagName(w[1].c_str()) < 0 || !FitsName(w[1]))
            return fail("unknown render flag");
        int64_t value = 1;
        if (w.size() == 3 && !ParseInteger(w[2], &value)) return fail("bad flag value");
        // Flags are written as the writer of the libraries writes them: value type 1, class 1.
        materials_.back().parameters.push_back(
            MakeRecord(w[1], kEmValueFloat, 1, static_cast<uint32_t>(value)));
        return 1;
    }
    if (w[0] == "material_param") {
        if (materials_.empty()) return fail("material_param before any material");
        if (w.size() != 3) return fail("bad material_param");
        if (EmShaderConstants::FindParameter(w[1].c_str()) < 0 || !FitsName(w[1]))
            return fail("unknown material parameter");
        int64_t whole = 0;
        float shader = 0.0f;
        // The spelling picks the type: "1" is stored as the integer 1, "1.0" as the bits of the
        // float, 0x3F800000.
        if (w[2].find_first_of(".eE") == std::string::npos && ParseInteger(w[2], &whole)) {
            materials_.back().parameters.push_back(
                MakeRecord(w[1], kEmValueInteger, 0, static_cast<uint32_t>(whole)));
        } else if (ParseFloat(w[2], &shader)) {
            uint32_t bits = 0;
            std::memcpy(&bits, &shader, sizeof bits);
            materials_.back().parameters.push_back(MakeRecord(w[1], kEmValueFloat, 0, bits));
        } else {
            return fail("bad parameter value");
        }
        return 1;
    }
    return 0;
}

std::string EmMaterialSource::Write() const {
    const uint32_t count = static_cast<uint32_t>(materials_.size());
    std::string bytes("#EMM", 4);
    auto put16 = [](std::string* s, uint16_t v) { s->append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [](std::string* s, uint32_t v) { s->append(reinterpret_cast<const char*>(&v), 4); };
    put16(&bytes, 0xFFFE);
    put16(&bytes, 16);
    put32(&bytes, 0);
    put32(&bytes, 16);
    put16(&bytes, static_cast<uint16_t>(count));
    put16(&bytes, 0);
    // Offsets count from byte 16, where the material count stands, not from the start of the
    // library. With two materials the first record is at 4 + 4 * 2 = 12.
    uint32_t offset = 4 + 4 * count;
    for (const Material& m : materials_) {
        put32(&bytes, offset);
        // Has to match what the second loop appends for a material, 64 name bytes and two 16-bit
        // words before the parameters, or the offsets after it point wrong.
        offset += kEmMaterialRecordSize +
                  kEmMaterialParameterSize * static_cast<uint32_t>(m.parameters.size());
    }
    for (const Material& m : materials_) {
        char names[64] = {};
        std::memcpy(names, m.name.data(), m.name.size());
        std::memcpy(names + 32, m.program.data(), m.program.size());
        bytes.append(names, sizeof names);
        put16(&bytes, static_cast<uint16_t>(m.parameters.size()));
        put16(&bytes, 0);
        for (const EmMaterialParameterRecord& p : m.parameters)
            bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
    return bytes;
}

}  // namespace Prelk::Eva
