// Shader tables: the built-in shaders and programs, bundles of named shaders, the program
// definitions with their constant sets, the vertex formats and the public ids.
#include "render/core/em_shader_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "engine/em_bytes.h"
#include "platform/afx_device.h"
#include "platform/afx_gpu_resource.h"
#include "render/core/em_builtin_shaders.h"
#include "render/core/em_bundle.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_constants.h"

namespace Prelk::Eva {

namespace {

// The definitions container: the line count at byte 12, at byte 16 the offset of the table of
// line offsets.
constexpr uint32_t kDefinitionsCountOffset = 12;
constexpr uint32_t kDefinitionsTableOffset = 16;
constexpr uint32_t kDefinitionsHeaderSize = 20;

constexpr size_t kBuiltInShaderReserve = 256;
constexpr size_t kProgramReserve = 512;
constexpr size_t kVertexFormatReserve = 64;

// The length of a NUL-terminated text inside [p, end); -1 when unterminated.
int64_t TextLength(const uint8_t* p, const uint8_t* end) {
    // The search is bounded by end and not by a terminator; p == end searches zero bytes and
    // reports -1.
    const void* zero = std::memchr(p, 0, static_cast<size_t>(end - p));
    return zero == nullptr ? -1 : static_cast<const uint8_t*>(zero) - p;
}

// Folds the ASCII letters A-Z alone ('A' 65 + 32 = 'a' 97), independent of the locale. Texts of
// different length part at the shorter one's NUL, so neither pointer runs past its end.
bool EqualIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = *a >= 'A' && *a <= 'Z' ? *a + 32 : *a;
        const int cb = *b >= 'A' && *b <= 'Z' ? *b + 32 : *b;
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

std::map<std::string, int32_t>& NameMap() {
    static std::map<std::string, int32_t> map;
    return map;
}

// What the view's render state records for the shader tables. Null views and states without an
// arena record nothing.
Afx::CommandBuffer* WriterOf(EmRenderView* view) {
    // Callers must test the result for null before recording. A view that is not null must have a
    // render state, as it is dereferenced at once.
    if (view == nullptr || !view->GetRenderState()->CanRecord()) return nullptr;
    return view->GetRenderState()->GetWriter();
}

// Device usages and types of the layout elements.
constexpr uint8_t kUsagePosition = 0, kUsageBlendWeight = 1, kUsageBlendIndices = 2,
                  kUsageNormal = 3, kUsageTexCoord = 5, kUsageTangent = 6, kUsageBinormal = 7,
                  kUsageColor = 10;
constexpr uint8_t kTypeFloat2 = 1, kTypeFloat3 = 2, kTypeColor = 4, kTypeUByte4 = 5;
// The device usage of each GetElementOffset component.
constexpr uint8_t kComponentUsages[8] = {kUsagePosition, kUsageBlendWeight, kUsageBlendIndices,
                                         kUsageNormal,   kUsageTexCoord,    kUsageTangent,
                                         kUsageBinormal, kUsageColor};

// These helpers take the element's byte offset in the vertex. Two helpers for the same usage
// differ in the usage index, as T0 and T1 do.
constexpr EmVertexElementDesc P(uint8_t at) {
    return {kUsagePosition, 0, kTypeFloat3, at};
}
constexpr EmVertexElementDesc N(uint8_t at) {
    return {kUsageNormal, 0, kTypeFloat3, at};
}
constexpr EmVertexElementDesc T0(uint8_t at) {
    return {kUsageTexCoord, 0, kTypeFloat2, at};
}
constexpr EmVertexElementDesc T1(uint8_t at) {
    return {kUsageTexCoord, 1, kTypeFloat2, at};
}
constexpr EmVertexElementDesc C0(uint8_t at) {
    return {kUsageColor, 0, kTypeColor, at};
}
constexpr EmVertexElementDesc C1(uint8_t at) {
    return {kUsageColor, 1, kTypeColor, at};
}
constexpr EmVertexElementDesc Tg(uint8_t at) {
    return {kUsageTangent, 0, kTypeFloat3, at};
}
constexpr EmVertexElementDesc Bi(uint8_t at) {
    return {kUsageBlendIndices, 0, kTypeUByte4, at};
}
constexpr EmVertexElementDesc Bw(uint8_t at) {
    return {kUsageBlendWeight, 0, kTypeFloat3, at};
}

// Rows are addressed by position through EmVertexFormat::index_, so reordering them changes what a
// format number means. Mask bits: 0x001 position, 0x002 normal, 0x004 and 0x008 the two texture
// coordinates, 0x040 and 0x400 the two colours, 0x080 tangent, 0x200 the blend pair. A mask does
// not identify a row: 0x045 appears twice, with colour and texture coordinate swapped. Offsets are
// packed: position 12 + normal 12 puts the next element at 24.
constexpr EmVertexLayout kLayouts[kEmVertexFormatCount] = {
    {0x001, 1, {P(0)}},
    {0x041, 2, {P(0), C0(12)}},
    {0x005, 2, {P(0), T0(12)}},
    {0x045, 3, {P(0), T0(12), C0(20)}},
    {0x045, 3, {P(0), C0(12), T0(16)}},
    {0x445, 4, {P(0), T0(12), C0(20), C1(24)}},
    {0x445, 4, {P(0), C0(12), C1(16), T0(20)}},
    {0x00D, 3, {P(0), T0(12), T1(20)}},
    {0x04D, 4, {P(0), T0(12), T1(20), C0(28)}},
    {0x04D, 4, {P(0), C0(12), T0(16), T1(24)}},
    {0x003, 2, {P(0), N(12)}},
    {0x043, 3, {P(0), N(12), C0(24)}},
    {0x007, 3, {P(0), N(12), T0(24)}},
    {0x047, 4, {P(0), N(12), T0(24), C0(32)}},
    {0x047, 4, {P(0), N(12), C0(24), T0(28)}},
    {0x00F, 4, {P(0), N(12), T0(24), T1(32)}},
    {0x04F, 5, {P(0), N(12), T0(24), T1(32), C0(40)}},
    {0x04F, 5, {P(0), N(12), C0(24), T0(28), T1(36)}},
    {0x087, 4, {P(0), N(12), T0(24), Tg(32)}},
    {0x0C7, 5, {P(0), N(12), T0(24), Tg(32), C0(44)}},
    {0x0C7, 5, {P(0), N(12), C0(24), T0(28), Tg(36)}},
    {0x08F, 5, {P(0), N(12), T0(24), T1(32), Tg(40)}},
    {0x0CF, 6, {P(0), N(12), T0(24), T1(32), Tg(40), C0(52)}},
    {0x0CF, 6, {P(0), N(12), C0(24), T0(28), T1(36), Tg(44)}},
    {0x201, 3, {P(0), Bi(12), Bw(16)}},
    {0x203, 4, {P(0), N(12), Bi(24), Bw(28)}},
    {0x205, 4, {P(0), T0(12), Bi(20), Bw(24)}},
    {0x241, 4, {P(0), C0(12), Bi(16), Bw(20)}},
    {0x245, 5, {P(0), T0(12), C0(20), Bi(24), Bw(28)}},
    {0x207, 5, {P(0), N(12), T0(24), Bi(32), Bw(36)}},
    {0x247, 6, {P(0), N(12), T0(24), C0(32), Bi(36), Bw(40)}},
    {0x20F, 6, {P(0), N(12), T0(24), T1(32), Bi(40), Bw(44)}},
    {0x287, 6, {P(0), N(12), T0(24), Tg(32), Bi(44), Bw(48)}},
    {0x2C7, 7, {P(0), N(12), T0(24), Tg(32), C0(44), Bi(48), Bw(52)}},
    {0x28F, 7, {P(0), N(12), T0(24), T1(32), Tg(40), Bi(52), Bw(56)}},
    {0x2CF, 8, {P(0), N(12), T0(24), T1(32), Tg(40), C0(52), Bi(56), Bw(60)}},
};

// The categories of the definition-line markers, by the four characters after the '/'.
bool MarkerCategory(const char* token, EmConstantCategory* out) {
    struct Marker {
        char text[4];
        EmConstantCategory category;
    };
    // The two shorter texts include their NUL in the comparison, so "/VsP" matches and "/VsPx"
    // does not, while characters after a four-letter marker are ignored.
    static constexpr Marker kMarkers[4] = {
        {{'M', 't', 'x', 'P'}, EmConstantCategory::kGlobalMatrix},
        {{'G', 'b', 'l', 'P'}, EmConstantCategory::kGlobalValue},
        {{'V', 's', 'P', '\0'}, EmConstantCategory::kVertexMaterial},
        {{'P', 's', 'P', '\0'}, EmConstantCategory::kPixelMaterial},
    };
    // Compared as strncmp over four characters would: a shorter token stops at its NUL.
    for (const Marker& m : kMarkers) {
        if (std::strncmp(token + 1, m.text, 4) == 0) {
            *out = m.category;
            return true;
        }
    }
    return false;
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits the buffer in place; returns the next token or null.
char* NextToken(char** cursor) {
    char* p = *cursor;
    while (*p != '\0' && IsSeparator(*p)) ++p;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* token = p;
    while (*p != '\0' && !IsSeparator(*p)) ++p;
    // Ends the token in place and steps past the separator. At the end of the buffer there is no
    // step, or the next call would read beyond the NUL.
    if (*p != '\0') *p++ = '\0';
    *cursor = p;
    return token;
}

}  // namespace

// ---- vertex formats ----

const EmVertexLayout& EmGetVertexLayout(int32_t index) {
    // A bad index yields row 0, not a failure; GetFormat, in contrast, returns null.
    return kLayouts[index >= 0 && index < kEmVertexFormatCount ? index : 0];
}

uint32_t EmVertexFormat::GetElementOffset(uint32_t component) const {
    if (component >= std::size(kComponentUsages) || index_ < 0) return kEmNoElement;
    const EmVertexLayout& layout = kLayouts[index_];
    // Finds the first element of that usage, so with two colours or coordinate sets the answer is
    // index 0, which kLayouts lists first. In row 3, component 7 (colour) gives 20. Component 6
    // (binormal) is in no row and gives kEmNoElement.
    for (uint32_t i = 0; i < layout.count; ++i)
        if (layout.elements[i].usage == kComponentUsages[component])
            return layout.elements[i].offset;
    return kEmNoElement;
}

namespace {

// The platform's declaration code of a device usage (its elements name usages 0-8 in its own
// order: position, blend indices, blend weight, normal, point size, tangent, binormal, colour,
// texture coordinates).
uint32_t PlatformUsage(uint8_t deviceUsage) {
    // The two numberings agree on position and normal alone, and blend weight and indices change
    // places. A usage without a case passes through unchanged, so a new one needs its own case if
    // the platform numbers it differently.
    switch (deviceUsage) {
        case kUsageBlendWeight: return 2;
        case kUsageBlendIndices: return 1;
        case kUsageTexCoord: return 8;
        case kUsageTangent: return 5;
        case kUsageBinormal: return 6;
        case kUsageColor: return 7;
        default: return deviceUsage;  // position 0, normal 3
    }
}

}  // namespace

int32_t EmVertexFormatTable::Initialize() {
    // Gives back the declarations of an earlier start; without it a second call would append the
    // formats again.
    Release();
    EmEngineTable::Initialize();
    formats_.reserve(kVertexFormatReserve);
    Afx::Device::ScopedLock lock;
    for (int32_t i = 0; i < kEmVertexFormatCount; ++i) {
        const EmVertexLayout& layout = kLayouts[i];
        Afx::VertexElement elements[8];
        for (uint32_t k = 0; k < layout.count; ++k) {
            const EmVertexElementDesc& e = layout.elements[k];
            elements[k] = {PlatformUsage(e.usage), e.usageIndex, 0, e.type, e.offset};
        }
        EmVertexFormat format;
        if (Afx::CreateVertexDeclaration(elements, layout.count, &format.declaration_) != 0 ||
            format.declaration_ == nullptr) {
            // The device refused this layout: it and the ones after it stay out.
            if (format.declaration_ != nullptr) format.declaration_->Release();
            // Stopping instead of skipping keeps each format at the position of its layout, which
            // GetFormat relies on. The formats made so far stay usable.
            return -1;
        }
        format.mask_ = layout.mask;
        format.index_ = i;
        formats_.push_back(format);
    }
    return 0;
}

void EmVertexFormatTable::Apply(EmRenderView* view, int32_t index) const {
    const EmVertexFormat* format = GetFormat(index);
    Afx::CommandBuffer* writer = WriterOf(view);
    if (format != nullptr && writer != nullptr) writer->SetVertexDeclaration(format->declaration_);
}

// Each entry holds a declaration reference that is given back here, so pointers from GetFormat are
// invalid afterwards.
void EmVertexFormatTable::Release() {
    for (EmVertexFormat& format : formats_)
        if (format.declaration_ != nullptr) format.declaration_->Release();
    formats_.clear();
    formats_.shrink_to_fit();
    EmEngineTable::Release();
}

const EmVertexFormat* EmVertexFormatTable::GetFormat(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &formats_[static_cast<size_t>(index)];
}

// ---- shader tables ----

void EmShaderEntryTable::Initialize() {
    Clear();  // a second start does not add the built-ins twice
    EmEngineTable::Initialize();
    shaders_.reserve(kBuiltInShaderReserve);
    const int32_t count = pixel_ ? kEmBuiltInPixelShaders : kEmBuiltInVertexShaders;
    // A refused pixel shader is passed over and later ones move up a place; AddProgram finds pixel
    // shaders by name, so it does not depend on their positions.
    for (int32_t i = 0; i < count; ++i) {
        const EmBuiltInShader shader =
            pixel_ ? EmGetBuiltInPixelShader(i) : EmGetBuiltInVertexShader(i);
        const int32_t result =
            AddShader(shader.code.data(), static_cast<uint32_t>(shader.code.size()), shader.name);
        // Programs are bound to vertex shaders by position in the built-in list, so a gap there
        // would shift them: the vertex list stops at its first refusal instead.
        if (result != 0 && !pixel_) break;
    }
}

int32_t EmShaderEntryTable::AddShader(const void* code, uint32_t size, const char* fileName) {
    if (code == nullptr || fileName == nullptr) return -1;
    EmShaderEntry entry;
    Afx::Device::ScopedLock lock;
    const int result = pixel_ ? Afx::CreatePixelShader(code, size, &entry.shader)
                              : Afx::CreateVertexShader(code, size, &entry.shader);
    if (result != 0 || entry.shader == nullptr) {
        if (entry.shader != nullptr) entry.shader->Release();
        return -1;
    }
    // The name ends at the first dot, not the last: "a.b.c" is stored as "a".
    const char* dot = std::strchr(fileName, '.');
    const size_t length =
        dot != nullptr ? static_cast<size_t>(dot - fileName) : std::strlen(fileName);
    // A name that fills the field is stored without a terminator, so it must be read with the
    // field size as limit, as FindIndex does.
    std::memcpy(entry.name, fileName, std::min<size_t>(length, sizeof entry.name));
    shaders_.push_back(entry);
    return 0;
}

// Programs copy the shader pointers without taking a reference, so programs built from this table
// must not be applied after this.
void EmShaderEntryTable::Clear() {
    for (EmShaderEntry& entry : shaders_) {
        if (entry.shader != nullptr) entry.shader->Release();
    }
    shaders_.clear();
    shaders_.shrink_to_fit();
}

int32_t EmShaderEntryTable::LoadBundle(const void* bundle, uint32_t size) {
    EmBundleView view;
    // The whole bundle first, names included: a faulty one adds no shader at all.
    if (!view.Open(bundle, size) || !view.CheckEntries(true)) return -1;
    shaders_.reserve(shaders_.size() + view.GetCount());
    for (uint32_t i = 0; i < view.GetCount(); ++i) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        const char* name = view.GetName(i);
        // Stands when the entry has no data or no name, so such an entry ends the load like a
        // refused shader.
        int32_t result = -1;
        if (view.GetEntry(i, &data, &length) && name != nullptr)
            result = AddShader(data, length, name);
        // A shader the device refuses ends the load there; the ones made before it stay.
        if (result != 0) return result;
    }
    return 0;
}

// Linear and case-sensitive, unlike the program lookup. With duplicate names the first shader
// added wins. AddProgram hands the -2 on to its caller.
int32_t EmShaderEntryTable::FindIndex(const char* name) const {
    if (name == nullptr) return -2;
    for (size_t i = 0; i < shaders_.size(); ++i) {
        if (std::strncmp(shaders_[i].name, name, sizeof shaders_[i].name) == 0)
            return static_cast<int32_t>(i);
    }
    return -2;
}

// The pointer leads into the vector: adding a shader or clearing the table can invalidate it, so
// it is for immediate use.
const EmShaderEntry* EmShaderEntryTable::GetEntry(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &shaders_[static_cast<size_t>(index)];
}

void EmShaderEntryTable::Apply(EmRenderView* view, int32_t index) const {
    const EmShaderEntry* entry = GetEntry(index);
    Afx::CommandBuffer* writer = WriterOf(view);
    if (entry == nullptr || writer == nullptr) return;
    if (pixel_) {
        writer->SetPixelShader(entry->shader);
    } else {
        writer->SetVertexShader(entry->shader);
    }
}

// ---- programs ----

bool EmProgramParams::Has(uint32_t category, uint32_t bit) const {
    // The word layout is the one AddProgram writes: words 0 and 1 for the first two categories,
    // words 2-3 and 4-5 for the material ones. Category 2, bit 37 is word 2 + 1 = 3, bit 5.
    const uint32_t first = category == 0 ? 0 : category == 1 ? 1 : category == 2 ? 2 : 4;
    const uint32_t limit = category < 2 ? 32 : 64;
    // Checked before words is read: an unknown category also got first = 4 above and must not
    // reach the array.
    if (category >= kEmConstantCategories || bit >= limit) return false;
    return (words[first + bit / 32] >> (bit % 32) & 1) != 0;
}

void EmShaderProgram::Apply(EmRenderView* view) const {
    Afx::CommandBuffer* writer = WriterOf(view);
    if (writer == nullptr) return;
    writer->SetVertexShader(vertexShaderObject);
    writer->SetPixelShader(pixelShaderObject);
}

// Both shader tables must be filled before this runs, since AddProgram resolves shader names at
// once. A line it refuses is left out, and the programs after it take lower indices.
void EmShaderTable::Initialize() {
    Clear();
    EmEngineTable::Initialize();
    programs_.reserve(kProgramReserve);
    for (int32_t i = 0; i < kEmBuiltInPrograms; ++i) AddProgram(EmGetBuiltInProgramLine(i).c_str());
}

// A line holds the program name, vertex shader and pixel shader, then constants in groups opened
// by a marker, such as "prog vs ps /GblP a b /PsP c". The program is appended after the whole line
// has been accepted, so a refused line leaves the table as it was.
int32_t EmShaderTable::AddProgram(const char* line) {
    if (line == nullptr) return kEmProgramMissingToken;
    // The line is read through a fixed buffer: a longer one is cut there.
    char buffer[kEmDefinitionLineBuffer];
    // One byte is kept for the terminator. NextToken writes into this copy, so the caller's text
    // stays untouched.
    const size_t length = strnlen(line, sizeof buffer - 1);
    std::memcpy(buffer, line, length);
    buffer[length] = '\0';

    char* cursor = buffer;
    const char* name = NextToken(&cursor);
    const char* vsName = NextToken(&cursor);
    const char* psName = NextToken(&cursor);
    if (name == nullptr || vsName == nullptr || psName == nullptr) return kEmProgramMissingToken;
    EmVertexShaderTable* vertexTable = EmVertexShaderTable::GetInstance();
    EmPixelShaderTable* pixelTable = EmPixelShaderTable::GetInstance();
    const int32_t vs = vertexTable->FindIndex(vsName);
    if (vs < 0) return vs;
    const int32_t ps = pixelTable->FindIndex(psName);
    if (ps < 0) return ps;

    EmProgramParams params;
    // category needs a starting value, so this flag tells whether a marker was seen; a constant
    // named before the first marker is refused.
    bool haveCategory = false;
    EmConstantCategory category = EmConstantCategory::kGlobalMatrix;
    for (const char* token = NextToken(&cursor); token != nullptr; token = NextToken(&cursor)) {
        if (token[0] == '/') {
            EmConstantCategory selected;
            if (MarkerCategory(token, &selected)) {
                category = selected;
                haveCategory = true;
            }
            // The token after a marker is taken as a constant name whatever it begins with, and a
            // marker at the end of the line is an error. An unrecognised marker is skipped and
            // leaves the category in force.
            token = NextToken(&cursor);
            if (token == nullptr) return kEmProgramBadParameter;
        }
        if (!haveCategory) return kEmProgramBadParameter;
        const int32_t bit = EmFindShaderConstant(category, token);
        if (bit < 0) return kEmProgramBadParameter;
        const uint32_t first = category == EmConstantCategory::kGlobalMatrix     ? 0
                               : category == EmConstantCategory::kGlobalValue    ? 1
                               : category == EmConstantCategory::kVertexMaterial ? 2
                                                                                 : 4;
        // Bit 40 of the vertex material lands in word 2 + 40 / 32 = 3, bit 8. Naming a constant
        // twice changes nothing.
        params.words[first + static_cast<uint32_t>(bit) / 32] |= 1u << (bit % 32);
    }

    EmShaderProgram program;
    std::strncpy(program.name, name, sizeof program.name - 1);
    // Index and position are equal because programs are appended in order; FindIndex returns this
    // number and GetProgram uses it as the position.
    program.index = static_cast<int32_t>(programs_.size());
    program.vertexShader = vs;
    program.pixelShader = ps;
    program.vertexShaderObject = vertexTable->GetEntry(vs)->shader;
    program.pixelShaderObject = pixelTable->GetEntry(ps)->shader;
    program.params = params;
    programs_.push_back(program);
    programCount_ = static_cast<int32_t>(programs_.size());
    return 0;
}

int32_t EmShaderTable::LoadDefinitions(const void* data, uint32_t size, int32_t fromTable) {
    const auto* base = static_cast<const uint8_t*>(data);
    if (base == nullptr) return -1;
    const uint8_t* end = base + size;
    if (fromTable == 0) {
        // Copied by size, so the text needs no terminator. A newline at the very end adds no empty
        // line, as the loop stops there; a blank line elsewhere reaches AddProgram and counts as a
        // missing token.
        std::string text(reinterpret_cast<const char*>(base), size);
        size_t start = 0;
        while (start < text.size()) {
            size_t stop = text.find('\n', start);
            if (stop == std::string::npos) stop = text.size();
            const std::string line =
                text.substr(start, std::min<size_t>(stop - start, kEmDefinitionLineBuffer));
            start = stop + 1;
            const int32_t result = AddProgram(line.c_str());
            if (result != 0) return result;
        }
        return 0;
    }
    // A shader bundle is no definitions container, and a container whose table or lines leave
    // the file is refused before any program is added.
    if (size < kDefinitionsHeaderSize || EmIsBundle(base, size)) return -1;
    const uint32_t count = EmReadLe32(base + kDefinitionsCountOffset);
    const uint32_t table = EmReadLe32(base + kDefinitionsTableOffset);
    // The first test keeps size - table from wrapping, and dividing avoids an overflow of 4 *
    // count. With size 100 and table 20, up to 80 / 4 = 20 offsets fit.
    if (table > size || count > (size - table) / 4) return -1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = EmReadLe32(base + table + 4 * i);
        // The offset is tested first, since TextLength needs a start inside the file. A terminator
        // must lie in the file too, because AddProgram reads the text without knowing the file's
        // end.
        if (offset >= size || TextLength(base + offset, end) < 0) return -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = EmReadLe32(base + table + 4 * i);
        const int32_t result = AddProgram(reinterpret_cast<const char*>(base + offset));
        if (result != 0) return result;
    }
    return 0;
}

// Ignores case, while EmShaderNameMapFind compares exactly. Of two programs with the same name the
// older is returned.
int32_t EmShaderTable::FindIndex(const char* name) const {
    if (name == nullptr) return -2;
    for (const EmShaderProgram& p : programs_) {
        if (EqualIgnoringCase(p.name, name)) return p.index;
    }
    return -2;
}

const char* EmShaderTable::GetName(int32_t index) const {
    const EmShaderProgram* program = GetProgram(index);
    return program != nullptr ? program->name : nullptr;
}

int32_t EmShaderTable::GetProgramParams(int32_t* outIndex, EmProgramParams* outParams,
                                        const char* name) const {
    const int32_t index = FindIndex(name);
    if (index < 0) return index;
    if (outIndex != nullptr) *outIndex = index;
    if (outParams != nullptr) *outParams = programs_[static_cast<size_t>(index)].params;
    return 0;
}

const EmShaderProgram* EmShaderTable::GetProgram(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(programs_.size())) return nullptr;
    return &programs_[static_cast<size_t>(index)];
}

void EmShaderTable::Apply(EmRenderView* view, int32_t index) const {
    if (const EmShaderProgram* program = GetProgram(index)) program->Apply(view);
}

// ---- the render view's public ids ----

void EmRenderView::UseShader(int32_t id) {
    if (id < 0 || id >= kEmPublicIdCount) return;
    // The projected point is committed before the program is set. An id out of range has returned
    // by now, so it causes neither step.
    GetShaderGlobals()->CommitProjectedPoint();
    // Public ids are translated to table indices, so the programs they refer to must keep their
    // positions in the table.
    EmShaderTable::GetInstance()->Apply(this, kEmPublicPrograms[id]);
}

void EmRenderView::UseVertexFormat(int32_t id) {
    if (id < 0 || id >= kEmPublicIdCount) return;
    EmVertexFormatTable::GetInstance()->Apply(this, kEmPublicFormats[id]);
}

uint32_t EmRenderView::GetVertexStride(int32_t id) const {
    return id >= 0 && id < kEmPublicIdCount ? kEmPublicStrides[id] : 0;
}

// ---- name map ----

void EmShaderNameMapBuild() {
    EmShaderTable* table = EmShaderTable::GetInstance();
    for (int32_t i = 0;; ++i) {
        const EmShaderProgram* program = table->GetProgram(i);
        if (program == nullptr) break;
        // A repeated name overwrites, so the map keeps the newest program where FindIndex returns
        // the oldest. Names from an earlier build remain unless the map was cleared.
        NameMap()[program->name] = i;
    }
}

void EmShaderNameMapClear() {
    NameMap().clear();
}

int32_t EmShaderNameMapFind(const char* name) {
    auto it = NameMap().find(name != nullptr ? name : "");
    // Not found is -1 here and -2 in the tables; testing for a negative value covers both.
    return it == NameMap().end() ? -1 : it->second;
}

}  // namespace Prelk::Eva
